/*
 * Folds ASCII case, cuts text into pieces and formats numbers and sizes. The comparisons all go
 * through one folding function, and the line splitter builds on the general one. Trimming and
 * splitting copy no characters: their views point into the caller's text, which must outlive them.
 */
#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>

namespace base {
namespace {

// Unsigned, so that bytes above 0x7F sort after ASCII whether or not char is signed.
unsigned char Folded(char c) { return AsciiLower(c); }

constexpr uint64_t kMebibyte = uint64_t{1} << 20;
constexpr uint64_t kGibibyte = uint64_t{1} << 30;

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return std::ranges::equal(a, b, {}, Folded, Folded); }

bool LessIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::lexicographical_compare(a, b, {}, Folded, Folded);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // A text shorter than the prefix is passed whole, and the unequal lengths then give false.
  return EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view Trim(std::string_view text, std::string_view characters) {
  // When every character is trimmed, npos is capped to the size here, and in the next line npos +
  // 1 wraps to 0, so the result is empty.
  text.remove_prefix(std::min(text.find_first_not_of(characters), text.size()));
  return text.substr(0, text.find_last_not_of(characters) + 1);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (size_t end; (end = text.find(separator)) != std::string_view::npos; text.remove_prefix(end + 1)) {
    pieces.push_back(text.substr(0, end));
  }
  // What follows the last separator is a piece even when empty: "a,," gives "a", "" and "".
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines = Split(text, '\n');
  // "a\n" splits into "a" and "", and only that last piece is dropped, so "a\n\n" keeps its blank
  // line. An empty text gives no lines.
  if (lines.back().empty()) lines.pop_back();
  for (std::string_view& line : lines) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return lines;
}

std::string OneDecimalText(double value, char decimalSeparator) {
  std::string text = fmt::format("{:.1f}", value);
  std::ranges::replace(text, '.', decimalSeparator);
  return text;
}

std::string MegabytesText(uint64_t bytes, char decimalSeparator) {
  return OneDecimalText(static_cast<double>(bytes) / kMebibyte, decimalSeparator);
}

std::string GigabytesText(uint64_t bytes, char decimalSeparator) {
  return OneDecimalText(static_cast<double>(bytes) / kGibibyte, decimalSeparator);
}

std::string SizeText(uint64_t bytes, char decimalSeparator) {
  if (bytes >= kGibibyte) return GigabytesText(bytes, decimalSeparator) + " GB";
  // The minimum applies before rounding, so 0 bytes give "1 MB".
  return fmt::format("{:.0f} MB", std::max(static_cast<double>(bytes) / kMebibyte, 1.0));
}

}  // namespace base
