// Solid models, put together from boxes and turned shapes.
#pragma once

#include <initializer_list>
#include <vector>

#include "standin/guest/d3d/resources.h"
#include "standin/guest/scene/geometry.h"

namespace guest::scene {

struct Mesh {
  d3d::VertexBuffer vertices;
  d3d::IndexBuffer indices;
  uint32_t indexCount = 0;
};

// A colour's alpha is how much it depends on the lights: without any it shines by itself.
class MeshBuilder {
 public:
  // A rectangle seen from the side on which `right` points right and `up` up; both reach from its centre to its edge.
  MeshBuilder& Panel(Vec centre, Vec right, Vec up, Color color, float repeatsAcross = 1, float repeatsDown = 1);
  // Stands on `foot`. The side that faces away from the audience is left out.
  MeshBuilder& Box(Vec foot, Vec size, Color color);
  // A thin bar with open ends.
  MeshBuilder& Rod(Vec from, Vec to, float radius, Color color);
  MeshBuilder& Drum(Vec from, Vec to, float radius, Color shell, Color heads);
  // Rounded at both ends.
  MeshBuilder& Limb(Vec from, Vec to, float fromRadius, float toRadius, Color color);

  [[nodiscard]] Mesh Build() const;

 private:
  struct Vertex {
    Vec position, normal;
    float u, v;
    uint32_t color;
  };
  struct Ring {
    float along, radius;
    float slope;  // The angle by which its normals lean along the axis.
  };

  MeshBuilder& Revolve(Vec from, Vec to, std::initializer_list<Ring> rings, uint32_t sides, Color color);
  // Clockwise as seen from outside.
  void AddQuad(size_t a, size_t b, size_t c, size_t d);

  std::vector<Vertex> vertices_;
  std::vector<uint16_t> indices_;
};

}  // namespace guest::scene
