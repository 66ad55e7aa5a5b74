// The four musicians.
#pragma once

#include "standin/guest/scene/painter.h"

namespace guest::scene {

class Band {
 public:
  // Where the drummer's riser has its top.
  static constexpr Vec kRiser{0, 22, 85};

  Band();

  void Draw(Painter& painter, const Moment& moment) const;
  void AddShadows(Sprites& shapes) const;

 private:
  // Each part is rigid, and turns about its joint.
  struct Musician {
    Vec place;
    float facing;
    Mesh body, head, arm;
    Axis armAxis;
    float strokeBeats;
  };

  std::array<Musician, 4> musicians_;
};

}  // namespace guest::scene
