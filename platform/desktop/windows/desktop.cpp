/*
 * Answers questions about the Windows desktop, such as the foreground window, its monitor and the
 * system's version, and moves the foreground between programs. The functions are thin layers over
 * Win32 calls and keep no state between them; where a query fails, several fall back to a default
 * instead of reporting an error. `PrepareDesktopProcess` belongs at the start, since DPI awareness
 * has to be settled before the first window exists.
 */
#include "platform/desktop/desktop.h"

#include <SDL3/SDL_video.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellscalingapi.h>

#include <filesystem>
#include <iterator>

#include "platform/desktop/windows/window_handle.h"
#include "platform/dynamic_library.h"
#include "platform/gamepad_library.h"
#include "platform/path.h"
#include "platform/windows/win32.h"

namespace platform {
namespace {

constexpr float kBaseDpi = 96;

// Gives "?" when the process can't be opened, as when it has ended, or when its path doesn't fit
// the buffer.
std::string ProgramName(DWORD processId) {
  const win32::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  wchar_t path[1024];
  DWORD length = std::size(path);
  if (!process || !QueryFullProcessImageNameW(process.get(), 0, path, &length)) return "?";
  return ToUtf8(std::filesystem::path(path).filename());
}

struct WindowSearch {
  DWORD processId;
  bool found = false;
};

BOOL CALLBACK FindGameWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // A match is visible, has no owner, which rules out owned dialogs, and is no tool window.
  search.found = processId == search.processId && IsWindowVisible(window) && !GetWindow(window, GW_OWNER) &&
                 !(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  // False ends the enumeration, so no later window can overwrite a match.
  return !search.found;
}

}  // namespace

std::string SystemVersion() {
  // GetVersionEx would report whatever the manifest claims to support.
  const auto ntdll = DynamicLibrary::Open("ntdll.dll");
  const auto getVersion = ntdll ? ntdll->Find<LONG(WINAPI*)(OSVERSIONINFOW*)>("RtlGetVersion") : nullptr;
  OSVERSIONINFOW version{.dwOSVersionInfoSize = sizeof version};
  if (!getVersion || getVersion(&version) != 0) return "Windows ?";
  return "Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
         std::to_string(version.dwBuildNumber);
}

std::string UppercaseText(std::string_view text) {
  std::wstring wide = win32::Wide(text);
  // The mapping is made in place, unit by unit, so the length stays the same.
  CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return win32::Narrow(wide);
}

bool AnimationsWanted() {
  BOOL enabled = TRUE;
  // If the setting can't be read, animations count as wanted.
  return !SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0) || enabled;
}

void PrepareDesktopProcess() {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  KeepGamepadLibraryLoaded();
}

WorkArea ForegroundWorkArea() {
  const HMONITOR monitor = MonitorFromWindow(GetForegroundWindow(), MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{.cbSize = sizeof info};
  GetMonitorInfoW(monitor, &info);
  UINT dpi = 0, verticalDpi = 0;
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi, &verticalDpi))) dpi = GetDpiForSystem();
  const RECT& work = info.rcWork;
  // The last value is the scale: 144 dpi gives 1.5.
  return {work.left, work.top, work.right - work.left, work.bottom - work.top, static_cast<float>(dpi) / kBaseDpi};
}

std::string DescribeForeground() {
  const HWND window = GetForegroundWindow();
  if (!window) return "no window";
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  wchar_t className[128] = {};
  GetClassNameW(window, className, std::size(className));
  return ProgramName(processId) + " (" + win32::Narrow(className) + ")";
}

bool IsForeground(SDL_Window* window) { return GetForegroundWindow() == win32::WindowHandle(window); }

void BringToFront(SDL_Window* window) {
  // Windows lets only the thread that has the input give the foreground away, so we share its input for a moment.
  const DWORD ours = GetCurrentThreadId();
  const DWORD theirs = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  // No attachment is made when there is no foreground window, which gives thread 0, or when its
  // thread is already ours. Only an attachment that succeeded is undone below.
  const bool attached = theirs != 0 && theirs != ours && AttachThreadInput(ours, theirs, TRUE);
  BringWindowToTop(win32::WindowHandle(window));
  SetForegroundWindow(win32::WindowHandle(window));
  if (attached) AttachThreadInput(ours, theirs, FALSE);
}

void YieldForeground() { AllowSetForegroundWindow(ASFW_ANY); }

void* HangProbe(SDL_Window* window) { return win32::WindowHandle(window); }

bool IsWindowHung(void* probe) { return probe && IsHungAppWindow(static_cast<HWND>(probe)); }

bool ShowsMainWindow(std::uint32_t processId) {
  WindowSearch search{processId};
  EnumWindows(FindGameWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void WaitForEndOrMessage(Process& process, std::chrono::milliseconds timeout) {
  // The id cannot be reused while `process` holds its own handle.
  const win32::UniqueHandle waitable(OpenProcess(SYNCHRONIZE, FALSE, process.Id()));
  const HANDLE handle = waitable.get();
  constexpr DWORD kPollMilliseconds = 250;
  // With a handle the wait ends when the process does, when a message arrives or at the timeout.
  // Without one the end of the process can't wake it, so it lasts at most 250 ms, whatever
  // `timeout` says.
  MsgWaitForMultipleObjects(handle ? 1 : 0, &handle, FALSE,
                            handle ? static_cast<DWORD>(timeout.count()) : kPollMilliseconds,
                            QS_ALLINPUT | QS_TOUCH | QS_POINTER);
}

}  // namespace platform
