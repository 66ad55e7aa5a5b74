/*
 * Takes the first locale variable that is set and not empty, in the order of precedence that POSIX
 * gives them, and cuts it to its language: "pt_BR.UTF-8" gives "pt".
 */
#include "platform/user_language.h"

#include <cstdlib>
#include <string_view>

namespace platform {

std::string UserLanguageCode() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view locale = value;  // language[_territory][.codeset][@modifier]
    return std::string(locale.substr(0, locale.find_first_of("_.@")));
  }
  return {};
}

}  // namespace platform
