/*
 * Remembers the constants of each draw for one frame and finds the draw of the last frame that is
 * most likely the same object. Match records a draw, then compares it with last frame's draws of
 * the same key, over the registers not known to be shared. EndFrame works out from the register
 * uses which are shared, for the next frame's matches, and makes this frame the last one.
 */
#include "lumabridge/src/post/object_motion.h"

#include <rex/logging.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace lumabridge {

namespace {

// By their bits, so that a register that holds a NaN equals itself.
bool SameBits(const ConstantRegister* a, const ConstantRegister* b, size_t count = 1) {
  return std::memcmp(a, b, count * sizeof(ConstantRegister)) == 0;
}

}  // namespace

// A namesake with unchanged registers of its own wins at once; otherwise the nearest does.
// `constants` must hold at least as many values as `registers`.
ObjectMotion::LastDraw ObjectMotion::Match(uint64_t key, Constants constants, std::span<const uint8_t> registers) {
  const auto count = static_cast<uint32_t>(registers.size());
  NoteUses(constants, registers);
  current_.entries.push_back({key, static_cast<uint32_t>(current_.data.size()), count});
  current_.data.insert(current_.data.end(), constants.begin(), constants.begin() + count);

  // The binary search relies on EndFrame having sorted last_ by key.
  const auto namesakes = std::ranges::equal_range(last_.entries, key, {}, &Entry::key);
  if (namesakes.empty()) return {};
  FindOwnRanges(registers);

  LastDraw nearest;
  double nearestDistance = 0;
  for (const Entry& entry : namesakes) {
    if (entry.count != count) continue;
    const Constants last = Constants(last_.data).subspan(entry.offset, count);
    // A draw whose registers are all shared has no ranges, and so counts as unchanged.
    const bool unchanged = std::ranges::all_of(ownRanges_, [&](const Range& range) {
      return SameBits(&constants[range.first], &last[range.first], range.end - range.first);
    });
    if (unchanged) return {.found = true, .changed = false, .constants = last};

    // A lone namesake has no rival, so its distance need not be computed.
    const double distance = namesakes.size() == 1 ? 0 : Distance(constants, last);
    if (!nearest.found || distance < nearestDistance) {
      nearest = {.found = true, .changed = true, .constants = last};
      nearestDistance = distance;
    }
  }
  return nearest;
}

void ObjectMotion::NoteUses(Constants constants, std::span<const uint8_t> registers) {
  for (size_t position = 0; position < registers.size(); ++position) {
    const uint8_t number = registers[position];
    // The first use in a frame sets the value that later uses are compared with; one that differs
    // marks the register as varying until EndFrame.
    if (uses_[number]++ == 0) {
      firstValues_[number] = constants[position];
    } else if (!SameBits(&firstValues_[number], &constants[position])) {
      varying_.set(number);
    }
  }
}

void ObjectMotion::FindOwnRanges(std::span<const uint8_t> registers) {
  ownRanges_.clear();
  for (uint32_t position = 0; position < registers.size(); ++position) {
    if (shared_[registers[position]]) continue;
    // Ranges hold positions, not register numbers. For registers 0, 1 and 5 with 1 shared, they
    // are [0, 1) and [2, 3).
    if (ownRanges_.empty() || ownRanges_.back().end != position) ownRanges_.push_back({position, position});
    ++ownRanges_.back().end;
  }
}

double ObjectMotion::Distance(Constants current, Constants last) const {
  constexpr double kLargestDifference = 1e30;  // Also stands for one that is not a number.
  double distance = 0;
  for (const Range& range : ownRanges_) {
    for (uint32_t position = range.first; position < range.end; ++position) {
      for (size_t component = 0; component < 4; ++component) {
        const double difference = std::abs(double{current[position][component]} - last[position][component]);
        // A comparison with NaN is false, so NaN takes the largest difference too, and the sum
        // stays finite and comparable.
        distance += difference < kLargestDifference ? difference : kLargestDifference;
      }
    }
  }
  return distance;
}

// Uses the ranges that Match left behind, which it renews only when the key has namesakes. Call it
// after a Match that found a draw, before the next.
bool ObjectMotion::SameRows(Constants current, Constants last, uint32_t first, uint32_t end) const {
  for (const Range& range : ownRanges_) {
    for (uint32_t position = range.first; position < range.end; ++position) {
      const bool excluded = position >= first && position < end;
      if (!excluded && !SameBits(&current[position], &last[position])) return false;
    }
  }
  return true;
}

void ObjectMotion::EndFrame() {
  // Needs this frame's entries and uses, so it runs before both are cleared. A frame without draws
  // keeps the shared set as it was.
  if (!current_.entries.empty()) LearnSharedRegisters();
  uses_.fill(0);
  varying_.reset();

  // Offsets follow draw order, so namesakes stay in it, and Match prefers the earlier of two
  // equally near.
  std::ranges::sort(current_.entries, {}, [](const Entry& entry) { return std::pair(entry.key, entry.offset); });
  std::swap(current_, last_);
  current_.entries.clear();
  current_.data.clear();
}

void ObjectMotion::LearnSharedRegisters() {
  std::bitset<kRegisterCount> shared;
  for (size_t number = 0; number < kRegisterCount; ++number) {
    // Shared means one value all frame, in at least two uses and half the draws: of 100 draws, 50
    // uses are enough and 49 are not.
    shared[number] = !varying_[number] && uses_[number] >= 2 && 2 * uses_[number] >= current_.entries.size();
  }
  if (shared == shared_) return;
  shared_ = shared;
  // The new set is already in force; the quota limits only the log.
  if (!sharedLines_.Take()) return;

  std::string list;
  for (size_t number = 0; number < kRegisterCount; ++number) {
    if (shared[number]) list += " c" + std::to_string(number);
  }
  rex::LogInfo("[lumabridge] object motion: the registers the main view shares:{}", list);
}

}  // namespace lumabridge
