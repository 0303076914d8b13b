#pragma once
// The autopilot: plays the player through the input a player gives — key edges, a look delta and
// clicks on the on-screen buttons — for `horde run --autopilot` and the window's attract mode.
// It never calls a behaviour or sets a field. It reads the game as a player sees it, after each
// frame: where the visible objects of each tag stand, the HUD labels (health, score, the
// selected weapon's magazine and reserve), the buttons on screen, a ray along the camera for
// what the crosshair is on and for line of sight, and the level's navigation mesh for a way to
// walk. Its choices draw from a generator of its own, so the game's shared generator sees the
// same draws as it would for a person pressing the same keys, and a recording of the autopilot's
// input replays to the same game.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Runtime.h"
#include "platform/Keys.h"
#include "platform/Math.h"
#include "platform/Random.h"
#include "platform/Ref.h"

namespace horde {

class SceneObject;

/// What the autopilot did and saw, counted as a player would count it.
struct AutopilotStats {
  double seconds = 0.0;         // run time: the frame times it was fed, summed
  long long shots = 0;          // cartridges fired (drops of the magazine label)
  long long aimed_shots = 0;    // of those, fired with a zombie or the boss under the crosshair
  long long hits = 0;           // blood effects that appeared with a gun in hand: shots that met flesh
  long long melee_hits = 0;     // the same with the blade in hand
  long long melee_attacks = 0;  // frames a melee weapon was swung at a zombie in reach
  long long kills = 0;          // rises of the score label
  long long reloads = 0;        // presses of R after which the magazine label rose
  long long pickups = 0;        // boxes and pickups gone while it held E on them
  long long doors_opened = 0;   // presses of F after which the door slid
  long long grenades = 0;       // presses of G once grenades were live
  long long weapon_switches = 0;
  long long game_overs = 0;
  /// Run seconds from each start of a level to its game over, in order.
  std::vector<double> lives;
};

class Autopilot {
 public:
  struct Options {
    std::uint64_t seed = 1;
    /// At game over: true presses the screen's Restart (or Play again), false stops.
    bool restart = true;
  };

  explicit Autopilot(Options options);

  /// Decides the next frame's input from the game as the last frame left it: appends its key
  /// edges to `input.keys`, adds its look to `input.look`, and clicks an on-screen button through
  /// the runtime (outside a frame, as the window's pointer does, so a recorder hears of it).
  void drive(Runtime& runtime, FrameInput& input);
  /// Key-ups for every key it holds, so that play goes on without it.
  void release(FrameInput& input);
  /// True once it met game over with `restart` off: it presses nothing more.
  bool stopped() const { return stopped_; }
  const AutopilotStats& stats() const { return stats_; }

 private:
  struct Seen;
  enum class Errand { None, Approach, Face, WaitOpen, Through };

  void new_level(Runtime& runtime, SceneObject& player);
  void on_screen(Runtime& runtime);
  void play(Runtime& runtime, const Seen& seen);
  void count(const Seen& seen);
  void choose_weapon(const Seen& seen);
  void choose_goal(const Seen& seen);
  void walk_towards(Runtime& runtime, const Seen& seen, std::optional<Vec3> point, bool on_mesh, bool keep_away = true,
                    float stop_at = 0.0f);
  void run_errand(Runtime& runtime, const Seen& seen);
  bool start_door_errand(const Seen& seen, Vec3 goal);
  void aim(const Seen& seen, Vec3 point);
  void hold(Key key) { want_.push_back(key); }
  void press_slot(Key slot);
  void give_up_on(std::uint32_t object, double seconds);
  bool ignored(std::uint32_t object) const;
  void emit(FrameInput& input);

  Options options_;
  Random random_;
  AutopilotStats stats_;
  bool stopped_ = false;
  double now_ = 0.0;  // run seconds
  float dt_ = 1.0f / 60.0f;

  // Keys: what it holds now, and what it wants held after this frame's decisions.
  std::vector<Key> held_;
  std::vector<Key> want_;
  glm::vec2 look_{0.0f};
  bool looked_ = false;  // something chose where to look this frame

  // The level being played; a new player object means a new level (or a restart).
  Ref<SceneObject> player_;
  int level_ = -1;
  double screen_since_ = -1.0;  // when the current screen with buttons came up
  double screen_delay_ = 0.0;   // how long it reads a screen before pressing
  bool game_over_seen_ = false;
  double life_start_ = 0.0;

  // Weapons.
  std::vector<Key> firearms_;
  Key melee_ = Key::None;
  Key slot_ = Key::None;
  double slot_since_ = 0.0;
  double next_switch_ = 0.0;
  std::unordered_map<int, int> capacity_;  // most cartridges seen in each slot's magazine
  std::vector<Key> empty_;                 // firearms seen with nothing in magazine and reserve
  bool grenades_live_ = false;
  double next_grenade_ = 0.0;
  double next_reload_ = 0.0;
  double reload_pressed_ = -10.0;
  bool fire_down_last_ = false;

  // What the last frame showed, for counting.
  std::optional<int> last_magazine_, last_reserve_, last_score_;
  Key last_slot_ = Key::None;
  bool last_aimed_ = false;
  std::uint32_t last_blood_ = 0;  // the newest blood effect counted

  // Where it is going.
  std::optional<Vec3> goal_;
  Ref<SceneObject> goal_object_;
  bool has_goal_object_ = false;  // the goal is an object (it may be gone since)
  double goal_until_ = 0.0;  // gives the goal up then
  double next_goal_ = 0.0;   // chooses again then
  bool seeking_ = false;     // the goal is where the zombies are
  double last_sight_ = 0.0;  // when a zombie was last in sight
  std::vector<Vec3> path_;
  std::size_t path_at_ = 0;
  Vec3 path_for_{0.0f};
  double path_time_ = -10.0;
  bool path_complete_ = false;
  Vec3 stuck_from_{0.0f};
  double stuck_since_ = 0.0;
  bool holding_e_on_ = false;
  Ref<SceneObject> taking_;  // the pickup it held E on last frame
  bool taking_power_up_ = false;
  std::unordered_map<std::uint32_t, double> ignored_;  // object id -> until

  // A door on the way: walk up to it, face it, press F, wait for it to slide, walk through.
  Errand errand_ = Errand::None;
  Ref<SceneObject> door_;
  Vec3 door_near_{0.0f}, door_far_{0.0f};
  double errand_since_ = 0.0;
  int door_tries_ = 0;
  double next_errand_ = 0.0;  // no door for a mere stroll before then
};

/// The stats as one JSON object's text, for reports.
std::string autopilot_stats_json(const AutopilotStats& stats);

}  // namespace horde
