#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rex::ui {

// Binds a key, replacing an earlier bind of that name. The name is also a string flag that holds the keys, joined by
// commas. The callback runs on the UI thread. A developer's bind acts only while the flag debug_hotkeys is on.
void RegisterBind(std::string name, std::string defaultKeys, std::string description, std::function<void()> callback,
                  bool forDevelopers);
void UnregisterBind(std::string_view name);
// Runs the binds of a key ("F9"), as a press in the window does; true when there was one.
bool DispatchKey(std::string_view key);
// Whether a list of keys such as "Space,Backspace" names the key, in any letter case.
[[nodiscard]] bool KeyListHas(std::string_view keys, std::string_view key);

// While the condition holds, the B button asks whether to quit. It is called on the UI thread.
void SetQuitPromptCondition(std::function<bool()> condition);

}  // namespace rex::ui
