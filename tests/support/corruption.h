#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "base/bytes.h"

namespace test {

// Gives whether the reader accepted the bytes.
using OutsideReader = std::function<bool(base::ByteSpan bytes)>;

// The reader must accept the sample, and must survive it cut short and with bytes overwritten; a crash, a hang, an
// exception or a sanitizer's report is the failure. Long runs of one byte are padding and get few of the tries.
void CutAndCorrupt(base::ByteSpan sample, const OutsideReader& read);

}  // namespace test

// A row of the table of readers of outside bytes; `ctest -R Corruption` runs the whole table.
#define CORRUPTION_ROW(Name, sample, ...) \
  TEST(Corruption, Name) { ::test::CutAndCorrupt(sample, __VA_ARGS__); }
