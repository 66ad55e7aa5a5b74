#pragma once

namespace sl2 {

// From now on B on the title screen asks whether to quit. A second call does nothing.
void RegisterQuitPrompt();

// Any thread.
[[nodiscard]] bool IsOnTitleScreen();

}  // namespace sl2
