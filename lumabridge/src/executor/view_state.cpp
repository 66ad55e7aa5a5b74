#include "lumabridge/src/executor/view_state.h"

#include <utility>

namespace lumabridge::renderer {
namespace {

// A view that pauses this many frames in a row is not a pair of frames; the next one starts afresh.
constexpr uint32_t kPausesThatBreakTheChain = 3;

}  // namespace

void ViewState::Begin() {
  open = true;
  keeps = {};
  color.target = depth.target = nullptr;
}

void ViewState::End() {
  ended = true;
  keeps = {};
  Close();
}

void ViewState::PauseAtCopy(const ViewSettings& settings) {
  pause.inThisFrame = true;
  pause.takenUp = takenUp && settings.ownScale;
  pause.complete = open && color.target && depth.target;
  pause.depth = depth.surface;
  Close();
}

// The descriptions stay: draws after the view compare their depth surface with the view's (D161).
void ViewState::Close() {
  open = takenUp = false;
  done = true;
  color.target = depth.target = nullptr;
}

bool ViewState::EndFrame(const ViewSettings& settings) {
  const bool paused = std::exchange(pause.inThisFrame, false);
  continued = paused && ++pause.run < kPausesThatBreakTheChain;
  if (continued) {
    takenUp = pause.takenUp;
  } else {
    pause.run = 0;
    lastFrameHadView = done && !paused;
    takenUp = lastFrameHadView && settings.ownScale;
  }
  open = ended = done = antialiasingDone = scaledViewAntialiased = jitteredThisFrame = false;
  return !continued;
}

}  // namespace lumabridge::renderer
