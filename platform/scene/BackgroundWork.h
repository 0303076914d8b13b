#pragma once
// Work a scene load hands to a thread of its own, to run beside the rest of the load: the
// synthesised clips' samples are made while objects are built and the navigation mesh is baked.
// Each job writes only what it owns and nothing reads that before finish(), so neither the order
// the jobs run in nor whether a thread could be had at all changes what the load makes.

#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace horde {

class BackgroundWork {
 public:
  using Jobs = std::vector<std::function<void()>>;

  BackgroundWork() = default;
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  /// Waits for the jobs; a failure no one asked about is dropped.
  ~BackgroundWork();

  /// Runs `jobs` in order on a thread of their own, or here and now where no thread can be had
  /// (a build without threads). Finishes any earlier jobs first.
  void start(Jobs jobs);
  /// Waits for the jobs. Rethrows what the first failing job threw; the jobs after it still ran.
  void finish();

 private:
  Jobs jobs_;
  std::thread thread_;
  std::exception_ptr failure_;
};

}  // namespace horde
