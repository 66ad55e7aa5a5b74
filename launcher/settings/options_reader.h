#pragma once

#include "launcher/settings/option_map.h"
#include "launcher/settings/option_values.h"

namespace launcher {

// Every option, within its limits: a missing or unreadable value gives the default. The DPI is the primary display's.
[[nodiscard]] OptionValues ParseOptions(const OptionMap& map, int dpi);

}  // namespace launcher
