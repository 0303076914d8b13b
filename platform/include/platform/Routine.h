#pragma once
// Timed routines: C++20 coroutines that wait in game seconds.
//
//   Routine kontrol::spawn_loop() {
//     for (;;) { co_await wait(interval); spawn_one(); }
//   }
//   start_routine(spawn_loop());   // the first step runs at once
//
// A wait ends in the first frame after its time has passed, never in the frame that started
// it. Routines belong to the object of the behaviour that started them and are destroyed with
// its deactivation, its removal or the scene. A missing reference used inside a routine ends
// the routine. Waiting routines sit in a timer queue and cost nothing per frame.

#include <cstdint>
#include <exception>

#if __has_include(<coroutine>)
#include <coroutine>
namespace horde {
namespace coro = std;
}
#else
// The browser build's standard library keeps coroutines under their older experimental names.
#include <experimental/coroutine>
namespace horde {
namespace coro = std::experimental;
}
#endif

namespace horde {

class RoutineScheduler;

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    std::uint64_t id = 0;
    std::exception_ptr failure;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  /// Hands the coroutine over to whoever runs it.
  Handle release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

/// Awaitable: suspends the routine for `seconds` of game time.
struct Wait {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const;
  void await_resume() const noexcept {}
};

inline Wait wait(double seconds) { return Wait{seconds}; }

}  // namespace horde
