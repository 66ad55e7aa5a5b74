/*
 * Makes and receives calls under the guest's calling convention. A StackFrame moves r1 down, holds
 * data for the callee, loads the argument registers and calls through the function map; its
 * destructor puts r1 and lr back. A Call copies the argument registers on entry, because nested
 * calls overwrite them.
 */
#include "standin/guest/d3d/call.h"

#include "base/bytes.h"

namespace guest::d3d {
namespace {

// Every frame starts with the address of the one above it and room for its callees' arguments.
constexpr uint32_t kLinkAreaSize = 0x60;
constexpr uint32_t kStackArgumentOffset = 0x54;
constexpr uint32_t kSavedLinkDistance = 8;
constexpr uint32_t kStackAlignment = 16;

constexpr std::array kArgumentRegisters{&PPCContext::r3, &PPCContext::r4, &PPCContext::r5, &PPCContext::r6,
                                        &PPCContext::r7, &PPCContext::r8, &PPCContext::r9, &PPCContext::r10};

}  // namespace

StackFrame::StackFrame(PPCContext& ctx, uint8_t* base)
    : ctx_(ctx), base_(base), callerStack_(ctx.r1.u32), link_(ctx.lr) {
  rex::StoreGuest(base_, callerStack_ - kSavedLinkDistance, static_cast<uint32_t>(link_));
  // 0x60 and 8 make 0x68, which rounds up to 0x70, so r1 stays 16-byte aligned.
  Grow(kLinkAreaSize + kSavedLinkDistance);
}

StackFrame::~StackFrame() {
  ctx_.r1.u64 = callerStack_;
  ctx_.lr = link_;
}

void StackFrame::Grow(size_t size) {
  ctx_.r1.u64 -= base::AlignUp(size, kStackAlignment);
  // The link to the caller's frame must lie at r1, so it is written again each time r1 moves.
  rex::StoreGuest(base_, ctx_.r1.u32, callerStack_);
}

uint32_t StackFrame::Allocate(size_t size) {
  Grow(size);
  // Starts above the link area, where a callee's stack argument can't overwrite it.
  return ctx_.r1.u32 + kLinkAreaSize;
}

uint32_t StackFrame::PushWords(std::span<const std::byte> bytes) {
  const uint32_t address = Allocate(bytes.size());
  StoreWords(rex::GuestPointer(base_, address), bytes);
  return address;
}

uint32_t StackFrame::Invoke(Function function, const Arguments& arguments, uint32_t returnAddress) {
  size_t index = 0;
  // At most nine words fit: a tenth would overwrite the ninth in its stack slot.
  for (const uint32_t word : arguments.words) {
    if (index < kArgumentRegisters.size()) {
      (ctx_.*kArgumentRegisters[index++]).u64 = word;
    } else {
      rex::StoreGuest(base_, ctx_.r1.u32 + kStackArgumentOffset, word);
    }
  }
  ctx_.f1.f64 = arguments.f1;
  ctx_.lr = returnAddress;
  rex::runtime::CallGuest(static_cast<uint32_t>(function), ctx_, base_);
  return ctx_.r3.u32;
}

Call::Call(PPCContext& ctx, uint8_t* base)
    : ctx_(ctx),
      base_(base),
      words_{ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32, ctx.r9.u32, ctx.r10.u32},
      f1_(ctx.f1.f64) {}

uint32_t Call::Invoke(Function function, const Arguments& arguments) const {
  return NewFrame().Invoke(function, arguments, kReturnIntoLibrary);
}

// Read from guest memory when asked for, so r1 must have its entry value again.
uint32_t Call::StackWord() const { return rex::LoadGuest(base_, ctx_.r1.u32 + kStackArgumentOffset); }

// Bytes after the last whole word are not copied.
void StoreWords(void* destination, std::span<const std::byte> bytes) {
  for (size_t offset = 0; offset + kWordSize <= bytes.size(); offset += kWordSize) {
    base::StoreBig(static_cast<uint8_t*>(destination) + offset, base::LoadLittle<uint32_t>(&bytes[offset]));
  }
}

}  // namespace guest::d3d
