#include "base/crc32.h"

#include <array>

namespace base {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;
constexpr size_t kStride = 16;

// kTables[n][b] is the CRC of the byte b followed by n zero bytes, so one step takes kStride bytes.
constexpr auto kTables = [] {
  std::array<std::array<uint32_t, 256>, kStride> tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (auto& table : tables) {
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? kPolynomial : 0);
      table[byte] = crc;
    }
  }
  return tables;
}();

}  // namespace

uint32_t Crc32(ByteSpan bytes, uint32_t previous) {
  uint32_t crc = ~previous;
  for (; bytes.size() >= kStride; bytes = bytes.subspan(kStride)) {
    const uint32_t head = LoadLittle<uint32_t>(bytes.data()) ^ crc;
    crc = 0;
#pragma GCC unroll 16
    for (size_t i = kStride; i-- > 0;) crc ^= kTables[kStride - 1 - i][i < 4 ? (head >> 8 * i) & 0xFF : bytes[i]];
  }
  for (const uint8_t byte : bytes) crc = (crc >> 8) ^ kTables[0][(crc ^ byte) & 0xFF];
  return ~crc;
}

}  // namespace base
