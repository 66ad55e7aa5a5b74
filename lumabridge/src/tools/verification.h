#pragma once

#include <rex/system/graphics_system.h>

#include <cstdint>
#include <vector>

#include "lumabridge/src/capture/state_tracker.h"
#include "lumabridge/src/tools/verification_findings.h"

namespace lumabridge::observer {

// One verification: it keeps the calls of the verified frames, and finds for each draw packet that the command
// processor executes the call that wrote it. The caller serialises its use.
class Verification {
 public:
  Verification(const Profile& profile, uint32_t firstFrame, uint32_t lastFrame);

  [[nodiscard]] uint32_t LastFrame() const { return findings_.lastFrame; }
  [[nodiscard]] const VerificationFindings& Findings() const { return findings_; }

  void AddCall(const StateTracker::CallResult& result, const StateTracker& tracker, uint32_t frame);
  void AddPacket(const rex::system::ObservedDraw& packet);

 private:
  struct Range {
    uint32_t low;
    uint32_t high;

    [[nodiscard]] bool Contains(uint32_t address) const { return low <= address && address < high; }
    bool operator==(const Range&) const = default;
  };

  void AddWrittenRange(uint32_t start, uint32_t end);
  void AddDraw(const StateTracker::CallResult& result, const StateTracker& tracker, uint32_t frame);
  [[nodiscard]] bool InRing(uint32_t address) const;
  [[nodiscard]] bool AdvancePhase(uint32_t address);
  [[nodiscard]] CapturedDraw* FindDraw(uint32_t address);

  const Profile& profile_;
  VerificationFindings findings_;
  uint32_t nextSequence_ = 0;
  std::vector<Range> written_;
  std::vector<Range> indirect_;
  Range ringWindow_{UINT32_MAX, 0};  // The memory around what was written, taken to hold the command buffer's ring.
  uint32_t lastPacketWithin_ = 0;
};

}  // namespace lumabridge::observer
