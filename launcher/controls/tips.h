#pragma once

#include "launcher/controls/controller.h"

// The side panel that Y opens on the Controls page.
namespace launcher {

void ShowControllerTips(App& app, const Controller& controller);
void ShowKeyboardTips(App& app);
void ShowMicrophoneTips(App& app);

}  // namespace launcher
