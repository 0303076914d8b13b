/*
 * Scene events feed the counters here, and the labels are written from those counters. Creation
 * gathers the weapons that shots and hits are matched against; each frame then moves the clock,
 * checks the player's health and refreshes the HUD. Once finish() has set `over`, the frame step
 * and the three scene callbacks return at once, so the figures stay as they were recorded.
 */
#include "frontend/Tally.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Audio.h"
#include "platform/Effects.h"
#include "platform/Scene.h"
#include "weapons/HitScan.h"

namespace horde {

HORDE_REGISTER(Tally);

// Zero or negative input gives 0:00. For 65.9 the floor is 65: one minute, and the remainder 5
// gets its leading zero, 1:05.
std::string Tally::clock_text(float seconds) {
  const long long whole = seconds > 0.0f ? static_cast<long long>(std::floor(seconds)) : 0;
  const long long s = whole % 60;
  return std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

void Tally::on_create() {
  // The level's first frame has already moved the clock on by its length: the run began
  // before it.
  started_ = time().now() - time().delta();
  for (const auto& o : scene().objects()) {
    // An object may carry several HitScan components, so the index runs until find returns null.
    // The list is built only here.
    for (std::size_t i = 0; const HitScan* w = o->find<HitScan>(i); ++i) weapons_.push_back(w);
  }
  show_hud();
}

void Tally::on_update() {
  if (over) return;
  survived = static_cast<float>(time().now() - started_);
  const Ref<LevelController> controller = object().get<LevelController>();
  if (controller->health_now() <= 0.0f) finish();
  show_hud();
}

void Tally::on_sound_played(const SoundSource& source) {
  if (over) return;
  // Matched by address; the return makes a sound shared by two weapons count once.
  for (const HitScan* w : weapons_) {
    if (w->atessesi.try_get() == &source) {
      shots = saturating_add(shots, 1);
      return;
    }
  }
}

void Tally::on_spawned(const SceneObject& original, SceneObject&) {
  if (over) return;
  for (const HitScan* w : weapons_) {
    if (const ParticleEffect* blood = w->KanEffect.try_get(); blood && &blood->object() == &original) {
      hits = saturating_add(hits, 1);
      return;
    }
  }
}

void Tally::on_removal_asked(SceneObject& target, double delay) {
  // A dying zombie schedules its removal; every further hit or blast schedules another.
  if (over || delay <= 0.0 || !target.has_tag("Dusman")) return;
  if (std::find(dead_.begin(), dead_.end(), target.id()) != dead_.end()) return;
  dead_.push_back(target.id());
  kills = saturating_add(kills, 1);
}

void Tally::show_hud() {
  const int seconds = static_cast<int>(std::max(0.0f, std::floor(survived)));
  // Text is rebuilt only when the visible figure changes; both shown values start at -1, so the
  // first call writes both.
  if (seconds != shown_seconds_) {
    clock_label->set_text(clock_text(survived));
    shown_seconds_ = seconds;
  }
  if (kills != shown_kills_) {
    kills_label->set_text("Kills " + std::to_string(kills));
    shown_kills_ = kills;
  }
}

void Tally::finish() {
  over = true;
  score = object().get<LevelController>()->score_now();
  // The comparisons below need the record as it stood before this run. With 10 points and 120 s
  // held, a run of 12 points in 90 s gives bests of 12 and 120 and counts as new.
  const LevelRecord before = record_run(score, survived);
  best_score = before.held ? std::max(before.best_score, score) : score;
  best_time = before.held ? std::max(before.best_time, survived) : survived;
  // A first run sets the records; after that only a better one is new.
  new_record = !before.held || score > before.best_score || survived > before.best_time;
  show_summary();
}

void Tally::show_summary() {
  score_text->set_text("Score " + std::to_string(score));
  time_text->set_text("Time survived " + clock_text(survived));
  // 7 hits from 9 shots is 77.8, shown as 78%; with no shots, the dash avoids a division by zero.
  const std::string accuracy =
      shots > 0 ? std::to_string(static_cast<int>(std::lround(100.0 * hits / shots))) + "%" : "-";
  shots_text->set_text("Shots " + std::to_string(shots) + "   Hits " + std::to_string(hits));
  accuracy_text->set_text("Accuracy " + accuracy);
  best_text->set_text("Best score " + std::to_string(best_score) + "   Best time " + clock_text(best_time));
  record_text->set_text(new_record ? "New record" : "");
}

}  // namespace horde
