#pragma once
// Work a scene load hands to threads of their own, to run beside the rest of the load and the
// first frames: the synthesised clips' samples are made while objects are built, the navigation
// mesh is baked and play begins. Each task writes only what it owns, and whoever needs a task's
// result first waits for it (or does it in place, if no worker has begun it), so neither the
// order the tasks run in, nor how many threads could be had, changes what the load makes.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace horde {

/// One piece of work, done exactly once: by a worker or by the first caller of wait().
class BackgroundTask {
 public:
  explicit BackgroundTask(std::function<void()> work) : work_(std::move(work)) {}
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  /// Returns once the work is done: does it here if no one has begun it, else waits for it.
  /// Rethrows what the work threw, to every caller.
  void wait();
  /// Does the work here unless someone has begun it; false if someone had.
  bool run_if_pending();
  bool done() const { return done_.load(std::memory_order_acquire); }

 private:
  enum class State { Pending, Running, Done };
  void run_claimed();

  std::function<void()> work_;
  std::mutex mutex_;
  std::condition_variable finished_;
  State state_ = State::Pending;
  std::atomic<bool> done_{false};
  std::exception_ptr failure_;
};

class BackgroundWork {
 public:
  /// At most this many worker threads, fewer on a machine with fewer cores (one is kept for
  /// the caller's own work).
  static constexpr unsigned kMaxWorkers = 4;

  BackgroundWork() = default;
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  /// Drops the tasks no one has begun (a wait() on one still does it) and waits for the
  /// workers to finish the ones they hold.
  ~BackgroundWork();

  /// Queues `task` for the workers, starting them on the first task. Where no thread can be
  /// had the task waits for the first wait() on it.
  void add(std::shared_ptr<BackgroundTask> task);
  /// No task will be added: the workers end once the queue is empty.
  void close();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::shared_ptr<BackgroundTask>> queue_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
  bool closed_ = false;
  bool started_ = false;  // workers asked for (some or none may have started)
};

}  // namespace horde
