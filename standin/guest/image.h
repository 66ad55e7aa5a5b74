// The guest image: all that the game host knows of the code that stands in for the translated game.
#pragma once

#include <rex/ppc/function_map.h>

namespace guest {

// Every guest function by its address, ended by a row of zeros.
[[nodiscard]] const rex::GuestFunctionEntry* GuestFunctionMap();

}  // namespace guest
