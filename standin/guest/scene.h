// What the demo title draws.
#pragma once

#include "standin/guest/d3d/device.h"

namespace guest {

class Scene {
 public:
  Scene(PPCContext& ctx, uint8_t* base);

  // Draws and presents one frame.
  void Draw();

 private:
  d3d::Device device_;
  d3d::Surface color_;
  d3d::Surface depth_;
  d3d::Texture frontBuffer_;
};

}  // namespace guest
