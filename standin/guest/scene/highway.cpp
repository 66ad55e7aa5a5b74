/*
 * Draws the note highway and the score panel as sprites over the finished stage. Each frame is
 * worked out afresh from the moment's beat: it becomes a position in eighth-note steps, the steps
 * index the repeating riff, and a step's distance from now places it on the road. Since nothing is
 * kept between frames, notes, flames and score always agree. Sprites are batched first and then
 * handed to the painter, and the order of adding decides what covers what.
 */
#include "standin/guest/scene/highway.h"

#include <string>

#include "standin/guest/game/stage.h"

namespace guest::scene {
namespace {

namespace highway = game::highway;

// Over and over, a character for each eighth of each lane: a note, or its sustain.
constexpr std::string_view kRiff[kLanes] = {"o.o.....o===....o.o.....o..o....", ".o...o......o....o...o...o...o..",
                                            "...o...o..o..o.o...o....o.o...o.",
                                            "....o.o..o....o.....o..o....o===", "...o..o....o...o......o===......"};
constexpr int kRiffSteps = 32;
constexpr float kStepsABeat = 2;
constexpr Color kLaneColors[kLanes] = {Rgb(0x38E060), Rgb(0xFF3848), Rgb(0xFFDC30), Rgb(0x3890FF), Rgb(0xFF8820)};

constexpr float kLaneWidth = 9, kHalfWidth = 24.2f;
constexpr float kFoot = -50;  // The strike line is at 0.

// Steps wrap round the riff, so step 33 reads column 1. A negative step counts as silence, because
// its remainder would be a negative index.
char Written(int step, uint32_t lane) { return step < 0 ? '.' : kRiff[lane][step % kRiffSteps]; }
float LaneCentre(uint32_t lane) { return (static_cast<float>(lane) - (kLanes - 1) / 2.0f) * kLaneWidth; }

// Counts the whole rounds of the riff, then the current round up to and including `lastStep`. Step
// 31 gives no whole round but all 32 columns; step 32 gives one round and column 0 again.
int NotesPlayed(int lastStep) {
  int notes = 0;
  for (const std::string_view lane : kRiff) {
    notes += lastStep / kRiffSteps * static_cast<int>(std::ranges::count(lane, 'o'));
    notes += static_cast<int>(std::ranges::count(lane.substr(0, lastStep % kRiffSteps + 1), 'o'));
  }
  return notes;
}

// The camera looks down a little from the end of a boom, which the pitch swings about the strike line.
Camera HighwayCamera(game::Object track, float widening) {
  constexpr float kDegree = kPi / 180, kLevelPitch = -40, kTilt = -6, kAspect = 16.0f / 9;
  // The track's Y serves as depth and its Z as height. At a pitch of -40 the boom angle is 0: the
  // eye sits at height `above` and depth `along` and looks 6 degrees down. Other pitches turn the
  // eye and its gaze together.
  const float boom = (track[highway::kPitch] - kLevelPitch) * kDegree, look = boom + kTilt * kDegree;
  const float along = track[highway::kCameraY], above = track[highway::kCameraZ];
  const Vec eye{0, along * std::sin(boom) + above * std::cos(boom), along * std::cos(boom) - above * std::sin(boom)};
  const float scale = 1 / std::tan(track[highway::kFov] * kDegree / 2);
  return Camera::Perspective(eye, {0, std::sin(look), std::cos(look)}, scale / (kAspect * widening), scale);
}

// Turns steps into places: everything slides towards the strike line as the beat advances. At beat
// 4.25 `now_` is 8.5, so the current step is 8 and step 10 lies one and a half step lengths away.
class Road {
 public:
  Road(game::Object track, const Moment& moment)
      : now_(moment.beat * kStepsABeat),
        stepLength_(track[highway::kNoteSpeed] / (Moment::kBeatsASecond * kStepsABeat)),
        fadeStart_(track[highway::kFadeStart]),
        end_(track[highway::kLength]) {}

  void AddSurface(Sprites& lanes) const {
    // Two strips, because a colour is blended evenly from one end of a strip to the other. A
    // single one would begin to fade at the foot instead of at `fadeStart_`.
    AddStrip(lanes, 0, 0, kHalfWidth, kFoot, fadeStart_, kWhite);
    AddStrip(lanes, 0, 0, kHalfWidth, fadeStart_, end_, kWhite);
  }

  void AddMarkings(Sprites& shapes) const {
    const auto addLine = [&](float z, float width, Color color) {
      shapes.Add(kStripe, {0, 0, z}, {0, 0, width / 2}, {kLaneWidth * kLanes / 2, 0, 0}, color * Visibility(z));
    };
    // Starting two steps back keeps a line in view after it has crossed the strike line. Even
    // steps are the beats, and the test also holds for the negative steps at the very beginning.
    for (int step = Current() - 2; step <= Last(); ++step) {
      if (step % 2 == 0) addLine(Distance(step), 1.6f, kWhite.Light(0.3f));
    }
    addLine(0, 13, kViolet.Light(0.6f));
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
      shapes.Add(kTarget, {LaneCentre(lane)}, {4.3f}, {0, 0, 4.6f}, kLaneColors[lane]);
    }
  }

  // From far to near, since they overlap.
  void AddNotes(Sprites& shapes) const {
    // The step beyond the last is included for its sustain, which reaches back onto the road; a
    // note there has no visibility. The current step is left out because its flame takes over.
    for (int step = Last() + 1; step > Current(); --step) {
      for (uint32_t lane = 0; lane < kLanes; ++lane) {
        const Vec place{LaneCentre(lane), 0.8f, Distance(step)};
        if (Written(step, lane) == '=') AddSustain(shapes, lane, std::max(place.z - stepLength_, 0.0f), place.z);
        if (Written(step, lane) != 'o') continue;
        const float visible = Visibility(place.z);
        shapes.AddFacing(kGlow, place, 17, 10, kLaneColors[lane].Light(0.55f * visible));
        shapes.AddFacing(kGem, place, 8.4f, 4.6f, kLaneColors[lane] * visible);
        shapes.AddFacing(kGemShine, place, 8.4f, 4.6f, kWhite * visible);
      }
    }
  }

  // A flame rises from each note that has just been played, and from those still held.
  void AddFlames(Sprites& shapes) const {
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
      // For "o===" at steps 8 to 11 the flame is held through steps 8 to 10, sinking from 1 to
      // 0.75 in each, and dies away during step 11.
      const bool held = Written(Current() + 1, lane) == '=';
      if (!held && Written(Current(), lane) == '.') continue;
      const float age = Fraction(now_), strength = held ? 1 - age / 4 : 1 - age * age;
      const Vec place{LaneCentre(lane), 1};
      shapes.AddFacing(kGlow, place, 26, 17, kLaneColors[lane].Light(strength));
      shapes.AddFacing(kGlow, place + Vec{0, 3 + 2 * age}, 7, 18, Mix(kAmber, kWhite, 0.5f).Light(strength));
      shapes.AddFacing(kGlow, place, 11, 6, kWhite.Light(strength));
    }
  }

 private:
  [[nodiscard]] int Current() const { return static_cast<int>(now_); }
  [[nodiscard]] int Last() const { return static_cast<int>(now_ + end_ / stepLength_); }
  [[nodiscard]] float Distance(int step) const { return (static_cast<float>(step) - now_) * stepLength_; }
  // Full as far as `fadeStart_`, then falling evenly to 0 at `end_`, which must lie farther off or
  // the division breaks down.
  [[nodiscard]] float Visibility(float z) const { return Saturate((end_ - z) / (end_ - fadeStart_)); }

  void AddStrip(Sprites& sprites, uint32_t cell, float x, float halfWidth, float from, float to, Color color) const {
    const Color nearColor = color * Visibility(from), farColor = color * Visibility(to);
    sprites.Add(cell, {{{{x - halfWidth, 0, to}, 0, 0, farColor},
                        {{x + halfWidth, 0, to}, 1, 0, farColor},
                        {{x + halfWidth, 0, from}, 1, 1, nearColor},
                        {{x - halfWidth, 0, from}, 0, 1, nearColor}}});
  }

  void AddSustain(Sprites& shapes, uint32_t lane, float from, float to) const {
    AddStrip(shapes, kStripe, LaneCentre(lane), 2.2f, from, to, kLaneColors[lane] * 0.7f);
    AddStrip(shapes, kStripe, LaneCentre(lane), 0.6f, from, to, kWhite.Light(0.6f));
  }

  float now_;  // In steps.
  float stepLength_, fadeStart_, end_;
};

void AddText(Sprites& font, std::string_view text, Vec centre, float height, Color color) {
  const float advance = 0.72f * height;
  // Centres the row on `centre`: 11 characters at a height of 28 advance by 20.16 each, so the
  // first stands 100.8 to the left.
  Vec pen = centre - Vec{advance * static_cast<float>(text.size() - 1) / 2};
  for (const char character : text) {
    font.AddFacing(Art::Glyph(character), pen, 0.8f * height, height, color);
    pen.x += advance;
  }
}

// Its ends keep their shape, and its middle is stretched.
void AddPlate(Sprites& shapes, Vec centre, float width, float height, Color color) {
  // Each end is half as wide as the plate is high, so 268 by 80 gives edges at -134, -94, 94 and
  // 134. The middle piece stretches the picture's central column. The width must not be less than
  // the height.
  const float edges[] = {-width / 2, (height - width) / 2, (width - height) / 2, width / 2};
  constexpr float kInPicture[] = {0, 0.5f, 0.5f, 1};
  for (size_t left = 0, right = 1; right < std::size(edges); ++left, ++right) {
    shapes.Add(kPlate, {{{centre + Vec{edges[left], height / 2}, kInPicture[left], 0, color},
                         {centre + Vec{edges[right], height / 2}, kInPicture[right], 0, color},
                         {centre + Vec{edges[right], -height / 2}, kInPicture[right], 1, color},
                         {centre + Vec{edges[left], -height / 2}, kInPicture[left], 1, color}}});
  }
}

}  // namespace

void DrawHighway(Painter& painter, game::Object track, const Moment& moment) {
  const Camera camera = HighwayCamera(track, moment.widening);
  const Road road(track, moment);
  // The painter keeps the depth test as it finds it, so this relies on DrawPicture having turned
  // it off. Otherwise the stage's depths could hide the road.
  Sprites lanes(painter.art.lanes, camera), shapes(painter.art.shapes, camera);
  road.AddSurface(lanes);
  road.AddMarkings(shapes);
  road.AddNotes(shapes);
  road.AddFlames(shapes);
  painter.Draw(lanes);
  painter.Draw(shapes);
}

void DrawScore(Painter& painter, const Moment& moment) {
  constexpr int kNotesALevel = 10, kTopMultiplier = 4, kPointsANote = 50, kScoreLimit = 1'000'000;
  constexpr Vec kScore{478, -292}, kTitle{-478, -292};
  constexpr Color kGlass = Rgb(0x0C0A20) * 0.85f;
  const int notes = NotesPlayed(static_cast<int>(moment.beat * kStepsABeat));
  const int multiplier = std::min(1 + notes / kNotesALevel, kTopMultiplier);
  // The current multiplier applies to all notes so far: 12 notes give x2 and 1200 points. Adding
  // the limit and dropping the leading 1 pads this to 001200.
  const std::string score = std::to_string(kScoreLimit + notes * kPointsANote * multiplier % kScoreLimit).substr(1);

  const Camera screen = Camera::Flat(1280 * moment.widening, 720);
  Sprites shapes(painter.art.shapes, screen), font(painter.art.font, screen);
  for (const Vec centre : {kScore, kTitle}) {
    AddPlate(shapes, centre, 268, 80, kViolet * 0.55f);
    AddPlate(shapes, centre, 264, 76, kGlass);
  }
  AddText(font, "STAGELARK 2", kTitle + Vec{0, 11}, 28, kWhite);
  AddText(font, "DEMO", kTitle + Vec{0, -18}, 18, kCyan);

  const Vec badge = kScore + Vec{-92};
  shapes.AddFacing(kGlow, badge, 130, 130, kMagenta.Light(0.4f + 0.5f * moment.Pulse()));
  shapes.AddFacing(kDisc, badge, 56, 56, kMagenta);
  AddText(font, "x" + std::to_string(multiplier), badge, 26, kWhite);
  AddText(font, score, kScore + Vec{32, 8}, 38, kWhite);
  for (int pip = 0; pip < kNotesALevel; ++pip) {
    const Vec place = kScore + Vec{-42.0f + 16 * pip, -21};
    shapes.AddFacing(kDisc, place, 9, 9, pip <= notes % kNotesALevel ? kAmber : kWhite * 0.2f);
  }
  painter.Draw(shapes);
  painter.Draw(font);
}

}  // namespace guest::scene
