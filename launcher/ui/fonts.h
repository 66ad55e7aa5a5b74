#pragma once

struct ImFont;

namespace launcher::ui {

// The first four faces are Source Sans 3; the display faces are Oswald.
enum class Font { Regular, Medium, SemiBold, Bold, DisplayMedium, DisplaySemiBold, DisplayBold };

// Adds the embedded faces to ImGui's atlas, each followed by the system's CJK fonts for the letters it lacks; false
// when a face is missing or unusable.
[[nodiscard]] bool LoadFonts();
[[nodiscard]] ImFont* FontFace(Font font);

}  // namespace launcher::ui
