/*
 * Prefers the user's display name, falls back to the account name, and gives an empty string when
 * both calls fail.
 */
#include "platform/user_name.h"

#include "platform/windows/win32.h"

#define SECURITY_WIN32
#include <security.h>

namespace platform {

std::string UserName() {
  constexpr ULONG kCapacity = 256;
  wchar_t name[kCapacity] = {};
  ULONG size = kCapacity;
  if (GetUserNameExW(NameDisplay, name, &size) && name[0] != L'\0') return win32::Narrow(name);
  // The first call may have overwritten the size.
  size = kCapacity;
  return GetUserNameW(name, &size) ? win32::Narrow(name) : std::string();
}

}  // namespace platform
