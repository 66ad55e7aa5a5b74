#pragma once

#include <mutex>

namespace rex::gpu {

// A callback that one thread replaces while another calls it. Once Set returns, the former one is not running.
template <typename Function>
class CallbackSlot {
 public:
  void Set(Function function, void* context) {
    const std::scoped_lock lock(mutex_);
    function_ = function;
    context_ = context;
  }

  // Runs `call(function, context)` and returns true, or returns false when there is no callback.
  template <typename Call>
  bool IfSet(Call call) {
    const std::scoped_lock lock(mutex_);
    if (function_) call(function_, context_);
    return function_ != nullptr;
  }

  template <typename... Arguments>
  bool operator()(const Arguments&... arguments) {
    return IfSet([&](Function function, void* context) { function(context, arguments...); });
  }

 private:
  std::mutex mutex_;
  Function function_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace rex::gpu
