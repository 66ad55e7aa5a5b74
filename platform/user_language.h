#pragma once

#include <string>

namespace platform {

// The language of the system's user interface as an ISO 639 code without its region ("de"); empty when unknown.
[[nodiscard]] std::string UserLanguageCode();

}  // namespace platform
