// What the demo's game code is written with. It knows the game's layouts by itself, not from the host's views of them,
// so a patch that reads the wrong place gets the wrong result. No function here relies on a register across a call.
#pragma once

#include <rex/memory/guest_access.h>
#include <rex/ppc/function_map.h>

#include <initializer_list>

namespace guest::game {

// A field's type and its offset in an object. A global's offset is its address.
template <typename T>
struct Field {
  uint32_t offset;
};

struct Object {
  template <typename T>
  [[nodiscard]] rex::be<T>& operator[](Field<T> field) const {
    return *rex::GuestPointer<rex::be<T>>(base, address + field.offset);
  }
  // The object that a field points to.
  [[nodiscard]] Object Follow(Field<uint32_t> pointer) const { return {base, (*this)[pointer]}; }
  // The object that starts so many bytes into this one.
  [[nodiscard]] Object Inside(uint32_t offset) const { return {base, address + offset}; }
  operator uint32_t() const { return address; }

  uint8_t* base;
  uint32_t address;
};

struct Cpu {
  [[nodiscard]] Object At(uint32_t address) const { return {base, address}; }
  [[nodiscard]] Object Globals() const { return At(0); }
  // A function's first argument.
  [[nodiscard]] Object Self() const { return At(ctx.r3.u32); }

  // Calls through the function map with up to four words from r3 and four numbers from f1 on, and gives r3.
  int32_t Call(uint32_t function, std::initializer_list<uint32_t> words,
               std::initializer_list<double> numbers = {}) const;

  PPCContext& ctx;
  uint8_t* base;
};

template <void (*kBody)(Cpu)>
void AsGuestFunction(PPCContext& ctx, uint8_t* base) {
  kBody({ctx, base});
}

// Tests turn this off to see the game as it would run had it been translated without the host's hooks.
inline bool gCallsHooks = true;

// The place of one of the host's mid-function hooks.
template <typename Result, typename... Registers>
Result Hook(Result (*hook)(Registers&...), Registers&... registers) {
  return gCallsHooks ? hook(registers...) : Result();
}

}  // namespace guest::game
