#pragma once

#include <string>

namespace platform {

// The user's full name, else the name they log in with; empty when the system tells neither.
[[nodiscard]] std::string UserName();

}  // namespace platform
