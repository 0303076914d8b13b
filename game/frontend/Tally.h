#pragma once
// The run's measures beside the level's rules: a survival clock (game time since the level
// started, standing still at time scale 0), the kills, the shots fired and the hits, on the HUD
// while the level plays, and a summary on the game-over screen with the level's records.
//
// It watches the scene and changes nothing in it but its own labels: a shot is a weapon's shot
// sound starting, a hit is the blood effect a weapon spawns where its ray meets a zombie or the
// boss, a kill is a zombie asking for its own removal as it dies (grenade kills too, once per
// zombie), and the run ends in the frame the player's health reaches 0.

#include <cstdint>
#include <vector>

#include "level/LevelController.h"
#include "platform/Registry.h"
#include "platform/SceneWatcher.h"
#include "platform/Ui.h"

namespace horde {

class HitScan;

class Tally : public SceneWatcher {
  HORDE_BEHAVIOUR(Tally)
 public:
  // On the HUD while the level plays.
  Ref<HudLabel> clock_label;
  Ref<HudLabel> kills_label;
  // On the game-over screen.
  Ref<HudLabel> score_text;
  Ref<HudLabel> time_text;
  Ref<HudLabel> shots_text;
  Ref<HudLabel> accuracy_text;
  Ref<HudLabel> best_text;
  Ref<HudLabel> record_text;

  /// "m:ss" for a clock of `seconds` (whole seconds, rounded down; hours run on as minutes).
  static std::string clock_text(float seconds);

  static void describe(ClassBuilder<Tally>& c) {
    c.heading("HUD").field("clock_label", &Tally::clock_label).field("kills_label", &Tally::kills_label);
    c.heading("Summary")
        .field("score_text", &Tally::score_text)
        .field("time_text", &Tally::time_text)
        .field("shots_text", &Tally::shots_text)
        .field("accuracy_text", &Tally::accuracy_text)
        .field("best_text", &Tally::best_text)
        .field("record_text", &Tally::record_text);
    c.state("survived", &Tally::survived)
        .state("shots", &Tally::shots)
        .state("hits", &Tally::hits)
        .state("kills", &Tally::kills)
        .state("over", &Tally::over)
        .state("score", &Tally::score)
        .state("best_score", &Tally::best_score)
        .state("best_time", &Tally::best_time)
        .state("new_record", &Tally::new_record);
  }

 private:
  void on_create() override;
  void on_update() override;
  void on_spawned(const SceneObject& original, SceneObject& copy) override;
  void on_removal_asked(SceneObject& target, double delay) override;
  void on_sound_played(const SoundSource& source) override;

  void show_hud();
  void finish();
  void show_summary();

  float survived = 0.0f;  // seconds of game time since the level started
  std::int32_t shots = 0;
  std::int32_t hits = 0;
  std::int32_t kills = 0;
  bool over = false;  // the player died: the figures stand still
  std::int32_t score = 0;
  std::int32_t best_score = 0;  // this level's records, this run included
  float best_time = 0.0f;
  bool new_record = false;

  double started_ = 0.0;
  std::vector<const HitScan*> weapons_;
  std::vector<std::uint32_t> dead_;  // zombies already counted, by object id
  int shown_seconds_ = -1;
  std::int32_t shown_kills_ = -1;
};

}  // namespace horde
