// The geometry of the note highway's camera, in the highway's vertical plane: y runs along the highway from the strike
// line and z points up.
#pragma once

namespace sl2 {

// As a track's configuration gives it; angles are in degrees.
struct CameraPlacement {
  double y = 0;
  double z = 0;
  double fov = 0;
  double pitch = 0;
};

struct HighwayCamera {
  // Of the highway's point at a distance from the strike line.
  [[nodiscard]] double Depth(double y) const { return (y - py) * fy + (0 - pz) * fz; }
  [[nodiscard]] double Height(double y) const { return (y - py) * uy + (0 - pz) * uz; }
  // From -1 at the bottom of the screen to 1 at its top.
  [[nodiscard]] double Screen(double y) const { return Height(y) / (Depth(y) * t); }

  double py, pz;  // position
  double fy, fz;  // forward
  double uy, uz;  // up
  double t;       // the tangent of half the field of view
};

[[nodiscard]] HighwayCamera MakeHighwayCamera(const CameraPlacement& placement);

// The nearest point of the highway that is in view, between -50 and 0.
[[nodiscard]] double FindHighwayFoot(const HighwayCamera& camera);

// How fast a note crosses the screen at the strike line, relative to the strike line's size there.
[[nodiscard]] double StrikeLineSpeed(const HighwayCamera& camera);

struct ReshapedCamera {
  CameraPlacement placement;
  double foot = 0;        // of the console's highway, which stays in view
  double lowered = 0;     // by how much, to keep it so
  double speedRatio = 1;  // of the notes at the strike line, to the console's
};

// The camera that shows the highway at `size` times the console's size, with the ratio of the far end's depth to the
// strike line's raised to the power `perspective`.
[[nodiscard]] ReshapedCamera ReshapeCamera(const CameraPlacement& console, double farEnd, double size,
                                           double perspective);

}  // namespace sl2
