// What the demo title draws.
#pragma once

#include <optional>

#include "standin/guest/game/world.h"
#include "standin/guest/scene/venue.h"

namespace guest::scene {

class Scene {
 public:
  Scene(PPCContext& ctx, uint8_t* base);

  // Each draws and presents one frame.
  void DrawConcert(const game::World& world);
  void DrawPlain();

 private:
  struct Concert {
    explicit Concert(d3d::Device& device);

    Painter painter;
    Venue venue{painter.art};
    d3d::Texture picture;  // The stage, before anything is drawn over it.
  };

  void BeginFrame(Color background);

  d3d::Device device_;
  d3d::Surface color_;
  d3d::Surface depth_;
  d3d::Texture frontBuffer_;
  std::optional<Concert> concert_;
};

}  // namespace guest::scene
