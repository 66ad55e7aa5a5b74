// How guest functions are found by address, and how the host replaces one:
//
//   REX_REPLACE(0x822B6BF0, SkipLogoWait) {   // at namespace scope; the body has `ctx`, `base` and `original`
//     if (!skip) original(ctx, base);
//   }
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

enum class Replacements { Install, LeaveOut };

// Takes a guest function's entry in every map installed while it lives.
class Replacement {
 public:
  Replacement(uint32_t address, GuestFunction* function);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The generated body that was replaced.
  [[nodiscard]] GuestFunction& original() const { return *original_; }
  void CallOriginal(PPCContext& ctx, uint8_t* base) const { original_(ctx, base); }

 private:
  friend void InstallFunctionMap(const GuestFunctionEntry* map, Replacements replacements);

  uint32_t address_;
  GuestFunction* function_;
  GuestFunction* original_ = nullptr;
};

// Makes the map, with the replacements in it, the one that calls go through. No guest thread may be running.
// A replacement whose address the map lacks stays out.
void InstallFunctionMap(const GuestFunctionEntry* map, Replacements replacements = Replacements::Install);

// The replacement at the address, else the generated body, else none.
[[nodiscard]] GuestFunction* ResolveIndirectFunction(uint32_t address);
// The generated body at the address whether or not it is replaced, else none.
[[nodiscard]] GuestFunction* ResolveGeneratedFunction(uint32_t address);

// Calls through the map and leaves lr to the caller. An address without a function is a guest trap: logged, fatal.
void CallGuest(uint32_t address, PPCContext& ctx, uint8_t* base);

}  // namespace runtime
}  // namespace rex

#define REX_REPLACE(address, name)                                                                       \
  static void name(PPCContext&, uint8_t*, GuestFunction&);                                               \
  static ::rex::runtime::Replacement gReplacement_##name(                                                \
      address, [](PPCContext& ctx, uint8_t* base) { name(ctx, base, gReplacement_##name.original()); }); \
  static void name(PPCContext& ctx, uint8_t* base, [[maybe_unused]] GuestFunction& original)
