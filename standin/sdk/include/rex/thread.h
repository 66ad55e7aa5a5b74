#pragma once

#include <chrono>
#include <mutex>
#include <string_view>

namespace rex::thread {

// Sleeps with the system's finest timer, never for less than asked.
void PreciseSleep(std::chrono::microseconds duration);
void set_current_thread_name(std::string_view name);

// The global critical region: held while page watches change and while their callbacks run.
using GlobalLock = std::unique_lock<std::recursive_mutex>;
[[nodiscard]] GlobalLock AcquireGlobalLock();

}  // namespace rex::thread
