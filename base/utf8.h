#pragma once

#include <string>
#include <string_view>

namespace base {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The number of characters (code points).
size_t Utf8Length(std::string_view text);
// The first `count` characters.
std::string_view Utf8Prefix(std::string_view text, size_t count);
// The whole characters that fit into `maxBytes`.
std::string_view Utf8Truncate(std::string_view text, size_t maxBytes);

bool IsValidUtf8(std::string_view text);

std::string_view WithoutByteOrderMark(std::string_view text);

// Takes one character off a text that is not empty. A malformed byte gives the replacement character.
char32_t TakeCodePoint(std::string_view& text);
void AppendCodePoint(std::string& text, char32_t codePoint);

// An unpaired surrogate gives the replacement character.
std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace base
