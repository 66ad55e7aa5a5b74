/*
 * Computes the scene's textures from formulas, texel by texel. Paint walks over a sheet and asks a
 * painter function for the colour at each point. Painters that draw outlines work out a signed
 * distance, which Inside turns into soft coverage for blending one layer over another. The cell
 * number picks the shape, the fan's pose or the character, so the cell counts in Art's constructor
 * must match what the painters can draw.
 */
#include "standin/guest/scene/art.h"

#include <vector>

#include "standin/guest/scene/geometry.h"

namespace guest::scene {
namespace {

// Lines through points on a grid of 5 by 7, two digits a point; a space lifts the pen.
struct Strokes {
  char character;
  // "152620 1030" draws from (1,5) over (2,6) to (2,0), then a separate line from (1,0) to (3,0).
  std::string_view path;
};

// A character's index here is also its cell in the font sheet. The space must stay first, because
// Glyph answers 0 for characters that are not found.
constexpr Strokes kFont[] = {
    {' ', ""},
    {'0', "103041453616050110"},
    {'1', "152620 1030"},
    {'2', "0516364544010040"},
    {'3', "05163645443323 334241301001"},
    {'4', "3036030242"},
    {'5', "460604344341301001"},
    {'6', "36160501103041423303"},
    {'7', "06464510"},
    {'8', "13040516364544331302011030414233"},
    {'9', "10304145361605041343"},
    {'A', "000516364540 0242"},
    {'D', "00063645413000"},
    {'E', "46060040 0333"},
    {'G', "45361605011030414323"},
    {'K', "0006 461303 1340"},
    {'L', "060040"},
    {'M', "0006234640"},
    {'O', "103041453616050110"},
    {'R', "00063645443303 2340"},
    {'S', "453616050413334241301001"},
    {'T', "0646 2620"},
    {'x', "0044 0440"},
};

// How much of a texel lies within an outline that is so far away; negative distances are inside.
float Inside(float distance, float softness = 0.03f) { return Saturate(0.5f - distance / softness); }

// Projects the point onto the line and clamps the result to the segment's ends. From (0,0) to
// (4,0), the point (7,4) projects to 28/16, is clamped to 1 and so lies 5 from the end. The two
// ends must differ, or the division is by zero.
float ToSegment(Vec point, Vec from, Vec to) {
  const Vec line = to - from;
  return Length(point - from - line * Saturate(Dot(point - from, line) / Dot(line, line)));
}

Color Grey(float level) { return kWhite.Shaded(level); }

// `paint(cell, point)` is asked for points from -1 to 1 across and up each cell.
template <typename Painter>
Sheet Paint(d3d::Device& device, d3d::TextureDesc cell, uint32_t cells, Painter paint) {
  d3d::TextureDesc whole = cell;
  whole.width *= cells;
  const Sheet sheet{d3d::CreateTexture(whole), cells};
  // Takes the middle of a texel: a size of 4 gives -0.75, -0.25, 0.25 and 0.75, and a size of 1
  // gives 0.
  const auto centred = [](uint32_t texel, uint32_t size) { return (2.0f * texel + 1) / size - 1; };
  std::vector<uint32_t> texels;
  for (uint32_t y = 0; y < whole.height; ++y) {
    for (uint32_t x = 0; x < whole.width; ++x) {
      // Rows are stored from the top down while painters count y upwards, hence the minus. With
      // cells 96 wide, x = 100 is texel 4 of cell 1.
      const Vec point{centred(x % cell.width, cell.width), -centred(y, cell.height)};
      texels.push_back(paint(x / cell.width, point).Packed());
    }
  }
  device.WriteTexture(sheet.texture, std::as_bytes(std::span(texels)));
  return sheet;
}

Color PaintBoards(uint32_t, Vec p) {
  // Eight boards, each 16 texels wide in the 128 of the sheet. The first two texels of a board
  // fall below 0.1 and form the dark gap.
  const float across = (p.x + 1) * 4;
  const float tone =
      0.7f + 0.2f * Noise(static_cast<uint32_t>(across)) + 0.1f * Noise(static_cast<uint32_t>(across * 8));
  return Grey(Fraction(across) < 0.1f ? 0.4f : tone);
}

Color PaintSpeaker(uint32_t, Vec p) {
  const float radius = Length(p);
  // The cone gets darker towards the top and the dome brighter, so one looks hollow and the other
  // bulges under the same light from above. Below, 0.62f - radius has its sign turned round to
  // cover what lies outside that circle.
  const float cone = 0.25f + 0.5f * radius - 0.3f * p.y, dome = 0.6f + 1.6f * p.y;
  const Color driver =
      Mix(Mix(Grey(cone), Grey(0.12f), Inside(0.62f - radius, 0.08f)), Grey(dome), Inside(radius - 0.2f, 0.08f));
  return Mix(Mix(Grey(0.42f), driver, Inside(radius - 0.8f, 0.08f)), kWhite,
             Inside(std::abs(radius - 0.8f) - 0.03f, 0.08f));
}

// A puck seen from above and in front.
Color PaintGem(Vec p, bool shine) {
  // The top face is a circle moved up by 0.22 and flattened by 1.35. The shine uses the same face,
  // so its cell fits exactly over the gem's.
  const Vec onTop{p.x, (p.y - 0.22f) * 1.35f};
  const float top = Length(onTop);
  if (shine) {
    return kWhite * Inside(top - 0.36f, 0.06f) +
           kWhite.Light(Inside(std::abs(top - 0.83f) - 0.03f, 0.08f) * (0.45f - 0.3f * onTop.y));
  }
  const float outline = ToSegment({p.x, p.y * 1.35f}, {0, 0.3f}, {0, -0.3f}) - 0.94f;
  const Color side = Grey(0.6f - 0.4f * std::abs(p.x + 0.25f)), face = Grey(0.7f + 0.4f * top + 0.1f * onTop.y);
  return Mix(Mix(side, face, Inside(top - 0.88f, 0.05f)), kBlack, Inside(-outline - 0.05f)) * Inside(outline);
}

Color PaintShape(uint32_t shape, Vec p) {
  const auto squared = [](float value) { return value * value; };
  const float radius = Length(p);
  switch (shape) {
    // Reaches zero at radius 1, so the cell's border never shows. Halfway out it is 0.5625 / 2.5,
    // about 0.23.
    case kGlow: return kWhite * (squared(Saturate(1 - squared(radius))) / (1 + 6 * squared(radius)));
    case kBeam: {
      // `down` runs from 0 at the top to 1 at the bottom, and the half width grows with it from
      // 0.05 to 0.95. The light fades to nothing at the bottom.
      const float down = (1 - p.y) / 2, across = p.x / (0.05f + 0.9f * down);
      return kWhite * (Saturate(1.6f * squared(Saturate(1 - squared(across)))) * (1 - down) / (1 + 1.5f * down));
    }
    case kStripe: return kWhite * squared(Saturate(1 - squared(p.x * 1.05f)));
    case kGem:
    case kGemShine: return PaintGem(p, shape == kGemShine);
    case kTarget:
      return Mix(Grey(0.12f), Grey(0.9f - 0.15f * p.y), Inside(0.68f - radius, 0.06f)) * Inside(radius - 0.94f, 0.06f);
    case kPlate:
      // A square with round corners: the distance is taken from an inner square of half width 0.6,
      // and 0.36 more puts the sides at 0.96.
      return kWhite *
             Inside(Length({std::max(std::abs(p.x) - 0.6f, 0.0f), std::max(std::abs(p.y) - 0.6f, 0.0f)}) - 0.36f);
    default: return kWhite * Inside(radius - 0.95f);
  }
}

// A silhouette whose colour is the light that catches its upper edges.
Color PaintFan(uint32_t pose, Vec p) {
  // The pose is a mask of raised arms: 0 has none, 1 and 2 have one each and 3 has both, which
  // makes the four of kFanPoses.
  const auto outline = [pose](Vec at) {
    float distance =
        std::min({ToSegment(at, {0, 0.12f}, {0, 0.02f}) - 0.3f, ToSegment(at, {0, 0}, {0, -0.5f}) - 0.15f,
                  ToSegment(at, {-0.4f, -0.72f}, {0.4f, -0.72f}) - 0.28f, ToSegment(at, {0, -1}, {0, -2}) - 0.58f});
    for (const uint32_t arm : {1, 2}) {
      if ((pose & arm) == 0) continue;
      const float side = arm == 1 ? 1 : -1;
      const Vec elbow{0.78f * side, 0.25f}, hand{0.6f * side, 1.15f + 0.1f * side};
      distance = std::min({distance, ToSegment(at, {0.52f * side, -0.65f}, elbow) - 0.14f,
                           ToSegment(at, elbow, hand) - 0.1f, ToSegment(at, hand, hand + Vec{0, 0.12f}) - 0.14f,
                           ToSegment(at, hand + Vec{0.1f, 0}, hand + Vec{0.15f, 0.42f}) - 0.035f,
                           ToSegment(at, hand + Vec{-0.1f, 0}, hand + Vec{-0.13f, 0.46f}) - 0.035f});
    }
    return distance;
  };
  // The cell is twice as high as wide, so doubling y keeps circles round.
  const Vec at{p.x, p.y * 2};
  // Measures 0.04 higher up than the texel. On a lower edge that point is already 0.04 inside,
  // which leaves 0.56 of the rim, while an upper edge keeps it all.
  const float rim = Saturate(1 + outline(at + Vec{0, 0.04f}) / 0.09f) * Saturate(at.y + 1.2f);
  return Grey(0.04f + 0.9f * rim * rim) * (Inside(outline(at), 0.04f) * Saturate(at.y + 2));
}

// The highway from side to side: a rail, the lanes and a rail.
Color PaintLanes(uint32_t, Vec p) {
  constexpr float kRail = 0.93f;
  // Between the rails the scaled x runs from -2.5 to 2.5, and lines fall where its fraction is a
  // half, on the lanes' edges. This needs an odd kLanes; an even one would put the lines in the
  // middle of lanes.
  const float out = std::abs(p.x), toLine = std::abs(Fraction(p.x / kRail * kLanes / 2) - 0.5f);
  const Color surface = Mix(Rgb(0x0B0A1A), Rgb(0x241A52), out * out * out) * 0.93f;
  const Color lanes = (surface + Rgb(0x9A9AE0).Light(0.3f * Inside(toLine - 0.012f))) * Inside(out - kRail, 0.01f);
  const float toRail = std::abs(out - kRail);
  return lanes + kCyan.Light(0.7f * Saturate(1 - toRail / 0.06f)) + kWhite.Light(0.8f * Inside(toRail - 0.01f, 0.014f));
}

Color PaintGlyph(uint32_t glyph, Vec p) {
  const std::string_view path = kFont[glyph].path;
  const auto point = [&](size_t at) {
    return Vec{static_cast<float>(path[at] - '0'), static_cast<float>(path[at + 1] - '0')};
  };
  // Puts the grid's middle (2,3) in the middle of the cell with a margin around it. The share of y
  // in x makes the characters lean to the right.
  const Vec onGrid{2 + 3.2f * p.x - 0.5f * p.y, 3 + 4 * p.y};
  float distance = INFINITY;
  // In "0044 0440" the first step draws 00 to 44, the next finds the space and skips three
  // characters, and the last draws 04 to 40. An empty path leaves the distance infinite and the
  // cell blank.
  for (size_t at = 0; at + 3 < path.size(); at += path[at + 2] == ' ' ? 3 : 2) {
    if (path[at + 2] != ' ') distance = std::min(distance, ToSegment(onGrid, point(at), point(at + 2)));
  }
  return kWhite * Inside(distance - 0.5f, 0.3f);
}

// Repeating wraps the whole texture, so it suits sheets of one cell; with more, it would run on
// into the neighbouring cells.
constexpr auto kRepeat = d3d::xenos::ClampMode::Repeat;

}  // namespace

Art::Art(d3d::Device& device)
    : plain(Paint(device, {}, 1, [](uint32_t, Vec) { return kWhite; })),
      boards(Paint(device, {.width = 128, .height = 1, .clamp = kRepeat}, 1, PaintBoards)),
      speaker(Paint(device, {.width = 48, .height = 48, .clamp = kRepeat}, 1, PaintSpeaker)),
      shapes(Paint(device, {.width = 96, .height = 96}, kShapeCount, PaintShape)),
      fans(Paint(device, {.width = 96, .height = 192}, kFanPoses, PaintFan)),
      lanes(Paint(device, {.width = 384, .height = 1}, 1, PaintLanes)),
      font(Paint(device, {.width = 32, .height = 40}, std::size(kFont), PaintGlyph)) {}

uint32_t Art::Glyph(char character) {
  const auto found = std::ranges::find(kFont, character, &Strokes::character);
  return found == std::end(kFont) ? 0 : static_cast<uint32_t>(found - kFont);
}

}  // namespace guest::scene
