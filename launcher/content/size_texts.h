#pragma once

#include <cstdint>
#include <string>

// Binary sizes, with the decimal separator of the active language.
namespace launcher {

// The number alone: "4.6".
[[nodiscard]] std::string FormatGigabytes(uint64_t bytes);
// "12 MB", never less than 1, or "4.6 GB".
[[nodiscard]] std::string FormatContentSize(uint64_t bytes);

}  // namespace launcher
