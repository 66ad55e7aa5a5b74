// The two ways in which the scene draws: solid meshes that write depth, and translucent sprites that only test it.
#pragma once

#include <vector>

#include "standin/guest/scene/art.h"
#include "standin/guest/scene/mesh.h"

namespace guest::scene {

// What a frame shows depends on this alone.
struct Moment {
  static constexpr float kBeatsASecond = 2.5f;

  // 1 on the beat, dying away until the next.
  [[nodiscard]] float Pulse() const { return std::exp(-3 * Fraction(beat)); }
  // From -1 to 1 and back in so many beats.
  [[nodiscard]] float Swing(float beats, float phase = 0) const { return std::sin(2 * kPi * (beat / beats + phase)); }

  float beat = 0;
  float widening = 1;  // How much wider than 16:9 the cameras see.
};

// Quadrilaterals from one sheet, drawn in the order of their adding.
class Sprites {
 public:
  struct Corner {
    Vec position;
    float u, v;  // Within the cell.
    Color color;
  };

  Sprites(const Sheet& sheet, const Camera& camera) : sheet_(sheet), camera_(camera) {}

  void Add(uint32_t cell, const std::array<Corner, 4>& corners);
  // `right` and `up` reach from the centre to the edges.
  void Add(uint32_t cell, Vec centre, Vec right, Vec up, Color color);
  void AddFacing(uint32_t cell, Vec centre, float width, float height, Color color);

 private:
  friend class Painter;

  struct Vertex {
    Vec position;
    float u, v;
    uint32_t color;
  };

  Sheet sheet_;
  Camera camera_;
  std::vector<Vertex> vertices_;
};

struct Spotlight {
  Vec position, target;
  Color color;
};

using Spotlights = std::array<Spotlight, 4>;

class Painter {
 public:
  explicit Painter(d3d::Device& device);

  // Sets up the meshes that follow.
  void BeginSolids(const Camera& camera, const Spotlights& lights);
  // `rim` is how much of the backlight its edges catch.
  void Draw(const Mesh& mesh, const Sheet& texture, const Matrix& placement = {}, float rim = 0);
  // As a video wall. Its texture coordinates count diodes, as does the centre of its rings.
  void DrawVideoWall(const Mesh& mesh, Vec centre, const Moment& moment);

  void Draw(const Sprites& sprites);
  // Fills the screen with a picture, darker towards the corners. Sprites after it ignore depth.
  void DrawPicture(d3d::Texture picture, float brightness);

  const Art art;

 private:
  void DrawMesh(const Mesh& mesh, const Matrix& placement, d3d::Shader pixelShader);
  void DrawSprites(const Sprites& sprites, d3d::Shader pixelShader);

  d3d::Device& device_;
  d3d::Shader meshShader_, litShader_, wallShader_, spriteShader_, tintShader_, vignetteShader_;
  Matrix toClip_;
};

}  // namespace guest::scene
