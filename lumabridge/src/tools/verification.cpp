/*
 * Pairs the draw packets that the command processor executes with the draw calls that wrote them,
 * by address in the command buffer. AddCall records the range each call wrote and, for a draw, a
 * copy of the tracker's state. AddPacket then decides whether a packet lies in the ring and in the
 * verified frames, finds its draw and hands both to CompareDraw. A call has to be added before its
 * packets arrive, or they cannot be matched. Both sides meet in `findings_`, which also holds the
 * phase.
 */
#include "lumabridge/src/tools/verification.h"

#include <algorithm>

#include "lumabridge/src/tools/draw_comparison.h"

namespace lumabridge::observer {
namespace {

namespace reg = rex::graphics::reg;

// A call that seems to have written more than this went on in another segment of the command buffer, and only its
// tail is known to be its own. Calls closer together than this count as one written range.
constexpr uint32_t kMaxCallBytes = 0x10000;
// How much before its end is taken as written by a call whose start cannot be used.
constexpr uint32_t kTailBytes = 0x4000;
constexpr uint32_t kRingMargin = 0x800000;
constexpr uint32_t kValuesPerConstant = 4;

// Stops at 0 instead of wrapping round: 0x1000 less 0x4000 gives 0.
constexpr uint32_t Below(uint32_t address, uint32_t distance) { return address - std::min(address, distance); }

PacketNote NoteOf(const rex::system::ObservedDraw& packet, uint32_t after) {
  const uint32_t* registers = packet.registers;
  return {.address = packet.packetAddress,
          .initiator = reg::FromWord<reg::DrawInitiator>(registers[reg::VGT_DRAW_INITIATOR]),
          .surface = registers[reg::RB_SURFACE_INFO],
          .color = registers[reg::RB_COLOR_INFO],
          .depth = registers[reg::RB_DEPTH_INFO],
          .mode = reg::FromWord<reg::ModeControl>(registers[reg::RB_MODECONTROL]),
          .programHash = {packet.vertexShader.hash, packet.pixelShader.hash},
          .after = after};
}

}  // namespace

// The profile is kept by reference and must outlive this object.
Verification::Verification(const Profile& profile, uint32_t firstFrame, uint32_t lastFrame) : profile_(profile) {
  findings_.firstFrame = firstFrame;
  findings_.lastFrame = lastFrame;
}

// Has to run while the tracker still holds the state of this call, because AddDraw copies it from
// there.
void Verification::AddCall(const StateTracker::CallResult& result, const StateTracker& tracker, uint32_t frame) {
  const ParsedPackets& packets = *result.packets;
  findings_.calls.push_back({result.packetStart, result.packetEnd, result.call});
  if (!packets.valid) ++findings_.callsNotFullyRead;
  findings_.indirectBuffers += packets.indirectCount;
  // The loads are counted by value, so 8 values make 2 loads.
  findings_.literalLoads += packets.constantLoads.size() / kValuesPerConstant;

  // The same buffer may be called many times; keeping each range once keeps the search in InRing
  // short.
  for (const IndirectBuffer& buffer : packets.indirectBuffers) {
    const Range range{buffer.address, buffer.end};
    if (std::ranges::find(indirect_, range) == indirect_.end()) indirect_.push_back(range);
  }
  AddWrittenRange(result.packetStart, result.packetEnd);
  if (result.draw) AddDraw(result, tracker, frame);
}

void Verification::AddWrittenRange(uint32_t start, uint32_t end) {
  // The subtraction is unsigned, so a call that wrapped also looks too long. From 0x1FF000 to
  // 0x101000 it gives 0xFFF02000, and the range becomes 0xFD000 to 0x101000.
  const uint32_t low = end - start > kMaxCallBytes ? Below(end, kTailBytes) : start;
  // Only the latest range can grow, and the gap up to the new call then counts as written too. A
  // call that starts below its end, as after a wrap, opens a new range.
  if (!written_.empty() && Range{written_.back().high, written_.back().high + kMaxCallBytes}.Contains(low)) {
    written_.back().high = end;
  } else {
    written_.push_back({low, end});
  }
  ringWindow_ = {std::min(ringWindow_.low, Below(low, kRingMargin)), std::max(ringWindow_.high, end + kRingMargin)};
}

void Verification::AddDraw(const StateTracker::CallResult& result, const StateTracker& tracker, uint32_t frame) {
  // The ring is reused, so a later draw that ends at the same address replaces the earlier one.
  CapturedDraw& draw = findings_.draws[result.packetEnd] = {};
  draw.sequence = nextSequence_++;
  draw.call = result.call;
  draw.frame = frame;
  draw.start = result.packetStart;
  draw.end = result.packetEnd;
  draw.packetsNotFullyRead = !result.packets->valid;

  const std::span<const uint32_t> registers = tracker.Registers();
  // The blocks are joined without markers, so whoever reads the values has to walk the profile's
  // blocks in this same order.
  for (const Profile::RegisterBlock& block : profile_.register_blocks) {
    const auto values = registers.subspan(block.first_register, block.count);
    draw.trackedRegisters.insert(draw.trackedRegisters.end(), values.begin(), values.end());
  }
  // The size of the destination array decides how many registers are copied.
  const auto take = [&](auto& values, uint32_t first) {
    std::copy_n(&registers[first], values.size(), values.begin());
  };
  take(draw.fetchConstants, reg::SHADER_CONSTANT_FETCH_00_0);
  take(draw.floatConstants, reg::SHADER_CONSTANT_000_X);
  take(draw.boolLoopConstants, reg::SHADER_CONSTANT_BOOL_000_031);

  const std::array programs{tracker.VertexProgram(), tracker.PixelProgram()};
  for (size_t stage = 0; stage < kStageCount; ++stage) {
    // A stage without a program keeps the defaults: hash 0 and not inline. Empty microcode also
    // gives hash 0.
    if (!programs[stage]) continue;
    draw.programHash[stage] = programs[stage]->microcode.empty() ? 0 : programs[stage]->hash;
    draw.programInline[stage] = programs[stage]->immediate;
  }
}

void Verification::AddPacket(const rex::system::ObservedDraw& packet) {
  const uint32_t address = packet.packetAddress;
  if (!InRing(address)) {
    // Packets outside the ring do not move the phase, and are noted only between the first and
    // last verified packets of the ring.
    if (findings_.phase == PacketPhase::Within) findings_.outsideRing.push_back(NoteOf(packet, lastPacketWithin_));
    return;
  }
  if (!AdvancePhase(address)) return;

  lastPacketWithin_ = address;
  if (CapturedDraw* draw = FindDraw(address)) {
    ++findings_.packetsMatched;
    CompareDraw(*draw, packet, profile_, findings_);
  } else {
    findings_.unmatched.push_back(NoteOf(packet, 0));
  }
}

bool Verification::InRing(uint32_t address) const {
  // The window is wide enough to take in indirect buffers as well, so those are ruled out by their
  // own ranges.
  return ringWindow_.Contains(address) &&
         std::ranges::none_of(indirect_, [&](const Range& range) { return range.Contains(address); });
}

// Counts a packet of the ring; true when it belongs to the verified frames.
bool Verification::AdvancePhase(uint32_t address) {
  PacketPhase& phase = findings_.phase;
  const bool written = std::ranges::any_of(written_, [&](const Range& range) { return range.Contains(address); });
  // The phase only moves forward. The first packet at a written address opens the verified frames
  // and the first one elsewhere in the ring closes them; after that, even a written address counts
  // as after, since the ring may have come round again.
  if (phase == PacketPhase::Before && written) phase = PacketPhase::Within;
  if (phase == PacketPhase::Within && !written) phase = PacketPhase::After;

  switch (phase) {
    case PacketPhase::Before: ++findings_.packetsBefore; break;
    case PacketPhase::Within: ++findings_.packetsWithin; break;
    case PacketPhase::After: ++findings_.packetsAfter; break;
  }
  return phase == PacketPhase::Within;
}

CapturedDraw* Verification::FindDraw(uint32_t address) {
  // An end is exclusive, so the first draw ending above the address is the candidate. With ends at
  // 0x1100 and 0x1200, address 0x1100 belongs to the second.
  const auto candidate = findings_.draws.upper_bound(address);
  if (candidate == findings_.draws.end()) return nullptr;
  CapturedDraw& draw = candidate->second;
  const bool wrapped = draw.start > draw.end;
  // After a wrap the start lies above the end and is no lower bound, so the address must lie
  // within kMaxCallBytes before the end instead.
  return (wrapped ? address + kMaxCallBytes >= draw.end : address >= draw.start) ? &draw : nullptr;
}

}  // namespace lumabridge::observer
