#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lumabridge/src/capture/packet_reader.h"
#include "lumabridge/src/capture/register_delta.h"
#include "lumabridge/src/profile.h"

namespace lumabridge {

// The device's own record of the constants set since its last draw.
struct DirtyMasks {
  uint64_t vs = 0;  // One bit for 16 words, the most significant first.
  uint64_t ps = 0;
  uint64_t fetch = 0;  // One bit a fetch constant, downwards from the profile's fetch_dirty_slot0_bit.
};

// The register file as the renderer has been told it, and the delta that tells it the rest. It merges the two sources
// of state. The device structure rules over the constants and the profile's register blocks (the tracked registers),
// packets over everything else and over the fetch constants that they wrote last.
//
// Every `device` here is the host address of the game's device structure.
class RegisterShadow {
 public:
  explicit RegisterShadow(const Profile& profile);

  [[nodiscard]] bool Initialised() const { return initialised_; }
  // Takes all that the device structure holds. Once, before anything is applied.
  void Initialise(const uint8_t* device);

  void ApplyCall(const ParsedPackets& packets);
  void ApplyDraw(const ParsedPackets& packets, const uint8_t* device, const DirtyMasks& dirty);

  [[nodiscard]] RegisterDelta& Delta() { return delta_; }

 private:
  static constexpr uint32_t kFetchWords = 192;

  // Consecutive tracked registers, and where the device keeps them.
  struct Run {
    uint32_t first;
    uint32_t offset;
    uint32_t count;
  };

  // Runs that lie close together in the device, compared in one go with their bytes at the last draw.
  struct Span {
    uint32_t offset;
    std::vector<Run> runs;
    std::vector<uint8_t> copy;
  };

  void AddRun(const Run& run);
  void Write(uint32_t reg, uint32_t value);
  void WriteRange(uint32_t first, const uint8_t* source, uint32_t count);
  void WriteDirtyFloats(uint32_t first, const uint8_t* source, uint64_t dirty);
  void WriteDrawPackets(std::span<const RegisterWrite> writes, const uint8_t* device);
  void RefreshTracked(const uint8_t* device);
  void RefreshFetches(const uint8_t* device, uint64_t dirtySlots);
  void RefreshBoolsAndLoops(const uint8_t* device);
  void KeepPacketFetch(uint32_t word, uint32_t value);
  void DropPacketFetch(uint32_t word);

  const Profile& profile_;
  bool initialised_ = false;
  std::vector<uint32_t> shadow_;  // In the guest's byte order, so that it compares with the device as it stands.
  RegisterDelta delta_;

  std::vector<Span> spans_;
  std::vector<bool> trackedBits_;
  std::vector<uint8_t> boolLoopCopy_;
  // A packet changed one of these, so the device's value must be restored even though its bytes are as they were.
  bool trackedChanged_ = true;
  bool boolLoopChanged_ = true;

  // Fetch words that a packet wrote; they win over the device's until it marks their constant dirty.
  std::array<uint64_t, kFetchWords / 64> packetFetchMarks_{};
  std::array<uint32_t, kFetchWords> packetFetchValues_{};
};

// True when `copy` already equals the bytes at `source`; otherwise it takes them.
bool CopyIfChanged(const uint8_t* source, std::span<uint8_t> copy);

}  // namespace lumabridge
