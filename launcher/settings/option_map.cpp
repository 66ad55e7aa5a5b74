/*
 * Reads the options text into a map from key to raw value and offers typed access to it.
 * ReadOptionsText strips comments, prefixes keys with their section and removes outer quotes, but
 * leaves escapes in place for OptionUnescaped to resolve. QuotedOption does the reverse when a
 * value is written. The typed readers go through OptionText and use their fallback when a key is
 * missing or its text is unusable.
 */
#include "launcher/settings/option_map.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/text.h"
#include "base/utf8.h"
#include "base/whole_file.h"

namespace launcher {
namespace {

using IntLimits = std::numeric_limits<int>;

constexpr bool IsControlCharacter(char32_t c) { return c < 0x20 || c == 0x7F; }

std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Inside quotes a backslash shields the next character, so an escaped quote doesn't end the
    // string and a # after it still belongs to the value.
    if (quoted && line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == '#' && !quoted) {
      return line.substr(0, i);
    }
  }
  return line;
}

std::optional<std::string_view> Between(char open, char close, std::string_view text) {
  // The length test keeps a single quote character from counting as both the opening and the
  // closing one.
  if (text.size() < 2 || text.front() != open || text.back() != close) return std::nullopt;
  return text.substr(1, text.size() - 2);
}

// Takes what follows a backslash off the text: a control character as QuotedOption spells it, or any one character.
char TakeEscaped(std::string_view& text) {
  constexpr std::size_t kLength = std::string_view("u000A").size();
  if (text.size() >= kLength && text.front() == 'u') {
    std::uint32_t code = 0;
    const char* end = text.data() + kLength;
    // Taken only if all four digits are hexadecimal and spell a control character, which fits in
    // one char. For "u0041" just the "u" is taken, and "0041" stays as ordinary text.
    if (std::from_chars(text.data() + 1, end, code, 16).ptr == end && IsControlCharacter(code)) {
      text.remove_prefix(kLength);
      return static_cast<char>(code);
    }
  }
  // Needs at least one character, which OptionUnescaped checks before the call.
  const char escaped = text.front();
  text.remove_prefix(1);
  return escaped;
}

// A number's text without its blanks and sign.
struct Magnitude {
  // Whatever follows the sign, so it may hold trailing text or no digits at all; the callers check
  // it.
  std::string_view digits;
  bool negative;
};

Magnitude SplitSign(std::string_view text) {
  text = base::Trim(text);
  const bool negative = text.starts_with('-');
  // The plus has to go because std::from_chars doesn't accept one.
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  return {text, negative};
}

struct RealNumber {
  double value;
  bool wholeText;
};

std::optional<RealNumber> ReadReal(std::string_view text) {
  const auto [digits, negative] = SplitSign(text);
  // This also keeps out "inf" and "nan", which from_chars would take.
  if (digits.empty() || !(base::IsDigit(digits.front()) || digits.front() == '.')) return std::nullopt;

  double magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error == std::errc::invalid_argument) return std::nullopt;
  const std::string_view number(digits.data(), end);
  if (error == std::errc::result_out_of_range) {
    // An exponent with a minus means too small, otherwise the number is too large: "1e-400"
    // becomes 0, and "1e400" becomes the largest double, which is then clamped.
    const bool tiny = number.find('-') != std::string_view::npos;  // by its exponent
    magnitude = tiny ? 0 : std::numeric_limits<double>::max();
  }
  // Keeps the result within the range of int, even though it is returned as a double.
  const double value = std::clamp<double>(negative ? -magnitude : magnitude, IntLimits::min(), IntLimits::max());
  // "12px" gives 12 but isn't whole, as two of its four characters were read.
  return RealNumber{value, number.size() == digits.size()};
}

}  // namespace

void ReadOptionsText(std::string_view text, OptionMap& map) {
  std::string keyPrefix;
  for (const std::string_view wholeLine : base::SplitLines(base::WithoutByteOrderMark(text))) {
    const std::string_view line = base::Trim(WithoutComment(wholeLine));
    if (const auto section = Between('[', ']', line)) {
      // The prefix applies until the next section: "width" under "[video]" is stored as
      // "video_width". An empty section name clears the prefix.
      keyPrefix = base::Trim(*section);
      if (!keyPrefix.empty()) keyPrefix += '_';
    } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      const std::string_view value = base::Trim(line.substr(equals + 1));
      // The first equals sign divides the line, so a value may contain more of them. A key that
      // occurs again replaces the earlier value, also one already in the map from a previous read.
      map[keyPrefix + std::string(base::Trim(line.substr(0, equals)))] = Between('"', '"', value).value_or(value);
    }
  }
}

void ReadOptionsFile(const std::filesystem::path& path, OptionMap& map) {
  // If the file can't be read, the map stays as it was.
  if (const auto text = base::ReadWholeText(path)) ReadOptionsText(*text, map);
}

std::string QuotedOption(std::string_view text) {
  std::string quoted = "\"";
  while (!text.empty()) {
    // Decoding also mends malformed UTF-8, over which the game would reject the whole file.
    const char32_t c = base::TakeCodePoint(text);
    if (IsControlCharacter(c)) {
      quoted += fmt::format("\\u{:04X}", static_cast<std::uint32_t>(c));
      continue;
    }
    if (c == '\\' || c == '"') quoted += '\\';
    base::AppendCodePoint(quoted, c);
  }
  return quoted + '"';
}

std::optional<std::int64_t> LeadingInteger(std::string_view text) {
  const auto [digits, negative] = SplitSign(text);
  if (digits.empty() || !base::IsDigit(digits.front())) return std::nullopt;
  // An overflow leaves the variable as it is.
  std::int64_t magnitude = std::numeric_limits<std::int64_t>::max();
  std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // The largest magnitude can be negated without overflow, so "-99999999999999999999" gives a
  // valid negative number. Trailing text is ignored: "12abc" gives 12.
  return negative ? -magnitude : magnitude;
}

std::optional<double> LeadingNumber(std::string_view text) {
  const auto number = ReadReal(text);
  return number ? std::optional(number->value) : std::nullopt;
}

std::optional<double> WholeNumber(std::string_view text) {
  const auto number = ReadReal(text);
  // Unlike LeadingNumber, this refuses a number that is followed by other text.
  return number && number->wholeText ? std::optional(number->value) : std::nullopt;
}

std::string_view OptionText(const OptionMap& map, std::string_view key) {
  // A missing key looks the same as an empty value. The view points into the map and holds only as
  // long as that entry is unchanged.
  const auto found = map.find(key);
  return found == map.end() ? std::string_view() : found->second;
}

std::string OptionUnescaped(const OptionMap& map, std::string_view key) {
  std::string_view text = OptionText(map, key);
  std::string result;
  while (!text.empty()) {
    const char c = text.front();
    text.remove_prefix(1);
    // A backslash at the very end has nothing to escape and is kept as it is.
    result += c == '\\' && !text.empty() ? TakeEscaped(text) : c;
  }
  return result;
}

int OptionInt(const OptionMap& map, std::string_view key, int fallback) {
  const std::int64_t value = LeadingInteger(OptionText(map, key)).value_or(fallback);
  // Clamped before the cast, so "5000000000" gives 2147483647 instead of a wrapped value.
  return static_cast<int>(std::clamp<std::int64_t>(value, IntLimits::min(), IntLimits::max()));
}

double OptionDouble(const OptionMap& map, std::string_view key, double fallback) {
  return LeadingNumber(OptionText(map, key)).value_or(fallback);
}

bool OptionBool(const OptionMap& map, std::string_view key, bool fallback) {
  const std::string_view text = OptionText(map, key);
  // Only the exact words count. Any other text, such as "True" or "1", gives the fallback.
  return text == "true" || (text != "false" && fallback);
}

}  // namespace launcher
