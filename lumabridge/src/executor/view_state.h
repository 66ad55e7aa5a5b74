#pragma once

#include <cstdint>

#include "lumabridge/src/executor/settings.h"
#include "lumabridge/src/resources/surface_description.h"

namespace lumabridge {
struct HostTarget;
}

namespace lumabridge::renderer {

// Where the current frame stands relative to the game's main 3D view. Only for the thread that executes commands.
struct ViewState {
  struct Target {
    HostTarget* target = nullptr;
    SurfaceDescription surface;
  };
  // The copies of the scene that the ambient occlusion takes before translucent draws (D188).
  struct Keeps {
    static constexpr uint32_t kMostInAView = 32;

    bool surfacesKept = false;
    bool depthWrittenSinceKeep = false;
    uint32_t count = 0;

    // Whether a translucent draw needs a new copy first.
    [[nodiscard]] bool Due() const { return (!surfacesKept || depthWrittenSinceKeep) && count < kMostInAView; }
    void Note() { *this = {.surfacesKept = true, .count = count + 1}; }
  };
  // What a view that stopped at the first frame's copy leaves for the second frame (D159).
  struct Pause {
    bool inThisFrame = false;
    bool takenUp = false;
    bool complete = false;  // It was open, with both of its targets.
    SurfaceDescription depth;
    uint32_t run = 0;  // Frames in a row that ended paused.
  };

  void Begin();
  void End();
  void PauseAtCopy(const ViewSettings& settings);
  // Closes the frame and sets the next one up. True when the upscaler's jitter is to advance.
  bool EndFrame(const ViewSettings& settings);

  // Whether surfaces of the output's size are drawn at the 3D view's own scale now.
  [[nodiscard]] bool DrawsReduced(const ViewSettings& settings) const {
    return settings.ownScale && (takenUp || (open && !settings.maySpanTwoFrames));
  }

  bool open = false;       // Begun in this frame, and neither ended nor paused.
  bool ended = false;      // The upscale point was passed in this frame.
  bool done = false;       // Ended or paused in this frame.
  bool continued = false;  // This frame continues the view that the last one paused.
  bool takenUp = false;    // This frame's draws begin inside the view.
  bool lastFrameHadView = false;
  bool jitteredThisFrame = false;
  bool antialiasingDone = false;
  bool scaledViewAntialiased = false;  // The view's scaling has antialiased it already.
  Target color;
  Target depth;
  Keeps keeps;
  Pause pause;

 private:
  void Close();
};

}  // namespace lumabridge::renderer
