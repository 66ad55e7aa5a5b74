#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process.h"

struct SDL_Window;

// The desktop around a program's window: its monitor, the foreground, other programs' windows.
namespace platform {

// "Windows 10.0.19045", with "?" for a version that can't be read.
[[nodiscard]] std::string SystemVersion();
[[nodiscard]] std::string UppercaseText(std::string_view text);
// The user's setting for animations inside windows; on when it can't be read.
[[nodiscard]] bool AnimationsWanted();

// Before SDL starts: sizes are real pixels on every monitor, and a request to terminate ends the process at once.
void PrepareDesktopProcess();

struct WorkArea {
  int x = 0, y = 0, width = 0, height = 0;
  float dpiScale = 1;  // DPI / 96
};
// Of the monitor that the user is working on. SDL's video must be running.
[[nodiscard]] WorkArea ForegroundWorkArea();

// "program (window class)", or "no window".
[[nodiscard]] std::string DescribeForeground();
[[nodiscard]] bool IsForeground(SDL_Window* window);
void BringToFront(SDL_Window* window);
// Lets a program started next take the foreground.
void YieldForeground();

// The system's own handle of the window, for IsWindowHung; null where the system makes no such judgement.
[[nodiscard]] void* HangProbe(SDL_Window* window);
// The window has not taken its messages for 5 s. Any thread.
[[nodiscard]] bool IsWindowHung(void* probe);

// The process shows a main window: visible, unowned and no tool window. Never true where that can't be found out.
[[nodiscard]] bool ShowsMainWindow(std::uint32_t processId);
// Sleeps until the process ends, the time is up or, on Windows, this thread has a message to take.
void WaitForEndOrMessage(Process& process, std::chrono::milliseconds timeout);

}  // namespace platform
