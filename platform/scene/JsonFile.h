#pragma once
// Reading a JSON file the player may have edited: a scene file or the build's list of scenes.
// Everything the JSON library could throw, and every shape it would accept silently (a key twice
// in one object keeps the last) or only at the cost of deep recursion later (its dump and its
// comparisons recurse once per nesting level), is refused here with the file and the place named.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "scene/Fields.h"

namespace horde {

/// A scene file larger than this is refused before it is read: the parsed tree costs several
/// times the text, and the largest shipped level is under 50 KB.
inline constexpr std::uintmax_t kMaxSceneFileBytes = 8u << 20;
/// Arrays and objects nested deeper than this are refused while parsing.
inline constexpr std::size_t kMaxJsonNesting = 128;  // room for the deepest hierarchy a scene may have

/// Parses `file` strictly. `context` names the file in messages; a fault inside the scene's
/// object tree names the object (by its "name", else its place) and the field. Throws
/// SceneLoadError.
nlohmann::json read_json_file(const std::filesystem::path& file, const LoadContext& context);

/// The same checks on text already in memory.
nlohmann::json parse_json_text(const std::string& text, const LoadContext& context);

}  // namespace horde
