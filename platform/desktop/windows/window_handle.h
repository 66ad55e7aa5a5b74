/*
 * Gets the native window handle that SDL keeps for its window, or null when there is none.
 */
#pragma once

#include <SDL3/SDL_video.h>
#include <windows.h>

namespace platform::win32 {

inline HWND WindowHandle(SDL_Window* window) {
  return static_cast<HWND>(
      SDL_GetPointerProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_WIN32_HWND_POINTER, nullptr));
}

}  // namespace platform::win32
