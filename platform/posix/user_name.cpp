/*
 * Looks the user up in the password database, preferring the full name to the login name.
 */
#include "platform/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace platform {

std::string UserName() {
  std::array<char, 16384> storage;
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, storage.data(), storage.size(), &found) != 0 || !found) return {};
  const std::string_view details = entry.pw_gecos ? entry.pw_gecos : "";  // "full name,room,telephone"
  const std::string_view fullName = details.substr(0, details.find(','));
  // The entry's strings lie in storage, so the result has to be a copy.
  return std::string(fullName.empty() ? entry.pw_name : fullName);
}

}  // namespace platform
