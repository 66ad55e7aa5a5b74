// What the patches remember from call to call, and the clock that they go by.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace sl2 {

// Never zero.
using PatchTime = std::chrono::nanoseconds;
using PatchClock = PatchTime (*)();

[[nodiscard]] PatchTime SteadyTime();
[[nodiscard]] PatchTime Now();

// The program is one run. Tests begin another, while no guest thread runs, to have the flags read afresh.
void BeginRun(PatchClock clock = SteadyTime);

namespace detail {

inline std::atomic<uint32_t> gRun = 1;
void KeepForThisRun(std::shared_ptr<void> state);

template <typename State>
State* MakeForThisRun() {
  const auto state = std::make_shared<State>();
  KeepForThisRun(state);
  return state.get();
}

}  // namespace detail

// The run's one object of that type, made by whichever thread asks first.
template <typename State>
[[nodiscard]] State& RunState() {
  static std::mutex mutex;
  static std::atomic<uint32_t> run = 0;
  static State* state = nullptr;
  if (run != detail::gRun) {
    const std::scoped_lock lock(mutex);
    if (run != detail::gRun) state = detail::MakeForThisRun<State>();
    run = detail::gRun.load();
  }
  return *state;
}

// The calling thread's own. The run owns it, since MinGW may free a thread_local's storage before its destructor runs.
template <typename State>
[[nodiscard]] State& ThreadState() {
  thread_local uint32_t run = 0;
  thread_local State* state = nullptr;
  if (run != detail::gRun) {
    state = detail::MakeForThisRun<State>();
    run = detail::gRun;
  }
  return *state;
}

}  // namespace sl2
