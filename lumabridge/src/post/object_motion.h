#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "lumabridge/src/log_quota.h"
#include "lumabridge/src/post/view_math.h"

namespace lumabridge {

// Pairs each draw of the main view with the same object's draw of the last frame (D48). Registers that the whole view
// shares are the camera's, and do not count as the object's motion.
class ObjectMotion {
 public:
  using Constants = std::span<const ConstantRegister>;

  struct LastDraw {
    bool found = false;
    bool changed = false;  // In registers of its own: the object may have moved.
    Constants constants;   // Valid until EndFrame.
  };

  // Notes a draw of this frame; constants[i] is the value of register registers[i].
  [[nodiscard]] LastDraw Match(uint64_t key, Constants constants, std::span<const uint8_t> registers);
  // Whether the draw just matched has its own registers unchanged, those at positions [first, end) aside.
  [[nodiscard]] bool SameRows(Constants current, Constants last, uint32_t first, uint32_t end) const;
  void EndFrame();

 private:
  static constexpr size_t kRegisterCount = 256;

  struct Entry {
    uint64_t key;
    uint32_t offset;  // Into Frame::data.
    uint32_t count;
  };

  struct Frame {
    std::vector<Entry> entries;  // In draw order; sorted by key once the frame has ended.
    std::vector<ConstantRegister> data;
  };

  struct Range {
    uint32_t first;
    uint32_t end;
  };

  void NoteUses(Constants constants, std::span<const uint8_t> registers);
  void FindOwnRanges(std::span<const uint8_t> registers);
  [[nodiscard]] double Distance(Constants current, Constants last) const;
  void LearnSharedRegisters();

  Frame current_;
  Frame last_;
  std::vector<Range> ownRanges_;  // Positions of the draw just matched whose registers are not shared.
  std::bitset<kRegisterCount> shared_;
  std::array<ConstantRegister, kRegisterCount> firstValues_{};
  std::array<uint32_t, kRegisterCount> uses_{};
  std::bitset<kRegisterCount> varying_;
  LogQuota sharedLines_{8};
};

}  // namespace lumabridge
