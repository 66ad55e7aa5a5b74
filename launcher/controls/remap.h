#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Which of a controller's buttons press each button that the game reads. A remap text is a list of sections,
// "*:a=east,b=south;ps4:guide=guide|touchpad". The sections of gamepad_remap name all pads or a pad type, those of
// gamepad_device_remap one controller. Whatever is malformed is skipped.
namespace launcher {

// The buttons of an Xbox 360 controller, without the d-pad, which reaches the game as it is.
enum class RemapTarget { A, B, X, Y, Lb, Rb, Lt, Rt, Ls, Rs, Start, Back, Guide };
inline constexpr std::size_t kRemapTargetCount = 13;

// An SDL_GamepadButton, or one of the triggers.
using RemapSource = int;
inline constexpr RemapSource kLeftTriggerSource = 32, kRightTriggerSource = 33;

// One bit a source.
using SourceMask = std::uint64_t;

struct ButtonMasks {
  std::array<SourceMask, kRemapTargetCount> masks{};

  SourceMask& operator[](RemapTarget target) { return masks[static_cast<std::size_t>(target)]; }
  SourceMask operator[](RemapTarget target) const { return masks[static_cast<std::size_t>(target)]; }
};

// The source that stands for the mask: it is the one shown, and the one that moves in a swap.
[[nodiscard]] std::optional<RemapSource> LowestMaskBit(SourceMask mask);

// The defaults under the "*" sections and then, when a pad type is given, under its sections.
[[nodiscard]] ButtonMasks ApplyRemapText(std::string_view globalText, std::optional<std::string_view> padType);
[[nodiscard]] ButtonMasks BuildButtonMasks(std::string_view globalText, std::string_view deviceText,
                                           std::string_view padType, std::string_view key);
// The device text with the controller's section, now its last, holding the masks that differ from the base.
[[nodiscard]] std::string WriteDeviceRemap(std::string_view deviceText, std::string_view key, const ButtonMasks& masks,
                                           const ButtonMasks& base);

// One controller's place in the two texts, of which it edits the second. It must not outlive its arguments.
struct ControllerRemap {
  std::string_view globalText;
  std::string& deviceText;
  std::string_view padType;
  std::string_view key;

  [[nodiscard]] ButtonMasks Masks() const { return BuildButtonMasks(globalText, deviceText, padType, key); }
  // A target that held the source gets this target's old one. False when the target already holds the source alone.
  bool Assign(RemapTarget target, RemapSource source) const;
  void Clear(RemapTarget target) const;
  // Back to what all pads have in common.
  void Reset() const;

 private:
  void Store(const ButtonMasks& masks) const;
};

}  // namespace launcher
