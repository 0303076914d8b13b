#pragma once
// The application: game clock, input, the shared random generator, scene management (load by
// build index, reload, quit), the mouse pointer, and the frame. One per program; it outlives
// every scene. The window, the headless runner, replays, tests and benchmarks all drive it
// through `frame`, the one frame function:
//
//   1. the frame's input is read: key edges, then whatever else acts before the frame (an
//      input script's commands, the window's clicks), then the queued button, dropdown and
//      scripted operation calls are delivered in the order they happened;
//   2. the clock advances by the frame time times the time scale, and the first-person
//      controller walks and turns the player (app/FirstPersonController.h);
//   3. the physics steps that are due run (0.02 s of game time each), contact-begin events
//      delivered after each;
//   4. creation steps of behaviours that became active, then every active behaviour's
//      per-frame step;
//   5. timed routines whose waits have passed resume;
//   6. navigation, animation, effects and sound advance;
//   7. the frame is drawn (windowed game only, by the window after `frame` returns);
//   8. pending removals and a pending scene load are applied.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/FirstPersonController.h"
#include "app/Records.h"
#include "audio/Placement.h"
#include "input/InputFeed.h"
#include "platform/Graphics.h"
#include "platform/Keys.h"
#include "platform/Random.h"
#include "scene/SceneHost.h"
#include "scene/SceneLoadError.h"
#include "time/FrameClock.h"
#include "ui/UiAction.h"

namespace horde {

class RunningScene;
class Slider;
namespace audio {
class AudioDevice;
}
struct OperationBinding;

struct RuntimeOptions {
  std::filesystem::path content_dir;  // holds build.json and the scene files
  std::uint64_t seed = 1;
  bool audio_device = false;  // false: silent, with the same bookkeeping
};

/// A key going down or up; a frame's edges apply in the order they arrived.
struct KeyEvent {
  Key key;
  bool down;
};

/// What one frame is fed with: its real length and the input that arrives before it runs.
struct FrameInput {
  explicit FrameInput(float frame_dt = 1.0f / 60.0f) : dt(frame_dt) {}

  float dt;  // real seconds
  std::vector<KeyEvent> keys;
  /// How far the player looks this frame, in degrees: x turns right, y pitches up. The window
  /// turns mouse motion into this with the player's sensitivity and invert setting.
  glm::vec2 look{0.0f};
  /// How hard the player walks this frame beside the walking keys, as a stick gives it: x to
  /// the right, y ahead, each within -1..1; a length of 1 walks at full speed (longer counts
  /// as 1). The window turns a gamepad's left stick into this, past its dead zone.
  glm::vec2 walk{0.0f};
  /// Weapon slots to step through, after the key edges: +1 the next slot of the level
  /// controller's slot table, -1 the previous (the mouse wheel, the Next weapon action). The
  /// runtime presses that slot's key for this frame, as the player would.
  int weapon_steps = 0;
  /// Acts after the key edges and before the queued calls are delivered: an input script's
  /// place, look, move and call commands, the window's clicks on buttons.
  std::function<void(class Runtime&)> before;
};

/// The steps of a frame, as a phase hook sees them begin (`Done` once the frame has ended).
enum class FramePhase { Input, Calls, Physics, Behaviours, Routines, LateUpdate, EndFrame, SceneLoad, Done };

class Runtime final : public SceneHost {
 public:
  explicit Runtime(RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Its public operations come in four parts, each in its own source file:
  //   the frame         Runtime.cpp        the one frame function and what it steps
  //   scene loading     RuntimeScenes.cpp  the build's scenes, loads now or at the frame's end
  //   the call queue    RuntimeCalls.cpp   what on-screen controls hand the next frame
  //   the UI actions    RuntimeUi.cpp      the pointer, the touch layout, recorded UI actions

  // The frame ----------------------------------------------------------------------------------
  /// Runs one whole frame, steps 1 to 6 and 8 above.
  void frame(const FrameInput& input);
  /// Called as each phase of a frame begins; for benchmarks that time the phases apart. Empty
  /// by default, and then it costs one test per phase.
  void set_phase_hook(std::function<void(FramePhase)> hook) { phase_hook_ = std::move(hook); }

  FrameClock& clock() override { return clock_; }
  const FrameClock& clock() const { return clock_; }
  /// Read by behaviours; fed only through `frame` (and by tests of the input itself).
  InputFeed& input() { return input_; }
  const Input& game_input() const override { return input_; }
  Random& random() override { return random_; }
  /// The sound output: a device, or silence (headless runs and machines without sound).
  audio::AudioDevice& audio() override { return *audio_; }
  /// The graphics quality levels; they outlive scene loads.
  QualitySettings& quality() override { return quality_; }
  /// Where sounds are heard from: the player's camera (the Camera under the object tagged
  /// "Player"), else the active camera of highest depth. Updated before sounds are placed
  /// each frame and when a scene opens.
  const audio::Listener& listener() const override { return listener_; }
  /// Walks a body of the running scene through the first-person controller's capsule sweep.
  Vec3 walk(SceneObject& body, Vec3 displacement) override;
  /// The first-person controller's state, for tests.
  const FirstPersonController& controller() const { return controller_; }
  /// Object ids and effect seeds, per runtime so that two runtimes in one process agree on what
  /// a seed gives.
  SceneNumbering& numbering() override { return numbering_; }

  // The player's records and difficulty ----------------------------------------------------------
  /// The records runs are entered into (by default kept in memory only).
  void set_records(RecordsBook records) { records_ = std::move(records); }
  const RecordsBook& records() const { return records_; }
  /// While false (the window's attract mode plays), runs are not entered: the records are the
  /// player's.
  void keep_records(bool keep) { keep_records_ = keep; }
  /// Enters a run into the records and saves them; a failed save is reported on stderr.
  LevelRecord record_run(int build_index, std::int32_t score, float seconds) override;
  /// The shared setting "difficulty" (0 Easy, 1 Normal, 2 Hard), so that a replay keeps it.
  Difficulty difficulty() const override;

  // Scene loading and application control -----------------------------------------------------
  /// Asks for scene `build_index`; the load completes at the end of the frame. A file that
  /// cannot be loaded is reported on stderr and the running scene stays.
  void load_scene(int build_index) override;
  /// Asks for a fresh copy of the running scene.
  void reload_scene() override;
  /// Build index of the running scene (-1 before the first load).
  int active_scene_index() const override;
  /// Number of scenes in the build.
  int scene_count() const { return static_cast<int>(scene_files_.size()); }
  /// The file of a build index, or empty.
  std::filesystem::path scene_file(int build_index) const;
  /// Loads a scene at once, replacing the running one; throws SceneLoadError. For start-up.
  void open_scene(int build_index);
  /// Loads a scene from a file at once under a build index; throws SceneLoadError. For tests.
  void open_scene_file(const std::filesystem::path& file, int build_index = 0);
  /// The running scene, or nullptr before the first load.
  RunningScene* scene() { return scene_.get(); }
  /// The last message of a refused load during play, if any.
  const std::optional<std::string>& last_load_error() const { return last_load_error_; }
  void quit() override { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }

  // The call queue: what reaches the start of the next frame ------------------------------------
  /// Queues a button or dropdown operation for the start of the next frame. Called from
  /// outside a frame (by the window's UI) it is also told to the UI listener, unless `record`
  /// is false because the control's own action already was.
  void queue_call(const OperationBinding& binding, int argument, bool use_argument, bool record = true) override;
  /// A key edge from an on-screen button; it reaches the next frame's input right after that
  /// frame's own key edges (a press and release before one frame still counts as a press).
  void queue_key(Key key, bool down) override;
  /// Keys held down by on-screen buttons now (for the window's bookkeeping).
  const std::vector<Key>& keys_held_by_buttons() const { return button_keys_; }
  /// A value shared by every slider with this setting name (brightness); kept across scenes.
  /// Setting it moves those sliders of the running scene and writes their fields next frame.
  void set_setting(const std::string& name, float value);
  std::optional<float> setting(const std::string& name) const;
  /// The settings changed from outside a frame since the last call, in order (a replay's part).
  std::vector<std::pair<std::string, float>> take_setting_changes();
  /// Queues a slider's write of its field for the start of the next frame.
  void queue_slider(const Slider& slider);
  /// set_setting for the slider's shared setting, then queue_slider.
  void slider_moved(const Slider& slider) override;

  // The UI actions: the pointer, the touch layout, replays --------------------------------------
  /// The game's own wish for the pointer (see pointer_visible()). It belongs to the scene it
  /// was made in, and to a scene load asked for in the same frame (show the pointer, then go
  /// to the menu); any later scene starts without it.
  void set_pointer_visible(bool visible) override;
  /// True while a screen with buttons is up or the game asked for the pointer: the window
  /// frees and shows it then, and captures it for looking otherwise. Updated at the end of
  /// each frame and when a scene opens.
  bool pointer_visible() const { return pointer_requested_ || screen_with_buttons_; }
  /// True while a button or dropdown is on screen (as of the end of the last frame).
  bool screen_with_buttons() const { return screen_with_buttons_; }
  /// Shows or hides every touch-layout canvas (Canvas::touch_controls), now and in every scene
  /// opened later. The window turns it on at the first touch, or when the settings ask. While
  /// a screen with buttons is up (as of the end of the last frame) the layout stays hidden.
  void set_touch_controls(bool on);
  bool touch_controls() const { return touch_controls_; }
  /// Hides the touch layout while a screen of the window's own (pause, settings) lies over the
  /// game; no frame runs meanwhile.
  void cover_touch_layout(bool covered);
  /// Told about every UI action taken from outside a frame (a recorder's place).
  void set_ui_listener(std::function<void(const UiAction&)> listener) { ui_listener_ = std::move(listener); }
  void note_ui_action(const UiAction& action) override;
  /// Whether the running level's controller (the object tagged "Anakontrolcu") has a public
  /// operation of this name, with no argument.
  bool level_offers(std::string_view operation) const;
  /// Queues that operation of the level's controller for the next frame, as a button would
  /// (told to the UI listener, so a replay repeats it). False when the level has none.
  bool call_level_operation(std::string_view operation);
  /// Repeats a recorded action: clicks the same button, chooses the same entry, queues the same
  /// call. Returns an empty string, or why the scene holds nothing to repeat it on.
  std::string apply_ui_action(const UiAction& action);

 private:
  /// Presses, for this frame, the slot key `steps` slots on from the level controller's.
  void step_weapon_slot(int steps);
  void deliver_calls();
  void apply_touch_layout(bool always);
  void apply_settings_to_sliders();
  void refresh_pointer();
  void update_listener();
  void apply_pending_load();
  void enter(FramePhase phase) {
    if (phase_hook_) phase_hook_(phase);
  }

  RuntimeOptions options_;
  std::vector<std::filesystem::path> scene_files_;
  FrameClock clock_;
  InputFeed input_;
  Random random_;
  std::unique_ptr<audio::AudioDevice> audio_;
  std::unique_ptr<RunningScene> scene_;
  struct QueuedCall;
  std::vector<QueuedCall> queued_calls_;
  std::optional<int> pending_load_;
  QualitySettings quality_;
  bool touch_controls_ = false;
  bool touch_covered_ = false;
  bool touch_layout_shown_ = false;
  std::vector<KeyEvent> queued_keys_;
  std::vector<Key> button_keys_;
  struct SliderWrite;
  std::vector<SliderWrite> slider_writes_;
  std::unordered_map<std::string, float> settings_;  // looked up on every set and every slider
  std::vector<std::pair<std::string, float>> setting_changes_;
  std::optional<std::string> last_load_error_;
  bool quit_requested_ = false;
  bool pointer_requested_ = false;
  bool pointer_requested_this_frame_ = false;
  bool screen_with_buttons_ = false;
  bool in_frame_ = false;
  FirstPersonController controller_;
  audio::Listener listener_;
  std::function<void(const UiAction&)> ui_listener_;
  SceneNumbering numbering_;
  RecordsBook records_;
  bool keep_records_ = true;
  std::function<void(FramePhase)> phase_hook_;
};

}  // namespace horde
