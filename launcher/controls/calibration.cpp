/*
 * Turns a controller's raw readings into a whammy or tilt level from 0 to 1, and finds out which
 * input to read for it. A CalibrationRun starts from samples at rest and is advanced with fresh
 * ones: Follow updates the tracks, BestHeldInput picks the input that was pushed and held, and
 * Released waits for its return and yields the entry. Entries are kept as text in the options and
 * read back by FindCalibration. For a controller without one, AutomaticLevel applies fixed ranges
 * or lets AutomaticWhammy learn where the axis rests.
 */
#include "launcher/controls/calibration.h"

#include <SDL3/SDL_gamepad.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/text.h"
#include "launcher/controls/game_input.h"
#include "launcher/controls/gamepads.h"
#include "launcher/settings/device_list.h"
#include "launcher/shell/log.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;

constexpr auto kHoldTime = 800ms, kReleaseTime = 600ms, kResultTime = 2500ms;
constexpr auto kTimeLimit = 10s, kSettleTime = 1s;

constexpr int kAxisMax = SDL_JOYSTICK_AXIS_MAX, kAxisRange = SDL_JOYSTICK_AXIS_MAX - SDL_JOYSTICK_AXIS_MIN;
constexpr int kAxisStep = 1025;
// About a tenth of kAxisMax; Learn also uses it as the margin for a rest in the middle or at the
// low end.
constexpr int kStickDeadZone = 3277;
// The accelerometer is sampled in mm/s².
constexpr int kAccelerationRange = 20000, kAccelerationStep = 601;

// A tilt is full before the neck is as high as when it was calibrated.
constexpr float kFullTilt = 0.8f;
constexpr CalibrationEntry kPs3GuitarWhammy{AnalogInput::RightX, 128, kAxisMax};
// With kFullTilt the level is 1 from 0.8 * 208 = 166.4 on, so from a reading of 167.
constexpr CalibrationEntry kXboxOneGuitarTilt{AnalogInput::GameInputTilt, 0, 208};

struct InputInfo {
  std::string_view name;
  int range;
  int step;  // the least change that is a movement
};

// In the order of AnalogInput, whose values index this table. The names are part of the stored
// entries, so renaming one makes older entries unreadable.
constexpr std::array<InputInfo, kAnalogInputCount> kInputs = {{
    {"lx", kAxisRange, kAxisStep},
    {"ly", kAxisRange, kAxisStep},
    {"rx", kAxisRange, kAxisStep},
    {"ry", kAxisRange, kAxisStep},
    {"lt", kAxisMax, kAxisStep},
    {"rt", kAxisMax, kAxisStep},
    {"ax", kAccelerationRange, kAccelerationStep},
    {"ay", kAccelerationRange, kAccelerationStep},
    {"az", kAccelerationRange, kAccelerationStep},
    {"gip", 255, 5},
}};

struct KindInfo {
  const char* logName;
  float threshold;  // the share of its range that an input must travel
};

KindInfo InfoOf(CalibrationKind kind) {
  return kind == CalibrationKind::Whammy ? KindInfo{"whammy bar", 0.4f} : KindInfo{"tilt", 0.15f};
}

bool IsAccelerometer(AnalogInput input) { return input >= AnalogInput::AccelX && input <= AnalogInput::AccelZ; }

float Travel(std::size_t input, int from, int to) {
  return static_cast<float>(std::abs(to - from)) / static_cast<float>(kInputs[input].range);
}

// Several inputs move when a guitar does; this ranks them by where instruments are known to report.
float Likelihood(AnalogInput input, CalibrationKind kind, bool gameInputTilt) {
  constexpr float kUnlikely = 0, kPossible = 1, kUsual = 2;
  switch (input) {
    case AnalogInput::RightX: return kind == CalibrationKind::Whammy ? kUsual : kPossible;
    case AnalogInput::RightY: return kind == CalibrationKind::Tilt && !gameInputTilt ? kUsual : kPossible;
    case AnalogInput::GameInputTilt: return gameInputTilt ? kUsual : kUnlikely;
    default: return IsAccelerometer(input) ? kUnlikely : kPossible;
  }
}

void SampleAccelerometer(SDL_Gamepad* gamepad, AnalogSamples& samples) {
  if (!SDL_GamepadHasSensor(gamepad, SDL_SENSOR_ACCEL)) return;
  // SDL gives no sensor data until the sensor is enabled.
  SDL_SetGamepadSensorEnabled(gamepad, SDL_SENSOR_ACCEL, true);
  float acceleration[3] = {};
  if (!SDL_GetGamepadSensorData(gamepad, SDL_SENSOR_ACCEL, acceleration, 3)) return;
  // Writes to three neighbouring values, so AccelX, AccelY and AccelZ must stay together in that
  // order. A reading of 9.81 m/s² becomes 9810.
  std::ranges::transform(acceleration, &samples[AnalogInput::AccelX],
                         [](float value) { return static_cast<int>(std::lround(value * 1000)); });
}

// Takes a signed number off the text's front.
std::optional<int> TakeInteger(std::string_view& text) {
  // from_chars accepts a minus sign but no plus.
  if (text.starts_with('+')) text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return error == std::errc() ? std::optional(value) : std::nullopt;
}

std::optional<CalibrationEntry> ParseEntry(std::string_view text) {
  std::vector<std::string_view> fields = base::Split(text, ':');
  if (fields.size() < 3) return std::nullopt;
  const auto input = std::ranges::find(kInputs, fields[0], &InputInfo::name);
  const std::optional<int> rest = TakeInteger(fields[1]), pushed = TakeInteger(fields[2]);
  // Equal rest and pushed values are refused because Level divides by their difference. Fields
  // after the third are ignored.
  if (input == kInputs.end() || !rest || !fields[1].empty() || !pushed || rest == pushed) return std::nullopt;
  return CalibrationEntry{static_cast<AnalogInput>(input - kInputs.begin()), *rest, *pushed};
}

}  // namespace

std::string_view AnalogInputName(AnalogInput input) { return kInputs[static_cast<std::size_t>(input)].name; }

AnalogSamples SampleController(SDL_JoystickID id, CalibrationKind kind) {
  AnalogSamples samples;
  SDL_Gamepad* gamepad = SDL_GetGamepadFromID(id);
  // The samples stay 0 with `open` false, on which Advance fails the run.
  if (!gamepad) return samples;
  samples.open = true;
  for (int axis = 0; axis < SDL_GAMEPAD_AXIS_COUNT; ++axis) {
    samples[static_cast<AnalogInput>(axis)] = SDL_GetGamepadAxis(gamepad, static_cast<SDL_GamepadAxis>(axis));
  }
  if (kind == CalibrationKind::Tilt) {
    SampleAccelerometer(gamepad, samples);
    samples.gameInputTilt = IsXboxOneGuitarOnGameInput(id);
    // Without a reading 0 stands in, the rest value of kXboxOneGuitarTilt.
    samples[AnalogInput::GameInputTilt] = ReadGameInputTilt(id).value_or(0);
  }
  return samples;
}

std::string CalibrationEntry::Text() const { return fmt::format("{}:{}:{}", AnalogInputName(input), rest, pushed); }

float CalibrationEntry::Level(CalibrationKind kind, const AnalogSamples& samples) const {
  const double from = rest;
  // This works in either direction: for "rx:32767:-32768" a sample of 0 gives -32767 / -65535,
  // about 0.5.
  const auto level = static_cast<float>((samples[input] - from) / (pushed - from));
  return std::clamp(kind == CalibrationKind::Tilt ? level / kFullTilt : level, 0.0f, 1.0f);
}

std::string& CalibrationList(OptionValues& options, CalibrationKind kind) {
  return kind == CalibrationKind::Whammy ? options.gamepad_whammy_calibration : options.gamepad_tilt_calibration;
}

std::optional<CalibrationEntry> FindCalibration(std::string_view list, std::string_view key) {
  std::optional<CalibrationEntry> found;
  for (const std::string_view value : DeviceEntries(list, key)) {
    // A malformed value is passed over and does not undo an earlier good one.
    if (const auto entry = ParseEntry(value)) found = entry;
  }
  return found;
}

float AutomaticWhammy::Level(int x, bool guitar, TimePoint now) {
  seen_ |= x != 0;
  if (rest_ == Rest::Undecided) Learn(x, now);
  // From the low end the whole axis counts, so an unreported 0 would show as 32768 / 65535, a bar
  // pushed halfway. Until a value other than 0 was seen, the level is therefore 0.
  if (guitar || rest_ == Rest::LowEnd) return seen_ ? static_cast<float>(x - SDL_JOYSTICK_AXIS_MIN) / kAxisRange : 0;
  // With the rest in the middle or still undecided, both directions count: 18022 gives (18022 -
  // 3277) / 29490 = 0.5. Inside the dead zone the quotient is negative and becomes 0.
  return std::clamp(static_cast<float>(std::abs(x) - kStickDeadZone) / (kAxisMax - kStickDeadZone), 0.0f, 1.0f);
}

// The axis has to stay within kAxisStep of one value for a second. A value below 3277 - 32767 =
// -29490 then means the low end, and one within 3277 of 0 the middle; in between, nothing is
// decided and learning goes on. A decision is final, as Level calls this only while undecided.
void AutomaticWhammy::Learn(int x, TimePoint now) {
  if (!settledSince_ || std::abs(x - settledValue_) >= kAxisStep) {
    settledValue_ = x;
    settledSince_ = now;
  } else if (now - *settledSince_ >= kSettleTime) {
    if (settledValue_ < kStickDeadZone - kAxisMax) rest_ = Rest::LowEnd;
    if (std::abs(settledValue_) <= kStickDeadZone) rest_ = Rest::Centred;
  }
}

float AutomaticLevel(SDL_JoystickID id, CalibrationKind kind, const AnalogSamples& samples, AutomaticWhammy& whammy,
                     TimePoint now) {
  if (kind == CalibrationKind::Tilt) {
    if (samples.gameInputTilt) return kXboxOneGuitarTilt.Level(kind, samples);
    // A raised neck is read as negative Y: -16384 gives 0.5, and positive values give 0.
    return std::clamp(static_cast<float>(-samples[AnalogInput::RightY]) / kAxisMax, 0.0f, 1.0f);
  }
  if (IsPs3Guitar(id)) return kPs3GuitarWhammy.Level(kind, samples);
  return whammy.Level(samples[AnalogInput::RightX], SDL_GetJoystickTypeForID(id) == SDL_JOYSTICK_TYPE_GUITAR, now);
}

CalibrationRun::CalibrationRun(SDL_JoystickID controller, CalibrationKind kind, const AnalogSamples& atRest,
                               TimePoint now)
    : controller_(controller), kind_(kind), stateSince_(now) {
  // Travel is measured from these samples, so they have to be taken before the player pushes.
  std::ranges::transform(atRest.values, tracks_.begin(), [now](int value) { return Track{value, value, now}; });
}

std::optional<CalibrationEntry> CalibrationRun::Advance(Calibration& state, const std::string& key,
                                                        const AnalogSamples& samples, TimePoint now) {
  const auto enter = [&](Calibration next) {
    state = next;
    stateSince_ = now;
  };
  if (!samples.open) {
    LogLine("the %s's assignment: the controller is not open", InfoOf(kind_).logName);
    enter(Calibration::Failed);
    return std::nullopt;
  }

  Follow(samples, now);
  if (state == Calibration::Pushed) {
    if (const auto entry = Released(now)) {
      LogLine("the %s's assignment for %s: %s", InfoOf(kind_).logName, key.c_str(), entry->Text().c_str());
      enter(Calibration::Done);
      return entry;
    }
  } else if (const auto held = BestHeldInput(samples.gameInputTilt, now)) {
    chosen_ = *held;
    // Kept apart from the track, whose value moves on as the input is released.
    pushedValue_ = tracks_[static_cast<std::size_t>(chosen_)].value;
    enter(Calibration::Pushed);
  }

  // Entering a state restarts its time, so the push and the release have ten seconds each.
  if (now - stateSince_ >= kTimeLimit) {
    LogNoMovement(key, samples);
    enter(Calibration::Failed);
  }
  return std::nullopt;
}

void CalibrationRun::Expire(Calibration& state, TimePoint now) const {
  const bool ended = state == Calibration::Done || state == Calibration::Failed;
  if (ended && now - stateSince_ >= kResultTime) state = Calibration::Idle;
}

void CalibrationRun::Follow(const AnalogSamples& samples, TimePoint now) {
  for (std::size_t i = 0; i < kAnalogInputCount; ++i) {
    Track& track = tracks_[i];
    const int sample = samples.values[i];
    // For the accelerometer the step grows with the distance from the rest: at 8000 mm/s² it is
    // 801, while up to 6000 the fixed 601 holds.
    int step = kInputs[i].step;
    // A raised guitar sways.
    if (IsAccelerometer(static_cast<AnalogInput>(i))) step = std::max(step, std::abs(sample - track.rest) / 10 + 1);
    // The comparison is with the last accepted value, not the previous sample, so a slow drift
    // still adds up to a movement and restarts the holding time.
    if (std::abs(sample - track.value) >= step) track = {track.rest, sample, now};
  }
}

std::optional<AnalogInput> CalibrationRun::BestHeldInput(bool gameInputTilt, TimePoint now) const {
  std::optional<AnalogInput> best;
  float bestScore = 0;
  for (std::size_t i = 0; i < kAnalogInputCount; ++i) {
    const float travel = Travel(i, tracks_[i].rest, tracks_[i].value);
    if (travel < InfoOf(kind_).threshold || now - tracks_[i].movedAt < kHoldTime) continue;
    const auto input = static_cast<AnalogInput>(i);
    // Likelihood goes in whole steps and travel is capped at 1, so travel decides only between
    // inputs of equal likelihood: for a tilt, a usual input at 0.15 scores 2.15 and a possible one
    // at full travel 2. On a tie the earlier input stays.
    if (const float score = Likelihood(input, kind_, gameInputTilt) + std::min(travel, 1.0f); score > bestScore) {
      best = input;
      bestScore = score;
    }
  }
  return best;
}

// Where the input comes back to is taken as its rest: before its first report it may have read 0.
std::optional<CalibrationEntry> CalibrationRun::Released(TimePoint now) const {
  const auto index = static_cast<std::size_t>(chosen_);
  const Track& track = tracks_[index];
  // Measured from the pushed value: a bar that went to 32767 and returns to -32768 has travelled
  // 1, past the 0.4 it needs. It must then keep still for kReleaseTime.
  const bool back = Travel(index, pushedValue_, track.value) >= InfoOf(kind_).threshold;
  if (!back || now - track.movedAt < kReleaseTime) return std::nullopt;
  return CalibrationEntry{chosen_, track.value, pushedValue_};
}

void CalibrationRun::LogNoMovement(const std::string& key, const AnalogSamples& samples) const {
  std::string inputs;
  // The raw samples are logged beside the rests, so movements too small for Follow show as well.
  for (std::size_t i = 0; i < kAnalogInputCount; ++i)
    inputs += fmt::format(" {}>{}", tracks_[i].rest, samples.values[i]);
  LogLine("the %s's assignment for %s found no movement:%s", InfoOf(kind_).logName, key.c_str(), inputs.c_str());
}

}  // namespace launcher
