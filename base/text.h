#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whatever ignores letter case here folds A to Z only, whatever the locale.
namespace base {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(char c) { return IsDigit(c) || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f'); }

std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool LessIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);

inline constexpr std::string_view kSpaces = " \t\r\n";
std::string_view Trim(std::string_view text, std::string_view characters = kSpaces);

// Keeps empty pieces, so the result is never empty.
std::vector<std::string_view> Split(std::string_view text, char separator);
// Lines ended by LF or CR LF, without their ends; a last line needs no end.
std::vector<std::string_view> SplitLines(std::string_view text);

// Numbers and binary sizes, with the decimal separator the caller's language uses.
// To one decimal: "4.6".
[[nodiscard]] std::string OneDecimalText(double value, char decimalSeparator);
// Mebibytes or gibibytes to one decimal, the number alone.
[[nodiscard]] std::string MegabytesText(uint64_t bytes, char decimalSeparator);
[[nodiscard]] std::string GigabytesText(uint64_t bytes, char decimalSeparator);
// "12 MB", never less than 1, or "4.6 GB".
[[nodiscard]] std::string SizeText(uint64_t bytes, char decimalSeparator);

}  // namespace base
