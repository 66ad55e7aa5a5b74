#pragma once

#include <SDL3/SDL_joystick.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/controls/input_capture.h"
#include "launcher/settings/option_values.h"

// Finds out on which of a controller's inputs its whammy bar or its tilt arrives, and over what range.
namespace launcher {

enum class CalibrationKind { Whammy, Tilt };

// The inputs that may carry them: the six axes in SDL's order, the accelerometer, and GameInput's tilt byte.
enum class AnalogInput {
  LeftX,
  LeftY,
  RightX,
  RightY,
  LeftTrigger,
  RightTrigger,
  AccelX,
  AccelY,
  AccelZ,
  GameInputTilt
};
inline constexpr std::size_t kAnalogInputCount = 10;

// As an entry spells it: "rx".
[[nodiscard]] std::string_view AnalogInputName(AnalogInput input);

struct AnalogSamples {
  std::array<int, kAnalogInputCount> values{};
  bool open = false;           // otherwise all are 0
  bool gameInputTilt = false;  // an Xbox One guitar, whose tilt is read through GameInput

  int& operator[](AnalogInput input) { return values[static_cast<std::size_t>(input)]; }
  int operator[](AnalogInput input) const { return values[static_cast<std::size_t>(input)]; }
};

// The accelerometer and GameInput are read for the tilt alone.
[[nodiscard]] AnalogSamples SampleController(SDL_JoystickID id, CalibrationKind kind);

// A calibration's result, stored as "rx:-32768:32767".
struct CalibrationEntry {
  AnalogInput input;
  int rest;
  int pushed;

  [[nodiscard]] std::string Text() const;
  // How far the input is pushed, from 0 to 1.
  [[nodiscard]] float Level(CalibrationKind kind, const AnalogSamples& samples) const;
};

// The option that lists the kind's entries by controller key.
[[nodiscard]] std::string& CalibrationList(OptionValues& options, CalibrationKind kind);
// The last of the key's entries that makes sense.
[[nodiscard]] std::optional<CalibrationEntry> FindCalibration(std::string_view list, std::string_view key);

// The level of a whammy bar without an entry, from the right stick's X. It learns where that rests: in the middle on a
// gamepad, at the low end on a guitar, also on one that passes for a gamepad.
class AutomaticWhammy {
 public:
  [[nodiscard]] float Level(int x, bool guitar, TimePoint now);

 private:
  enum class Rest { Undecided, Centred, LowEnd };

  void Learn(int x, TimePoint now);

  Rest rest_ = Rest::Undecided;
  int settledValue_ = 0;
  std::optional<TimePoint> settledSince_;
  bool seen_ = false;  // an axis reads 0 until its first report
};

// The level of a controller without an entry.
[[nodiscard]] float AutomaticLevel(SDL_JoystickID id, CalibrationKind kind, const AnalogSamples& samples,
                                   AutomaticWhammy& whammy, TimePoint now);

// One calibration: the player pushes, holds, and lets go. Its state is InputCapture::calibration, which anything that
// ends a capture puts back to idle.
class CalibrationRun {
 public:
  CalibrationRun() = default;
  CalibrationRun(SDL_JoystickID controller, CalibrationKind kind, const AnalogSamples& atRest, TimePoint now);

  [[nodiscard]] bool IsFor(SDL_JoystickID controller, CalibrationKind kind) const {
    return controller == controller_ && kind == kind_;
  }
  // While the state is Sampling or Pushed. Logs how it ends, and gives the entry in the step that completes it.
  [[nodiscard]] std::optional<CalibrationEntry> Advance(Calibration& state, const std::string& key,
                                                        const AnalogSamples& samples, TimePoint now);
  // Ends the states Done and Failed once they have been shown long enough.
  void Expire(Calibration& state, TimePoint now) const;

 private:
  // An input's value as of its last real movement; trembling does not count.
  struct Track {
    int rest = 0;
    int value = 0;
    TimePoint movedAt;
  };

  void Follow(const AnalogSamples& samples, TimePoint now);
  [[nodiscard]] std::optional<AnalogInput> BestHeldInput(bool gameInputTilt, TimePoint now) const;
  [[nodiscard]] std::optional<CalibrationEntry> Released(TimePoint now) const;
  void LogNoMovement(const std::string& key, const AnalogSamples& samples) const;

  SDL_JoystickID controller_ = 0;
  CalibrationKind kind_ = CalibrationKind::Whammy;
  TimePoint stateSince_;
  std::array<Track, kAnalogInputCount> tracks_;
  AnalogInput chosen_{};
  int pushedValue_ = 0;
};

}  // namespace launcher
