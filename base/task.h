#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <utility>

namespace base {

// Work on a thread of its own, whose result its owner polls for. Destruction waits for it.
template <typename T>
class Task {
 public:
  // The arguments are copied. Waits for, and drops, the result of earlier work that was not taken.
  template <typename Function, typename... Arguments>
  void Start(Function&& function, Arguments&&... arguments) {
    future_ = std::async(std::launch::async, std::forward<Function>(function), std::forward<Arguments>(arguments)...);
  }

  // From Start until the result is taken.
  bool Running() const { return future_.valid(); }

  // The result, once, when the work has finished; never waits. Rethrows what the work threw.
  [[nodiscard]] std::optional<T> Poll() {
    if (!Running() || future_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
    return future_.get();
  }

  // As Poll, but an exception's text goes to `onFailure`, and there is no result.
  template <typename OnFailure>
  [[nodiscard]] std::optional<T> Poll(OnFailure&& onFailure) {
    try {
      return Poll();
    } catch (const std::exception& exception) {
      onFailure(exception.what());
      return std::nullopt;
    }
  }

  void Wait() const {
    if (Running()) future_.wait();
  }

 private:
  std::future<T> future_;
};

}  // namespace base
