/*
 * Gives the ISO 639 code of the user's display language, which can differ from the regional
 * format; empty on failure.
 */
#include "platform/user_language.h"

#include <windows.h>

namespace platform {

std::string UserLanguageCode() {
  char code[9] = {};  // the documented maximum
  GetLocaleInfoA(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), LOCALE_SISO639LANGNAME, code, sizeof code);
  return code;
}

}  // namespace platform
