#include "scene/BackgroundWork.h"

#include <system_error>
#include <utility>

namespace horde {

namespace {

void run_all(BackgroundWork::Jobs& jobs, std::exception_ptr& failure) {
  for (auto& job : jobs) {
    try {
      job();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
}

}  // namespace

BackgroundWork::~BackgroundWork() {
  if (thread_.joinable()) thread_.join();
}

void BackgroundWork::start(Jobs jobs) {
  finish();
  jobs_ = std::move(jobs);
  if (jobs_.empty()) return;
  // Held here, not by the thread: where no thread can be had they are still at hand.
  try {
    thread_ = std::thread([this] { run_all(jobs_, failure_); });
  } catch (const std::system_error&) {
    run_all(jobs_, failure_);
  }
}

void BackgroundWork::finish() {
  if (thread_.joinable()) thread_.join();
  jobs_.clear();
  if (std::exception_ptr failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
}

}  // namespace horde
