#include "platform/gamepad_library.h"

namespace platform {

// SDL reads the kernel's devices itself.
void KeepGamepadLibraryLoaded() {}

}  // namespace platform
