#include <immintrin.h>
#include <rex/ppc/function_map.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "src/flags.h"
#include "src/guest_memory.h"
#include "src/patches/run_state.h"

namespace sl2 {

REX_DEFINE_FLAG(bool, sl2_audio_barrier_rounds, true, kFlagCategory,
                "The audio mixer's threads meet at their barrier by counted rounds (false: the game's own bytes, which "
                "can leave both threads spinning for good and the audio stopped)");

namespace {

struct GuestAudioBarrier {
  // A bit for each processor that takes part.
  [[nodiscard]] uint32_t ExpectedMask() const {
    uint32_t mask = 0;
    for (size_t processor = 0; processor < takesPart.size(); ++processor) {
      if (takesPart[processor] != 0) mask |= 1u << processor;
    }
    return mask;
  }

  uint8_t unused0[304];
  be<uint32_t> inUse;
  std::array<be<uint32_t>, 6> takesPart;
};

// What r13 points to.
struct GuestProcessorBlock {
  uint8_t unused0[268];
  uint8_t processor;
};

class Barriers {
 public:
  // Returns once every expected processor has arrived; false, at once, when there is no slot for the barrier.
  [[nodiscard]] bool Meet(uint32_t id, uint32_t processor, uint32_t expectedMask) {
    std::unique_lock lock(mutex_);
    const auto slot = std::ranges::find_if(slots_, [&](const Slot& each) { return each.id == 0 || each.id == id; });
    if (slot == slots_.end()) return false;
    slot->id = id;
    slot->arrivedMask |= 1u << processor % 32;
    if ((expectedMask & ~slot->arrivedMask) == 0) {
      slot->arrivedMask = 0;
      ++slot->generation;
      return true;
    }

    const uint32_t generation = slot->generation;
    lock.unlock();
    while (slot->generation == generation) _mm_pause();
    return true;
  }

 private:
  struct Slot {
    uint32_t id = 0;  // 0 for a free slot
    uint32_t arrivedMask = 0;
    std::atomic<uint32_t> generation = 0;  // the rounds completed; the waiting threads read it without the lock
  };

  std::mutex mutex_;
  std::array<Slot, 8> slots_;
};

}  // namespace

// The mixer's threads meet at the barrier r4 of the object in r3. The game's own way lets a fast thread clear its mark
// before a slow one has seen it, which counted rounds can't do.
REX_REPLACE(0x8269B4F0, MeetAudioBarrier) {
  const auto& barrier = At<GuestAudioBarrier>(base, ctx.r3.u32);
  const bool met = REX_FLAG(sl2_audio_barrier_rounds) && barrier.inUse != 0 &&
                   RunState<Barriers>().Meet(ctx.r4.u32, At<GuestProcessorBlock>(base, ctx.r13.u32).processor,
                                             barrier.ExpectedMask());
  if (!met) original(ctx, base);
}

}  // namespace sl2
