/*
 * Keeps a copy of the GPU's registers in the guest's byte order and records each change to it in a
 * RegisterDelta. Initialise loads the copy from the game's device structure, ApplyCall adds the
 * writes of a call's packets, and ApplyDraw merges a draw's packets with the device's state.
 * Device ranges are compared with the copy in chunks, so unchanged state costs little and adds
 * nothing to the delta. Fetch constants set by packets are remembered separately, because they
 * must outlast refreshes from the device.
 */
#include "lumabridge/src/capture/register_shadow.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <rex/graphics/registers.h>

#include "lumabridge/src/capture/guest_access.h"

namespace lumabridge {
namespace {

namespace reg = rex::graphics::reg;
using rex::graphics::xenos::kTextureFetchCount;
using rex::graphics::xenos::kTextureFetchWords;

// The device's copies of these are not what a draw uses: its packets have the real values.
constexpr std::array<uint32_t, 4> kExcludedRegisters{reg::SQ_PROGRAM_CNTL, reg::SQ_CONTEXT_MISC,
                                                     reg::SQ_INTERPOLATOR_CNTL, reg::VGT_INDX_OFFSET};

constexpr uint32_t kMaxSpanGap = 64;       // Bytes between two runs that are still compared together.
constexpr uint32_t kChunkWords = 16;       // The grain at which ranges are compared with the shadow.
constexpr uint32_t kDirtyGroupWords = 16;  // What one bit of a float constants' dirty mask stands for.
constexpr uint32_t kMaskBits = 64;

constexpr bool IsFloatConstant(uint32_t reg) {
  return reg >= reg::SHADER_CONSTANT_000_X && reg <= reg::SHADER_CONSTANT_511_W;
}
constexpr bool IsFetchConstant(uint32_t reg) {
  return reg >= reg::SHADER_CONSTANT_FETCH_00_0 && reg <= reg::SHADER_CONSTANT_FETCH_31_5;
}
constexpr bool IsBoolOrLoopConstant(uint32_t reg) {
  return reg >= reg::SHADER_CONSTANT_BOOL_000_031 && reg <= reg::SHADER_CONSTANT_LOOP_31;
}

// Calls `visit(first, count)` for each stretch of set bits, numbering the bits from the most significant.
template <typename Visitor>
void ForEachStretch(uint64_t mask, Visitor visit) {
  // For a mask with only bits 62 and 61 set, `visit` gets first 1 and count 2.
  while (mask != 0) {
    const uint32_t first = std::countl_zero(mask);
    const uint32_t count = std::countl_one(mask << first);
    visit(first, count);
    // A stretch that reaches the last bit ends the loop here, because shifting a 64-bit value by
    // 64 is undefined.
    mask = first + count < kMaskBits ? mask & (UINT64_MAX >> (first + count)) : 0;
  }
}

// The device's fetch mask with fetch constant 0 as its most significant bit, and nothing else left in it.
uint64_t DirtyFetchSlots(uint64_t mask, int32_t slot0Bit) {
  // Moves the bit of slot 0 to bit 63 and clears what lies below the last slot: with slot0Bit 40
  // the shift is 23. slot0Bit must be from 0 to 63.
  return (mask << (kMaskBits - 1 - slot0Bit)) & ~(UINT64_MAX >> kTextureFetchCount);
}

}  // namespace

RegisterShadow::RegisterShadow(const Profile& profile)
    : profile_(profile),
      shadow_(reg::kRegisterCount),
      trackedBits_(reg::kRegisterCount),
      boolLoopCopy_(reg::kBoolLoopConstantWords * kWordSize) {
  static_assert(kFetchWords == reg::kFetchConstantWords);
  for (const Profile::RegisterBlock& block : profile.register_blocks) {
    const uint32_t end = std::min<uint32_t>(block.first_register + block.count, reg::kRegisterCount);
    // Cuts the block at excluded registers. For registers 10 to 15 with 12 excluded, the runs are
    // 10-11 and 13-15, the second starting 12 bytes after the block's offset.
    for (uint32_t first = block.first_register; first < end;) {
      uint32_t stop = first;
      while (stop < end && std::ranges::count(kExcludedRegisters, stop) == 0) ++stop;
      if (stop != first) AddRun({first, block.offset + (first - block.first_register) * kWordSize, stop - first});
      first = stop + 1;
    }
  }
}

// Nearby runs share a span so that one memcmp covers them. If the last span ends at offset 0x100,
// a run at 0x120 joins it and one at 0x150 starts another. Only the last span is considered, so a
// run at a lower offset also starts a new one.
void RegisterShadow::AddRun(const Run& run) {
  const auto joins = [&](const Span& span) {
    const size_t end = span.offset + span.copy.size();
    return run.offset >= end && run.offset - end <= kMaxSpanGap;
  };
  if (spans_.empty() || !joins(spans_.back())) spans_.push_back({run.offset, {}, {}});

  Span& span = spans_.back();
  span.runs.push_back(run);
  // The copy covers the bytes between runs too. A change there only causes a needless comparison,
  // because RefreshTracked writes the runs alone.
  span.copy.resize(run.offset + run.count * kWordSize - span.offset);
  std::fill_n(trackedBits_.begin() + run.first, run.count, true);
}

// Copies whole blocks, excluded registers included, so those begin with the device's values until
// a packet writes them. The delta gets only what differs from the shadow, which is created zeroed,
// so a register file fed from it must start as zeros too.
void RegisterShadow::Initialise(const uint8_t* device) {
  for (const Profile::RegisterBlock& block : profile_.register_blocks) {
    if (block.first_register >= reg::kRegisterCount) continue;
    WriteRange(block.first_register, device + block.offset,
               std::min<uint32_t>(block.count, reg::kRegisterCount - block.first_register));
  }
  const Profile::DeviceLayout& layout = profile_.device;
  WriteRange(reg::SHADER_CONSTANT_FETCH_00_0, device + layout.fetch_constants, kFetchWords);
  WriteRange(reg::SHADER_CONSTANT_000_X, device + layout.vs_float_constants, reg::kFloatConstantWordsPerStage);
  WriteRange(reg::SHADER_CONSTANT_256_X, device + layout.ps_float_constants, reg::kFloatConstantWordsPerStage);
  WriteRange(reg::SHADER_CONSTANT_BOOL_000_031, device + layout.bool_loop_constants, reg::kBoolLoopConstantWords);
  initialised_ = true;
}

void RegisterShadow::ApplyCall(const ParsedPackets& packets) {
  for (const auto [reg, value] : packets.writes) {
    // Remembered so that a later draw's refresh from the device does not lose the packet's value.
    if (IsFetchConstant(reg)) KeepPacketFetch(reg - reg::SHADER_CONSTANT_FETCH_00_0, value);
    Write(reg, value);
  }
  for (const auto [reg, value] : packets.constantLoads) Write(reg, value);
}

// The order decides who wins. Device floats come first so that literal constants can override
// them; tracked registers, fetches and booleans come last so that the device's values replace what
// packets wrote, except for the packet fetches that were kept.
void RegisterShadow::ApplyDraw(const ParsedPackets& packets, const uint8_t* device, const DirtyMasks& dirty) {
  const Profile::DeviceLayout& layout = profile_.device;
  WriteDirtyFloats(reg::SHADER_CONSTANT_000_X, device + layout.vs_float_constants, dirty.vs);
  WriteDirtyFloats(reg::SHADER_CONSTANT_256_X, device + layout.ps_float_constants, dirty.ps);

  // The device has new values for these slots, so older packet values are forgotten. This must
  // precede WriteDrawPackets, whose own fetch values are newer and have to survive.
  const uint64_t dirtySlots = DirtyFetchSlots(dirty.fetch, layout.fetch_dirty_slot0_bit);
  ForEachStretch(dirtySlots, [&](uint32_t slot, uint32_t count) {
    for (uint32_t i = 0; i < count * kTextureFetchWords; ++i) DropPacketFetch(slot * kTextureFetchWords + i);
  });

  WriteDrawPackets(packets.writes, device);
  // A shader's literal constants, which override the device's.
  for (const auto [reg, value] : packets.constantLoads) Write(reg, value);

  RefreshTracked(device);
  RefreshFetches(device, dirtySlots);
  RefreshBoolsAndLoops(device);
}

void RegisterShadow::Write(uint32_t reg, uint32_t value) {
  // The shadow is in the guest's order, hence the swap before comparing. Registers beyond the file
  // are ignored, and an unchanged value adds nothing to the delta.
  if (reg >= reg::kRegisterCount || shadow_[reg] == rex::ByteSwap(value)) return;
  shadow_[reg] = rex::ByteSwap(value);
  delta_.Append(reg, value);
  // A packet has changed a register that the device also holds. The flag makes RefreshTracked
  // write the device's value back even if the device's bytes have not changed; boolLoopChanged_
  // does the same for RefreshBoolsAndLoops.
  trackedChanged_ |= trackedBits_[reg];
  boolLoopChanged_ |= IsBoolOrLoopConstant(reg);
}

// Each stretch of chunks that differ from the shadow becomes one run of the delta.
void RegisterShadow::WriteRange(uint32_t first, const uint8_t* source, uint32_t count) {
  // There is no bounds check: the caller must keep `first + count` within the register file.
  uint32_t* const shadow = &shadow_[first];
  const auto differs = [&](uint32_t chunk) {
    return std::memcmp(shadow + chunk, source + chunk * kWordSize, std::min(kChunkWords, count - chunk) * kWordSize) !=
           0;
  };
  // With 40 words, the chunks start at 0, 16 and 32, the last one 8 words long. If the first and
  // last differ, the delta gets a run of 16 words and one of 8.
  for (uint32_t start = 0; start < count;) {
    uint32_t stop = start;
    while (stop < count && differs(stop)) stop += kChunkWords;
    if (stop != start) {
      const uint32_t words = std::min(stop, count) - start;
      std::memcpy(shadow + start, source + start * kWordSize, words * kWordSize);
      delta_.AppendGuestRun(first + start, {shadow + start, words});
    }
    // The chunk at `stop` was just found equal, or lies past the end, so it can be skipped.
    start = stop + kChunkWords;
  }
}

// The most significant bit stands for words 0-15, the next for words 16-31. A dirty group is still
// compared, so one set again to the same values records nothing.
void RegisterShadow::WriteDirtyFloats(uint32_t first, const uint8_t* source, uint64_t dirty) {
  ForEachStretch(dirty, [&](uint32_t group, uint32_t count) {
    const uint32_t word = group * kDirtyGroupWords;
    WriteRange(first + word, source + word * kWordSize, count * kDirtyGroupWords);
  });
}

void RegisterShadow::WriteDrawPackets(std::span<const RegisterWrite> writes, const uint8_t* device) {
  const uint8_t* deviceFetches = device + profile_.device.fetch_constants;
  for (const auto [reg, value] : writes) {
    // Floats were already taken from the device, and tracked registers will be. The range check
    // has to come first, as it guards the index into trackedBits_.
    if (reg >= reg::kRegisterCount || IsFloatConstant(reg) || trackedBits_[reg]) continue;
    if (IsFetchConstant(reg)) {
      const uint32_t word = reg - reg::SHADER_CONSTANT_FETCH_00_0;
      // A value equal to the device's needs no override, and keeping one could hide a later device
      // value. A different value is marked so that RefreshFetches puts it back over the device's.
      if (value == rex::LoadBigEndian<uint32_t>(deviceFetches + word * kWordSize)) {
        DropPacketFetch(word);
      } else {
        KeepPacketFetch(word, value);
      }
    }
    Write(reg, value);
  }
}

void RegisterShadow::RefreshTracked(const uint8_t* device) {
  for (Span& span : spans_) {
    // CopyIfChanged must run first, even when trackedChanged_ is set. Were it skipped while the
    // device went from A to B, the copy would still hold A, and a return to A would look like no
    // change while the shadow held B.
    if (CopyIfChanged(device + span.offset, span.copy) && !trackedChanged_) continue;
    for (const Run& run : span.runs) WriteRange(run.first, device + run.offset, run.count);
  }
  // Cleared only after the loop, because the changed register may belong to any of the spans.
  trackedChanged_ = false;
}

void RegisterShadow::RefreshFetches(const uint8_t* device, uint64_t dirtySlots) {
  const uint8_t* deviceFetches = device + profile_.device.fetch_constants;
  // The device's slots go in first and the kept packet words over them. The delta may then hold
  // both values for a word, and the later one wins when it is applied.
  ForEachStretch(dirtySlots, [&](uint32_t slot, uint32_t count) {
    const uint32_t word = slot * kTextureFetchWords;
    WriteRange(reg::SHADER_CONSTANT_FETCH_00_0 + word, deviceFetches + word * kWordSize, count * kTextureFetchWords);
  });
  for (uint32_t index = 0; index < packetFetchMarks_.size(); ++index) {
    // `marks & (marks - 1)` clears the lowest set bit, so each marked word is visited once. Bit 3
    // of the second mask is word 67.
    for (uint64_t marks = packetFetchMarks_[index]; marks != 0; marks &= marks - 1) {
      const uint32_t word = index * kMaskBits + std::countr_zero(marks);
      Write(reg::SHADER_CONSTANT_FETCH_00_0 + word, packetFetchValues_[word]);
    }
  }
}

void RegisterShadow::RefreshBoolsAndLoops(const uint8_t* device) {
  const uint8_t* source = device + profile_.device.bool_loop_constants;
  // As in RefreshTracked, the copy is brought up to date before the flag is looked at.
  if (!CopyIfChanged(source, boolLoopCopy_) || boolLoopChanged_) {
    WriteRange(reg::SHADER_CONSTANT_BOOL_000_031, source, reg::kBoolLoopConstantWords);
  }
  boolLoopChanged_ = false;
}

// The value holds until the device marks the slot dirty or a draw's packet writes the same value
// as the device has.
void RegisterShadow::KeepPacketFetch(uint32_t word, uint32_t value) {
  packetFetchValues_[word] = value;
  packetFetchMarks_[word / kMaskBits] |= uint64_t{1} << word % kMaskBits;
}

void RegisterShadow::DropPacketFetch(uint32_t word) {
  packetFetchMarks_[word / kMaskBits] &= ~(uint64_t{1} << word % kMaskBits);
}

// Returns true when nothing changed, and false after copying.
bool CopyIfChanged(const uint8_t* source, std::span<uint8_t> copy) {
  if (std::memcmp(source, copy.data(), copy.size()) == 0) return true;
  std::memcpy(copy.data(), source, copy.size());
  return false;
}

}  // namespace lumabridge
