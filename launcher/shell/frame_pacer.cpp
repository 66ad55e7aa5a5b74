/*
 * Tells input from controller noise and measures how often the launcher draws. Observe sorts and
 * counts the events, and FrameDrawn counts frames until ten seconds have passed and then returns
 * true. Report has to follow that: it logs a period with too many frames and starts the next one,
 * without which FrameDrawn would return true for every later frame.
 */
#include "launcher/shell/frame_pacer.h"

#include <SDL3/SDL_events.h>
#include <fmt/format.h>

#include <cstdlib>
#include <utility>

#include "launcher/shell/log.h"

namespace launcher {
namespace {

constexpr int kDeadZone = 8000;
constexpr std::uint64_t kJoystickAxisFlag = 0x80;
constexpr std::chrono::seconds kCountingPeriod{10};
// Over ten seconds this is 30 frames a second; idling at one frame in 250 ms draws about 40.
constexpr unsigned kMostQuietFrames = 300;

// The axis fills the low 8 bits: device 3, axis 2 gives 0x302. The joystick flag makes that 0x382,
// so a device reporting both ways has separate states.
std::uint64_t AxisKey(SDL_JoystickID device, std::uint8_t axis) { return std::uint64_t{device} << 8 | axis; }

}  // namespace

bool FramePacer::Observe(const SDL_Event& event) {
  ++eventCounts_[event.type];
  switch (event.type) {
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
      return CrossedDeadZone(AxisKey(event.gaxis.which, event.gaxis.axis), event.gaxis.value);
    case SDL_EVENT_JOYSTICK_AXIS_MOTION:
      return CrossedDeadZone(AxisKey(event.jaxis.which, event.jaxis.axis) | kJoystickAxisFlag, event.jaxis.value);
    case SDL_EVENT_JOYSTICK_BATTERY_UPDATED:
    case SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION:
    case SDL_EVENT_GAMEPAD_SENSOR_UPDATE:
    case SDL_EVENT_SENSOR_UPDATE:
    // SDL follows every change of a controller with these two, a trembling axis included.
    case SDL_EVENT_JOYSTICK_UPDATE_COMPLETE:
    case SDL_EVENT_GAMEPAD_UPDATE_COMPLETE: return false;
    default: return true;
  }
}

bool FramePacer::CrossedDeadZone(std::uint64_t axis, int value) {
  const bool outside = std::abs(value) > kDeadZone;
  // Only a crossing counts, and an unknown axis starts as inside: 9000, 12000, 100 give true,
  // false, true.
  return std::exchange(outsideDeadZone_[axis], outside) != outside;
}

bool FramePacer::FrameDrawn(Clock::time_point now) {
  lastFrame_ = now;
  ++frameCount_;
  return now - countStart_ >= kCountingPeriod;
}

void FramePacer::Report(const std::string& busyReasons, bool controllerHeld) {
  if (frameCount_ > kMostQuietFrames) {
    std::string events;
    for (const auto& [type, count] : eventCounts_) {
      events += fmt::format("{}0x{:X} x{}", events.empty() ? "" : ", ", type, count);
    }
    LogLine("drawing all the time: %u frames in %.1f s; busy: %s; a controller held: %s; events (SDL type x count): %s",
            frameCount_, std::chrono::duration<double>(lastFrame_ - countStart_).count(),
            busyReasons.empty() ? "no" : busyReasons.c_str(), controllerHeld ? "yes" : "no",
            events.empty() ? "none" : events.c_str());
  }
  frameCount_ = 0;
  eventCounts_.clear();
  countStart_ = lastFrame_;
}

}  // namespace launcher
