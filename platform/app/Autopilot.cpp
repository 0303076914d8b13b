#include "app/Autopilot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "navigation/SceneNavigation.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "scene/RunningScene.h"
#include "scene/InterfaceSounds.h"
#include "ui/Screens.h"
#include "ui/UiAction.h"

namespace horde {

namespace {

// What the autopilot knows of the game, as the help page tells a player: the tags of what it
// meets, the names of the HUD labels it reads, and which slot keys hold firearms.
constexpr const char* kZombieTag = "Dusman";
constexpr const char* kBossTag = "Boss";
constexpr const char* kAmmoTag = "mermiekle";
constexpr const char* kFullHealthTag = "fullsaglik";
constexpr const char* kDoubleHealthTag = "saglikikiyekatla";
constexpr const char* kPowerUpTag = "ultraguc";
constexpr const char* kHealthLabel = "HealthLabel";
constexpr const char* kScoreLabel = "ScoreLabel";
constexpr const char* kBloodEffect = "BloodEffect";  // spurts where a shot or blade meets flesh
constexpr std::string_view kMagazineSuffix = "KalanMermi";
constexpr std::string_view kReserveSuffix = "ToplamMermi";

constexpr float kReach = 4.0f;           // E and F act this far along the crosshair
constexpr float kSightRange = 60.0f;     // zombies further off are not looked for
constexpr float kTurnRate = 420.0f;      // degrees a second, the fastest it turns
constexpr float kMeleeReach = 2.2f;
constexpr float kTooClose = 3.5f;        // backs away from a zombie nearer than this
constexpr double kReplanSeconds = 0.5;

bool is_door(const SceneObject& o) { return o.has_tag("kapi") || o.has_tag("kapi2"); }

std::optional<int> label_number(const HudLabel* label) {
  if (!label) return std::nullopt;
  int value = 0;
  const std::string& t = label->text;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || p == t.data()) return std::nullopt;
  return value;
}

bool ends_with(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

float flat_distance(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

float degrees_of(float radians) { return radians * 57.29578f; }

float wrap_degrees(float d) {
  while (d > 180.0f) d -= 360.0f;
  while (d < -180.0f) d += 360.0f;
  return d;
}

// A zombie is down once its looping voice fell silent: the death cry replaced it.
bool is_down(const SceneObject& zombie) {
  for (std::size_t i = 0;; ++i) {
    const SoundSource* s = zombie.find<SoundSource>(i);
    if (!s) return false;
    if (s->loop && s->play_count() > 0 && !s->is_playing()) return true;
  }
}

SceneObject* camera_in(SceneObject& o) {
  if (o.find<Camera>()) return &o;
  for (SceneObject* c : o.children()) {
    if (SceneObject* found = camera_in(*c)) return found;
  }
  return nullptr;
}

const HudLabel* label_in(SceneObject& o, std::string_view suffix) {
  if (ends_with(o.name(), suffix)) {
    if (const HudLabel* l = o.find<HudLabel>()) return l;
  }
  for (SceneObject* c : o.children()) {
    if (const HudLabel* l = label_in(*c, suffix)) return l;
  }
  return nullptr;
}

// The level's firearm slots, then its melee slot (the help page's table).
void slots_of(int level, std::vector<Key>& firearms, Key& melee) {
  if (level == 2) {
    firearms = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Q};
    melee = Key::Alpha4;
  } else {
    firearms = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Q, Key::Alpha4};
    melee = Key::Alpha5;
  }
}

}  // namespace

// What one look at the screen shows.
struct Autopilot::Seen {
  RunningScene* scene = nullptr;
  SceneObject* player = nullptr;
  SceneObject* camera = nullptr;
  Vec3 eye{0.0f};
  Vec3 forward{0.0f, 0.0f, 1.0f};
  Vec3 feet{0.0f};
  std::optional<int> health, score, magazine, reserve;
  Key slot = Key::None;  // the slot whose weapon is in view
  SceneObject* target = nullptr;  // nearest zombie in sight (or the boss when none is)
  float target_distance = 0.0f;
  int crowd_near_target = 0;      // zombies within 4 m of the target
  SceneObject* nearest = nullptr; // nearest zombie standing, in sight or not
  float nearest_distance = 1e9f;
  SceneObject* under_crosshair = nullptr;  // what the crosshair ray meets within reach of E and F
  float crosshair_distance = 0.0f;
  bool crosshair_on_enemy = false;
  std::vector<SceneObject*> pickups;  // ammunition boxes, health and power-ups, in scene order
  std::vector<SceneObject*> doors;
  int new_blood = 0;  // blood effects that appeared in the last frame
  std::uint32_t last_blood = 0;
};

Autopilot::Autopilot(Options options) : options_(options), random_(options.seed) {}

void Autopilot::give_up_on(std::uint32_t object, double seconds) {
  ignored_[object] = now_ + seconds;
}

bool Autopilot::ignored(std::uint32_t object) const {
  auto it = ignored_.find(object);
  return it != ignored_.end() && it->second > now_;
}

void Autopilot::release(FrameInput& input) {
  for (Key k : held_) input.keys.push_back({k, false});
  held_.clear();
}

void Autopilot::emit(FrameInput& input) {
  std::sort(want_.begin(), want_.end());
  want_.erase(std::unique(want_.begin(), want_.end()), want_.end());
  for (Key k : held_) {
    if (!std::binary_search(want_.begin(), want_.end(), k)) input.keys.push_back({k, false});
  }
  for (Key k : want_) {
    if (!std::binary_search(held_.begin(), held_.end(), k)) input.keys.push_back({k, true});
  }
  held_ = want_;
  input.look += look_;
}

void Autopilot::drive(Runtime& runtime, FrameInput& input) {
  now_ += input.dt;
  dt_ = input.dt;
  stats_.seconds = now_;
  want_.clear();
  look_ = glm::vec2(0.0f);
  looked_ = false;
  if (stopped_) return;
  RunningScene* scene = runtime.scene();
  if (!scene) return;

  if (runtime.screen_with_buttons()) {
    on_screen(runtime);
    if (stopped_) {
      release(input);
      return;
    }
    emit(input);
    return;
  }
  screen_since_ = -1.0;
  if (scene->build_index() == 0) {
    emit(input);
    return;
  }
  SceneObject* player = scene->find_with_tag("Player").try_get();
  if (!player || !player->active_in_scene()) {
    emit(input);
    return;
  }
  if (player_.try_get() != player) new_level(runtime, *player);

  Seen seen;
  seen.scene = scene;
  seen.player = player;
  seen.camera = camera_in(*player);
  seen.feet = player->position();
  seen.eye = seen.camera ? seen.camera->position() : seen.feet;
  seen.forward = seen.camera ? seen.camera->forward() : player->forward();
  if (SceneObject* o = scene->find_by_name(kHealthLabel).try_get()) seen.health = label_number(o->find<HudLabel>());
  if (SceneObject* o = scene->find_by_name(kScoreLabel).try_get()) seen.score = label_number(o->find<HudLabel>());

  // The weapon in view: the camera's one running child with a magazine label.
  if (seen.camera) {
    for (SceneObject* weapon : seen.camera->children()) {
      if (!weapon->active_in_scene()) continue;
      const HudLabel* magazine = label_in(*weapon, kMagazineSuffix);
      if (!magazine) continue;
      seen.magazine = label_number(magazine);
      seen.reserve = label_number(label_in(*weapon, kReserveSuffix));
      seen.slot = slot_;
      break;
    }
  }

  Physics& physics = scene->physics();
  struct Candidate {
    SceneObject* object;
    float distance;
  };
  std::vector<Candidate> zombies;
  SceneObject* boss = nullptr;
  for (const auto& o : scene->objects()) {
    if (!o->active_in_scene() || o->removed()) continue;
    if (o->has_tag(kZombieTag)) {
      if (is_down(*o)) continue;
      const float d = glm::distance(o->position(), seen.feet);
      if (d < kSightRange) zombies.push_back({o.get(), d});
      if (d < seen.nearest_distance) {
        seen.nearest_distance = d;
        seen.nearest = o.get();
      }
    } else if (o->has_tag(kBossTag)) {
      boss = o.get();
    } else if (o->has_tag(kAmmoTag) || o->has_tag(kFullHealthTag) || o->has_tag(kDoubleHealthTag) ||
               o->has_tag(kPowerUpTag)) {
      seen.pickups.push_back(o.get());
    } else if (is_door(*o)) {
      seen.doors.push_back(o.get());
    } else if (o->id() > last_blood_ && o->name() == kBloodEffect) {
      ++seen.new_blood;
      seen.last_blood = std::max(seen.last_blood, o->id());
    }
  }
  std::sort(zombies.begin(), zombies.end(), [](const Candidate& a, const Candidate& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.object->id() < b.object->id());
  });
  // In sight: a ray from the eye to the zombie's chest meets the zombie first. The nearest few
  // are tried, as a player's eye goes to the closest.
  const auto in_sight = [&](SceneObject& o, float chest) {
    const Vec3 aim_at = o.position() + Vec3(0.0f, chest, 0.0f);
    const Vec3 to = aim_at - seen.eye;
    const float length = glm::length(to);
    if (length < 1e-3f) return true;
    auto hit = physics.ray_cast(seen.eye, to / length, length + 1.0f);
    return hit && hit->object.try_get() == &o;
  };
  int tried = 0;
  for (const Candidate& c : zombies) {
    if (++tried > 8) break;
    if (in_sight(*c.object, 1.1f)) {
      seen.target = c.object;
      seen.target_distance = c.distance;
      break;
    }
  }
  if (seen.target) {
    for (const Candidate& c : zombies) {
      if (glm::distance(c.object->position(), seen.target->position()) < 4.0f) ++seen.crowd_near_target;
    }
  } else if (boss && glm::distance(boss->position(), seen.feet) < 30.0f && seen.magazine && seen.reserve &&
             *seen.reserve >= 2 * std::max(1, capacity_[static_cast<int>(slot_)]) && in_sight(*boss, 1.5f)) {
    // The boss takes many cartridges and gives no point: only with plenty to spare.
    seen.target = boss;
    seen.target_distance = glm::distance(boss->position(), seen.feet);
  }

  if (auto hit = physics.ray_cast(seen.eye, seen.forward, 100.0f)) {
    SceneObject* o = hit->object.try_get();
    if (o && (o->has_tag(kBossTag) || (o->has_tag(kZombieTag) && !is_down(*o)))) seen.crosshair_on_enemy = true;
    if (o && hit->distance <= kReach) {
      seen.under_crosshair = o;
      seen.crosshair_distance = hit->distance;
    }
  }

  if (seen.target) last_sight_ = now_;
  count(seen);
  play(runtime, seen);
  emit(input);
}

void Autopilot::new_level(Runtime& runtime, SceneObject& player) {
  player_ = player.ref();
  level_ = runtime.active_scene_index();
  slots_of(level_, firearms_, melee_);
  slot_ = Key::None;
  capacity_.clear();
  empty_.clear();
  grenades_live_ = false;
  next_switch_ = now_ + random_.range(20.0f, 50.0f);
  next_grenade_ = next_reload_ = now_;
  last_magazine_ = last_reserve_ = last_score_ = std::nullopt;
  last_slot_ = Key::None;
  last_blood_ = 0;
  goal_.reset();
  goal_object_ = {};
      has_goal_object_ = false;
  next_goal_ = now_;
  path_.clear();
  errand_ = Errand::None;
  next_errand_ = now_;
  door_ = {};
  taking_ = {};
  ignored_.clear();
  stuck_from_ = player.position();
  stuck_since_ = now_;
  game_over_seen_ = false;
  life_start_ = now_;
}

// A screen with buttons is up: the menu is started, game over restarted (or the run stopped), and
// the winner screen and weapon menu closed with the keys that opened them.
void Autopilot::on_screen(Runtime& runtime) {
  RunningScene& scene = *runtime.scene();
  std::vector<const Button*> buttons;
  bool game_over = false, winner = false;
  for (const Component* c : scene.ui_controls()) {
    if (!shown_on_screen(*c) || in_touch_layout(c->object())) continue;
    if (const auto* b = dynamic_cast<const Button*>(c)) buttons.push_back(b);
  }
  for (const auto& o : scene.objects()) {
    const HudLabel* l = o->find<HudLabel>();
    if (!l || !shown_on_screen(*l)) continue;
    if (l->text == "GAME OVER") game_over = true;
    if (l->text == "YOU WIN") winner = true;
  }
  if (screen_since_ < 0.0) {
    screen_since_ = now_;
    // A person reads a screen a moment before pressing.
    screen_delay_ = random_.range(0.4f, 1.2f);
    if (game_over && !game_over_seen_ && scene.build_index() != 0) {
      game_over_seen_ = true;
      ++stats_.game_overs;
      stats_.lives.push_back(now_ - life_start_);
    }
  }
  // The button it means to press, as a person finds it: the first of these labels shown.
  const Button* target = nullptr;
  for (const char* label : {"Start", "Restart", "Play again"}) {
    for (const Button* b : buttons) {
      if (!target && b->label == label) target = b;
    }
  }
  // Half way through reading, the pointer comes onto it (its hover is heard, as in the window).
  if (target && now_ - screen_since_ >= screen_delay_ * 0.5 && (scene.build_index() == 0 || game_over)) {
    if (InterfaceSounds* sounds = scene.interface_sounds()) sounds->hovered(reinterpret_cast<std::uintptr_t>(target));
  }
  if (now_ - screen_since_ < screen_delay_) return;
  if (game_over && !options_.restart) {
    stopped_ = true;
    return;
  }
  if (scene.build_index() != 0 && !game_over) {
    // Not a screen it opened; it closes it as it was opened.
    if (static_cast<int>((now_ - screen_since_) * 10.0) % 2 == 0) hold(winner ? Key::Alpha0 : Key::B);
    return;
  }
  for (const Button* b : buttons) {
    if (b != target) continue;
    {
      SceneObject& o = b->object();
      int index = 0;
      while (o.find<Button>(static_cast<std::size_t>(index)) != b) ++index;
      UiAction click;
      click.kind = UiAction::Kind::Click;
      click.object = o.id();
      click.name = o.name();
      click.component = index;
      runtime.apply_ui_action(click);
      screen_since_ = now_;
      screen_delay_ = 1.0;  // the click lands with the next frame; press again only if it did not
      return;
    }
  }
}

// Counts what the last frame changed on the labels it reads.
void Autopilot::count(const Seen& seen) {
  if (seen.score && last_score_ && *seen.score > *last_score_) stats_.kills += *seen.score - *last_score_;
  if (seen.score) last_score_ = seen.score;
  // Blood while a gun is in hand is a shot that hit; with the blade, a blow.
  (slot_ == melee_ ? stats_.melee_hits : stats_.hits) += seen.new_blood;
  last_blood_ = std::max(last_blood_, seen.last_blood);
  if (seen.slot == last_slot_ && seen.magazine && last_magazine_) {
    if (*seen.magazine < *last_magazine_) {
      stats_.shots += *last_magazine_ - *seen.magazine;
      if (last_aimed_) stats_.aimed_shots += *last_magazine_ - *seen.magazine;
    } else if (*seen.magazine > *last_magazine_ && seen.reserve && last_reserve_ && *seen.reserve < *last_reserve_ &&
               now_ - reload_pressed_ < 1.5) {
      ++stats_.reloads;
      reload_pressed_ = -10.0;
    }
  }
  if (seen.magazine) {
    int& cap = capacity_[static_cast<int>(seen.slot)];
    cap = std::max(cap, *seen.magazine);
  }
  last_magazine_ = seen.magazine;
  last_reserve_ = seen.reserve;
  last_slot_ = seen.slot;
  last_aimed_ = seen.crosshair_on_enemy;

  // A pickup held under the crosshair with E that is gone now was taken.
  if (holding_e_on_) {
    SceneObject* was = taking_.try_get();
    if (!was || was->removed() || !was->active_in_scene()) {
      ++stats_.pickups;
      if (taking_power_up_) grenades_live_ = true;  // the power-up makes grenades live
      holding_e_on_ = false;
      taking_ = {};
    }
  }
}

void Autopilot::press_slot(Key slot) {
  hold(slot);
  if (slot != slot_) ++stats_.weapon_switches;
  slot_ = slot;
  slot_since_ = now_;
}

void Autopilot::choose_weapon(const Seen& seen) {
  // Knowledge of empty weapons comes from their labels.
  const bool dry = seen.magazine && seen.reserve && *seen.magazine <= 0 && *seen.reserve <= 0;
  const bool is_melee = slot_ == melee_;
  if (seen.slot != Key::None && !is_melee) {
    auto it = std::find(empty_.begin(), empty_.end(), slot_);
    if (dry && it == empty_.end()) empty_.push_back(slot_);
    if (!dry && it != empty_.end()) empty_.erase(it);
  }
  if (now_ - slot_since_ < 0.3 && slot_ != Key::None) return;  // the last switch is still landing
  std::vector<Key> usable;
  for (Key k : firearms_) {
    if (std::find(empty_.begin(), empty_.end(), k) == empty_.end()) usable.push_back(k);
  }
  if (slot_ == Key::None) {
    press_slot(usable.empty() ? melee_ : usable.front());
    return;
  }
  // A zombie in reach of the blade while the gun is dry: the melee weapon.
  const bool current_usable = std::find(usable.begin(), usable.end(), slot_) != usable.end();
  if (!is_melee && !current_usable) {
    press_slot(usable.empty() ? melee_ : usable[static_cast<std::size_t>(random_.range(0, static_cast<int>(usable.size())))]);
    return;
  }
  if (is_melee && !usable.empty()) {
    press_slot(usable.front());
    return;
  }
  if (now_ >= next_switch_) {
    next_switch_ = now_ + random_.range(20.0f, 50.0f);
    if (usable.size() > 1) {
      Key k = slot_;
      while (k == slot_) k = usable[static_cast<std::size_t>(random_.range(0, static_cast<int>(usable.size())))];
      press_slot(k);
    }
  }
}

void Autopilot::aim(const Seen& seen, Vec3 point) {
  const Vec3 to = point - seen.eye;
  if (glm::length(to) < 1e-3f) return;
  const Vec3 dir = glm::normalize(to);
  const float want_yaw = degrees_of(std::atan2(dir.x, dir.z));
  const float have_yaw = degrees_of(std::atan2(seen.forward.x, seen.forward.z));
  const float want_pitch = degrees_of(std::asin(std::clamp(dir.y, -1.0f, 1.0f)));
  const float have_pitch = degrees_of(std::asin(std::clamp(seen.forward.y, -1.0f, 1.0f)));
  const float step = kTurnRate * dt_;
  looked_ = true;
  look_.x = std::clamp(wrap_degrees(want_yaw - have_yaw), -step, step);
  look_.y = std::clamp(want_pitch - have_pitch, -step, step);
}

void Autopilot::play(Runtime& runtime, const Seen& seen) {
  choose_weapon(seen);
  const bool is_melee = slot_ == melee_;

  // Where to look: the target first, then what it walks to take.
  bool aiming_at_target = false;
  // Facing a door to open it, a zombie still far off can wait.
  const bool busy_at_door = errand_ == Errand::Face && seen.nearest_distance > 6.0f;
  if (seen.target && (!is_melee || seen.target_distance < 8.0f) && !busy_at_door) {
    const float chest = seen.target->has_tag(kBossTag) ? 1.5f : 1.1f;
    aim(seen, seen.target->position() + Vec3(0.0f, chest, 0.0f));
    aiming_at_target = true;
  }

  // Fire.
  bool fire = false;
  if (seen.crosshair_on_enemy && aiming_at_target) {
    if (is_melee) {
      fire = seen.target_distance < kMeleeReach;
      if (fire) ++stats_.melee_attacks;
    } else {
      fire = seen.magazine.value_or(1) > 0;
    }
  }
  // The assault rifle fires once a press; the rest fire while held.
  if (fire && slot_ == Key::Alpha1 && fire_down_last_) fire = false;
  if (fire) hold(Key::Mouse0);
  fire_down_last_ = fire;

  // Reload: at once when dry, early when the magazine runs low and nothing is close.
  if (!is_melee && seen.magazine && seen.reserve && *seen.reserve > 0 && now_ >= next_reload_) {
    const int cap = capacity_[static_cast<int>(seen.slot)];
    const bool low = *seen.magazine * 3 <= cap && *seen.magazine < cap;
    if (*seen.magazine == 0 || (low && seen.nearest_distance > 8.0f)) {
      hold(Key::R);
      reload_pressed_ = now_;
      next_reload_ = now_ + 0.8;
    }
  }

  // Grenades, into a bunch at a safe distance.
  if (grenades_live_ && seen.target && seen.target->has_tag(kZombieTag) && seen.target_distance > 8.0f &&
      seen.target_distance < 20.0f && now_ >= next_grenade_ && seen.crosshair_on_enemy) {
    hold(Key::G);
    ++stats_.grenades;
    // Sooner again into a bunch than at a lone zombie.
    next_grenade_ = now_ + (seen.crowd_near_target >= 2 ? random_.range(3.0f, 6.0f) : random_.range(8.0f, 16.0f));
  }

  // Walking. With a blade it closes in on the target; otherwise it goes about its goal.
  if (is_melee && seen.target && seen.target->has_tag(kZombieTag) && errand_ == Errand::None) {
    walk_towards(runtime, seen, seen.target->position(), true, false, kMeleeReach * 0.6f);
  } else if (errand_ != Errand::None) {
    run_errand(runtime, seen);
  } else {
    if (now_ >= next_goal_) choose_goal(seen);
    SceneObject* object = goal_object_.try_get();
    const bool object_gone = has_goal_object_ && (!object || !object->active_in_scene() || object->removed());
    if (object_gone || (goal_ && now_ > goal_until_)) {
      if (!object_gone && object) give_up_on(object->id(), 30.0);
      goal_.reset();
      goal_object_ = {};
      has_goal_object_ = false;
      next_goal_ = now_;
    }
    if (object && !object_gone) goal_ = object->position();
    walk_towards(runtime, seen, goal_, true);
  }

  // Pickups: a pickup under the crosshair within reach is taken with E; one being walked to is
  // looked at once near.
  holding_e_on_ = false;
  SceneObject* pickup = goal_object_.try_get();
  if (errand_ == Errand::None && pickup && pickup->active_in_scene() && !(aiming_at_target && seen.nearest_distance < 8.0f)) {
    const float d = glm::distance(pickup->position(), seen.eye);
    if (d < 3.2f) aim(seen, pickup->position());
  }
  if (SceneObject* under = seen.under_crosshair) {
    const bool is_pickup = std::find(seen.pickups.begin(), seen.pickups.end(), under) != seen.pickups.end();
    if (is_pickup) {
      hold(Key::E);
      holding_e_on_ = true;
      taking_ = under->ref();
      taking_power_up_ = under->has_tag(kPowerUpTag);
    }
  }
  if (!holding_e_on_) taking_ = {};

  // Facing: with nothing to aim at, look where it walks.
  if (!looked_ && path_at_ < path_.size()) {
    const Vec3 next = path_[path_at_];
    aim(seen, Vec3(next.x, seen.eye.y - 0.15f * flat_distance(next, seen.eye), next.z));
  }
}

void Autopilot::choose_goal(const Seen& seen) {
  next_goal_ = now_ + kReplanSeconds * 4;
  // Keep a pickup it is walking to.
  if (SceneObject* o = goal_object_.try_get(); o && o->active_in_scene() && !o->removed()) return;
  goal_object_ = {};
      has_goal_object_ = false;
  const int health = seen.health.value_or(100);
  const int reserve = seen.reserve.value_or(0);
  const int cap = std::max(1, capacity_[static_cast<int>(seen.slot)]);
  SceneObject* best = nullptr;
  float best_score = 1e9f;
  for (SceneObject* p : seen.pickups) {
    if (ignored(p->id())) continue;
    float want = 0.0f;  // the lower, the more wanted
    if (p->has_tag(kDoubleHealthTag) && health < 200) want = health < 100 ? -30.0f : 0.0f;
    else if (p->has_tag(kFullHealthTag) && health < 100) want = health < 60 ? -30.0f : 5.0f;
    else if (p->has_tag(kPowerUpTag) && !grenades_live_) want = 0.0f;
    else if (p->has_tag(kAmmoTag) && (reserve < 2 * cap || !empty_.empty())) want = empty_.empty() ? 5.0f : -20.0f;
    else continue;
    const float score = want + flat_distance(p->position(), seen.feet);
    if (score < best_score) {
      best_score = score;
      best = p;
    }
  }
  if (best && random_.range(0, 4) != 0) {
    goal_object_ = best->ref();
    has_goal_object_ = true;
    goal_ = best->position();
    goal_until_ = now_ + 25.0;
    path_time_ = -10.0;
    return;
  }
  // Nothing in sight for a while: go where the zombies are (a player hears them), out of a room
  // if need be, rather than wait where none can come.
  seeking_ = false;
  if (seen.nearest && now_ - last_sight_ > 6.0) {
    seeking_ = true;
    goal_ = seen.nearest->position();
    goal_until_ = now_ + 8.0;
    next_goal_ = now_ + 2.0;
    return;
  }
  // Otherwise roam: a point some way off in a random direction, kept a while.
  if (goal_ && now_ < goal_until_ && flat_distance(*goal_, seen.feet) > 1.5f) return;
  const float angle = random_.range(0.0f, 6.2831853f);
  const float distance = random_.range(5.0f, 16.0f);
  goal_ = seen.feet + Vec3(std::sin(angle) * distance, 0.0f, std::cos(angle) * distance);
  goal_until_ = now_ + random_.range(5.0f, 12.0f);
  path_time_ = -10.0;
}

bool Autopilot::start_door_errand(const Seen& seen, Vec3 goal) {
  auto& navigation = SceneNavigation::of(seen.scene->navigation());
  SceneObject* best = nullptr;
  float best_cost = 1e9f;
  for (SceneObject* door : seen.doors) {
    if (!door->active_in_scene() || ignored(door->id())) continue;
    const float cost = flat_distance(door->position(), seen.feet) + flat_distance(door->position(), goal);
    // A door near the goal leads to it; one near the player may lead out of a room.
    if (cost < best_cost && (flat_distance(door->position(), goal) < 12.0f || flat_distance(door->position(), seen.feet) < 8.0f)) {
      best_cost = cost;
      best = door;
    }
  }
  if (!best) return false;
  // The door's thin side faces the way through.
  const Collider* c = best->find<Collider>();
  const Vec3 size = (c ? c->size : Vec3(1.0f)) * best->local_scale();
  const Vec3 across = best->rotation() * (size.x < size.z ? Vec3(1.0f, 0.0f, 0.0f) : Vec3(0.0f, 0.0f, 1.0f));
  const Vec3 flat = glm::normalize(Vec3(across.x, 0.0f, across.z));
  const Vec3 centre = best->position();
  Vec3 a = centre + flat * 1.8f, b = centre - flat * 1.8f;
  a.y = b.y = seen.feet.y;
  bool complete_a = false, complete_b = false;
  const auto path_a = navigation.find_path(seen.feet, a, complete_a);
  const auto path_b = navigation.find_path(seen.feet, b, complete_b);
  const bool near_a = complete_a && !path_a.empty() && flat_distance(path_a.back(), a) < 1.0f;
  const bool near_b = complete_b && !path_b.empty() && flat_distance(path_b.back(), b) < 1.0f;
  if (!near_a && !near_b) {
    give_up_on(best->id(), 20.0);
    return false;
  }
  door_ = best->ref();
  door_near_ = near_a && (!near_b || flat_distance(a, seen.feet) <= flat_distance(b, seen.feet)) ? a : b;
  door_far_ = door_near_ == a ? b : a;
  errand_ = Errand::Approach;
  errand_since_ = now_;
  door_tries_ = 0;
  path_time_ = -10.0;
  return true;
}

void Autopilot::run_errand(Runtime& runtime, const Seen& seen) {
  SceneObject* door = door_.try_get();
  const auto end = [&](bool failed) {
    if (failed && door) give_up_on(door->id(), 20.0);
    errand_ = Errand::None;
    path_time_ = -10.0;
    next_goal_ = now_;
    next_errand_ = now_ + 10.0;
  };
  if (!door) return end(false);
  const double in_state = now_ - errand_since_;
  const auto next = [&](Errand e) {
    errand_ = e;
    errand_since_ = now_;
  };
  switch (errand_) {
    case Errand::Approach:
      if (flat_distance(seen.feet, door_near_) < 0.7f) return next(Errand::Face);
      if (in_state > 15.0) return end(true);
      walk_towards(runtime, seen, door_near_, true);
      return;
    case Errand::Face:
      if (!door->active_in_scene()) return next(Errand::Through);  // open already
      if (!looked_) aim(seen, door->position());
      if (seen.under_crosshair == door) {
        hold(Key::F);
        ++door_tries_;
        return next(Errand::WaitOpen);
      }
      if (in_state > 3.0) return end(true);
      return;
    case Errand::WaitOpen:
      // It slid aside and went: the way is open.
      if (!door->active_in_scene()) {
        ++stats_.doors_opened;
        return next(Errand::Through);
      }
      // A door of the same kind still on its way back ignores F: wait it out and press again.
      if (in_state > 2.5) {
        if (door_tries_ >= 4) return end(true);
        return next(Errand::Face);
      }
      return;
    case Errand::Through: {
      if (flat_distance(seen.feet, door_far_) < 0.8f || in_state > 4.0) return end(false);
      path_.assign({door_far_});
      path_at_ = 0;
      // Through the doorway even past a zombie: it is only open a few seconds.
      walk_towards(runtime, seen, door_far_, false, false);
      return;
    }
    case Errand::None:
      return;
  }
}

// Steers towards `point` along the mesh (or straight, when `on_mesh` is false), backing away from a
// zombie too close, and unsticking itself when it has not moved for a while.
void Autopilot::walk_towards(Runtime& runtime, const Seen& seen, std::optional<Vec3> point, bool on_mesh,
                             bool keep_away, float stop_at) {
  Vec3 heading_to{0.0f};
  bool walking = false;
  if (point && on_mesh) {
    if (now_ - path_time_ > kReplanSeconds || glm::distance(*point, path_for_) > 1.0f) {
      auto& navigation = SceneNavigation::of(seen.scene->navigation());
      path_ = navigation.find_path(seen.feet, *point, path_complete_);
      path_at_ = path_.empty() ? 0 : 1;
      path_for_ = *point;
      path_time_ = now_;
      // A goal behind a closed door: open it on the way.
      const bool short_of_it = path_.empty() || flat_distance(path_.back(), *point) > 1.5f;
      if (short_of_it && errand_ == Errand::None && (has_goal_object_ || seeking_ || now_ >= next_errand_) && start_door_errand(seen, *point)) return;
    }
    while (path_at_ < path_.size() && flat_distance(path_[path_at_], seen.feet) < 0.5f) ++path_at_;
    if (path_at_ < path_.size()) {
      heading_to = path_[path_at_] - seen.feet;
      walking = true;
    }
  } else if (point) {
    heading_to = *point - seen.feet;
    walking = glm::length(glm::vec2(heading_to.x, heading_to.z)) > 0.3f;
  }
  // Near a pickup it wants, it stops to look at it.
  if (SceneObject* p = goal_object_.try_get(); p && errand_ == Errand::None && flat_distance(p->position(), seen.feet) < 1.6f)
    walking = false;
  if (point && flat_distance(*point, seen.feet) < stop_at) walking = false;
  if (keep_away && seen.nearest && seen.nearest_distance < kTooClose) {
    const Vec3 away = seen.feet - seen.nearest->position();
    heading_to = walking ? glm::normalize(Vec3(away.x, 0.0f, away.z)) * 2.0f + glm::normalize(Vec3(heading_to.x, 0.0f, heading_to.z))
                         : away;
    walking = true;
  }
  if (!walking) {
    stuck_from_ = seen.feet;
    stuck_since_ = now_;
    return;
  }
  const Vec3 ahead = seen.player->forward();
  const glm::vec2 f = glm::normalize(glm::vec2(ahead.x, ahead.z));
  const glm::vec2 right(f.y, -f.x);
  glm::vec2 d(heading_to.x, heading_to.z);
  if (glm::length(d) < 1e-4f) return;
  d = glm::normalize(d);
  const float along = glm::dot(d, f), aside = glm::dot(d, right);
  if (along > 0.38f) hold(Key::W);
  if (along < -0.38f) hold(Key::S);
  if (aside > 0.38f) hold(Key::D);
  if (aside < -0.38f) hold(Key::A);

  if (flat_distance(seen.feet, stuck_from_) > 0.5f) {
    stuck_from_ = seen.feet;
    stuck_since_ = now_;
  } else if (now_ - stuck_since_ > 1.5) {
    // Caught on something: a hop and a fresh way.
    hold(Key::Space);
    stuck_since_ = now_;
    if (errand_ == Errand::None) {
      if (SceneObject* p = goal_object_.try_get()) give_up_on(p->id(), 20.0);
      goal_.reset();
      goal_object_ = {};
      has_goal_object_ = false;
      next_goal_ = now_;
    }
  }
}

std::string autopilot_stats_json(const AutopilotStats& s) {
  nlohmann::json j;
  j["seconds"] = s.seconds;
  j["shots"] = s.shots;
  j["aimedShots"] = s.aimed_shots;
  j["hits"] = s.hits;
  j["accuracy"] = s.shots > 0 ? static_cast<double>(s.hits) / static_cast<double>(s.shots) : 0.0;
  j["meleeAttacks"] = s.melee_attacks;
  j["meleeHits"] = s.melee_hits;
  j["kills"] = s.kills;
  j["reloads"] = s.reloads;
  j["pickups"] = s.pickups;
  j["doorsOpened"] = s.doors_opened;
  j["grenades"] = s.grenades;
  j["weaponSwitches"] = s.weapon_switches;
  j["gameOvers"] = s.game_overs;
  j["lives"] = s.lives;
  return j.dump();
}

}  // namespace horde
