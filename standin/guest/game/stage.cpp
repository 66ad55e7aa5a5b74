/*
 * Moves the stage's objects and lights, sets up its views and blur, and runs the note highway and
 * the panels. Most functions keep their results in the object they are given, while the film's
 * rate comes from the venue's settings, which a global points to. The film's rate passes through a
 * hook to become the stage's rate, but movers read the film's rate itself. The highway's
 * configuration must be read before its view time is set, because the note speed is worked out
 * from the length found there.
 */
#include "standin/guest/game/stage.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "src/hooks.h"

namespace guest::game {
namespace {

constexpr uint32_t kApplyPositions = 0x823DF850;  // a mover's owner
constexpr uint32_t kSetBlur = 0x822F7B68;         // focus; f3, f4
constexpr uint32_t kBlur = 0x822F7610;            // upwards, focus
constexpr uint32_t kSetViewTime = 0x822B05A8;     // highway; f1
constexpr uint32_t kStartMovie = 0x82618F28;

constexpr double kFramesASecond = 60;

// The copy begins at byte 512, beyond the 340 bytes read, so the two do not overlap. kStageRate,
// at 340, is just outside what is copied.
void PostProcess(Cpu cpu) {
  const uint32_t settings = cpu.Self();
  std::memcpy(rex::GuestPointer(cpu.base, settings + look::kAppliedCopy), rex::GuestPointer(cpu.base, settings),
              look::kSize);
}

void ChooseStageRate(Cpu cpu) {
  const Object settings = cpu.Globals().Follow(kVenueLook);
  cpu.ctx.f0.f64 = settings[look::kFilmRate];
  Hook(sl2::SetFilmFrameInterval, cpu.ctx.f0);
  settings[look::kStageRate] = static_cast<float>(cpu.ctx.f0.f64);
}

// Only the first item of the first group is taken as the drawn position.
void ApplyPositions(Cpu cpu) {
  const Object self = cpu.Self().Inside(mover::kOffsetInOwner);
  self[mover::kDrawnX] = self.Follow(mover::kGroupsBegin).Follow(mover::kItemsBegin)[mover::kItemX];
}

// What follows the film's rate stands still in the frames that the film would not show.
void StepMover(Cpu cpu) {
  const Object self = cpu.Self();
  const float filmRate = self[mover::kFollowsFilm] ? cpu.Globals().Follow(kVenueLook)[look::kFilmRate].get() : 0;
  self[mover::kCalls] += 1;
  // The rate is tested first so that 0 never divides. At 24, 60 / 24 is 2.5, rounded up to 3, so
  // items move on every third call; a rate of 60 or more moves them on each.
  if (filmRate > 0 && self[mover::kCalls] % std::lround(std::ceil(kFramesASecond / filmRate)) != 0) return;

  const Object group = self.Follow(mover::kGroupsBegin);
  for (uint32_t item = group[mover::kItemsBegin]; item < group[mover::kItemsEnd]; item += mover::kItemSize) {
    cpu.At(item)[mover::kItemX] += 1;
  }
  // Takes the owner, not the mover, and adds the 8 bytes again itself.
  cpu.Call(kApplyPositions, {self - mover::kOffsetInOwner});
}

void FadeIn(Cpu cpu) {
  const Object self = cpu.Self();
  cpu.ctx.f29.f64 = 0.05;
  Hook(sl2::ScaleSmoothingToDisplayRate, cpu.ctx.f29);
  // Covers a part of what is left, so brightness nears 1 without passing it: at 0.05 it goes from
  // 0 to 0.05, then 0.0975.
  self[lights::kBrightness] += static_cast<float>((1 - self[lights::kBrightness]) * cpu.ctx.f29.f64);
  cpu.ctx.f30.f64 = 1;
  Hook(sl2::ScaleTimeStepToDisplayRate, cpu.ctx.f30);
  self[lights::kFramesLit] += static_cast<float>(cpu.ctx.f30.f64);
}

// The new count is both stored and returned.
void Flicker(Cpu cpu) { cpu.ctx.r3.s64 = cpu.Self()[lights::kFlickers] += 1; }

void SetUpView(Cpu cpu) {
  constexpr double kAspect = 16.0 / 9.0;
  const Object self = cpu.Self();
  const double fieldOfView = self[view::kFieldOfView];
  cpu.ctx.r31.u64 = self;
  // The angle is in radians. A right angle gives 1 / (1 * 16 / 9) = 0.5625; an angle of 0 gets 1,
  // as its tangent would lead to a division by zero.
  cpu.ctx.f31.f64 = fieldOfView == 0 ? 1 : 1 / (std::tan(fieldOfView / 2) * kAspect);
  Hook(sl2::WidenView, cpu.ctx.r31, cpu.ctx.f31);
  self[view::kProjectionX] = static_cast<float>(cpu.ctx.f31.f64);
}

void SetBlur(Cpu cpu) {
  cpu.Self()[focus::kLeastBlur] = static_cast<float>(cpu.ctx.f3.f64);
  cpu.Self()[focus::kMostBlur] = static_cast<float>(cpu.ctx.f4.f64);
}

// Stores the global blur width as it is at this moment, in the field for the direction in r3.
void Blur(Cpu cpu) {
  cpu.At(cpu.ctx.r4.u32)[cpu.ctx.r3.u8 ? focus::kUpwardsBlur : focus::kSidewaysBlur] = cpu.Globals()[kBlurWidth];
}

void DrawFocus(Cpu cpu) {
  constexpr double kPlane = 100, kDepth = 20, kLeastBlur = 0.25, kMostBlur = 1;
  const Object self = cpu.Self();
  if (!self[focus::kEnabled]) return;
  // SetBlur keeps only the third and fourth numbers, which arrive in f3 and f4. When focus is
  // disabled, the fields keep the values last drawn.
  cpu.Call(kSetBlur, {self}, {kPlane, kDepth, kLeastBlur, kMostBlur});
  for (const uint32_t upwards : {0, 1}) cpu.Call(kBlur, {upwards, self});
}

// Gives the value after the first key with this name, or 0 if there is none.
float ConfiguredNumber(Object config, std::string_view name) {
  const Object array = config.Follow(data::kArray);
  // Nodes are read in pairs, so a last key without a value is skipped: with five nodes, only
  // indices 0 and 2 are tried.
  for (int index = 0; index + 1 < array[data::kNodeCount]; index += 2) {
    const Object key = array.Follow(data::kNodes).Inside(index * data::kNodeSize), value = key.Inside(data::kNodeSize);
    // The string_view on the right makes this compare the characters, not the addresses.
    if (rex::GuestPointer<char>(key.base, key[data::kNodeSymbol]) != name) continue;
    return value[data::kNodeType] == data::NodeType::Float ? value[data::kNodeFloat].get()
                                                           : static_cast<float>(value[data::kNodeInteger]);
  }
  return 0;
}

void BuildHighwayCamera(Cpu cpu) {
  constexpr std::pair<Field<float>, std::string_view> kValues[] = {
      {highway::kCameraY, "y_pos"},         {highway::kCameraZ, "z_pos"},        {highway::kFov, "fov"},
      {highway::kPitch, "pitch"},           {highway::kFadeStart, "fade_start"}, {highway::kFadeLength, "fade_length"},
      {highway::kTrackSpeed, "track_speed"}};
  const Object self = cpu.Self();
  for (const auto& [field, name] : kValues) self[field] = ConfiguredNumber(cpu.At(cpu.ctx.r4.u32), name);
  // Both parts were filled by the loop above, so this has to follow it.
  self[highway::kLength] = self[highway::kFadeStart] + self[highway::kFadeLength];
}

void SetViewTime(Cpu cpu) {
  constexpr double kShortestTime = 0.0001;
  const Object self = cpu.Self();
  // At or below the shortest time the old speed stays, which avoids dividing by almost nothing. A
  // length of 100 and a time of 2 give a speed of 50.
  if (cpu.ctx.f1.f64 > kShortestTime)
    self[highway::kNoteSpeed] = static_cast<float>(self[highway::kLength] / cpu.ctx.f1.f64);
}

// Writes the field that SetViewTime works out, so the next update with a long enough time replaces
// this speed.
void SetNoteSpeed(Cpu cpu) { cpu.Self()[highway::kNoteSpeed] = static_cast<float>(cpu.ctx.f1.f64); }

// f1 goes through untouched, as the call passes no numbers.
void UpdateHighway(Cpu cpu) { cpu.Call(kSetViewTime, {cpu.Self()}); }

void WaitForLogos(Cpu cpu) { cpu.Self()[panel::kLogoWaits] += 1; }

void StartMovie(Cpu cpu) { cpu.ctx.r3.u64 = 1; }

void EnterPanel(Cpu cpu) {
  // Taken before the call, which puts its own result in r3.
  const Object self = cpu.Self();
  self[panel::kMovie] = cpu.Call(kStartMovie, {});
}

void UpdateGamePanel(Cpu cpu) { cpu.Self()[panel::kUpdates] += 1; }

constexpr rex::GuestFunctionEntry kFunctions[] = {
    {look::kPostProcess, AsGuestFunction<PostProcess>},
    {look::kChooseStageRate, AsGuestFunction<ChooseStageRate>},
    {kApplyPositions, AsGuestFunction<ApplyPositions>},
    {mover::kStep, AsGuestFunction<StepMover>},
    {lights::kFadeIn, AsGuestFunction<FadeIn>},
    {lights::kFlicker, AsGuestFunction<Flicker>},
    {view::kSetUp, AsGuestFunction<SetUpView>},
    {kSetBlur, AsGuestFunction<SetBlur>},
    {kBlur, AsGuestFunction<Blur>},
    {focus::kDraw, AsGuestFunction<DrawFocus>},
    {highway::kBuildCamera, AsGuestFunction<BuildHighwayCamera>},
    {kSetViewTime, AsGuestFunction<SetViewTime>},
    {highway::kSetNoteSpeed, AsGuestFunction<SetNoteSpeed>},
    {highway::kUpdate, AsGuestFunction<UpdateHighway>},
    {panel::kWaitForLogos, AsGuestFunction<WaitForLogos>},
    {kStartMovie, AsGuestFunction<StartMovie>},
    {panel::kEnter, AsGuestFunction<EnterPanel>},
    {panel::kUpdateGamePanel, AsGuestFunction<UpdateGamePanel>},
};

}  // namespace

std::span<const rex::GuestFunctionEntry> StageFunctions() { return kFunctions; }

}  // namespace guest::game
