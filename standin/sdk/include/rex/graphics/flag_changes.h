// The graphics classes keep what they read of the flags; they read the flags again once this count has moved.
#pragma once

#include <cstdint>

namespace rex::graphics {

// Any thread; the renderer calls it once a frame, since a flag may change while the game runs.
void CountFlagChange();
[[nodiscard]] uint32_t FlagChangeCount();

}  // namespace rex::graphics
