/*
 * Models four musicians from simple solids and animates them as rigid parts. The body, head and
 * playing arm of each are built once in a common space, with the feet near height 0 and the front
 * towards negative z. Draw can therefore place all three parts with one pose and turn the head and
 * the arm about their joints. AddShadows needs only the musicians' places.
 */
#include "standin/guest/scene/band.h"

namespace guest::scene {
namespace {

// The neck and the playing shoulder are also the pivots in Draw, so a mesh and its joint move
// together when these change.
constexpr Vec kNeck{0, 61, 0}, kPlayingShoulder{-8, 56, 0}, kOtherShoulder{8, 56, 0};
constexpr Color kTrousers = Rgb(0x2A3050), kBoots = Rgb(0x18161C), kMaple = Rgb(0xE0B878);

struct Outfit {
  Color skin, hair, shirt;
};

constexpr Outfit kBassist{Rgb(0x9A6440), Rgb(0x1A1418), Rgb(0x30B0A0)};
constexpr Outfit kSinger{Rgb(0xF0BC98), Rgb(0xE03848), Rgb(0xF0ECF4)};
constexpr Outfit kDrummer{Rgb(0xD8A078), Rgb(0x3A2418), Rgb(0x282838)};
constexpr Outfit kGuitarist{Rgb(0xE8B088), Rgb(0xF0D070), Rgb(0x4848C8)};

MeshBuilder& AddArm(MeshBuilder& mesh, const Outfit& outfit, Vec shoulder, Vec elbow, Vec hand) {
  return mesh.Limb(shoulder, elbow, 2.7f, 2, outfit.shirt).Limb(elbow, hand, 1.8f, 1.6f, outfit.skin);
}

// Returns the builder unfinished, so that a caller can add what the hand holds, such as a
// drumstick that then swings with the arm.
MeshBuilder Arm(const Outfit& outfit, Vec elbow, Vec hand) {
  MeshBuilder mesh;
  return AddArm(mesh, outfit, kPlayingShoulder, elbow, hand);
}

// All but the head and the arm that plays.
MeshBuilder Body(const Outfit& outfit, Vec elbow, Vec hand) {
  MeshBuilder mesh;
  for (const float side : {-1, 1}) {
    const Vec knee{7.5f * side, 20, -3}, ankle{10.5f * side, 4, 0};
    mesh.Limb({3 * side, 36, 0}, knee, 3.7f, 2.8f, kTrousers).Limb(knee, ankle, 2.8f, 2.1f, kTrousers);
    mesh.Limb(ankle - Vec{0, 1.5f, 0}, ankle + Vec{2.5f * side, -2, -5}, 2.5f, 2, kBoots);
  }
  mesh.Limb({0, 40, 0}, {0, 52, 0}, 5.6f, 6.8f, outfit.shirt)
      .Limb(kPlayingShoulder, kOtherShoulder, 3, 3, outfit.shirt);
  return AddArm(mesh, outfit, kOtherShoulder, elbow, hand);
}

// The hair runs down the back of the head by hairLength: 0.5 gives a short crop, while 8 reaches
// height 60, just below the neck joint.
Mesh Head(const Outfit& outfit, float hairLength) {
  return MeshBuilder()
      .Limb({0, 64, -1}, {0, 67, -1}, 3.5f, 4.1f, outfit.skin)
      .Limb({0, 68 - hairLength, 2.4f}, {0, 68, 0.6f}, 4.6f, 5, outfit.hair)
      .Limb({-2.6f, 66.6f, -4.2f}, {2.6f, 66.6f, -4.2f}, 1.2f, 1.2f, kBoots)
      .Build();
}

Mesh BodyWithGuitar(const Outfit& outfit, Color finish, float neckLength) {
  constexpr Vec kBridge{-5, 37, -7}, kAlong{0.88f, 0.47f, 0}, kFront{0, 0, -2};
  // kAlong is about one unit long, so its factors are lengths along the neck. A neckLength of 35
  // puts the nut near (26, 53, -9). The fretting hand is placed 6 back from there and follows when
  // the length changes.
  const Vec waist = kBridge + kAlong * 7, nut = kBridge + kAlong * neckLength + kFront;
  return Body(outfit, {14, 45, -1}, nut - kAlong * 6)
      .Drum(kBridge, kBridge + kFront, 7.4f, kWhite, finish)
      .Drum(waist, waist + kFront, 5.4f, kWhite, finish)
      .Limb(kBridge + kFront, kBridge + kAlong * 4 + kFront, 2, 2, kBoots)
      .Rod(kBridge + kFront * 1.2f, nut, 1.2f, kMaple)
      .Limb(nut, nut + kAlong * 4, 1.3f, 1.8f, finish)
      .Build();
}

Mesh StrummingArm(const Outfit& outfit) { return Arm(outfit, {-14, 46, -5}, {-4, 39, -11}).Build(); }

}  // namespace

// Each entry gives place, facing, body, head, arm, the arm's axis and the beats of a stroke. The
// drummer's place works out at (0, 12, 99), 10 below the riser's top.
Band::Band()
    : musicians_{{
          {{-150, 0, 5},
           -0.3f,
           BodyWithGuitar(kBassist, kAmber, 35),
           Head(kBassist, 0.5f),
           StrummingArm(kBassist),
           Axis::Z,
           1},
          {{-72, 0, -30},
           -0.15f,
           Body(kSinger, {12, 50, -8}, {3, 58, -10}).Limb({3, 57, -12}, {0.5f, 62, -7}, 0.7f, 1.4f, kBoots).Build(),
           Head(kSinger, 8),
           Arm(kSinger, {-16, 66, -2}, {-17, 79, -4}).Build(),
           Axis::Z,
           2},
          {kRiser + Vec{0, -10, 14}, 0,
           Body(kDrummer, {15, 48, -4}, {17, 52, -14}).Rod({17, 52, -14}, {28, 56, -22}, 0.5f, kMaple).Build(),
           Head(kDrummer, 1),
           Arm(kDrummer, {-17, 57, -4}, {-19, 68, -8}).Rod({-19, 68, -8}, {-11, 81, -8}, 0.5f, kMaple).Build(), Axis::X,
           1},
          {{98, 0, -18},
           0.25f,
           BodyWithGuitar(kGuitarist, Rgb(0xF02838), 30),
           Head(kGuitarist, 6),
           StrummingArm(kGuitarist),
           Axis::Z,
           0.5f},
      }} {}

void Band::Draw(Painter& painter, const Moment& moment) const {
  constexpr float kRim = 0.55f;
  // Grows by 0.3 per musician, so the four don't sway in unison. The strokes below are given no
  // phase.
  float phase = 0;
  for (const Musician& musician : musicians_) {
    const Matrix pose = Move(musician.place + Vec{0, -1.2f * moment.Pulse(), 0}) *
                        Turn(Axis::Y, musician.facing + 0.2f * moment.Swing(8, phase)) *
                        Turn(Axis::Z, 0.05f * moment.Swing(4, phase));
    const Matrix nod = Turn(Axis::X, 0.22f * moment.Swing(1, phase / 4) - 0.1f, kNeck);
    const Matrix stroke = Turn(musician.armAxis, 0.18f * moment.Swing(musician.strokeBeats), kPlayingShoulder);
    painter.Draw(musician.body, painter.art.plain, pose, kRim);
    // The nod applies before the pose, while the head is still in model space, where kNeck is its
    // pivot. The other order would turn it about a point on the stage.
    painter.Draw(musician.head, painter.art.plain, pose * nod, kRim);
    painter.Draw(musician.arm, painter.art.plain, pose * stroke, kRim);
    phase += 0.3f;
  }
}

void Band::AddShadows(Sprites& shapes) const {
  for (const Musician& musician : musicians_) {
    // The height is fixed at 0.3 and ignores place.y, so the drummer's shadow lies as low as the
    // others'.
    shapes.Add(kGlow, {musician.place.x, 0.3f, musician.place.z - 4}, {34, 0, 0}, {0, 0, 30}, kBlack * 0.9f);
  }
}

}  // namespace guest::scene
