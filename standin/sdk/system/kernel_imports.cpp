/*
 * Carries out the guest's event-clearing calls on the current KernelState, reading the event from
 * r3 before the result overwrites it there.
 */
#include <rex/runtime.h>
#include <rex/system/kernel_imports.h>
#include <rex/system/kernel_state.h>

using rex::system::kernel_state;

void __imp__NtClearEvent(PPCContext& ctx, uint8_t*) {
  kernel_state()->SetEventSignalled(ctx.r3.u32, false);
  ctx.r3.u64 = rex::kStatusSuccess;
}

void __imp__KeResetEvent(PPCContext& ctx, uint8_t*) {
  const bool wasSignalled = kernel_state()->IsEventSignalled(ctx.r3.u32);
  kernel_state()->SetEventSignalled(ctx.r3.u32, false);
  ctx.r3.u64 = wasSignalled;
}
