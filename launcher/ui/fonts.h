#pragma once

#include <vector>

struct ImFont;

namespace platform {
class SystemFont;
}

namespace launcher::ui {

// The first four faces are Source Sans 3; the display faces are Oswald.
enum class Font { Regular, Medium, SemiBold, Bold, DisplayMedium, DisplaySemiBold, DisplayBold };

// Adds the embedded faces to ImGui's atlas, each followed by the system's CJK fonts for the letters it lacks; false
// when a face is missing or unusable.
[[nodiscard]] bool LoadFonts();
[[nodiscard]] ImFont* FontFace(Font font);

// While it lives, fonts loaded from then on take these files for the system's CJK fonts, in this order and with the
// same checks: for tests. It must outlive the atlases that they are loaded into. One at a time.
class StandInCjkFonts {
 public:
  explicit StandInCjkFonts(std::vector<platform::SystemFont> files);
  ~StandInCjkFonts();
  StandInCjkFonts(const StandInCjkFonts&) = delete;
  StandInCjkFonts& operator=(const StandInCjkFonts&) = delete;
};

}  // namespace launcher::ui
