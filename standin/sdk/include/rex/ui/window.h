#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_window.h"

struct SDL_Window;
union SDL_Event;

namespace rex::ui {

class Presenter;
class WindowedAppContext;

using NativeWindowHandle = platform::NativeWindow;

class WindowListener {
 public:
  virtual void OnClosing() {}
  // In pixels.
  virtual void OnResize(uint32_t /*width*/, uint32_t /*height*/) {}

 protected:
  ~WindowListener() = default;
};

enum class GamepadButton { A, B };

class WindowInputListener {
 public:
  virtual void OnButtonDown(GamepadButton /*button*/) {}
  // `key` is a key's name as the flags spell it ("F9", "Return"). True keeps the press from later listeners.
  virtual bool OnKeyDown(std::string_view /*key*/) { return false; }

 protected:
  ~WindowInputListener() = default;
};

enum class WindowMode { Windowed, Borderless, Exclusive };

struct WindowOptions {
  std::string title;
  uint32_t width = 1280;
  uint32_t height = 720;
  WindowMode mode = WindowMode::Windowed;
  int monitor = 0;  // counted from 1, the primary one first; any other number is the primary one
};

// For the UI thread, but for the getters, which any thread may call.
class Window {
 public:
  // None, with a logged error, when there is no display.
  [[nodiscard]] static std::unique_ptr<Window> Open(WindowedAppContext& context, const WindowOptions& options);
  ~Window();

  [[nodiscard]] WindowedAppContext& app_context() const { return context_; }
  [[nodiscard]] NativeWindowHandle GetNativeHandle() const { return nativeHandle_; }
  // False once the player has closed it.
  [[nodiscard]] bool IsOpen() const { return open_; }
  // The client area in pixels.
  [[nodiscard]] uint32_t GetActualPhysicalWidth() const { return width_; }
  [[nodiscard]] uint32_t GetActualPhysicalHeight() const { return height_; }

  void SetTitle(const std::string& title);
  void SetSize(uint32_t width, uint32_t height);
  // Who paints the window; none leaves it to a swap chain made on the native handle.
  void SetPresenter(Presenter* presenter);
  [[nodiscard]] Presenter* presenter() const { return presenter_; }
  // As if the player had closed it.
  void RequestClose();

  // Listeners are called in the order of adding, and must live for as long as the context processes events.
  void AddListener(WindowListener& listener) { listeners_.push_back(&listener); }
  void AddInputListener(WindowInputListener& listener) { inputListeners_.push_back(&listener); }

 private:
  friend class WindowedAppContext;
  Window(WindowedAppContext& context, SDL_Window* window);
  void HandleEvent(const SDL_Event& event);
  void ReadSize();
  void Paint();

  WindowedAppContext& context_;
  SDL_Window* window_;
  NativeWindowHandle nativeHandle_;
  Presenter* presenter_ = nullptr;
  std::atomic<bool> open_ = true;
  std::atomic<uint32_t> width_ = 0;
  std::atomic<uint32_t> height_ = 0;
  std::vector<WindowListener*> listeners_;
  std::vector<WindowInputListener*> inputListeners_;
};

}  // namespace rex::ui
