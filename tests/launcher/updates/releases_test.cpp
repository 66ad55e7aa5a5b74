/*
 * Checks the parsing behind the update check without any network: version strings and their order,
 * the JSON release list, and release notes turned into plain blocks. ParseReleases builds on the
 * other two steps' input: it keeps entries with a readable version, from which NewerRelease picks
 * one, and carries the raw notes that ParseReleaseNotes takes later. The last test sends damaged
 * copies of the sample list down that same path.
 */
#include "launcher/updates/releases.h"

#include <gmock/gmock.h>

#include "launcher/updates/release_notes.h"
#include "tests/support/corruption.h"
#include "tests/support/launcher/launcher_log.h"

namespace launcher {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

// Only the first two entries are usable. The others are a draft, fields of the wrong type, a tag
// without a version and a bare number; each is dropped alone, without spoiling the list.
constexpr char kList[] = R"([
  {"tag_name": "v1.0.0", "body": "## Fixes\n- [one](x)\n> <b>two</b>", "assets": [
    {"name": "app-linux.zip", "digest": "sha256:00", "size": 1},
    {"name": "app-windows.ZIP", "browser_download_url": "https://a", "digest": "sha256:AB", "size": 7},
    {"name": "app-Windows.zip"},
    {"name": "app-windows.ZIP.sha256", "browser_download_url": "https://b"}]},
  {"tag_name": "v2.0.0", "prerelease": true},
  {"tag_name": "v3.0.0", "draft": true},
  {"tag_name": "v4.0.0", "prerelease": "no"},
  {"tag_name": "v5.0.0", "assets": [{"name": "a.zip", "size": "big"}]},
  {"tag_name": "nightly"},
  7])";

TEST(Version, ReadsLenientlyAndOrdersBySemanticVersioning) {
  // A missing patch is 0, a fourth number and build data are ignored, and a suffix without a
  // hyphen is no prerelease.
  const std::pair<const char*, const char*> equal[] = {
      {"v1.2", "1.2.0"}, {"1.2beta", "1.02"}, {"1.2.3.4", "V1.2.3+b"}, {"1.1234567", "1.123456"}, {"1.0-a+b", "1.0-a"}};
  for (const auto& [a, b] : equal) EXPECT_TRUE(ParseVersion(a).SameAs(ParseVersion(b))) << a;
  for (const char* text : {"", "V3", "1.", "nightly"}) EXPECT_FALSE(ParseVersion(text).valid) << text;

  // A numeric prerelease part sorts by value, even past nine digits, and below letters; 2 comes
  // before 11, and each prerelease before its release.
  const char* rising[] = {"0.9.9",
                          "1.0.0-999999999",
                          "1.0.0-1000000000",
                          "1.0.0-alpha",
                          "1.0.0-alpha.1",
                          "1.0.0-alpha.beta",
                          "1.0.0-beta.2",
                          "1.0.0-beta.11",
                          "1.0.0",
                          "1.2",
                          "1.10"};
  for (size_t a = 0; a < std::size(rising); ++a) {
    // Compares each pair in both orders and each version with itself, so an answer of "less" for
    // equal versions fails too.
    for (size_t b = 0; b < std::size(rising); ++b) {
      EXPECT_EQ(CompareVersions(ParseVersion(rising[a]), ParseVersion(rising[b])), a < b)
          << rising[a] << " " << rising[b];
    }
  }
}

TEST(Releases, KeepsTheUsableOnesNewestFirstAndOffersBetasOnlyWhenWanted) {
  const UpdateCheck check = ParseReleases(kList);
  ASSERT_THAT(check.releases, ElementsAre(Field(&Release::tag, "v2.0.0"), Field(&Release::tag, "v1.0.0")));
  const Release& stable = check.releases[1];
  // The first archive is for Linux and the third has no address. The digest is lowercased, and the
  // checksum file is the asset named like the archive plus ".sha256".
  EXPECT_EQ(
      std::tie(stable.archiveName, stable.archiveUrl, stable.archiveSize, stable.archiveSha256, stable.checksumUrl),
      std::tuple("app-windows.ZIP", "https://a", 7u, "ab", "https://b"));
  // The result points into check.releases, so `check` must outlive it.
  EXPECT_EQ(check.NewerRelease(ParseVersion("0.1.0"), false), &stable);
  EXPECT_EQ(check.NewerRelease(ParseVersion("0.1.0"), true), &check.releases[0]);
  EXPECT_EQ(check.NewerRelease(ParseVersion("1.0.0"), false), nullptr);
}

TEST(Releases, TakesASingleObjectButNothingElse) {
  EXPECT_EQ(ParseReleases(R"({"tag_name": "1.0"})").releases.size(), 1u);
  EXPECT_TRUE(ParseReleases("[]").ok);
  for (const char* body : {"", "null", "\"1.0\"", "[{"}) EXPECT_EQ(ParseReleases(body).error, "unexpected answer");
}

TEST(Releases, RefuseAListTooLargeToParseSafely) {
  constexpr size_t kMost = 8 * 1024 * 1024;
  // Spaces between brackets are valid JSON at any length, so only the size decides.
  const auto list = [](size_t size) { return "[" + std::string(size - 2, ' ') + "]"; };
  EXPECT_TRUE(ParseReleases(list(kMost)).ok);

  const test::LauncherLog log;
  EXPECT_EQ(ParseReleases(list(kMost + 1)).error, "unexpected answer");
  EXPECT_TRUE(log.Has("the release list has 8388609 bytes, more than the 8388608 a list may have"));
}

TEST(ReleaseNotes, BecomeBlocksOfPlainText) {
  using Kind = NotesBlock::Kind;
  // "-item" and "1234. digits" are no list markers here and continue the item before them. The
  // indented "two" gets level 1, the [!NOTE] line disappears, and <br> splits the paragraph.
  const std::vector<NotesBlock> expected = {
      {Kind::Heading, "Fixes"},
      {Kind::Item, "one -item 1234. digits"},
      {Kind::Item, "two", 1},
      {Kind::Item, "three"},
      {Kind::Quote, "Be careful"},
      {Kind::Paragraph, "Bold with a link and "},
      {Kind::Paragraph, "init snake_case a < b [c]"},
  };
  EXPECT_EQ(ParseReleaseNotes("## Fixes\r\n- one\n-item\n1234. digits\n  * two\n1) three\n> [!NOTE]\n> Be\n>careful\n"
                              "**Bold** with [a link](p) and ![pic](x)\n<br>\n__init__ `snake_case`\na < b [c]"),
            expected);
}

// Notes are parsed for whatever releases survive the damage; their blocks are ignored, as only
// getting through matters.
CORRUPTION_ROW(ReleaseList, base::AsBytes(kList), [](base::ByteSpan bytes) {
  const UpdateCheck check = ParseReleases(base::AsText(bytes));
  for (const Release& release : check.releases) std::ignore = ParseReleaseNotes(release.notes);
  return check.ok;
})

}  // namespace
}  // namespace launcher
