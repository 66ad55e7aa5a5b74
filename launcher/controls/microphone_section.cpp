/*
 * Draws the microphone page: steppers for the device, channel and gain, then a level meter and a
 * tip. MicrophoneSection first steps the meter with the current options, then lets the rows change
 * those options in place. It compares them with a copy taken before the rows and saves once if
 * they differ. A newly chosen device therefore reaches the meter the next time the section is
 * drawn. MicrophoneLabel gives the same choice as a short status.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "launcher/controls/sections.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr float kStepperHeight = 56;

constexpr std::array kGainSteps = {-24, -18, -12, -6, 0, 6};
// A gain from the file that is none of the steps goes on from this one.
constexpr int kStandInGain = -12;

struct MeterZone {
  float from, to;  // dB
  Color color;
  ImDrawFlags corners;
};

constexpr float kMeterFloor = -60;
// The zones go from quiet to loud and each begins where the last one ends, so that the bar has no
// gaps.
constexpr MeterZone kMeterZones[] = {
    {kMeterFloor, -18, color::kSuccess, ImDrawFlags_RoundCornersLeft},
    {-18, -6, color::kWarning, ImDrawFlags_RoundCornersNone},
    {-6, 0, color::kSoftDanger, ImDrawFlags_RoundCornersRight},
};

// Around the ends of so many positions.
std::ptrdiff_t Stepped(std::ptrdiff_t position, int step, std::ptrdiff_t count) {
  // Adding the count keeps a step back from 0 positive: with 6 positions, (0 - 1 + 6) % 6 is 5.
  // This holds for steps no larger than the count.
  return (position + step + count) % count;
}

std::string DeviceText(const std::string& device) {
  if (device.empty()) return Tr(Text::MicrophoneNone);
  // The default is shown by its own text even when no device is connected.
  if (device == kDefaultMicrophone) return Tr(Text::MicrophoneDefault);
  return FindRecordingDevice(device) != 0 ? device : Format(Text::MicrophoneNotConnected, device);
}

std::string ChannelText(int channel, int channels) {
  // ChannelRow passes 0 channels when the device is not found, which gives the dash.
  if (channels <= 1) return channels == 1 ? Tr(Text::MicrophoneMono) : "—";
  return channel >= 1 && channel <= channels ? Format(Text::ChannelNumber, channel) : Tr(Text::AllChannels);
}

// The sign is written separately, as a true minus, so the number itself goes in without one: -12
// becomes "−12 dB" and 0 stays "0 dB".
std::string GainText(int gain) { return fmt::format("{}{} dB", gain > 0 ? "+" : gain < 0 ? "−" : "", std::abs(gain)); }

StepperAction Stepper(Section& section, const char* id, Text label, std::string_view value, bool enabled) {
  const ImGuiID item = ImGui::GetID(id);
  // A disabled stepper is still drawn, but can't take the focus.
  if (enabled) section.AddFocusable(item);
  return StepperRow(item, section.NextRow(kStepperHeight), Tr(label), value, enabled);
}

void DeviceRow(Section& section, MicrophoneOptions& microphone) {
  const StepperAction action =
      Stepper(section, "mic_device", Text::MicrophoneDevice, DeviceText(microphone.device), true);
  if (action.clear) {
    microphone.device.clear();
  } else if (action.step != 0) {
    std::vector<std::string> choices = RecordingDeviceNames();
    // No device comes first and the system's default second, ahead of the connected ones.
    choices.insert(choices.begin(), {"", std::string(kDefaultMicrophone)});
    const auto current = std::ranges::find(choices, microphone.device);
    // A chosen device that is not connected is not in the list and counts as position 0, so a step
    // forward goes to the default and a step back to the last choice.
    const std::ptrdiff_t position = current == choices.end() ? 0 : current - choices.begin();
    microphone.device = choices[Stepped(position, action.step, std::ssize(choices))];
  } else {
    // Leaves the channel alone when nothing was changed.
    return;
  }
  // The new device may have fewer channels, so a number chosen for the old one is not kept.
  microphone.channel = MicrophoneOptions::kAllChannels;
}

void ChannelRow(Section& section, MicrophoneOptions& microphone) {
  const SDL_AudioDeviceID device = FindRecordingDevice(microphone.device);
  const int channels = device != 0 ? ChannelCount(device) : 0;
  const StepperAction action =
      Stepper(section, "mic_channel", Text::MicrophoneChannel, ChannelText(microphone.channel, channels), channels > 1);
  if (action.clear) {
    microphone.channel = MicrophoneOptions::kAllChannels;
  } else if (action.step != 0) {
    // Position 0 stands before the numbered channels, hence the extra one in the count. With 2
    // channels, a step forward from 2 gives (2 + 1 + 3) % 3 = 0, shown as all channels. A saved
    // channel 7 would first be lowered to 2.
    microphone.channel = static_cast<int>(Stepped(std::min(channels, microphone.channel), action.step, channels + 1));
  }
}

void GainRow(Section& section, MicrophoneOptions& microphone) {
  const StepperAction action =
      Stepper(section, "mic_gain", Text::Gain, GainText(microphone.gain), !microphone.device.empty());
  if (action.clear) {
    microphone.gain = 0;
  } else if (action.step != 0) {
    const int from = std::ranges::count(kGainSteps, microphone.gain) != 0 ? microphone.gain : kStandInGain;
    const std::ptrdiff_t position = std::ranges::find(kGainSteps, from) - kGainSteps.begin();
    microphone.gain = kGainSteps[Stepped(position, action.step, std::ssize(kGainSteps))];
  }
}

void MeterRow(Section& section, float level) {
  constexpr float kHeight = 8, kWidest = 320, kShareOfRow = 0.45f;
  const Rect row = section.NextRow(kStepperHeight);
  DrawRowSeparator(row);
  ui::DrawText(kStepperLabel, {row.x0 + Scaled(kStepperMargin), row.y0}, color::kBody, Tr(Text::MicrophoneLevel),
               row.Height());

  const float width = std::min(row.Width() * kShareOfRow, Scaled(kWidest));
  const float right = row.x1 - Scaled(kStepperMargin), top = row.Center().y - Scaled(kHeight) / 2;
  const auto fill = [&](const MeterZone& zone, float to, Color color) {
    // Maps 0 dB to the right end and the floor to the left: -18 dB lies 18/60 of the width from
    // the right.
    const auto x = [&](float decibels) { return right - width * decibels / kMeterFloor; };
    ui::FillRect({x(zone.from), top, x(to), top + Scaled(kHeight)}, color, kHeight / 2, zone.corners);
  };
  // Silence has no finite logarithm, so it is put at the floor, where no zone lights up.
  const float decibels = level > 0 ? 20 * std::log10(level) : kMeterFloor;
  for (const MeterZone& zone : kMeterZones) {
    fill(zone, zone.to, ui::WithAlpha(zone.color, 0.25f));
    // Drawn over the faint zone, up to the level: 0.5 is about -6.02 dB, which fills the first
    // zone, nearly all of the second and none of the third.
    if (decibels > zone.from) fill(zone, std::min(zone.to, decibels), zone.color);
  }
}

void LevelTip(Section& section) {
  constexpr TextStyle kStyle{Font::Regular, 15};
  const Rect gap = section.NextRow(16);
  const float height =
      ui::DrawWrappedText(kStyle, {gap.x0, gap.y1}, section.Width(), 1.4f, color::kMuted, Tr(Text::MicrophoneLevelTip));
  // The height is known only once the text is wrapped, so its space is taken after drawing. It is
  // divided by the scale because NextRow is given unscaled heights.
  section.NextRow(height / ui::Scale());
}

}  // namespace

void MicrophoneSection(Section& section) {
  if (!AudioRuns()) return;
  App& app = section.app;
  // The list of microphones must not be empty; only its first entry is edited here.
  MicrophoneOptions& microphone = app.settings.usb_microphones.front();
  // The page stays up while the game starts, but the device is then the game's.
  if (!app.gameRunning) app.controls.meter.Step(microphone, app.controls.clock());
  // Set while the game runs too, when the meter itself is not stepped.
  app.controls.meterFrame = ImGui::GetFrameCount();

  const MicrophoneOptions before = microphone;
  DeviceRow(section, microphone);
  ChannelRow(section, microphone);
  GainRow(section, microphone);
  MeterRow(section, app.controls.meter.Level());
  LevelTip(section);
  if (microphone != before) app.SaveOptions();
}

DeviceStatus MicrophoneLabel(const MicrophoneOptions& microphone) {
  // The empty name is checked first, so that SDL's audio is not started just to say that the
  // microphone is off.
  if (microphone.device.empty() || !AudioRuns()) return {Tr(Text::MicrophoneOff), color::kMuted};
  return {DeviceText(microphone.device),
          FindRecordingDevice(microphone.device) != 0 ? color::kSuccess : color::kSoftDanger};
}

}  // namespace launcher
