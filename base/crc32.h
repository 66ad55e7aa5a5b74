#pragma once

#include "base/bytes.h"

namespace base {

// The CRC-32 of zip and PNG. To go on with more bytes, pass the result so far as `previous`.
uint32_t Crc32(ByteSpan bytes, uint32_t previous = 0);

}  // namespace base
