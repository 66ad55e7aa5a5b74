/*
 * Names, prioritises and puts to sleep the calling thread. What depends on the Windows version is
 * tried at run time and has a fallback: a thread name is left out, and a sleep goes from a
 * high-resolution timer to a plain one and then to the standard library.
 */
#include "platform/thread.h"

#include <thread>

#include "platform/windows/win32.h"

namespace platform {
namespace {

HANDLE CreateSleepTimer() {
  constexpr DWORD kHighResolution = 0x2;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, from Windows 10 1803 on
  const HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
  // Systems that don't know the flag refuse the call, so a timer of ordinary resolution is made
  // instead.
  return timer ? timer : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

}  // namespace

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

void SetThreadName(std::string_view name) {
  static const auto describe = win32::FindKernelFunction<HRESULT(WINAPI*)(HANDLE, PCWSTR)>("SetThreadDescription");
  if (describe) describe(GetCurrentThread(), win32::Wide(name).c_str());
}

// Value 0 is the lowest priority and each step is one Win32 level, so 2 is normal.
void SetThreadPriority(ThreadPriority priority) {
  ::SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST + static_cast<int>(priority));
}

void PreciseSleep(std::chrono::nanoseconds duration) {
  using TimerTicks = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;
  // Never closed: MinGW runs the destructors of thread-local objects after it has freed them.
  thread_local const HANDLE timer = CreateSleepTimer();
  if (duration.count() <= 0) return;
  // A negative due time counts from now, in units of 100 ns. Rounding up keeps the wait from being
  // too short: 150 ns becomes -2.
  const LARGE_INTEGER relative = {.QuadPart = -std::chrono::ceil<TimerTicks>(duration).count()};
  if (timer && SetWaitableTimer(timer, &relative, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer, INFINITE);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

}  // namespace platform
