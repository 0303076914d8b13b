#pragma once
// Runs the timed routines of one scene. Waiting routines sit in a min-heap keyed on their wake
// time, so a frame in which none wakes costs one comparison. Routines are owned per object so
// that deactivation and removal destroy exactly that object's routines.

#include <cstdint>
#include <queue>
#include <unordered_map>
#include <vector>

#include "platform/Routine.h"

namespace horde {

class Clock;
class SceneObject;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
  ~RoutineScheduler();

  /// Takes the routine, owned by `owner`, and runs its first step now.
  void start(Routine routine, SceneObject& owner);
  /// Resumes every routine whose wait has passed and that was suspended before this call.
  void resume_due();
  /// Destroys every routine owned by `owner`.
  void end_routines_of(const SceneObject& owner);
  void end_all();

  std::size_t live_count() const { return live_.size(); }

  // Called by Wait::await_suspend.
  void schedule(std::uint64_t id, double seconds);

 private:
  struct Live {
    Routine::Handle handle;
    const SceneObject* owner;
  };
  struct Timer {
    double due;
    std::uint64_t sequence;
    std::uint64_t id;
    long long frame;  // the frame in which the wait began
    bool operator>(const Timer& o) const { return due != o.due ? due > o.due : sequence > o.sequence; }
  };
  void run(std::uint64_t id);
  void destroy(std::uint64_t id);

  const Clock& clock_;
  std::uint64_t next_id_ = 1;
  std::uint64_t next_sequence_ = 0;
  std::uint64_t running_ = 0;
  bool kill_running_ = false;
  std::unordered_map<std::uint64_t, Live> live_;
  std::unordered_map<const SceneObject*, std::vector<std::uint64_t>> by_owner_;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers_;
  std::vector<Timer> deferred_;
};

}  // namespace horde
