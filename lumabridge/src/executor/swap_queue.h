#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace lumabridge::renderer {

// Decides when a finished frame is shown, for frames that wait until the command processor has executed the game's
// swap for them (D86). For the thread that executes commands, but for NoteSwapCount.
class SwapQueue {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  static constexpr size_t kCapacity = 2;
  static constexpr size_t kImageCount = kCapacity + 1;  // One more is being drawn.
  static constexpr std::chrono::milliseconds kLongestWait{100};

  struct Statistics {
    uint32_t atSwap = 0;
    uint32_t beforeSwap = 0;  // To make room.
    uint32_t afterWaiting = 0;
    uint32_t skipped = 0;  // A newer frame's swap had executed too.
  };

  [[nodiscard]] bool Empty() const { return count_ == 0; }

  // The image that the next frame is drawn into.
  [[nodiscard]] size_t NextImage() { return std::exchange(nextImage_, (nextImage_ + 1) % kImageCount); }
  // There must be room, which PopDue makes when asked to.
  void Push(uint64_t sequence, size_t image, TimePoint now);
  // Removes the frame to show now, with all older ones, and gives its image. Without `now` no frame is overdue.
  [[nodiscard]] std::optional<size_t> PopDue(bool makeRoom, std::optional<TimePoint> now);

  // On any thread. True when a waiting frame has become due.
  bool NoteSwapCount(uint64_t executedSwaps);

  [[nodiscard]] Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  struct Frame {
    uint64_t sequence = 0;
    size_t image = 0;
    TimePoint queuedAt;
  };

  size_t PopThrough(size_t row);

  std::array<Frame, kCapacity> frames_;  // Oldest first.
  size_t count_ = 0;
  size_t nextImage_ = 0;
  std::atomic<uint64_t> executedSwaps_ = 0;
  std::atomic<uint64_t> oldestSequence_ = 0;  // 0 while no frame waits.
  Statistics statistics_;
};

}  // namespace lumabridge::renderer
