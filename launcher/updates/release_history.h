#pragma once

#include <imgui.h>

#include <string>

#include "launcher/updates/releases.h"

namespace launcher {

class App;

// Draws the notes of the releases after this version, or else of this one, and returns their height.
float ReleaseHistory(const App& app, ImVec2 position, float width);

// In the launcher's language.
[[nodiscard]] std::string ReleaseDate(const Release& release);

}  // namespace launcher
