// The demo title's entry point and main loop.
#pragma once

#include <rex/ppc/function_map.h>

#include <span>

namespace guest {

[[nodiscard]] std::span<const rex::GuestFunctionEntry> TitleFunctions();

}  // namespace guest
