// The game's waits for the GPU, and the fences that it stamps into its buffers.

#include <immintrin.h>
#include <rex/thread.h>

#include <algorithm>

#include "src/flags.h"
#include "src/guest_memory.h"
#include "src/hooks.h"
#include "src/patches/run_state.h"

namespace sl2 {

REX_DEFINE_FLAG(bool, sl2_fence_stamps_unwatched, true, kFlagCategory,
                "The fence D3D writes into a vertex or index buffer's header when SetStreamSource or SetIndices "
                "unbinds it is written where the renderers' page watches do not see it: no fault, and the page is not "
                "uploaded or compared again for it. false = the game's own store");
REX_DEFINE_FLAG(int32_t, sl2_gpu_wait_sleep_us, 200, kFlagCategory,
                "Game waiting for the GPU: sleep this many microseconds per check once the wait is longer than "
                "sl2_gpu_wait_spin_us (0 = busy wait, as on the console)");
REX_DEFINE_FLAG(int32_t, sl2_gpu_wait_spin_us, 100, kFlagCategory,
                "Game waiting for the GPU: busy-wait this long before sleeping");

namespace {

// Checks further apart than this belong to different waits.
constexpr std::chrono::milliseconds kGapBetweenWaits(1);
constexpr uint32_t kFenceOffsetInHeader = 8;

struct GpuWait {
  PatchTime start = PatchTime::zero();
  PatchTime lastCheck = PatchTime::zero();
};

bool StampFenceUnwatched(uint32_t fence, uint32_t header) {
  const rex::memory::Memory* memory = RuntimeMemory();
  if (!REX_FLAG(sl2_fence_stamps_unwatched) || !memory || header % sizeof fence != 0) return false;
  const uint32_t physical = memory->GetPhysicalAddress(header + kFenceOffsetInHeader);
  if (physical == rex::memory::kUnmapped) return false;
  *memory->TranslatePhysical<be<uint32_t>>(physical) = fence;
  return true;
}

}  // namespace

// The game calls this function over and over while it waits for the GPU; a wait that drags on sleeps between checks.
void ThrottleGpuWait() {
  const std::chrono::microseconds sleep(REX_FLAG(sl2_gpu_wait_sleep_us));
  if (sleep.count() < 1) return;

  auto& wait = ThreadState<GpuWait>();
  const PatchTime now = Now();
  if (now - wait.lastCheck > kGapBetweenWaits) wait.start = now;
  wait.lastCheck = now;
  if (now - wait.start < std::chrono::microseconds(std::max(0, REX_FLAG(sl2_gpu_wait_spin_us)))) return _mm_pause();
  rex::thread::PreciseSleep(sleep);
  wait.lastCheck = Now();
}

// The game is about to store the fence r11 into the header of the buffer that it unbinds. The header shares its page
// with vertices or indices, which would have to be uploaded again.
bool StampVertexFenceUnwatched(PPCRegister& r11, PPCRegister& r28) { return StampFenceUnwatched(r11.u32, r28.u32); }
bool StampIndexFenceUnwatched(PPCRegister& r11, PPCRegister& r30) { return StampFenceUnwatched(r11.u32, r30.u32); }

}  // namespace sl2
