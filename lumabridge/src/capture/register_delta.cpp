/*
 * Packs register changes into runs of words and later replays them onto a register file. Append
 * and AppendGuestRun write the runs, HandOver passes them on, and ApplyRegisterDeltas reads them
 * back in order, so a later value for a register wins.
 */
#include "lumabridge/src/capture/register_delta.h"

#include <algorithm>

#include "lumabridge/src/capture/guest_access.h"

namespace lumabridge {
namespace {

enum class RunMode : uint32_t { GuestOrder = 1, HostOrder = 2 };

constexpr uint32_t kModeShift = 24;
constexpr size_t kRunHeaderWords = 2;
constexpr size_t kGrowthSlack = 256;

constexpr uint32_t MakeHeader(RunMode mode, size_t count) {
  return static_cast<uint32_t>(mode) << kModeShift | static_cast<uint32_t>(count);
}
constexpr RunMode ModeOf(uint32_t header) { return static_cast<RunMode>(header >> kModeShift); }
constexpr uint32_t CountOf(uint32_t header) { return header & ((1u << kModeShift) - 1); }

}  // namespace

void RegisterDelta::Append(uint32_t reg, uint32_t value) {
  // With an open run of 2 values from register 0x100, register 0x102 follows on: the header is
  // incremented, making its count 3, and only the value is added. The count must stay below 1 <<
  // 24 or it would spill into the mode.
  if (openRun_ != kNoRun && reg == words_[openRun_ + 1] + CountOf(words_[openRun_])) {
    ++words_[openRun_];
  } else {
    openRun_ = words_.size();
    words_.push_back(MakeHeader(RunMode::HostOrder, 1));
    words_.push_back(reg);
  }
  words_.push_back(value);
}

void RegisterDelta::AppendGuestRun(uint32_t first, std::span<const uint32_t> values) {
  // Otherwise a later Append could raise the count of an earlier run while its value landed behind
  // this one.
  CloseRun();
  words_.push_back(MakeHeader(RunMode::GuestOrder, values.size()));
  words_.push_back(first);
  words_.insert(words_.end(), values.begin(), values.end());
}

void RegisterDelta::Clear() {
  words_.clear();
  CloseRun();
}

void RegisterDelta::HandOver(std::vector<uint32_t>& words) {
  // The caller's old contents are discarded and only their storage is reused. After handing over
  // 300 words, a capacity below 600 is raised to at least 856.
  words_.swap(words);
  Clear();
  if (words_.capacity() < 2 * words.size()) words_.reserve(2 * words.size() + kGrowthSlack);
}

void ApplyRegisterDeltas(std::span<const uint32_t> words, uint32_t* registers) {
  while (words.size() >= kRunHeaderWords) {
    // Relies on whole runs: a count larger than the words that remain would be out of bounds for
    // subspan.
    const auto values = words.subspan(kRunHeaderWords, CountOf(words[0]));
    uint32_t* destination = registers + words[1];
    if (ModeOf(words[0]) == RunMode::GuestOrder) {
      std::ranges::transform(values, destination, rex::ByteSwap<uint32_t>);
    } else {
      std::ranges::copy(values, destination);
    }
    words = words.subspan(kRunHeaderWords + values.size());
  }
}

}  // namespace lumabridge
