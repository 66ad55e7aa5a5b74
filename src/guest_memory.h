// How the game host looks at the game's objects.
#pragma once

#include <rex/memory/memory.h>
#include <rex/system/kernel_state.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace sl2 {

using rex::be;

// For hooks that are not handed it; none before the runtime is set up.
[[nodiscard]] inline rex::memory::Memory* RuntimeMemory() {
  const rex::system::KernelState* kernel = rex::system::kernel_state();
  return kernel ? kernel->memory() : nullptr;
}

[[nodiscard]] inline uint8_t* GuestBase() {
  const rex::memory::Memory* memory = RuntimeMemory();
  return memory ? memory->virtual_membase() : nullptr;
}

// The object at a guest address, as a struct of big-endian fields.
template <typename View>
[[nodiscard]] View& At(uint8_t* base, uint32_t address) {
  static_assert(alignof(View) == 1, "a view's fields are bytes or be<>, so that it has no padding");
  return *rex::GuestPointer<View>(base, address);
}

// A guest pointer inside a view.
template <typename View>
struct GuestPtr {
  be<uint32_t> address;

  // None for a null pointer.
  [[nodiscard]] View* In(uint8_t* base) const {
    return address != 0 ? rex::GuestPointer<View>(base, address) : nullptr;
  }
};

// A guest array inside a view, held as its first address and the one after its last.
template <typename Item>
struct GuestRange {
  be<uint32_t> begin;
  be<uint32_t> end;

  // The items that lie wholly inside; none when the bounds are reversed.
  [[nodiscard]] std::span<Item> In(uint8_t* base) const {
    if (end < begin) return {};
    return {rex::GuestPointer<Item>(base, begin), (end - begin) / sizeof(Item)};
  }
};

// Whether a guest text is exactly that one; reads no further than its length and terminator.
[[nodiscard]] inline bool IsText(const char* guestText, std::string_view text) {
  return guestText && std::strncmp(guestText, text.data(), text.size()) == 0 && guestText[text.size()] == '\0';
}

}  // namespace sl2
