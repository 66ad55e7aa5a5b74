// Reading and writing the guest's big-endian memory. `base` is the host address of guest address 0.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/bytes.h"

namespace rex {

template <typename T>
concept GuestScalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

using base::ByteSwap;

// At any alignment.
template <GuestScalar T>
[[nodiscard]] T LoadBigEndian(const void* source) {
  return base::LoadBig<T>(source);
}

template <GuestScalar T>
void StoreBigEndian(void* destination, std::type_identity_t<T> value) {
  base::StoreBig<T>(destination, value);
}

// A big-endian field of a struct that is laid over guest memory. It has no alignment, so structs have no padding.
template <GuestScalar T>
class be {
 public:
  be() = default;
  be(T value) { set(value); }

  [[nodiscard]] T get() const { return LoadBigEndian<T>(bytes_); }
  void set(T value) { StoreBigEndian<T>(bytes_, value); }
  operator T() const { return get(); }
  be& operator+=(T value) { return *this = static_cast<T>(get() + value); }
  be& operator-=(T value) { return *this = static_cast<T>(get() - value); }
  be& operator*=(T value) { return *this = static_cast<T>(get() * value); }
  be& operator|=(T value) { return *this = static_cast<T>(get() | value); }
  be& operator&=(T value) { return *this = static_cast<T>(get() & value); }

 private:
  uint8_t bytes_[sizeof(T)];
};

namespace memory {

inline constexpr uint32_t kPageSize = 0x1000;
inline constexpr uint32_t kPhysicalSize = 0x20000000;
inline constexpr uint32_t kPhysicalMask = kPhysicalSize - 1;

// The guest sees physical memory three times. The last view starts one page into it.
inline constexpr uint32_t kPhysicalViewA0 = 0xA0000000;
inline constexpr uint32_t kPhysicalViewC0 = 0xC0000000;
inline constexpr uint32_t kPhysicalViewE0 = 0xE0000000;

}  // namespace memory

// The host address of a guest address.
template <typename T = uint8_t>
[[nodiscard]] T* GuestPointer(uint8_t* base, uint32_t address) {
  return reinterpret_cast<T*>(base + address + (address >= memory::kPhysicalViewE0 ? memory::kPageSize : 0));
}

template <typename T = uint8_t>
[[nodiscard]] const T* GuestPointer(const uint8_t* base, uint32_t address) {
  return GuestPointer<T>(const_cast<uint8_t*>(base), address);
}

template <GuestScalar T = uint32_t>
[[nodiscard]] T LoadGuest(const uint8_t* base, uint32_t address) {
  return LoadBigEndian<T>(GuestPointer(base, address));
}

template <GuestScalar T = uint32_t>
void StoreGuest(uint8_t* base, uint32_t address, std::type_identity_t<T> value) {
  StoreBigEndian<T>(GuestPointer(base, address), value);
}

}  // namespace rex
