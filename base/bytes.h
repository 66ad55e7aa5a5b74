/*
 * Views memory as bytes, moves numbers to and from it in either byte order, and rounds sizes up.
 * Loads, stores and appends copy a value's bytes as they lie in memory, which gives the
 * little-endian forms; the big-endian forms add a ByteSwap. Callers must supply enough room, as no
 * load or store knows its buffer's size.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace base {

// The Little functions swap nothing, so on a big-endian machine they would give the wrong order.
static_assert(std::endian::native == std::endian::little);

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// The view owns nothing: the text must outlive it.
inline ByteSpan AsBytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }
inline std::string_view AsText(ByteSpan bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// For integers, enumerations and floating-point numbers.
template <typename T>
constexpr T ByteSwap(T value) {
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(value)));
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
  } else {
    // A size other than 8 fails to compile here, since bit_cast needs equal sizes.
    return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(value)));
  }
}

// Unchecked and unaligned. Bytes from outside the program go through ByteReader instead.
template <typename T>
T LoadLittle(const void* source) {
  T value;
  // A copy, as reading through a cast pointer would need an aligned source.
  std::memcpy(&value, source, sizeof value);
  return value;
}
template <typename T>
T LoadBig(const void* source) {
  return ByteSwap(LoadLittle<T>(source));
}
template <typename T>
void StoreLittle(void* target, T value) {
  std::memcpy(target, &value, sizeof value);
}
template <typename T>
void StoreBig(void* target, T value) {
  StoreLittle(target, ByteSwap(value));
}

// `more` must not view `bytes` itself, whose storage may move as it grows.
inline void Append(Bytes& bytes, ByteSpan more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
template <typename T>
void AppendLittle(Bytes& bytes, T value) {
  Append(bytes, {reinterpret_cast<const uint8_t*>(&value), sizeof value});
}
template <typename T>
void AppendBig(Bytes& bytes, T value) {
  AppendLittle(bytes, ByteSwap(value));
}

template <typename T>
constexpr T DivideRoundingUp(T value, std::type_identity_t<T> divisor) {
  // 10 by 4 gives 13 / 4 = 3. The sum must fit in T, and the divisor must not be 0.
  return (value + divisor - 1) / divisor;
}
template <typename T>
constexpr T AlignUp(T value, std::type_identity_t<T> alignment) {
  // 10 to 4 gives 3 * 4 = 12; the alignment need not be a power of two.
  return DivideRoundingUp(value, alignment) * alignment;
}

}  // namespace base
