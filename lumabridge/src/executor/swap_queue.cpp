/*
 * Holds finished frames, oldest first, until the executed swap count reaches their sequence. Push
 * appends a frame, and PopDue gives the one to show and drops those before it. NoteSwapCount
 * touches just the two atomics, so it can run on another thread while frames_ and count_ stay with
 * their owner.
 */
#include "lumabridge/src/executor/swap_queue.h"

#include <algorithm>

namespace lumabridge::renderer {

void SwapQueue::Push(uint64_t sequence, size_t image, TimePoint now) {
  frames_.at(count_++) = {sequence, image, now};
  oldestSequence_ = frames_.front().sequence;
}

std::optional<size_t> SwapQueue::PopDue(bool makeRoom, std::optional<TimePoint> now) {
  if (Empty()) return std::nullopt;

  const uint64_t executed = executedSwaps_;
  // Searched from the newest: with sequences 7 and 8 waiting and 8 swaps executed, 8 is shown and
  // 7 counted as skipped.
  for (size_t row = count_; row-- > 0;) {
    if (frames_[row].sequence > executed) continue;
    ++statistics_.atSwap;
    statistics_.skipped += static_cast<uint32_t>(row);
    return PopThrough(row);
  }
  if (makeRoom && count_ == kCapacity) {
    ++statistics_.beforeSwap;
    return PopThrough(0);
  }
  if (now && *now - frames_.front().queuedAt > kLongestWait) {
    ++statistics_.afterWaiting;
    return PopThrough(0);
  }
  return std::nullopt;
}

bool SwapQueue::NoteSwapCount(uint64_t executedSwaps) {
  executedSwaps_ = executedSwaps;
  const uint64_t oldest = oldestSequence_;
  // Sequences must start above 0, because 0 stands for an empty queue here.
  return oldest != 0 && oldest <= executedSwaps;
}

size_t SwapQueue::PopThrough(size_t row) {
  const size_t image = frames_[row].image;
  std::shift_left(frames_.begin(), frames_.end(), static_cast<ptrdiff_t>(row + 1));
  count_ -= row + 1;
  oldestSequence_ = Empty() ? 0 : frames_.front().sequence;
  return image;
}

}  // namespace lumabridge::renderer
