#pragma once

#include "lumabridge/src/executor/host.h"
#include "lumabridge/src/executor/settings.h"

namespace lumabridge::renderer {

// Sets up the passes that the flags ask for, after DecideScales. One that cannot be set up is logged and left off.
void SetUpPostProcessing(Settings& settings, Host& host);

}  // namespace lumabridge::renderer
