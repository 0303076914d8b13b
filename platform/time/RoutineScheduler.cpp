#include "time/RoutineScheduler.h"

#include <algorithm>

#include "platform/Ref.h"
#include "platform/Time.h"

namespace horde {

namespace {
// Frame lengths arrive as 32-bit floats (0.02f is a little under 0.02), so the clock drifts from
// the exact sums; forgive 10 µs, far below any frame, so that a 1 s wait at 0.02 s per frame
// wakes after frame 50, not 51.
constexpr double kTimeSlack = 1e-5;
}  // namespace

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const MissingReference&) {
    // A missing reference ends the routine; that is the runtime's contract, not a fault.
  }
}

void Wait::await_suspend(Routine::Handle handle) const {
  auto& p = handle.promise();
  p.scheduler->schedule(p.id, seconds);
}

RoutineScheduler::~RoutineScheduler() { end_all(); }

void RoutineScheduler::start(Routine routine, SceneObject& owner) {
  Routine::Handle h = routine.release();
  if (!h) return;
  const std::uint64_t id = next_id_++;
  h.promise().scheduler = this;
  h.promise().id = id;
  live_.emplace(id, Live{h, &owner});
  by_owner_[&owner].push_back(id);
  run(id);
}

void RoutineScheduler::schedule(std::uint64_t id, double seconds) {
  timers_.push(Timer{clock_.now() + seconds, next_sequence_++, id, clock_.frame()});
}

void RoutineScheduler::run(std::uint64_t id) {
  auto it = live_.find(id);
  if (it == live_.end()) return;
  const std::uint64_t outer = running_;
  const bool outer_kill = kill_running_;
  running_ = id;
  kill_running_ = false;
  it->second.handle.resume();
  const bool done = live_.at(id).handle.done();
  const bool killed = kill_running_;
  running_ = outer;
  kill_running_ = outer_kill;
  if (done || killed) destroy(id);
}

void RoutineScheduler::resume_due() {
  // At time scale 0 every wait stands still, a wait of zero included.
  if (clock_.delta() <= 0.0f) return;
  const double now = clock_.now() + kTimeSlack;
  const long long frame = clock_.frame();
  while (!timers_.empty() && timers_.top().due <= now) {
    Timer t = timers_.top();
    timers_.pop();
    if (t.frame >= frame) {
      // Began waiting during this very frame: it wakes in a later one.
      deferred_.push_back(t);
      continue;
    }
    run(t.id);
  }
  for (const Timer& t : deferred_) timers_.push(t);
  deferred_.clear();
}

void RoutineScheduler::destroy(std::uint64_t id) {
  auto it = live_.find(id);
  if (it == live_.end()) return;
  if (id == running_) {
    kill_running_ = true;  // destroyed once it suspends; its frame is still on the stack
    return;
  }
  Routine::Handle h = it->second.handle;
  auto owned = by_owner_.find(it->second.owner);
  if (owned != by_owner_.end()) {
    std::erase(owned->second, id);
    if (owned->second.empty()) by_owner_.erase(owned);
  }
  live_.erase(it);
  h.destroy();
}

void RoutineScheduler::end_routines_of(const SceneObject& owner) {
  auto owned = by_owner_.find(&owner);
  if (owned == by_owner_.end()) return;
  const std::vector<std::uint64_t> ids = owned->second;
  for (std::uint64_t id : ids) destroy(id);
}

void RoutineScheduler::end_all() {
  std::vector<std::uint64_t> ids;
  ids.reserve(live_.size());
  for (const auto& [id, live] : live_) ids.push_back(id);
  for (std::uint64_t id : ids) destroy(id);
  timers_ = {};
}

}  // namespace horde
