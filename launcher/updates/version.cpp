/*
 * Reads version texts and puts them in order. ParseVersion eats the text from the front through
 * helpers that shorten the view they are given; CompareVersions looks at the three numbers first
 * and at the prerelease tags only when those are equal.
 */
#include "launcher/updates/version.h"

#include <algorithm>
#include <tuple>

#include "base/text.h"

namespace launcher {
namespace {

bool StartsWithDigit(std::string_view text) { return !text.empty() && base::IsDigit(text.front()); }

bool TakePrefix(std::string_view& text, char prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(1);
  return true;
}

// Stops after six significant digits.
int32_t TakeNumber(std::string_view& text) {
  int32_t value = 0;
  // The bound keeps the value far from overflow: "1234567" gives 123456 and leaves "7", at which
  // ParseVersion finds no dot and stops.
  for (; StartsWithDigit(text) && value <= 99999; text.remove_prefix(1)) value = value * 10 + (text.front() - '0');
  return value;
}

// Numbers come before words.
auto Rank(std::string_view identifier) {
  constexpr size_t kMostDigits = 9;
  // Nine digits fit an int, so std::stoi cannot throw; a longer run of digits ranks as a word.
  const bool numeric =
      !identifier.empty() && identifier.size() <= kMostDigits && std::ranges::all_of(identifier, base::IsDigit);
  return std::tuple(!numeric, numeric ? std::stoi(std::string(identifier)) : 0, numeric ? "" : identifier);
}

auto Numbers(const Version& version) { return std::tie(version.major, version.minor, version.patch); }

}  // namespace

bool Version::SameAs(const Version& other) const {
  return Numbers(*this) == Numbers(other) && prerelease == other.prerelease && prereleaseTag == other.prereleaseTag;
}

Version ParseVersion(std::string_view text) {
  if (!TakePrefix(text, 'v')) TakePrefix(text, 'V');
  Version version;
  int count = 0;
  for (int32_t* number : {&version.major, &version.minor, &version.patch}) {
    if (!StartsWithDigit(text)) break;
    *number = TakeNumber(text);
    ++count;
    if (!TakePrefix(text, '.')) break;
  }
  // "1.2" is valid with patch 0, "1" is not.
  version.valid = count >= 2;
  version.prerelease = TakePrefix(text, '-');
  // Build metadata is dropped: "-rc.1+build" leaves "rc.1".
  if (version.prerelease) version.prereleaseTag = text.substr(0, text.find('+'));
  return version;
}

bool CompareVersions(const Version& a, const Version& b) {
  if (Numbers(a) != Numbers(b)) return Numbers(a) < Numbers(b);
  // With equal numbers, a prerelease is older than the release.
  if (!a.prerelease || !b.prerelease) return a.prerelease;
  return std::ranges::lexicographical_compare(base::Split(a.prereleaseTag, '.'), base::Split(b.prereleaseTag, '.'), {},
                                              Rank, Rank);
}

}  // namespace launcher
