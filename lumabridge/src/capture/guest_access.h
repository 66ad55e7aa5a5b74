#pragma once

#include <rex/memory/guest_access.h>

#include <array>
#include <cstddef>
#include <cstdint>

// The guest's addresses, as the Direct3D hooks convert and read them.
namespace lumabridge {

inline constexpr uint32_t kWordSize = sizeof(uint32_t);

// Of a guest address in any of the views of physical memory.
[[nodiscard]] constexpr uint32_t PhysicalAddress(uint32_t address) {
  using namespace rex::memory;
  return (address & kPhysicalMask) + (address >= kPhysicalViewE0 ? kPageSize : 0);
}

// Names the page of physical memory under a guest address, such as a texture's base.
[[nodiscard]] constexpr uint32_t PageKey(uint32_t address) {
  return PhysicalAddress(address) & ~(rex::memory::kPageSize - 1);
}

// The guest address of a physical address that a packet or a register holds.
[[nodiscard]] constexpr uint32_t InPhysicalView(uint32_t gpuAddress) {
  return rex::memory::kPhysicalViewA0 | (gpuAddress & rex::memory::kPhysicalMask);
}

// The bytes from such an address to the end of physical memory.
[[nodiscard]] constexpr uint32_t PhysicalBytesFrom(uint32_t gpuAddress) {
  return rex::memory::kPhysicalSize - (gpuAddress & rex::memory::kPhysicalMask);
}

template <size_t kCount, typename T = uint32_t>
[[nodiscard]] std::array<T, kCount> LoadGuestArray(const uint8_t* base, uint32_t address) {
  const uint8_t* bytes = rex::GuestPointer(base, address);
  std::array<T, kCount> values;
  for (size_t i = 0; i < kCount; ++i) values[i] = rex::LoadBigEndian<T>(bytes + i * sizeof(T));
  return values;
}

}  // namespace lumabridge
