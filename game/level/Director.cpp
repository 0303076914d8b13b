#include "level/Director.h"

#include <algorithm>

namespace horde {

HORDE_REGISTER(Director);

float Director::interval_at(const Pace& p, float minutes) {
  return std::max(p.floor, p.start_interval - p.ramp_per_minute * std::max(0.0f, minutes));
}

float& Director::interval_field() const {
  if (kontrol* k = controller->find<kontrol>()) return k->Dusmancikmasuresi;
  if (kontrol2* k = controller->find<kontrol2>()) return k->Dusmancikmasuresi;
  throw MissingReference("object '" + controller->name() + "' carries no level controller");
}

float& Director::health_field() const {
  if (kontrol* k = controller->find<kontrol>()) return k->saglik;
  if (kontrol2* k = controller->find<kontrol2>()) return k->saglik;
  throw MissingReference("object '" + controller->name() + "' carries no level controller");
}

void Director::on_create() {
  switch (difficulty()) {
    case Difficulty::Easy:
      pace = easy;
      break;
    case Difficulty::Normal:
      pace = normal;
      break;
    case Difficulty::Hard:
      pace = hard;
      break;
  }
  // The first frame has moved the clock on already: the level began before it.
  started_ = time().now() - time().delta();
  health_field() = pace.health;
  // The label shows the start health from the first frame, not the scene's text.
  if (kontrol* k = controller->find<kontrol>()) k->Healthy->set_text(pace.health);
  if (kontrol2* k = controller->find<kontrol2>()) k->Healthy->set_text(pace.health);
  // Creation steps all run before the frame's per-frame steps: the routine's first wait, begun
  // by the controller's creation step, reads the start interval itself.
  interval = pace.start_interval;
  interval_field() = interval;
}

void Director::on_update() {
  float& field = interval_field();
  // Whatever else set the interval (a designer's tool, a test) keeps it: the director steps aside.
  if (field != interval) return;
  minutes = static_cast<float>((time().now() - started_) / 60.0);
  interval = interval_at(pace, minutes);
  field = interval;
}

}  // namespace horde
