#pragma once

#include <chrono>

#include "base/task.h"
#include "launcher/shell/log.h"

namespace launcher {

// At closing: waits for a task that was started and not taken, and says in the log how long that took.
template <typename Result>
void WaitForTask(const char* name, const base::Task<Result>& task) {
  if (!task.Running()) return;
  LogLine("closing: waiting for %s", name);
  const auto start = std::chrono::steady_clock::now();
  task.Wait();
  LogLine("closing: %s done after %.1f s", name,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace launcher
