/*
 * Builds indexed triangle meshes from flat panels and from rings turned about an axis. Each shape
 * appends its vertices and indices to the builder, so calls can be chained, and Build copies the
 * whole into buffers. Vertices are not shared between shapes, which lets each keep its own normals
 * and colour.
 */
#include "standin/guest/scene/mesh.h"

namespace guest::scene {

MeshBuilder& MeshBuilder::Panel(Vec centre, Vec right, Vec up, Color color, float repeatsAcross, float repeatsDown) {
  // With `right` along x and `up` along y this gives -z, towards the viewer. Swapping or negating
  // one of them turns the panel round, which is how Box aims its sides.
  const Vec normal = Normalized(Cross(up, right));
  const size_t first = vertices_.size();
  vertices_.insert(vertices_.end(), {{centre - right + up, normal, 0, 0, color.Packed()},
                                     {centre + right + up, normal, repeatsAcross, 0, color.Packed()},
                                     {centre + right - up, normal, repeatsAcross, repeatsDown, color.Packed()},
                                     {centre - right - up, normal, 0, repeatsDown, color.Packed()}});
  AddQuad(first, first + 1, first + 2, first + 3);
  return *this;
}

MeshBuilder& MeshBuilder::Box(Vec foot, Vec size, Color color) {
  const Vec x{size.x / 2, 0, 0}, y{0, size.y / 2, 0}, z{0, 0, size.z / 2}, centre = foot + y;
  Panel(centre - z, x, y, color);
  Panel(centre + x, z, y, color).Panel(centre - x, z * -1, y, color);
  return Panel(centre + y, x, z, color).Panel(centre - y, x, z * -1, color);
}

MeshBuilder& MeshBuilder::Rod(Vec from, Vec to, float radius, Color color) {
  constexpr uint32_t kSides = 4;
  return Revolve(from, to, {{0, radius, 0}, {Length(to - from), radius, 0}}, kSides, color);
}

MeshBuilder& MeshBuilder::Drum(Vec from, Vec to, float radius, Color shell, Color heads) {
  constexpr uint32_t kSides = 14;
  const float length = Length(to - from);
  // The heads have rings of their own, because a vertex holds one normal and one colour. Sharing
  // the rim with the shell would round off the edge.
  Revolve(from, to, {{0, 0, -kPi / 2}, {0, radius, -kPi / 2}}, kSides, heads);
  Revolve(from, to, {{length, radius, kPi / 2}, {length, 0, kPi / 2}}, kSides, heads);
  return Revolve(from, to, {{0, radius, 0}, {length, radius, 0}}, kSides, shell);
}

MeshBuilder& MeshBuilder::Limb(Vec from, Vec to, float fromRadius, float toRadius, Color color) {
  constexpr uint32_t kSides = 8;
  // A ring on a ball about the end point. At a slope of -90 degrees it shrinks to a point one
  // radius beyond the end, so a limb is longer than the distance between its ends.
  const auto cap = [](float centre, float radius, float slope) {
    return Ring{centre + radius * std::sin(slope), radius * std::cos(slope), slope};
  };
  const float length = Length(to - from);
  return Revolve(from, to,
                 {cap(0, fromRadius, -kPi / 2), cap(0, fromRadius, -kPi / 4), cap(0, fromRadius, 0),
                  cap(length, toRadius, 0), cap(length, toRadius, kPi / 4), cap(length, toRadius, kPi / 2)},
                 kSides, color);
}

MeshBuilder& MeshBuilder::Revolve(Vec from, Vec to, std::initializer_list<Ring> rings, uint32_t sides, Color color) {
  const Vec axis = Normalized(to - from);
  // An axis close to z needs another helper, since the cross product would come near zero and
  // could not be normalized. For the same reason `from` and `to` must differ.
  const Vec across = Normalized(Cross(axis, std::abs(axis.z) < 0.9f ? Vec{0, 0, 1} : Vec{1, 0, 0}));
  for (const Ring& ring : rings) {
    const size_t first = vertices_.size();
    for (uint32_t side = 0; side < sides; ++side) {
      const float angle = 2 * kPi * static_cast<float>(side) / static_cast<float>(sides);
      const Vec out = across * std::cos(angle) + Cross(axis, across) * std::sin(angle);
      vertices_.push_back({from + axis * ring.along + out * ring.radius,
                           out * std::cos(ring.slope) + axis * std::sin(ring.slope), 0, 0, color.Packed()});
      const size_t here = first + side, next = first + (side + 1) % sides;
      // Joins this ring to the one before, so the first adds no quads. `next` may name a vertex
      // that is only pushed on the next turn, and the last side wraps round to the first.
      if (&ring != rings.begin()) AddQuad(here - sides, next - sides, next, here);
    }
  }
  return *this;
}

void MeshBuilder::AddQuad(size_t a, size_t b, size_t c, size_t d) {
  // Indices have 16 bits, so a mesh can hold at most 65536 vertices before they wrap.
  for (const size_t corner : {a, b, c, a, c, d}) indices_.push_back(static_cast<uint16_t>(corner));
}

Mesh MeshBuilder::Build() const {
  return {d3d::CreateVertexBuffer(vertices_), d3d::CreateIndexBuffer(indices_), static_cast<uint32_t>(indices_.size())};
}

}  // namespace guest::scene
