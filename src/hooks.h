// The hooks that the guest's generated code calls from the middle of its functions, with the registers named. Each
// comment gives the guest function; a hook that returns true makes the guest skip the step that follows it.
#pragma once

#include <rex/ppc/context.h>

namespace sl2 {

void WidenView(PPCRegister& r31, PPCRegister& f31);  // 0x821E1470

}  // namespace sl2
