#pragma once
// Clips of a scene file: synthesised from a short description, or read from a WAV file.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "audio/SoundClip.h"
#include "scene/BackgroundWork.h"
#include "scene/Fields.h"

namespace horde {

/// A clip's WAV file larger than this is refused before it is read: 600 s of 44.1 kHz stereo is
/// 106 MB.
inline constexpr std::uintmax_t kMaxSoundFileBytes = 128u << 20;
/// What the clips of one scene may come to together, counting every copy that includes bring
/// in: their length, and the synthesiser's work (every layer's and note's sounding time: up to
/// a second of loading per 300 s of the costliest voice, where the shipped levels synthesise 35 s).
inline constexpr double kMaxSceneClipSeconds = 1200.0;
inline constexpr double kMaxSceneVoiceSeconds = 300.0;

/// The clips of a scene so far, against the bounds above.
struct ClipTotals {
  double seconds = 0.0;
  double voice_seconds = 0.0;
};

/// Reads one clip, refusing it (before any sample is made) where it would take `totals` past
/// the scene's bounds; adds it to them. A synthesised clip comes with its name and length, and
/// its samples are made by the job it adds to `jobs`, which must have run before it plays.
std::shared_ptr<const SoundClip> load_clip(const std::string& name, const nlohmann::json& description,
                                           const LoadContext& context, const std::filesystem::path& directory,
                                           ClipTotals& totals, BackgroundWork::Jobs& jobs);

}  // namespace horde
