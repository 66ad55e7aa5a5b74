#pragma once

#include "lumabridge/src/profile.h"

namespace sl2 {

// What the renderer must know about this game.
[[nodiscard]] const lumabridge::Profile& GetTitleProfile();

}  // namespace sl2
