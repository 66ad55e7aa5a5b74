#include <rex/logging.h>
#include <rex/ppc/function_map.h>

#include "src/guest_memory.h"

namespace sl2 {
namespace {

constexpr uint32_t kAppPointer = 0x82A5D9C0;
constexpr uint32_t kMainLoop = 0x821D05E0;

}  // namespace

// The game runs the main loop of its application object, in r3, from an exception filter, which translated code never
// reaches. The loop is called directly instead.
REX_REPLACE(0x821D0608, sub_821D0608) {
  rex::LogInfo("[boot] the main loop started as the game's exception filter would (App at 0x{:08X})", ctx.r3.u32);
  rex::StoreGuest(base, kAppPointer, ctx.r3.u32);
  rex::runtime::CallGuest(kMainLoop, ctx, base);
}

}  // namespace sl2
