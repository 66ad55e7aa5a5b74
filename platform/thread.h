#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

// Each of these is about the calling thread.
namespace platform {

uint32_t CurrentThreadId();

// The name that debuggers and profilers show; POSIX keeps its first 15 bytes.
void SetThreadName(std::string_view name);

enum class ThreadPriority { Lowest, BelowNormal, Normal, AboveNormal, Highest };

// A wish: POSIX refuses to raise the priority of an ordinary user's thread.
void SetThreadPriority(ThreadPriority priority);

// Sleeps on a high-resolution timer, where an ordinary sleep on Windows can overshoot by 15 ms.
void PreciseSleep(std::chrono::nanoseconds duration);

}  // namespace platform
