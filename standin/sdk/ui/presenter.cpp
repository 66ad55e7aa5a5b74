/*
 * Paints ImGui dialogs into a pixel buffer on the CPU. Paint clears the buffer to opaque black,
 * lets the attached UI drawer send its triangles, and returns a view of the pixels. A triangle is
 * cut to its scissor and to the picture, tested at pixel centres and blended over what is already
 * there, so the order of draws matters. The dialogs reach this buffer if the UI drawer was given
 * this presenter's immediate drawer.
 */
#include <rex/ui/imgui_drawer.h>
#include <rex/ui/presenter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace rex::ui {
namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
// Channel 0 is the lowest byte of a colour and alpha the highest, so kBlack is opaque.
constexpr int kAlpha = 3;

using Triangle = std::array<ImmediateVertex, 3>;
using Weights = std::array<float, 3>;

struct Texture final : ImmediateTexture {
  Texture(uint32_t textureWidth, uint32_t textureHeight, const uint8_t* pixels)
      : ImmediateTexture(textureWidth, textureHeight), texels(size_t{width} * height) {
    std::memcpy(texels.data(), pixels, texels.size() * sizeof(uint32_t));
  }

  [[nodiscard]] uint32_t Nearest(float u, float v) const {
    const auto texel = [](float at, uint32_t size) {
      // With 4 texels, 0.5 picks texel 2, while 1.0 gives 4 and is brought back to 3, the last
      // one.
      return std::min(static_cast<uint32_t>(std::clamp(at, 0.0f, 1.0f) * static_cast<float>(size)), size - 1);
    };
    return texels[size_t{texel(v, height)} * width + texel(u, width)];
  }

  std::vector<uint32_t> texels;
};

float Channel(uint32_t color, int index) { return static_cast<float>((color >> (8 * index)) & 0xFF) / 255; }

// Twice the signed area of the triangle from an edge to a point.
float EdgeArea(const ImmediateVertex& from, const ImmediateVertex& to, float x, float y) {
  // From (0,0) to (4,0), the point (0,4) gives 4 * 4 - 0 * 0 = 16, twice the area of 8. A point on
  // the other side of the edge gives a negative value.
  return (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x);
}

// The weights of the corners at a point inside the triangle. A point on an edge belongs to one of its two sides only.
bool Covers(const Triangle& corners, float area, float x, float y, Weights& weights) {
  for (size_t corner = 0; corner < corners.size(); ++corner) {
    const ImmediateVertex &from = corners[(corner + 1) % 3], &to = corners[(corner + 2) % 3];
    // Dividing by the signed area makes the weights positive inside for either winding.
    weights[corner] = EdgeArea(from, to, x, y) / area;
    // Neighbours of the same winding run along their shared edge in opposite directions, so one of
    // them owns it. In a square from (0,0) to (4,4) cut along that diagonal, the centre (1.5, 1.5)
    // lies on the cut; drawn by both halves, a translucent pixel would be blended twice.
    const bool ownsEdge = (to.y == from.y ? to.x > from.x : to.y < from.y) == (area > 0);
    if (weights[corner] < 0 || (weights[corner] == 0 && !ownsEdge)) return false;
  }
  return true;
}

uint32_t Shade(const Triangle& corners, const Weights& weights, const Texture* texture, uint32_t behind) {
  const auto mix = [&](auto value) {
    return weights[0] * value(corners[0]) + weights[1] * value(corners[1]) + weights[2] * value(corners[2]);
  };
  const uint32_t texel =
      texture ? texture->Nearest(mix([](auto& at) { return at.u; }), mix([](auto& at) { return at.v; })) : kWhite;
  const auto source = [&](int index) {
    return Channel(texel, index) * mix([&](auto& at) { return Channel(at.color, index); });
  };

  const float alpha = source(kAlpha);
  uint32_t color = kBlack;
  for (int index = 0; index < kAlpha; ++index) {
    const float blended = source(index) * alpha + Channel(behind, index) * (1 - alpha);
    // Adding 0.5 rounds to the nearest value: white with alpha 128 over black gives 128.5, stored
    // as 128.
    color |= static_cast<uint32_t>(std::clamp(blended, 0.0f, 1.0f) * 255 + 0.5f) << (8 * index);
  }
  return color;
}

}  // namespace

// Draws triangles whose coordinates are pixels, which is all that the ImGui drawer gives it.
class SoftwareDrawer final : public ImmediateDrawer {
 public:
  void Clear(uint32_t width, uint32_t height) {
    width_ = width;
    height_ = height;
    pixels_.assign(size_t{width} * height, kBlack);
  }
  [[nodiscard]] std::span<const uint32_t> pixels() const { return pixels_; }

  std::unique_ptr<ImmediateTexture> CreateTexture(uint32_t width, uint32_t height, ImmediateTextureFilter, bool,
                                                  const uint8_t* pixels) override {
    return std::make_unique<Texture>(width, height, pixels);
  }
  void BeginDrawBatch(const ImmediateDrawBatch& batch) override { batch_ = batch; }
  void EndDrawBatch() override { batch_ = {}; }

  void Draw(const ImmediateDraw& draw) override {
    const auto vertex = [&](int at) {
      at += draw.indexOffset;
      // An index is relative to the base vertex: with a base of 100, index 7 means vertex 107.
      // Without indices the position itself is used.
      return batch_.vertices[draw.baseVertex + (batch_.indices ? batch_.indices[at] : at)];
    };
    for (int at = 0; at + 3 <= draw.count; at += 3) Fill({vertex(at), vertex(at + 1), vertex(at + 2)}, draw);
  }

 private:
  void Fill(const Triangle& corners, const ImmediateDraw& draw) {
    const float area = EdgeArea(corners[0], corners[1], corners[2].x, corners[2].y);
    // Covers divides by the area, and a flat triangle has no inside.
    if (area == 0) return;
    auto [left, right] = std::minmax({corners[0].x, corners[1].x, corners[2].x});
    auto [top, bottom] = std::minmax({corners[0].y, corners[1].y, corners[2].y});
    if (draw.scissor) {
      left = std::max(left, draw.scissorLeft);
      top = std::max(top, draw.scissorTop);
      right = std::min(right, draw.scissorRight);
      bottom = std::min(bottom, draw.scissorBottom);
    }

    const auto within = [](float at, uint32_t size) {
      return static_cast<uint32_t>(std::clamp(at, 0.0f, static_cast<float>(size)));
    };
    // The start is rounded down and the end up, so the loops reach all pixels the box touches: 2.7
    // to 5.2 tests columns 2 to 5. Clamping comes before the cast, as a negative float can't be
    // converted to an unsigned number.
    const uint32_t endX = within(std::ceil(right), width_), endY = within(std::ceil(bottom), height_);
    for (uint32_t y = within(top, height_); y < endY; ++y) {
      for (uint32_t x = within(left, width_); x < endX; ++x) {
        Weights weights;
        if (!Covers(corners, area, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, weights)) continue;
        uint32_t& pixel = pixels_[size_t{y} * width_ + x];
        // The cast is unchecked, so a texture must come from this drawer's CreateTexture; null
        // means plain vertex colours.
        pixel = Shade(corners, weights, static_cast<const Texture*>(draw.texture), pixel);
      }
    }
  }

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<uint32_t> pixels_;
  ImmediateDrawBatch batch_;
};

Presenter::Presenter() : drawer_(std::make_unique<SoftwareDrawer>()) {}
Presenter::~Presenter() = default;

ImmediateDrawer& Presenter::immediate_drawer() { return *drawer_; }

// The span points into the drawer's own buffer, which the next call overwrites or reallocates, so
// it has to be used before then.
std::span<const uint32_t> Presenter::Paint(uint32_t width, uint32_t height) {
  drawer_->Clear(width, height);
  if (uiDrawer_ && uiDrawer_->HasDialogs()) {
    UIDrawContext context(width, height);
    uiDrawer_->Draw(context);
  }
  return drawer_->pixels();
}

}  // namespace rex::ui
