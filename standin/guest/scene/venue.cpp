/*
 * Builds the stage from simple shapes and draws it with its band, lights, haze and crowd. The
 * props are made once and stay still; the camera, spotlights, beams and fans are worked out from
 * the moment in each frame. One set of aimed lights serves both the shading of the solids and the
 * visible beams, so the two agree. Solids come first, because the sprites are tested against their
 * depth. Colours made with Light have no alpha, so in the meshes they glow whatever the lights do.
 */
#include "standin/guest/scene/venue.h"

#include "standin/guest/game/stage.h"

namespace guest::scene {
namespace {

// The deck's top is at height 0. It is wide enough for a screen of 32:9.
constexpr float kHalfWidth = 760, kFront = -62, kBack = 170;
constexpr float kTrussHeight = 158, kTrussDepth = 70;
constexpr Vec kWallCentre{0, 92, kBack - 4}, kWallHalfSize{200, 72};
constexpr float kDiodeSize = 4;
constexpr float kSides[] = {-1, 1};

constexpr Color kSteel = Rgb(0xA8ACC0), kCabinet = Rgb(0x34323C), kBrass = Rgb(0xFFD060), kShell = Rgb(0xD02048);

Mesh Deck() {
  const float halfDepth = (kBack - kFront) / 2;
  return MeshBuilder()
      .Panel({0, 0, kFront + halfDepth}, {kHalfWidth, 0, 0}, {0, 0, halfDepth}, Rgb(0xA08478), 16)
      .Build();
}

Mesh Apron() {
  MeshBuilder mesh;
  mesh.Box({0, -2, kFront}, {2 * kHalfWidth, 1.4f, 1}, kCyan.Light(1));
  mesh.Panel({0, -6, kFront}, {kHalfWidth, 0, 0}, {0, 6, 0}, kCabinet);
  for (const float x : {-190, -112, 55, 150}) {
    mesh.Box({x, 0, kFront + 12}, {24, 8, 12}, kCabinet).Box({x + 8, 2, kFront + 6}, {2, 1, 1}, kCyan.Light(1));
  }
  return mesh.Build();
}

Mesh Riser() {
  MeshBuilder mesh;
  // Two tiers, each half the riser's height: the lower is 150 by 90 and the upper 120 by 70, so
  // the top is level with `Band::kRiser.y`.
  for (const float step : {0, 1}) {
    const Vec size{150 - 30 * step, Band::kRiser.y / 2, 90 - 20 * step}, foot{0, step * size.y, Band::kRiser.z};
    mesh.Box(foot, size, Rgb(0x504860));
    mesh.Box(foot + Vec{0, size.y - 2, -size.z / 2}, {size.x, 1.2f, 1}, kMagenta.Light(1));
  }
  return mesh.Build();
}

Mesh DrumKit() {
  constexpr Color kSkin = Rgb(0xF4ECE0);
  const auto at = [](float x, float y, float z) { return Band::kRiser + Vec{x, y, z}; };
  MeshBuilder mesh;
  // The bass drum lies along z, and its radius equals its height above the riser, so it rests on
  // it. Skin and centre disc each stand an inch farther forward than what they cover, which keeps
  // their surfaces apart.
  mesh.Drum(at(0, 12, -24), at(0, 12, -8), 12, kShell, kShell)
      .Drum(at(0, 12, -25), at(0, 12, -24), 10.4f, kSteel, kSkin);
  mesh.Drum(at(0, 12, -26), at(0, 12, -25), 4.5f, kCabinet, kCabinet);
  for (const float side : kSides) {
    mesh.Drum(at(8 * side, 25, -15), at(7.5f * side, 32, -13), 6, kShell, kSkin);
    mesh.Drum(at(23 * side, 8, -10), at(23 * side, 22, -10), 8, kShell, kSkin);
    for (const Vec cymbal : {at(30 * side, 46 + 2 * side, -16), at(44 * side, 34, -8)}) {
      mesh.Rod({cymbal.x, Band::kRiser.y, cymbal.z}, cymbal, 0.6f, kSteel);
      mesh.Drum(cymbal, cymbal + Vec{-0.1f * side, 0.5f, -0.15f}, 9.5f, kBrass.Light(1), kBrass);
    }
  }
  return mesh.Build();
}

// Stacks of two cabinets, with an amplifier on each.
struct Stack {
  // For the right side; `side` mirrors x for the left.
  Vec foot;
  // The width and height of one cabinet, so a stack is twice as high.
  float size;
};

constexpr Stack kStacks[] = {{{128, 0, 80}, 30}, {{161, 0, 74}, 30}, {{232, 0, 10}, 42}, {{330, 0, 30}, 42}};

Mesh Cabinets(float side) {
  MeshBuilder mesh;
  for (auto [foot, size] : kStacks) {
    foot.x *= side;
    const Vec top = foot + Vec{0, 2 * size, 0};
    mesh.Box(foot, {size, 2 * size, 20}, kCabinet).Box(top, {size - 3, 9, 16}, kCabinet);
    mesh.Box(top + Vec{0, 2, -8}, {size - 7, 2.4f, 1}, kAmber.Light(0.8f));
  }
  return mesh.Build();
}

Mesh Speakers(float side) {
  MeshBuilder mesh;
  for (const auto& [foot, size] : kStacks) {
    const float half = size / 2 - 1.5f;
    for (const float height : {size / 2, size * 3 / 2}) {
      // The cabinets are 20 deep, so their fronts lie 10 before the foot. The extra 0.4 keeps the
      // panels from fighting with them for depth.
      mesh.Panel({foot.x * side, height, foot.z - 10.4f}, {half, 0, 0}, {0, half, 0}, Rgb(0x9C98A8), 2, 2);
    }
  }
  return mesh.Build();
}

void AddTruss(MeshBuilder& mesh, Vec from, Vec to, Vec width) {
  // Bays are about as long as the truss is wide: 1520 by 12 gives 126, each stretched to 12.06 to
  // fill the run. A run shorter than the width would give none, and a division by zero.
  const int bays = static_cast<int>(Length(to - from) / Length(width));
  const Vec bay = (to - from) * (1.0f / static_cast<float>(bays));
  mesh.Rod(from, to, 1.3f, kSteel).Rod(from + width, to + width, 1.3f, kSteel);
  for (int index = 0; index < bays; ++index) {
    const Vec start = from + bay * static_cast<float>(index);
    // Even bays rise from the first rail to the second and odd ones come back, so each brace
    // starts where the last one ended.
    mesh.Rod(index % 2 ? start + width : start, index % 2 ? start + bay : start + bay + width, 0.7f, kSteel);
  }
}

Mesh Rigging() {
  MeshBuilder mesh;
  AddTruss(mesh, {-kHalfWidth, kTrussHeight, kTrussDepth}, {kHalfWidth, kTrussHeight, kTrussDepth}, {0, 12, 0});
  for (const float x : {-410, -222, 210, 398}) AddTruss(mesh, {x, 0, kBack - 20}, {x, 200, kBack - 20}, {12, 0, 0});
  return mesh.Build();
}

// Upright tubes of light on the back wall, beside the video wall.
Mesh LightBars() {
  MeshBuilder mesh;
  for (const float side : kSides) {
    for (int bar = 0; bar < 18; ++bar) {
      const float height = 70 + 40 * std::cos(static_cast<float>(bar) * 0.7f);
      // The colour runs towards violet over six bars and then starts again, three times on either
      // side.
      const Color color = Mix(side < 0 ? kMagenta : kCyan, kViolet, Fraction(static_cast<float>(bar) / 6));
      mesh.Box({side * (246 + 24.0f * bar), kWallCentre.y - height / 2, kBack}, {2.4f, height, 2}, color.Light(0.9f));
    }
  }
  return mesh.Build();
}

Spotlights AimLights(const Moment& moment) {
  constexpr std::array kColors{kCyan, kMagenta, kAmber, kCyan};
  constexpr std::array<Vec, 4> kMarks{{{-150, 0, -10}, {-85, 0, -35}, {95, 0, -25}, {165, 0, -15}}};
  constexpr std::array<float, 4> kHungAt{-205, -50, 50, 205};
  Spotlights lights;
  for (size_t index = 0; index < lights.size(); ++index) {
    // Each light swings 26 inches to either side of its mark over 16 beats, 0.3 of a turn ahead of
    // the one before.
    const float sweep = 26 * moment.Swing(16, 0.3f * static_cast<float>(index));
    lights[index] = {{kHungAt[index], kTrussHeight - 8, kTrussDepth - 6}, kMarks[index] + Vec{sweep}, kColors[index]};
  }
  return lights;
}

Mesh Lamps() {
  MeshBuilder mesh;
  // Aimed once, as at beat 0, so the housings stay still while their beams sweep. Each reaches 11
  // inches back from the light's position.
  for (const auto& [position, target, color] : AimLights({})) {
    mesh.Drum(position - Normalized(target - position) * 11, position, 5.5f, kCabinet, color.Light(1));
  }
  return mesh.Build();
}

void AddBeam(Sprites& shapes, const Spotlight& light, float spread, float strength) {
  constexpr float kMouth = 0.03f;  // Of the picture's width, either side of the middle.
  const Vec beam = (light.target - light.position) * 1.1f, end = light.position + beam;
  // Lies at right angles to the beam as seen from the front. A beam 160 long with a spread of 0.25
  // is 40 to either side at its end and 2.4 at its mouth. The mouth takes the same 6 per cent of
  // the picture's width, so the picture fans out evenly.
  const Vec across = Normalized({-beam.y, beam.x}) * (Length(beam) * spread);
  const Color color = light.color.Light(strength);
  shapes.Add(kBeam, {{{light.position - across * (2 * kMouth), 0.5f - kMouth, 0, color},
                      {light.position + across * (2 * kMouth), 0.5f + kMouth, 0, color},
                      {end + across, 1, 1, color},
                      {end - across, 0, 1, color}}});
  // Moved towards the audience, so that the lamp's own housing does not hide it.
  const Vec flare = light.position - Vec{0, 1, 6};
  shapes.AddFacing(kGlow, flare, 44, 44, color);
  shapes.AddFacing(kGlow, flare, 110, 4, color);
  shapes.AddFacing(kGlow, flare, 15, 15, kWhite.Light(1));
}

// The light in the air and on the deck.
void AddHaze(Sprites& shapes, const Spotlights& lights, const Moment& moment) {
  // Lifted slightly off the deck, whose depth would otherwise compete with it.
  shapes.Add(kGlow, {0, 0.2f, 60}, {330, 0, 0}, {0, 0, 150}, kMagenta.Light(0.4f));
  for (const float side : kSides) {
    shapes.AddFacing(kGlow, {270 * side, 70, kBack - 30}, 330, 250, (side < 0 ? kViolet : kCyan).Light(0.3f));
    for (const float x : {88, 190}) {
      const Vec lamp{x * side, 4, 125};
      AddBeam(shapes, {lamp, lamp + Vec{side * (40 + 70 * moment.Swing(8, x / 400)), 200}, Rgb(0xC0B0FF)}, 0.1f, 0.6f);
    }
  }
  for (const Spotlight& light : lights) AddBeam(shapes, light, 0.25f, 0.6f + 0.2f * moment.Pulse());
  shapes.Add(kGlow, {0, -24, kFront - 2}, {560 * moment.widening}, {0, 52}, kViolet.Light(0.85f));
}

void AddAudience(Sprites& fans, const Moment& moment) {
  constexpr float kSpacing = 18;
  // From far to near, since sprites cover those added before them.
  constexpr Vec kRows[] = {{240, -10, -105}, {200, -6, -160}, {165, -4, -210}};  // x: as far as the camera sees
  uint32_t rowSeed = 0;
  for (const Vec& row : kRows) {
    rowSeed += 1000;
    const int reach = static_cast<int>(row.x * moment.widening / kSpacing);
    for (int seat = -reach; seat <= reach; ++seat) {
      // Four seeds for each fan: place, height, timing and pose. They depend on the seat alone, so
      // a fan stays the same from frame to frame. Negative seats wrap round and back in unsigned
      // arithmetic: seat -13 of the first row gives 948.
      const uint32_t seed = rowSeed + 4 * seat;
      const float x = kSpacing * (static_cast<float>(seat) + 0.6f * Noise(seed));
      const float y = row.y + 7 * Noise(seed + 1) + 1.8f * moment.Swing(1, 0.4f * Noise(seed + 2));
      // The factor of 1.7 sends about 41 per cent of the fans past the last pose. The next line
      // gives them pose 0, which is therefore the commonest, and keeps the cell in range.
      const auto pose = static_cast<uint32_t>(Noise(seed + 3) * 1.7f * kFanPoses);
      fans.AddFacing(pose < kFanPoses ? pose : 0, {x, y, row.z}, 24, 48,
                     Mix(kMagenta, kCyan, Saturate(0.5f + x / 260)));
    }
  }
}

}  // namespace

Venue::Venue(const Art& art)
    : props_{{Apron(), art.plain},
             {DrumKit(), art.plain, 0.25f},
             {Riser(), art.plain},
             {Speakers(-1), art.speaker},
             {Speakers(1), art.speaker},
             {Cabinets(-1), art.plain, 0.02f},
             {Cabinets(1), art.plain, 0.02f},
             {Lamps(), art.plain, 0.1f},
             {Rigging(), art.plain, 0.2f},
             {LightBars(), art.plain},
             {Deck(), art.boards}},
      videoWall_(MeshBuilder()
                     .Panel(kWallCentre, {kWallHalfSize.x}, {0, kWallHalfSize.y}, kWhite,
                            2 * kWallHalfSize.x / kDiodeSize, 2 * kWallHalfSize.y / kDiodeSize)
                     .Build()) {}

void Venue::Draw(Painter& painter, game::Object view, const Moment& moment) const {
  const Vec eye{46 * moment.Swing(48), 80 + 5 * moment.Swing(32), -430}, focus{0, 30, 20};
  // Both scales come from the game's view, so the stage widens with the game's own picture.
  const Camera camera = Camera::Perspective(eye, focus - eye, view[game::view::kProjectionX],
                                            1 / std::tan(view[game::view::kFieldOfView] / 2));
  const Spotlights lights = AimLights(moment);

  painter.BeginSolids(camera, lights);
  band_.Draw(painter, moment);
  for (const auto& [mesh, texture, rim] : props_) painter.Draw(mesh, texture, {}, rim);
  // The wall is 100 by 36 diodes, so its middle is at (50, 18) and the rings' centre at (49.5,
  // 22). Rows count downwards, which puts it below the middle.
  painter.DrawVideoWall(videoWall_, kWallHalfSize * (1 / kDiodeSize) + Vec{-0.5f, 4}, moment);

  Sprites shapes(painter.art.shapes, camera), fans(painter.art.fans, camera);
  band_.AddShadows(shapes);
  AddHaze(shapes, lights, moment);
  AddAudience(fans, moment);
  // Haze and beams go first, so that the crowd stands in front of them.
  painter.Draw(shapes);
  painter.Draw(fans);
}

}  // namespace guest::scene
