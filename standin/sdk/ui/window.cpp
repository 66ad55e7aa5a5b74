/*
 * Wraps an SDL window: opens it on a chosen display, passes its events to listeners and shows the
 * presenter's picture in it. A window enters itself in its app context, whose loop calls
 * HandleEvent and Paint until the destructor takes it out. ReadSize keeps the cached pixel size
 * and reports changes to the listeners. Open starts the SDL subsystems and the destructor shuts
 * them down.
 */
#include <SDL3/SDL.h>
#include <rex/logging.h>
#include <rex/ui/presenter.h>
#include <rex/ui/window.h>
#include <rex/ui/windowed_app_context.h>

#include <utility>

#include "platform/gamepad_library.h"

namespace rex::ui {
namespace {

constexpr SDL_InitFlags kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMEPAD;

// SDL lists the primary display first.
SDL_DisplayID ChooseDisplay(int monitor) {
  int count = 0;
  SDL_DisplayID* displays = SDL_GetDisplays(&count);
  // Monitors count from 1. With two displays, 2 picks displays[1], while 0 or 3 falls back to the
  // primary one. If the list can't be read, count stays 0 and the null pointer is not touched.
  const SDL_DisplayID chosen = monitor >= 1 && monitor <= count ? displays[monitor - 1] : SDL_GetPrimaryDisplay();
  SDL_free(displays);
  return chosen;
}

SDL_Window* CreateOnDisplay(const WindowOptions& options) {
  const SDL_DisplayID display = ChooseDisplay(options.monitor);
  const auto width = static_cast<int>(options.width), height = static_cast<int>(options.height);
  // The window stays hidden until its place and mode are set, so it isn't seen moving.
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window) return nullptr;

  // Fullscreen takes the display the window is on, so the position is set first.
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  SDL_DisplayMode mode;
  // Without a mode of its own SDL uses borderless fullscreen at the desktop's resolution, which is
  // also what Exclusive gets when no mode fits.
  if (options.mode == WindowMode::Exclusive &&
      SDL_GetClosestFullscreenDisplayMode(display, width, height, /*refresh_rate=*/0, false, &mode)) {
    SDL_SetWindowFullscreenMode(window, &mode);
  }
  SDL_SetWindowFullscreen(window, options.mode != WindowMode::Windowed);
  SDL_ShowWindow(window);
  // Window changes may take effect later; waiting here lets the constructor read the final size.
  SDL_SyncWindow(window);
  return window;
}

NativeWindowHandle NativeHandleOf(SDL_Window* window) {
  const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
  // A Win32 handle decides the case. Otherwise the X11 display and window are returned, which are
  // null and 0 if there are none.
  if (void* handle = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_WIN32_HWND_POINTER, nullptr)) {
    return {.window = reinterpret_cast<uintptr_t>(handle)};
  }
  return {.display = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr),
          .window = static_cast<uintptr_t>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0))};
}

}  // namespace

std::unique_ptr<Window> Window::Open(WindowedAppContext& context, const WindowOptions& options) {
  // The presenter's picture must not bring in a graphics API of its own beside the renderer's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  platform::KeepGamepadLibraryLoaded();
  const bool initialized = SDL_InitSubSystem(kSubsystems);
  SDL_Window* window = initialized ? CreateOnDisplay(options) : nullptr;
  if (!window) {
    // The error is read before SDL_QuitSubSystem, which could replace it.
    LogError("[ui] The window could not be opened: {}", SDL_GetError());
    if (initialized) SDL_QuitSubSystem(kSubsystems);
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(context, window));
}

Window::Window(WindowedAppContext& context, SDL_Window* window)
    : context_(context), window_(window), nativeHandle_(NativeHandleOf(window)) {
  context_.windows_.push_back(this);
  ReadSize();
}

Window::~Window() {
  std::erase(context_.windows_, this);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(kSubsystems);
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::SetSize(uint32_t width, uint32_t height) {
  SDL_SetWindowSize(window_, static_cast<int>(width), static_cast<int>(height));
  SDL_SyncWindow(window_);
  // Listeners hear of the new size before this returns. The event that follows finds the size
  // unchanged and does nothing.
  ReadSize();
}

void Window::SetPresenter(Presenter* presenter) {
  presenter_ = presenter;
  // Paint takes no surface without a presenter, so the old one is freed and no longer occupies the
  // window.
  if (!presenter_) SDL_DestroyWindowSurface(window_);
}

void Window::RequestClose() {
  // The exchange lets just the first request through, so OnClosing isn't repeated.
  if (!open_.exchange(false)) return;
  for (WindowListener* listener : listeners_) listener->OnClosing();
}

void Window::HandleEvent(const SDL_Event& event) {
  const SDL_Window* target = SDL_GetWindowFromEvent(&event);
  // Events that belong to no window, such as quit and gamepad events, are handled by all windows.
  if (target && target != window_) return;

  switch (event.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED: return RequestClose();
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED: return ReadSize();
    case SDL_EVENT_KEY_DOWN:
      if (event.key.repeat) return;
      for (WindowInputListener* listener : inputListeners_) {
        // The first listener that takes a key keeps it from the rest, whereas gamepad buttons go
        // to all listeners.
        if (listener->OnKeyDown(SDL_GetKeyName(event.key.key))) return;
      }
      return;
    // SDL sends button events just for gamepads that have been opened.
    case SDL_EVENT_GAMEPAD_ADDED: SDL_OpenGamepad(event.gdevice.which); return;
    case SDL_EVENT_GAMEPAD_REMOVED: return SDL_CloseGamepad(SDL_GetGamepadFromID(event.gdevice.which));
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
      for (WindowInputListener* listener : inputListeners_) {
        if (event.gbutton.button == SDL_GAMEPAD_BUTTON_SOUTH) listener->OnButtonDown(GamepadButton::A);
        if (event.gbutton.button == SDL_GAMEPAD_BUTTON_EAST) listener->OnButtonDown(GamepadButton::B);
      }
      return;
  }
}

void Window::ReadSize() {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  if (std::cmp_equal(width, width_.load()) && std::cmp_equal(height, height_.load())) return;
  width_ = width;
  height_ = height;
  for (WindowListener* listener : listeners_) listener->OnResize(width_, height_);
}

void Window::Paint() {
  // The surface is fetched for each picture because a resize makes the old one invalid.
  const SDL_Surface* surface = presenter_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (!surface) return;
  const auto picture = presenter_->Paint(surface->w, surface->h);
  SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGBA32, picture.data(),
                    surface->w * static_cast<int>(sizeof(uint32_t)), surface->format, surface->pixels, surface->pitch);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace rex::ui
