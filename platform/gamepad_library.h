#pragma once

namespace platform {

// Call before SDL opens its gamepads. SDL unloads XInput with them, and Wine's keeps a thread running in the unloaded
// code.
void KeepGamepadLibraryLoaded();

}  // namespace platform
