#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace rex::ui {

class Window;

// The UI thread's message loop. The thread that makes it is the UI thread.
class WindowedAppContext {
 public:
  // None, with a logged error, when the system's event queue can't be had. Needs no display until a window opens.
  [[nodiscard]] static std::unique_ptr<WindowedAppContext> Create();
  ~WindowedAppContext();

  // Any thread. The function runs on the UI thread after the present call there has returned, in posting order.
  void CallInUIThreadDeferred(std::function<void()> function);
  // Any thread. Ends the loop once everything posted before has run.
  void RequestQuit(int exitCode = 0);

  // Returns the exit code.
  int RunMainMessageLoop();
  // One round of the loop without waiting: the waiting events, then the posted functions.
  void ProcessEvents();

 private:
  friend class Window;
  WindowedAppContext() = default;

  std::mutex mutex_;
  std::vector<std::function<void()>> deferred_;
  std::optional<int> exitCode_;
  std::vector<Window*> windows_;
};

}  // namespace rex::ui
