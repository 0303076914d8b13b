/*
 * Runs queued tasks on a small pool of threads, while letting whoever needs a result do the work
 * in place. A task goes from Pending to Running to Done, and the claim made under its mutex
 * decides who runs it, so a worker that takes a task already begun by wait() just moves on. The
 * pool starts at the first add() and the destructor joins it.
 */
#include "scene/BackgroundWork.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace horde {

bool BackgroundTask::run_if_pending() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Pending) return false;
    state_ = State::Running;
  }
  run_claimed();
  return true;
}

// The work runs without the lock, so others can meanwhile see it is claimed and sleep on
// finished_. An exception is kept for wait(), since one leaving a worker's thread would end the
// program.
void BackgroundTask::run_claimed() {
  std::exception_ptr failure;
  try {
    work_();
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    failure_ = failure;
    state_ = State::Done;
    work_ = nullptr;  // what it captured (a clip's description) is no longer needed
    done_.store(true, std::memory_order_release);
  }
  finished_.notify_all();
}

void BackgroundTask::wait() {
  if (!done()) {
    if (!run_if_pending()) {
      std::unique_lock lock(mutex_);
      finished_.wait(lock, [this] { return state_ == State::Done; });
    }
  }
  // Written before done_ was set, never after.
  if (failure_) std::rethrow_exception(failure_);
}

BackgroundWork::~BackgroundWork() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void BackgroundWork::add(std::shared_ptr<BackgroundTask> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  if (!started_) {
    started_ = true;
    const unsigned cores = std::thread::hardware_concurrency();
    // 8 cores give 4 workers and 3 give 2; an unknown count, reported as 0, gives 1.
    const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMaxWorkers);
    for (unsigned i = 0; i < count; ++i) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // the tasks wait for wait(), which does them in place
      }
    }
  }
  queued_.notify_one();
}

void BackgroundWork::work() {
  for (;;) {
    std::shared_ptr<BackgroundTask> task;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || closed_ || !queue_.empty(); });
      if (stopping_ || queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task->run_if_pending();
  }
}

void BackgroundWork::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  queued_.notify_all();
}

}  // namespace horde
