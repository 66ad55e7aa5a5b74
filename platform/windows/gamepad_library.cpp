/*
 * Takes a reference to the XInput DLL and never gives it back, so that the DLL stays loaded until
 * the process ends.
 */
#include "platform/gamepad_library.h"

#include "platform/windows/win32.h"

namespace platform {

void KeepGamepadLibraryLoaded() { LoadLibraryExW(L"xinput1_4.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32); }

}  // namespace platform
