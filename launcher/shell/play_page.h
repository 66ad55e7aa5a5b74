#pragma once

#include "launcher/shell/frame_facts.h"
#include "launcher/ui/geometry.h"

namespace launcher {

class App;

// The page that the launcher opens on, and returns to after every game.
void PlayPage(App& app, const FrameFacts& facts, const ui::Rect& area);

}  // namespace launcher
