/*
 * Writes GPU commands into a ring of equal segments and submits them. PacketWriter makes room and
 * appends packets; KickSegment closes what is written with a numbered fence and submits it; a
 * segment is used again once its last fence has passed. Between these steps control goes through
 * Call::Invoke, so replaced functions take part. lastWritten is the address of the last word in
 * use, not of the next free one.
 */
#include <rex/runtime.h>
#include <rex/system/kernel_state.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "src/hooks.h"
#include "standin/guest/d3d/library.h"
#include "standin/guest/game/cpu.h"

namespace guest::d3d {
namespace {

// Every segment keeps this much room for the fence that ends it.
constexpr uint32_t kFenceWords = 4;
constexpr uint32_t kMaxPayloadWords = 0x4000;

uint32_t SegmentStart(const CommandBufferState& state, uint32_t segment) {
  return state.ring + segment * CommandBufferState::kSegmentSize;
}

// At the start of a segment lastWritten lies one word before it, so a segment of 100 words gives
// 101 - 1 = 100; after its last word the result is 0.
uint32_t WordsLeft(const CommandBufferState& state) {
  return (SegmentStart(state, state.segment + 1) - state.lastWritten) / kWordSize - 1;
}

void Put(const Call& call, CommandBufferState& state, uint32_t word) {
  state.lastWritten += kWordSize;
  call.At<Word>(state.lastWritten) = word;
}

void WaitForFence(const Call& call, uint32_t fence) {
  // A later fence counts as well, since fence numbers rise. The loop also ends when the title is
  // terminated, so that shutting down can't hang here.
  const auto passed = [&] { return LoadSignal(call, call.Device().commands.passedFence) >= fence; };
  while (!passed() && !rex::system::kernel_state()->title_terminated()) call.Invoke(Function::PollGpu, {});
}

// Call this only when everything written has been submitted: unsubmitted jumps to the new segment,
// and words left behind would never reach the GPU.
void GoToNextSegment(const Call& call) {
  CommandBufferState& state = call.Device().commands;
  state.segmentFences[state.segment] = state.lastFence;
  state.segment = (state.segment + 1) % CommandBufferState::kSegmentCount;
  // The GPU may still be reading what was written here on the last trip round the ring.
  WaitForFence(call, state.segmentFences[state.segment]);
  state.unsubmitted = SegmentStart(state, state.segment);
  state.lastWritten = state.unsubmitted - kWordSize;
}

}  // namespace

rex::system::GuestGpu& Gpu() { return *rex::system::kernel_state()->runtime()->graphics_system()->guest_gpu(); }

// Guest memory is big-endian, hence the swap. Acquire order keeps later reads from moving ahead of
// this one.
uint32_t LoadSignal(const Call& call, uint32_t address) {
  return rex::ByteSwap(std::atomic_ref(call.At<uint32_t>(address)).load(std::memory_order_acquire));
}

uint32_t PacketWriter::Reserve(uint32_t words) {
  // With 8 words left, a packet of 5 needs 5 + 4 = 9 and so goes to a new segment.
  if (words + kFenceWords > WordsLeft(state_)) call_.Invoke(Function::NewSegment, {{device_, words}});
  return state_.lastWritten + kWordSize;
}

void PacketWriter::Packet(uint32_t header, std::initializer_list<uint32_t> operands, std::span<const Word> data) {
  // Checked before anything is written, so a refused packet leaves the buffer as it was.
  if (operands.size() + data.size() > kMaxPayloadWords) throw std::length_error("too much data for one packet");
  Reserve(1 + operands.size() + data.size());
  Put(call_, state_, header);
  for (const uint32_t operand : operands) Put(call_, state_, operand);
  std::ranges::copy(data, &call_.At<Word>(state_.lastWritten + kWordSize));
  state_.lastWritten += data.size_bytes();
}

void PacketWriter::Command(pm4::Opcode opcode, std::initializer_list<uint32_t> operands, std::span<const Word> data,
                           bool predicated) {
  Packet(pm4::CommandHeader(opcode, operands.size() + data.size(), predicated), operands, data);
}

void PacketWriter::Registers(uint32_t first, std::initializer_list<uint32_t> values) {
  Packet(pm4::RegisterRunHeader(first, values.size()), values, {});
}

void PacketWriter::Registers(uint32_t first, std::span<const Word> values) {
  Packet(pm4::RegisterRunHeader(first, values.size()), {}, values);
}

// Hides the data in a Nop packet, which the GPU skips when it runs the commands. For 3 words it
// takes 4 and returns the address after the header; the caller must fill them before the next
// kick.
uint32_t PacketWriter::EmbeddedData(uint32_t words) {
  if (words == 0 || words > kMaxPayloadWords) throw std::length_error("inline data must fit one packet");
  const uint32_t address = Reserve(1 + words) + kWordSize;
  Put(call_, state_, pm4::CommandHeader(pm4::Opcode::Nop, words));
  state_.lastWritten += words * kWordSize;
  return address;
}

namespace library {

// Hands the GPU all that has been written, with a fence after it.
void KickSegment(const Call& call) {
  CommandBufferState& state = call.Device().commands;
  state.lastFence += 1;
  // This always fits, because Reserve leaves these four words free. The header counts the three
  // words after it.
  const std::array<uint32_t, kFenceWords> fence{pm4::CommandHeader(pm4::Opcode::WriteFence, kFenceWords - 1), 0,
                                                ToPhysical(state.passedFence), state.lastFence};
  for (const uint32_t word : fence) Put(call, state, word);

  const uint32_t end = state.lastWritten + kWordSize;
  Gpu().Submit(ToPhysical(state.unsubmitted), (end - state.unsubmitted) / kWordSize);
  state.unsubmitted = end;
  // With fewer than four words left not even a fence would fit.
  if (WordsLeft(state) < kFenceWords) GoToNextSegment(call);
}

void NewSegment(const Call& call) {
  const auto [device, words] = call.Words<2>();
  call.Invoke(Function::KickSegment, {{device}});
  // The kick may have moved on already, so the room is measured again rather than skipping a fresh
  // segment.
  if (words + kFenceWords > WordsLeft(call.Device().commands)) GoToNextSegment(call);
}

// The game waits for the GPU by calling this over and over.
void PollGpu(const Call&) { game::Hook(sl2::ThrottleGpuWait); }

void Swap(const Call& call) {
  const auto [device, frontBuffer] = call.Words<2>();
  PacketWriter(call).Command(pm4::Opcode::Swap, {frontBuffer});
  Gpu().NoteSwapIssued();
  call.Invoke(Function::KickSegment, {{device}});
}

// The game runs at most one whole frame ahead of the GPU.
void Present(const Call& call) {
  const auto [device, frontBuffer] = call.Words<2>();
  call.Invoke(Function::Swap, {{device, frontBuffer, 0}});
  CommandBufferState& state = call.Device().commands;
  // Stores this frame's fence and waits for the previous one: if two frames end with fences 10 and
  // 11, the second present waits for 10.
  WaitForFence(call, std::exchange(state.lastFrameFence, state.lastFence));
}

}  // namespace library
}  // namespace guest::d3d
