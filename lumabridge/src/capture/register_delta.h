#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumabridge {

// The register changes between two commands, as runs: {mode << 24 | count, first register, count values}.
class RegisterDelta {
 public:
  // One value in host order; it extends the last run when it can.
  void Append(uint32_t reg, uint32_t value);
  // Consecutive values left in the guest's byte order, for the renderer's thread to swap.
  void AppendGuestRun(uint32_t first, std::span<const uint32_t> values);

  // The next Append starts a run of its own, so that the words so far end at a run's end for good.
  void CloseRun() { openRun_ = kNoRun; }
  void Clear();

  // Moves the runs into `words` and goes on in its storage, grown ahead so that steady frames allocate nothing.
  void HandOver(std::vector<uint32_t>& words);

  [[nodiscard]] std::span<const uint32_t> Words() const { return words_; }

 private:
  static constexpr size_t kNoRun = SIZE_MAX;

  std::vector<uint32_t> words_;
  size_t openRun_ = kNoRun;  // Where the header of the run that Append may extend stands.
};

// Brings a whole register file, in host order, up to date with the words of a RegisterDelta.
void ApplyRegisterDeltas(std::span<const uint32_t> words, uint32_t* registers);

}  // namespace lumabridge
