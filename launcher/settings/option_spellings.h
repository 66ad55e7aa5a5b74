#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "launcher/settings/option_values.h"

// How the options file spells values and keys: what its reader and its writer must agree on.
namespace launcher::spelling {

// One word for each enumerator, in their order.
template <typename Enum, std::size_t Count>
struct Words {
  std::array<std::string_view, Count> words;

  [[nodiscard]] constexpr std::string_view operator[](Enum value) const {
    return words[static_cast<std::size_t>(value)];
  }
  [[nodiscard]] constexpr std::optional<Enum> Find(std::string_view word) const {
    const auto found = std::ranges::find(words, word);
    if (found == words.end()) return std::nullopt;
    return static_cast<Enum>(found - words.begin());
  }
};

inline constexpr Words<GpuBackend, 2> kGpuBackends{"d3d12", "vulkan"};
inline constexpr Words<PresentMode, 2> kPresentModes{"vsync", "immediate"};
inline constexpr Words<Antialiasing, 3> kAntialiasing{"smaa", "fxaa", "off"};
inline constexpr Words<Scaling, 3> kScalings{"bilinear", "fsr", "nis"};
inline constexpr Words<UpscalingQuality, 6> kQualities{"native",   "ultra_quality", "quality",
                                                       "balanced", "performance",   "ultra_performance"};
inline constexpr Words<AmbientOcclusion, 5> kAmbientOcclusion{"off", "low", "medium", "high", "ultra"};
inline constexpr Words<AudioChannels, 3> kAudioChannels{"auto", "stereo", "mono"};

inline constexpr std::string_view kAutomaticScale = "auto";

// Put before a control's key, for the key sets that the game does not read.
inline constexpr std::string_view kGuitarKeysPrefix = "launcher_guitar_";
inline constexpr std::string_view kDrumKeysPrefix = "launcher_drums_";
inline constexpr std::string_view kPadKeysPrefix = "launcher_pad_";

inline constexpr std::array<std::string_view, 2> kMicrophoneKeys = {"usb_microphone_1", "usb_microphone_2"};

// The value of lumabridge_sharpness for each Sharpness: every filter sharpens on a scale of its own.
[[nodiscard]] constexpr std::array<double, 4> SharpnessValues(Scaling filter) {
  if (filter == Scaling::Fsr) return {0, 0.5, 0.9, 1};
  if (filter == Scaling::Nis) return {0, 0.25, 0.5, 0.8};
  return {0, 0.3, 0.6, 1};
}

}  // namespace launcher::spelling
