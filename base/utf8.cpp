/*
 * Decodes, encodes and measures UTF-8. One strict decoder takes a character off the front of a
 * view, and validation is that decoder run to the end of the text; the conversion from UTF-16
 * joins surrogate pairs and hands each code point to the encoder. Counting and cutting only tell
 * continuation bytes from others, so they do not validate.
 */
#include "base/utf8.h"

#include <algorithm>
#include <bit>

namespace base {
namespace {

constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kEndOfSurrogates = 0xE000;
constexpr char32_t kFirstPaired = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsScalarValue(char32_t c) { return c < kFirstHighSurrogate || (c >= kEndOfSurrogates && c <= kLastCodePoint); }

size_t EncodedLength(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < kFirstPaired ? 3 : 4; }

}  // namespace

size_t Utf8Length(std::string_view text) { return text.size() - std::ranges::count_if(text, IsUtf8Continuation); }

std::string_view Utf8Prefix(std::string_view text, size_t count) {
  for (size_t i = 0; i < text.size(); ++i) {
    // The cut falls at the first byte of the character after the last one wanted: with a count of
    // 2, "añb" stops at index 3, before "b".
    if (!IsUtf8Continuation(text[i]) && count-- == 0) return text.substr(0, i);
  }
  return text;
}

std::string_view Utf8Truncate(std::string_view text, size_t maxBytes) {
  // This also keeps text[maxBytes] below within range. The loop then backs up to a character's
  // first byte: "é" cut to 1 byte becomes empty.
  if (text.size() <= maxBytes) return text;
  while (maxBytes > 0 && IsUtf8Continuation(text[maxBytes])) --maxBytes;
  return text.substr(0, maxBytes);
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const size_t before = text.size();
    // A replacement character that is really in the text takes three bytes, a malformed one only
    // one, so the bytes consumed tell them apart.
    if (TakeCodePoint(text) == kReplacementCharacter && before - text.size() == 1) return false;
  }
  return true;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

char32_t TakeCodePoint(std::string_view& text) {
  const unsigned char lead = text.front();
  // The leading one bits: 0 for ASCII, 1 for a stray continuation byte, otherwise the length of
  // the sequence.
  const size_t length = std::countl_one(lead);
  text.remove_prefix(1);
  if (length == 0) return lead;
  // Only the lead byte is gone by now, so after any failure decoding resumes at the very next
  // byte.
  if (length == 1 || length > 4 || text.size() < length - 1) return kReplacementCharacter;

  char32_t codePoint = lead & (0x7F >> length);
  for (const char byte : text.substr(0, length - 1)) {
    if (!IsUtf8Continuation(byte)) return kReplacementCharacter;
    codePoint = codePoint << 6 | (byte & 0x3F);
  }
  // Refuses surrogates, values past the last code point and overlong forms: C0 80 decodes to 0,
  // which needs one byte, not two.
  if (!IsScalarValue(codePoint) || EncodedLength(codePoint) != length) return kReplacementCharacter;
  text.remove_prefix(length - 1);
  return codePoint;
}

void AppendCodePoint(std::string& text, char32_t codePoint) {
  constexpr unsigned char kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
  if (!IsScalarValue(codePoint)) codePoint = kReplacementCharacter;
  size_t following = EncodedLength(codePoint) - 1;
  // U+20AC has two following bytes, so the lead is E0 | 2 = E2, and the loop adds 82 and AC.
  text += static_cast<char>(kLeadBits[following] | codePoint >> 6 * following);
  while (following-- > 0) text += static_cast<char>(0x80 | ((codePoint >> 6 * following) & 0x3F));
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t codePoint = text[i];
    const char32_t next = i + 1 < text.size() ? text[i + 1] : 0;
    if (codePoint >= kFirstHighSurrogate && codePoint < kFirstLowSurrogate && next >= kFirstLowSurrogate &&
        next < kEndOfSurrogates) {
      // D83D DE00 gives 0x10000 + (0x3D << 10 | 0x200) = 0x1F600.
      codePoint = kFirstPaired + ((codePoint - kFirstHighSurrogate) << 10 | (next - kFirstLowSurrogate));
      ++i;
    }
    AppendCodePoint(utf8, codePoint);
  }
  return utf8;
}

}  // namespace base
