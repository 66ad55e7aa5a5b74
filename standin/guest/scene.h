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
  d3d::VertexBuffer vertices_ = d3d::CreateVertexBuffer(std::array<d3d::Float4, 3>{});
  d3d::IndexBuffer indices_ = d3d::CreateIndexBuffer(std::array<uint16_t, 3>{0, 1, 2});
};

}  // namespace guest
