// The game host's flags that more than one file reads.
#pragma once

#include <rex/cvar.h>

namespace sl2 {

inline constexpr char kFlagCategory[] = "SL2";

REX_DECLARE_FLAG(int32_t, sl2_frame_rate);
REX_DECLARE_FLAG(bool, sl2_ultrawide);
REX_DECLARE_FLAG(bool, sl2_fx_low_fps);

}  // namespace sl2
