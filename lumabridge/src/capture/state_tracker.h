#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lumabridge/src/capture/d3d_calls.h"
#include "lumabridge/src/capture/packet_reader.h"
#include "lumabridge/src/capture/program_store.h"
#include "lumabridge/src/capture/register_delta.h"
#include "lumabridge/src/capture/register_shadow.h"
#include "lumabridge/src/profile.h"

namespace lumabridge {

// Rebuilds the GPU's registers from the game's Direct3D calls: from the packets each call writes into the command
// buffer and, at draws, from the device structure. Used only from the hooks of tracked calls, which never overlap.
class StateTracker {
 public:
  using Program = CapturedProgram;

  // Valid, with its packets, until the next tracked call.
  struct CallResult {
    D3DCall call{};  // EndVertices for a committed inline draw.
    bool draw = false;
    uint32_t device = 0;
    uint32_t packetStart = 0;  // Physical addresses.
    uint32_t packetEnd = 0;
    const ParsedPackets* packets = nullptr;
  };

  // The profile's device layout must be complete.
  explicit StateTracker(const Profile& profile);
  StateTracker(const StateTracker&) = delete;
  StateTracker& operator=(const StateTracker&) = delete;

  // The verifier needs Registers and a result for every call; the renderer takes the delta.
  void SetListeners(bool observerOn, bool rendererOn);

  // At the enter and the leave of every tracked call, and of every call nested in one.
  void OnCall(D3DCall call, uint32_t device, const uint8_t* base, bool nested);
  [[nodiscard]] const CallResult* OnCallDone(D3DCall call, const uint8_t* base, bool nested);

  // The game commits the draw of BeginVertices without a call, so the next outermost call asks for it here.
  [[nodiscard]] const CallResult* TakeCommittedInlineDraw(const uint8_t* base) {
    return inlineDraw_.end != 0 ? CommitInlineDraw(base) : nullptr;
  }

  // Lean setters (D140), in place of OnCall and OnCallDone. NoteSetter gives the `start` of the other two. A setter
  // that makes a nested call is opened then, and ends with OnCallDone.
  [[nodiscard]] uint32_t NoteSetter(uint32_t device, const uint8_t* base);
  void OpenSetter(uint32_t device, uint32_t start);
  [[nodiscard]] const CallResult* CloseSetter(D3DCall call, uint32_t device, uint32_t start, const uint8_t* base);

  // The whole register file in host order, current only while the verifier listens.
  [[nodiscard]] std::span<const uint32_t> Registers() const { return registers_; }
  // The last value that the current call's unpredicated packets gave the register.
  [[nodiscard]] std::optional<uint32_t> FindWrite(uint32_t reg) const { return FindLastWrite(packets_.writes, reg); }

  [[nodiscard]] const Program* VertexProgram() const { return programs_[0]; }
  [[nodiscard]] const Program* PixelProgram() const { return programs_[1]; }

  // Gives `words` the register changes since the previous call of this, in exchange for its storage.
  void TakeDelta(std::vector<uint32_t>& words);

 private:
  struct CallRecord {
    bool open = false;         // Tracked in full; false for nested calls and for those without a device.
    bool segmentRead = false;  // A nested segment switch, which has read the outermost call's packets so far.
    bool draw = false;
    uint32_t device = 0;
    uint32_t start = 0;   // The write position at the enter.
    uint32_t readTo = 0;  // The packets before this address have been read.
    DirtyMasks dirty;     // At the enter: the draw clears them.
  };

  struct InlineDraw {
    uint32_t device = 0;
    uint32_t end = 0;  // The last word reserved for it; 0 when none waits to be committed.
  };

  [[nodiscard]] uint32_t WritePosition(uint32_t device, const uint8_t* base) const;
  [[nodiscard]] DirtyMasks ReadDirtyMasks(uint32_t device, const uint8_t* base) const;
  [[nodiscard]] uint32_t ReservedInlineEnd(uint32_t device, uint32_t position, const uint8_t* base) const;
  const CallResult* CommitInlineDraw(const uint8_t* base);
  void ReadBeforeSegmentSwitch(const uint8_t* base);
  bool ReadRange(const uint8_t* base, uint32_t start, uint32_t end, PacketOptions options);
  void Apply(const CallRecord& record, D3DCall call, const uint8_t* base);
  void CapturePrograms(D3DCall call, const uint8_t* base);
  void ServeListeners();

  const Profile& profile_;
  bool observerOn_ = false;
  bool rendererOn_ = true;

  std::vector<CallRecord> calls_;  // Outermost first.
  uint32_t lastDevice_ = 0;
  InlineDraw inlineDraw_;
  ParsedPackets packets_;
  CallResult result_;

  RegisterShadow shadow_;
  std::vector<uint32_t> registers_;
  size_t deltaApplied_ = 0;  // How many of the delta's words `registers_` has seen.

  ProgramStore programStore_;
  std::array<const Program*, 2> programs_{};  // By ShaderLoad::type.
};

// When a field that the tracker needs is missing, logs which, as the reason why `unit` stays off.
[[nodiscard]] bool DeviceLayoutComplete(const Profile::DeviceLayout& layout, std::string_view unit);

}  // namespace lumabridge
