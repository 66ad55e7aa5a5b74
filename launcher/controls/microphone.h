#pragma once

#include <SDL3/SDL_audio.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/controls/input_capture.h"
#include "launcher/settings/option_values.h"

// The recording devices, and the meter that shows how loud the game will hear one.
namespace launcher {

// In place of a device's name: whichever the system records from.
inline constexpr std::string_view kDefaultMicrophone = "default";

// Starts SDL's audio when it does not run yet; false when it can't be.
[[nodiscard]] bool AudioRuns();

[[nodiscard]] std::vector<std::string> RecordingDeviceNames();
// 0 when it is not connected.
[[nodiscard]] SDL_AudioDeviceID FindRecordingDevice(std::string_view name);
// 1 to 8; mono when the format can't be read.
[[nodiscard]] int ChannelCount(SDL_AudioDeviceID device);

// The loudest of the interleaved frames, from 0 to 1, on the chosen channel and after the gain.
[[nodiscard]] float PeakLevel(std::span<const std::int16_t> samples, int channels, const MicrophoneOptions& options);

// It holds the device from its first step until it is closed, which must be before SDL ends.
class MicrophoneMeter {
 public:
  // Follows the chosen device, and takes in what has been recorded since the last step.
  void Step(const MicrophoneOptions& options, TimePoint now);
  void Close() { *this = {}; }

  [[nodiscard]] bool IsOpen() const { return stream_ != nullptr; }
  // A decaying peak, from 0 to 1.
  [[nodiscard]] float Level() const { return level_; }

 private:
  struct StreamCloser {
    void operator()(SDL_AudioStream* stream) const { SDL_DestroyAudioStream(stream); }
  };

  void Open(const std::string& name, TimePoint now);
  void Read(const MicrophoneOptions& options);

  std::unique_ptr<SDL_AudioStream, StreamCloser> stream_;
  std::string name_;
  int channels_ = 1;
  float level_ = 0;
  TimePoint lastStep_;
  TimePoint nextAttempt_;
};

}  // namespace launcher
