#pragma once

#include "launcher/ui/geometry.h"

namespace launcher {

class App;

// The Updates category of the Settings page.
void UpdatesCategory(App& app, const ui::Rect& area);

}  // namespace launcher
