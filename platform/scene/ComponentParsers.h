#pragma once
// One parser per component type of the scene files.

#include <map>
#include <memory>
#include <string>

#include "platform/Component.h"
#include "scene/JsonReader.h"

namespace horde {

struct SoundClip;
struct AnimationSet;

/// Shared content of one scene file: clips by name.
struct SceneAssets {
  std::map<std::string, std::shared_ptr<const SoundClip>> clips;
  std::filesystem::path directory;  // of the scene file, for relative paths
};

/// Parses the fields of a component of `type` (the "type" key already read); fails on
/// unknown types, unknown fields and bad values.
std::unique_ptr<Component> parse_component(const std::string& type, JsonReader& reader, SceneAssets& assets);
/// Parses the "clips" table of a scene file.
void parse_clips(const nlohmann::json& clips, const LoadContext& context, SceneAssets& assets);
/// Parses the "settings" block.
void parse_settings(const nlohmann::json& settings, const LoadContext& context, struct SceneSettings& out);
/// Parses the emitter settings of a particle effect.
void parse_emitter(JsonReader& reader, struct ParticleState& state);
/// Components of the renderer (meshes, terrain, ...); nullptr for a type it does not know.
std::unique_ptr<Component> parse_render_component(const std::string& type, JsonReader& reader);
/// Wires the operation bindings of UI components once every object exists.
void resolve_bindings(Component& component, JsonReader& reader);

}  // namespace horde
