#pragma once

#include <imgui.h>

namespace launcher {

class App;

inline constexpr char kUpdateButtonItem[] = "##update_button";

// The card of the Updates page: what the last check found, the button, and how an installation is going. Returns its
// height.
float UpdateStatusCard(App& app, ImVec2 position, float width);

}  // namespace launcher
