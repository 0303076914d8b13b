#pragma once
// Clips of a scene file: synthesised from a short description, or read from a WAV file.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "audio/SoundClip.h"
#include "scene/Fields.h"

namespace horde {

std::shared_ptr<const SoundClip> load_clip(const std::string& name, const nlohmann::json& description,
                                           const LoadContext& context, const std::filesystem::path& directory);

}  // namespace horde
