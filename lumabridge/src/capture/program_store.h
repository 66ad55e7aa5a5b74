#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "lumabridge/src/capture/d3d_calls.h"

namespace lumabridge {

struct ShaderLoad;

// A shader as the game loaded it. It never changes once captured, so any thread may read it.
struct CapturedProgram {
  uint32_t address = 0;             // Where the microcode was when it was first seen.
  std::vector<uint32_t> microcode;  // In the guest's byte order.
  uint64_t hash = 0;                // XXH3 of the microcode's bytes.
  D3DCall callIndex{};              // The call during which it was first loaded.
  uint32_t packetAddress = 0;
  bool immediate = false;  // Loaded from the command buffer itself.
};

// Every program the game has loaded. None is freed before the store: queued commands and the draw path point at them.
class ProgramStore {
 public:
  // The program with this microcode (the `load.dwords` words at `microcode`), captured now if it is new.
  [[nodiscard]] const CapturedProgram* Capture(const ShaderLoad& load, const void* microcode, D3DCall call);

 private:
  static constexpr size_t kCacheSize = 256;

  struct AddressEntry {
    uint32_t address = 0;
    const CapturedProgram* program = nullptr;
  };

  const CapturedProgram* FindOrAdd(const ShaderLoad& load, const void* microcode, D3DCall call);

  std::unordered_map<uint64_t, std::unique_ptr<const CapturedProgram>> programMap_;
  std::vector<std::unique_ptr<const CapturedProgram>> retiredPrograms_;
  std::array<const CapturedProgram*, kCacheSize> programByHash_{};
  std::array<AddressEntry, kCacheSize> programByAddress_{};
};

}  // namespace lumabridge
