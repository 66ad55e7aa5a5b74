// The guest's calling convention, from both sides.
#pragma once

#include <rex/ppc/function_map.h>

#include <cstdint>
#include <initializer_list>
#include <span>

#include "standin/guest/d3d/entry_points.h"
#include "standin/guest/d3d/objects.h"

namespace guest::d3d {

// The arguments of a call. A floating-point one goes in f1, but leaves a gap among the words all the same.
struct Arguments {
  std::initializer_list<uint32_t> words;  // r3 to r10, and a ninth on the stack.
  double f1 = 0;
};

// A frame on the guest's stack, as a function makes one before it calls others.
class StackFrame {
 public:
  StackFrame(PPCContext& ctx, uint8_t* base);
  ~StackFrame();
  StackFrame(const StackFrame&) = delete;
  StackFrame& operator=(const StackFrame&) = delete;

  // Room that lasts as long as the frame.
  [[nodiscard]] uint32_t Allocate(size_t size);
  // Copies host values that consist of 32-bit fields into the frame, in the guest's byte order.
  [[nodiscard]] uint32_t PushWords(std::span<const std::byte> bytes);
  template <typename T>
  [[nodiscard]] uint32_t Push(const T& value) {
    return PushWords(std::as_bytes(std::span(&value, 1)));
  }

  // Calls through the function map, so that a replacement sees it. Gives r3.
  uint32_t Invoke(Function function, const Arguments& arguments, uint32_t returnAddress);

 private:
  void Grow(size_t size);

  PPCContext& ctx_;
  uint8_t* const base_;
  const uint32_t callerStack_;
  const uint64_t link_;
};

// A call of a library function, as that function sees it.
class Call {
 public:
  Call(PPCContext& ctx, uint8_t* base);

  // The first arguments, for a structured binding.
  template <size_t kCount>
  [[nodiscard]] std::array<uint32_t, kCount> Words() const {
    std::array<uint32_t, kCount> first;
    for (size_t i = 0; i < kCount; ++i) first[i] = i < words_.size() ? words_[i] : StackWord();
    return first;
  }
  [[nodiscard]] PPCContext& Context() const { return ctx_; }
  [[nodiscard]] double Float() const { return f1_; }

  template <typename T>
  [[nodiscard]] T& At(uint32_t address) const {
    return *rex::GuestPointer<T>(base_, address);
  }
  // For a function whose first argument is the device.
  [[nodiscard]] DeviceObject& Device() const { return At<DeviceObject>(words_[0]); }
  [[nodiscard]] uint32_t DeviceAddress() const { return words_[0]; }

  // For calls within the library.
  [[nodiscard]] StackFrame NewFrame() const { return {ctx_, base_}; }
  uint32_t Invoke(Function function, const Arguments& arguments) const;

  static constexpr uint32_t kReturnIntoLibrary = 0x826B0004;

 private:
  [[nodiscard]] uint32_t StackWord() const;

  PPCContext& ctx_;
  uint8_t* const base_;
  const std::array<uint32_t, 8> words_;
  const double f1_;
};

// Copies host values that consist of 32-bit fields to guest memory, in the guest's byte order.
void StoreWords(void* destination, std::span<const std::byte> bytes);

}  // namespace guest::d3d
