#pragma once

#include <cstdint>
#include <unordered_map>

#include "launcher/ui/glyphs.h"

union SDL_Event;

namespace launcher {

// Which device the player is using, and so which glyphs the hints show.
class InputSource {
 public:
  void Observe(const SDL_Event& event);
  // Once a frame. Until the player touches something, the first connected gamepad decides.
  void ApplyGlyphs();

  // The last input came from the gamepad that drives the GUI.
  [[nodiscard]] bool PadInUse() const { return padInUse_; }
  [[nodiscard]] ui::GlyphFamily Family() const { return family_; }

 private:
  void NameAfter(std::uint32_t gamepad);
  void PadPressed(std::uint32_t gamepad);
  bool AxisNewlyPushed(std::uint32_t gamepad, int axis, int value);

  bool padInUse_ = false;
  bool familyFixed_ = false;
  ui::GlyphFamily family_ = ui::GlyphFamily::Keyboard;
  const char* backLabel_ = "View";
  std::unordered_map<std::uint64_t, bool> axisPushed_;
};

}  // namespace launcher
