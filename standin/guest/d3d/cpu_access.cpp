/*
 * Gives the CPU access to buffers, textures and query results that the GPU also uses. Locks wait
 * for an idle GPU and return a guest address; unlocks announce the written range through
 * FlushCpuRange. A query shares one word of memory with the GPU, which holds a pending mark until
 * the sample count replaces it.
 */
#include <atomic>

#include "standin/guest/d3d/library.h"

namespace guest::d3d::library {
namespace {

uint32_t LockBuffer(const Call& call) {
  const auto [buffer, offset] = call.Words<2>();
  // Waiting for the whole GPU spares tracking which commands use this buffer.
  Gpu().WaitUntilIdle();
  return call.At<BufferObject>(buffer).data + offset;
}

void UnlockBuffer(const Call& call) {
  const auto& buffer = call.At<BufferObject>(call.Words<1>()[0]);
  call.Invoke(Function::FlushCpuRange, {{buffer.data, buffer.data + buffer.size}});
}

}  // namespace

uint32_t VertexBufferLock(const Call& call) { return LockBuffer(call); }

void VertexBufferUnlock(const Call& call) { UnlockBuffer(call); }

uint32_t IndexBufferLock(const Call& call) { return LockBuffer(call); }

void IndexBufferUnlock(const Call& call) { UnlockBuffer(call); }

// The address is that of the base level, or of the area that holds all the others.
uint32_t TextureLock(const Call& call) {
  // The slice is not added to the address, so the caller's own offsets must include it.
  const auto [texture, zero, slice, level] = call.Words<4>();
  Gpu().WaitUntilIdle();
  const xenos::TextureFetch fetch = call.At<TextureObject>(texture).Fetch();
  return level == 0 ? fetch.BaseAddress() : fetch.MipAddress();
}

void TextureUnlock(const Call& call) {
  const uint32_t data = call.At<TextureObject>(call.Words<1>()[0]).Fetch().BaseAddress();
  call.Invoke(Function::FlushCpuRange, {{data, data + rex::memory::kPageSize}});
}

// The host's caches are coherent, so only the order of the writes matters.
void FlushCpuRange(const Call&) { std::atomic_signal_fence(std::memory_order_release); }

void QueryIssue(const Call& call) {
  const auto [self, flags] = call.Words<2>();
  const auto& query = call.At<QueryObject>(self);
  const bool predicated = call.At<DeviceObject>(query.device).predication != 0;
  const auto event = (flags & kIssueBegin) != 0 ? pm4::SampleCountEvent::Begin : pm4::SampleCountEvent::End;
  // Set before the commands are written, so that the count of an earlier use can't pass for the
  // new one.
  std::atomic_ref(call.At<uint32_t>(query.result)) = rex::ByteSwap(pm4::kSampleCountPending);

  PacketWriter writer(call, query.device);
  // The packet takes a register's distance from the first context register, not its full number.
  const uint32_t address =
      pm4::ConstantAddress(pm4::ConstantKind::Register, reg::RB_SAMPLE_COUNT_ADDR - reg::kFirstContextRegister);
  writer.Command(pm4::Opcode::SetConstant, {address, ToPhysical(query.result)}, {}, predicated);
  writer.Command(pm4::Opcode::WriteSampleCount, {static_cast<uint32_t>(event)}, {}, predicated);
}

// Never waits: while the count is pending the caller's data stays untouched, and it has to ask
// again.
uint32_t QueryGetData(const Call& call) {
  const auto [self, data] = call.Words<2>();
  const uint32_t samples = LoadSignal(call, call.At<QueryObject>(self).result);
  if (samples == pm4::kSampleCountPending) return kQueryPending;
  call.At<Word>(data) = samples;
  return kQueryReady;
}

}  // namespace guest::d3d::library
