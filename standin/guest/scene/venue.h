// The main 3D view: the stage, its lights, the band and the audience.
#pragma once

#include "standin/guest/game/cpu.h"
#include "standin/guest/scene/band.h"

namespace guest::scene {

class Venue {
 public:
  explicit Venue(const Art& art);

  // `view` is the game's, and gives the lens.
  void Draw(Painter& painter, game::Object view, const Moment& moment) const;

 private:
  struct Prop {
    Mesh mesh;
    Sheet texture;
    float rim = 0;
  };

  Band band_;
  std::vector<Prop> props_;  // Roughly from front to back, so that little is shaded twice.
  Mesh videoWall_;
};

}  // namespace guest::scene
