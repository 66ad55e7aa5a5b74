/*
 * Finds recording devices by name and measures how loud one of them is. MicrophoneMeter::Step
 * drives the meter: it closes the stream when the chosen name changes, opens the new device
 * through Open, lets the old level fade and has Read drain what SDL has queued. Read passes whole
 * frames to PeakLevel and keeps the highest result.
 */
#include "launcher/controls/microphone.h"

#include <SDL3/SDL_init.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

#include "launcher/controls/sdl_ids.h"

namespace launcher {
namespace {

constexpr int kSampleRate = 48000;
constexpr std::size_t kChunkSamples = 4096;
// The magnitude of the lowest 16-bit sample, so -32768 without gain gives exactly 1.
constexpr float kFullScale = 32768;
constexpr std::chrono::duration<float> kHalfLife{0.25f};
constexpr std::chrono::seconds kRetryInterval{1};

std::string_view NameOf(SDL_AudioDeviceID device) {
  const char* name = SDL_GetAudioDeviceName(device);
  // A string_view can't be made from a null pointer, so a device without a name gets an empty one.
  return name ? name : "";
}

}  // namespace

// SDL counts each successful start of a subsystem, so one that already runs is not started again.
bool AudioRuns() { return SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO); }

std::vector<std::string> RecordingDeviceNames() {
  std::vector<std::string> names;
  for (const SDL_AudioDeviceID device : ListIds(SDL_GetAudioRecordingDevices)) {
    // Devices are chosen by name, so a second one of the same name could never be.
    const std::string_view name = NameOf(device);
    if (!name.empty() && std::ranges::count(names, name) == 0) names.emplace_back(name);
  }
  return names;
}

SDL_AudioDeviceID FindRecordingDevice(std::string_view name) {
  const std::vector<SDL_AudioDeviceID> devices = ListIds(SDL_GetAudioRecordingDevices);
  // An empty name must stop here, or it would match a device for which NameOf has none. With no
  // devices at all, even the default counts as not connected.
  if (devices.empty() || name.empty()) return 0;
  if (name == kDefaultMicrophone) return SDL_AUDIO_DEVICE_DEFAULT_RECORDING;
  const auto found = std::ranges::find(devices, name, NameOf);
  return found == devices.end() ? 0 : *found;
}

int ChannelCount(SDL_AudioDeviceID device) {
  SDL_AudioSpec format{};
  if (!SDL_GetAudioDeviceFormat(device, &format, nullptr)) return 1;
  return std::clamp(format.channels, 1, MicrophoneOptions::kMaxChannel);
}

float PeakLevel(std::span<const std::int16_t> samples, int channels, const MicrophoneOptions& options) {
  int peak = 0;
  // Goes frame by frame and ignores an incomplete last one. The channel count must be at least 1:
  // with 0 the span would never shrink.
  for (; std::ssize(samples) >= channels; samples = samples.subspan(channels)) {
    const int sample = options.channel == MicrophoneOptions::kAllChannels
                           ? std::accumulate(samples.begin(), samples.begin() + channels, 0) / channels
                           : samples[std::clamp(options.channel, 1, channels) - 1];
    peak = std::max(peak, std::abs(sample));
  }
  const float gain = std::pow(10.0f, static_cast<float>(options.gain) / 20);
  // A peak of 16384 at -6 dB gives 0.5 * 0.501, about 0.25; a gain that lifts the peak past full
  // scale stops at 1.
  return std::min(1.0f, static_cast<float>(peak) * gain / kFullScale);
}

void MicrophoneMeter::Step(const MicrophoneOptions& options, TimePoint now) {
  // Close also resets the time of the next attempt, so a newly chosen device is tried at once.
  if (name_ != options.device) Close();
  if (!stream_ && !options.device.empty() && now >= nextAttempt_) Open(options.device, now);
  // The fade comes before Read, so new peaks count in full: 0.8 falls to 0.4 in a quarter of a
  // second. On the first step the elapsed time is meaningless, but the level is still 0.
  level_ *= std::exp2(-((now - std::exchange(lastStep_, now)) / kHalfLife));
  if (stream_) Read(options);
}

void MicrophoneMeter::Open(const std::string& name, TimePoint now) {
  // The name and the retry time are set even if opening fails. Otherwise Step would see a changed
  // name each time, close, and try again without waiting.
  name_ = name;
  nextAttempt_ = now + kRetryInterval;
  const SDL_AudioDeviceID device = AudioRuns() ? FindRecordingDevice(name) : 0;
  if (device == 0) return;
  channels_ = ChannelCount(device);
  const SDL_AudioSpec format{SDL_AUDIO_S16LE, channels_, kSampleRate};
  stream_.reset(SDL_OpenAudioDeviceStream(device, &format, nullptr, nullptr));
  // SDL opens the device paused, so a stream that can't be resumed would stay silent; it is
  // dropped and tried again later.
  if (stream_ && !SDL_ResumeAudioStreamDevice(stream_.get())) stream_.reset();
}

void MicrophoneMeter::Read(const MicrophoneOptions& options) {
  std::array<std::int16_t, kChunkSamples> chunk;
  // Cut to a multiple of the channels so that each read starts on a frame: with 6 channels, 4092
  // of the 4096 samples are used.
  const auto wholeFrames = std::span(chunk).first(kChunkSamples - kChunkSamples % channels_);
  const auto capacity = static_cast<int>(wholeFrames.size_bytes());
  for (int bytes; (bytes = SDL_GetAudioStreamData(stream_.get(), chunk.data(), capacity)) > 0;) {
    level_ = std::max(level_, PeakLevel(wholeFrames.first(bytes / sizeof chunk[0]), channels_, options));
  }
}

}  // namespace launcher
