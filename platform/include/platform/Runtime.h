#pragma once
// The application: game clock, input, the shared random generator, scene management (load
// by build index, reload, quit), the mouse pointer, and the frame. One per program; it outlives
// every scene.
//
// A frame, in order:
//   1. input is read (by the caller: window events or the input script), then button,
//      dropdown and scripted operation calls are delivered;
//   2. the clock advances by the frame time times the time scale;
//   3. the physics steps that are due run (0.02 s of game time each), contact-begin events
//      delivered after each;
//   4. creation steps of behaviours that became active, then every active behaviour's
//      per-frame step;
//   5. timed routines whose waits have passed resume;
//   6. navigation, animation, effects and sound advance;
//   7. the frame is drawn (windowed game only);
//   8. pending removals and a pending scene load are applied.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/Time.h"

namespace horde {

class Scene;
namespace audio { class AudioDevice; }
struct OperationBinding;

/// A scene file that cannot be loaded; the message names the file, the object and the field.
class SceneLoadError : public std::runtime_error {
 public:
  explicit SceneLoadError(const std::string& what) : std::runtime_error(what) {}
};

struct RuntimeOptions {
  std::filesystem::path content_dir;  // holds build.json and the scene files
  std::uint64_t seed = 1;
  bool audio_device = false;          // false: silent, with the same bookkeeping
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  /// The sound output: a device, or silence (headless runs and machines without sound).
  audio::AudioDevice& audio() { return *audio_; }

  // Scene management and application control --------------------------------------------------
  /// Asks for scene `build_index`; the load completes at the end of the frame. A file that
  /// cannot be loaded is reported on stderr and the running scene stays.
  void load_scene(int build_index);
  /// Asks for a fresh copy of the running scene.
  void reload_scene();
  /// Build index of the running scene (-1 before the first load).
  int active_scene_index() const;
  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }
  void set_pointer_visible(bool visible) { pointer_visible_ = visible; }
  bool pointer_visible() const { return pointer_visible_; }

  /// Number of scenes in the build.
  int scene_count() const { return static_cast<int>(scene_files_.size()); }
  /// The file of a build index, or empty.
  std::filesystem::path scene_file(int build_index) const;

  /// Loads a scene at once, replacing the running one; throws SceneLoadError. For start-up.
  void open_scene(int build_index);
  /// Loads a scene from a file at once under a build index; throws SceneLoadError. For tests.
  void open_scene_file(const std::filesystem::path& file, int build_index = 0);

  /// The running scene, or nullptr before the first load.
  Scene* scene() { return scene_.get(); }

  /// Queues a button or dropdown operation for the start of the next frame.
  void queue_call(const OperationBinding& binding, int argument, bool use_argument);
  /// Delivers the queued operations, in order. Called right after input is read.
  void deliver_calls();

  /// Runs steps 2 to 6 and 8 of a frame of `dt` real seconds. Input and calls come before.
  void run_frame(float dt);
  /// The last message of a refused load during play, if any.
  const std::optional<std::string>& last_load_error() const { return last_load_error_; }

 private:
  void apply_pending_load();

  RuntimeOptions options_;
  std::vector<std::filesystem::path> scene_files_;
  Clock clock_;
  Input input_;
  Random random_;
  std::unique_ptr<audio::AudioDevice> audio_;
  std::unique_ptr<Scene> scene_;
  struct QueuedCall;
  std::vector<QueuedCall> queued_calls_;
  std::optional<int> pending_load_;
  std::optional<std::string> last_load_error_;
  bool quit_requested_ = false;
  bool pointer_visible_ = true;
};

}  // namespace horde
