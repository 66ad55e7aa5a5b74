/*
 * Gives the runtime a condition for its quit prompt, which reads the game's screen manager afresh
 * at each call.
 */
#include "src/quit_prompt.h"

#include <rex/logging.h>
#include <rex/ui/keybinds.h>

#include <mutex>

#include "src/screens.h"

namespace sl2 {

void RegisterQuitPrompt() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    rex::ui::SetQuitPromptCondition(IsOnTitleScreen);
    rex::LogInfo("[quit_prompt] B on the title screen (splash_screen) asks whether to quit");
  });
}

bool IsOnTitleScreen() {
  uint8_t* base = GuestBase();
  if (!base) return false;
  const auto& screens = At<GuestScreenManager>(base, GuestScreenManager::kAddress);
  // The empty list's head holds its own guest address, 0x82A62FB0; with any other value a screen
  // is pushed, and the name of the current one doesn't count.
  constexpr uint32_t kEmptyList = GuestScreenManager::kAddress + offsetof(GuestScreenManager, pushedScreens);
  if (screens.transition != 0 || screens.pushedScreens != kEmptyList) return false;
  const GuestScreen* screen = screens.current.In(base);
  return screen && IsText(screen->name.In(base), "splash_screen");
}

}  // namespace sl2
