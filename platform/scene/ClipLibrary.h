#pragma once
// Clips of a scene file: synthesised from a short description, or read from a WAV file.

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "audio/ClipDesc.h"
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

/// A clip's samples, made by a background task.
class ClipTask final : public ClipMaking {
 public:
  explicit ClipTask(audio::ClipDesc desc)
      : clip_(std::make_shared<audio::Clip>()),
        task_(std::make_shared<BackgroundTask>([clip = clip_, d = std::move(desc)] { *clip = audio::synthesise(d); })) {}
  const audio::Clip& made() override {
    task_->wait();
    return *clip_;
  }
  /// For the workers: what it writes stays alive while they hold it, whoever else lets go.
  std::shared_ptr<BackgroundTask> task() const { return task_; }

 private:
  std::shared_ptr<audio::Clip> clip_;  // written by the task alone, read once it is done
  std::shared_ptr<BackgroundTask> task_;
};

/// What one scene load's clips share: their totals, the workers that make their samples, and the
/// samples in making by description, so that a clip an include brings in again is made once.
struct ClipLoading {
  ClipTotals totals;
  std::map<std::string, std::shared_ptr<ClipTask>> by_description;
  std::unique_ptr<BackgroundWork> work = std::make_unique<BackgroundWork>();
};

/// Reads one clip, refusing it (before any sample is made) where it would take the totals past
/// the scene's bounds; adds it to them. A synthesised clip comes with its name and length at
/// once, and its samples are made on `loading`'s workers (SoundClip::samples() waits for them).
std::shared_ptr<const SoundClip> load_clip(const std::string& name, const nlohmann::json& description,
                                           const LoadContext& context, const std::filesystem::path& directory,
                                           ClipLoading& loading);

}  // namespace horde
