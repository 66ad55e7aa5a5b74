/*
 * Runs the UI loop: it handles events, runs functions queued by other threads, paints the windows
 * at intervals and sleeps in between. The mutex guards the queue alone. A quit request also goes
 * through the queue, so the exit code is set on the thread that reads it.
 */
#include <SDL3/SDL.h>
#include <rex/logging.h>
#include <rex/ui/window.h>
#include <rex/ui/windowed_app_context.h>

#include <chrono>
#include <utility>

namespace rex::ui {
namespace {

// The presenter shows nothing but dialogs, which stand still.
constexpr std::chrono::milliseconds kPaintInterval(50);

}  // namespace

std::unique_ptr<WindowedAppContext> WindowedAppContext::Create() {
  if (!SDL_InitSubSystem(SDL_INIT_EVENTS)) {
    LogError("[ui] The event queue could not be set up: {}", SDL_GetError());
    return nullptr;
  }
  return std::unique_ptr<WindowedAppContext>(new WindowedAppContext);
}

WindowedAppContext::~WindowedAppContext() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

void WindowedAppContext::CallInUIThreadDeferred(std::function<void()> function) {
  const std::scoped_lock lock(mutex_);
  deferred_.push_back(std::move(function));
  // The first function in an empty queue wakes the loop; later ones are taken along with it.
  if (deferred_.size() == 1) {
    SDL_Event wakeUp{.type = SDL_EVENT_USER};
    SDL_PushEvent(&wakeUp);
  }
}

void WindowedAppContext::RequestQuit(int exitCode) {
  // The first exit code requested is kept.
  CallInUIThreadDeferred([this, exitCode] { exitCode_ = exitCode_.value_or(exitCode); });
}

int WindowedAppContext::RunMainMessageLoop() {
  std::chrono::steady_clock::time_point nextPaint;
  for (ProcessEvents(); !exitCode_; ProcessEvents()) {
    if (const auto now = std::chrono::steady_clock::now(); now >= nextPaint) {
      for (Window* window : windows_) window->Paint();
      nextPaint = now + kPaintInterval;
    }
    // Passing null leaves the event in the queue for ProcessEvents.
    SDL_WaitEventTimeout(nullptr, kPaintInterval.count());
  }
  return *std::exchange(exitCode_, std::nullopt);
}

void WindowedAppContext::ProcessEvents() {
  for (SDL_Event event; SDL_PollEvent(&event);) {
    for (Window* window : windows_) window->HandleEvent(event);
  }

  std::vector<std::function<void()>> functions;
  {
    const std::scoped_lock lock(mutex_);
    // The functions run after the lock is released, so they may queue more, which wait for the
    // next round.
    functions.swap(deferred_);
  }
  for (const auto& function : functions) function();
}

}  // namespace rex::ui
