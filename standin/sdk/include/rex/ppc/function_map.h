// How guest functions are found by address, and how the host replaces one:
//
//   void Present(PPCContext& ctx, uint8_t* base);
//   rex::runtime::Replacement gPresent(0x826C6660, Present);   // at namespace scope
//   void Present(PPCContext& ctx, uint8_t* base) { gPresent.CallOriginal(ctx, base); }
#pragma once

#include <rex/ppc/context.h>

#include <cstdint>

namespace rex {

// A row of a GuestFunctionMap, which ends with a row of zeros.
struct GuestFunctionEntry {
  uint64_t address = 0;
  GuestFunction* function = nullptr;
};

struct PPCImageInfo {
  uint32_t codeBase = 0;
  uint32_t codeSize = 0;
  uint32_t imageBase = 0;
  uint32_t imageSize = 0;
  const GuestFunctionEntry* functionMap = nullptr;
  uint32_t titleId = 0;  // of the executable that the image was translated from
};

namespace runtime {

// Takes a guest function's entry in every map installed while it lives.
class Replacement {
 public:
  Replacement(uint32_t address, GuestFunction* function);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Runs the generated body that was replaced.
  void CallOriginal(PPCContext& ctx, uint8_t* base) const { original_(ctx, base); }

 private:
  friend void InstallFunctionMap(const GuestFunctionEntry* map);

  uint32_t address_;
  GuestFunction* function_;
  GuestFunction* original_ = nullptr;
};

// Makes the map, with the replacements in it, the one that calls go through. No guest thread may be running.
// A replacement whose address the map lacks stays out.
void InstallFunctionMap(const GuestFunctionEntry* map);

// The replacement at the address, else the generated body, else none.
[[nodiscard]] GuestFunction* ResolveIndirectFunction(uint32_t address);
// The generated body at the address whether or not it is replaced, else none.
[[nodiscard]] GuestFunction* ResolveGeneratedFunction(uint32_t address);

// Calls through the map and leaves lr to the caller. An address without a function is a guest trap: logged, fatal.
void CallGuest(uint32_t address, PPCContext& ctx, uint8_t* base);

}  // namespace runtime
}  // namespace rex
