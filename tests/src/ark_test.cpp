/*
 * Checks how files are read out of a game's archives, a header with the table and the parts that
 * hold the contents. Sample builds a small set in memory and Archives writes it into a temporary
 * game folder; a test then overwrites the header or a part and reads a file by name. Read gives
 * either the contents or the logged failure, so one comparison covers both outcomes.
 */
#include "src/ark.h"

#include <gtest/gtest.h>

#include <memory>

#include "src/title_profile.h"
#include "standin/guest/data/game_data.h"
#include "tests/support/corruption.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace sl2 {
namespace {

base::Bytes Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Two files are called xbox_shaders, one in songs and one at the root, so a lookup by name alone
// could return the wrong one. The second part's path can be chosen, to place it outside the game
// folder.
guest::GameFiles Sample(const std::string& secondPart = "gen/b.ark") {
  return guest::BuildArchives({{"gen/a.ark", {{"songs", "xbox_shaders", Bytes("no")}, {".", "packed", Bytes("z"), 9}}},
                               {secondPart, {{".", "first", Bytes("1")}, {".", "xbox_shaders", Bytes("shaders")}}}},
                              /*seed=*/1);
}

class Archives {
 public:
  explicit Archives(const guest::GameFiles& files = Sample()) {
    for (const auto& [path, contents] : files) Write(path, contents);
  }

  std::filesystem::path Root() const { return folder_ / "game"; }
  void Write(const std::string& path, base::ByteSpan contents) const { test::WriteFile(Root() / path, contents); }

  // The file's contents, or else what was logged.
  std::string Read(std::string_view file) const {
    const test::LogCapture log;
    base::Bytes bytes;
    // The capture starts just before the reading, so the text holds the messages of this call
    // alone.
    return ReadArkFile(Root(), file, bytes) ? std::string(base::AsText(bytes)) : "failed: " + log.Text();
  }

 private:
  test::TempFolder folder_;
};

TEST(Ark, FindsFilesByFolderAndName) {
  const Archives archives;
  // A path with "./" and one without a folder both mean the root; the case of the letters counts.
  EXPECT_EQ(archives.Read("./xbox_shaders"), "shaders");
  EXPECT_EQ(archives.Read("first"), "1");
  EXPECT_EQ(archives.Read("songs/xbox_shaders"), "no");
  EXPECT_EQ(archives.Read("./First"), "failed: [ark] ./First: not in the archives' table\n");
  EXPECT_EQ(archives.Read("packed"), "failed: [ark] packed: compressed in the archive, not read\n");

  std::string handed;
  const auto& profile = GetTitleProfile();
  profile.shader_reader(
      archives.Root(),
      [&](const uint8_t* bytes, size_t size) {
        // Copies the bytes inside the callback, so the check does not depend on how long the
        // reader keeps its buffer.
        handed = base::AsText({bytes, size});
      },
      profile);
  EXPECT_EQ(handed, "shaders");
}

TEST(Ark, ASeedOfZeroInvertsEveryByte) {
  const Archives archives;
  base::Bytes header = Sample()[guest::kArkHeaderPath];
  uint64_t key = 1;
  // Takes off the key stream of Sample's seed 1 and leaves each byte inverted. The first key is
  // 16807, 0x41A7, so the byte at 4 is XORed with 0xA7 ^ 0xFF = 0x58. A key of zero stays zero
  // under the multiplication, which is why one mask fits all bytes.
  for (size_t at = 4; at < header.size(); ++at)
    header[at] ^= static_cast<uint8_t>((key = key * 16807 % 2147483647) ^ 0xFF);
  // The seed lies unencrypted in the first four bytes, lowest first, so clearing this one turns 1
  // into 0.
  header[0] = 0;
  archives.Write(guest::kArkHeaderPath, header);
  EXPECT_EQ(archives.Read("first"), "1");
}

TEST(Ark, RefusesEveryCutHeader) {
  const Archives archives;
  const base::Bytes header = Sample()[guest::kArkHeaderPath];
  for (size_t size = 0; size < header.size(); ++size) {
    archives.Write(guest::kArkHeaderPath, {header.data(), size});
    // Below 8 bytes the header counts as unread, from 8 to 15 as a wrong version; from 16 on the
    // reading fails without a message.
    const std::string logged = size < 8    ? "[ark] gen/main_xbox.hdr not read\n"
                               : size < 16 ? "[ark] main_xbox.hdr: not a version 5 header\n"
                                           : "";
    EXPECT_EQ(archives.Read("first"), "failed: " + logged) << size;
  }
}

TEST(Ark, RefusesAPartOutsideTheGameFolder) {
  // The part is really written, beside the game folder, so it is its path that is refused and not
  // a missing file.
  EXPECT_EQ(Archives(Sample("../b.ark")).Read("first"), "failed: [ark] ../b.ark not opened\n");
}

TEST(Ark, AllocatesNothingForAFileThatItsPartDoesNotHold) {
  const Archives archives;
  // The last byte of "shaders" is gone while the header still gives the full size.
  archives.Write("gen/b.ark", Bytes("1shader"));
  base::Bytes bytes;
  EXPECT_FALSE(ReadArkFile(archives.Root(), "xbox_shaders", bytes));
  EXPECT_EQ(bytes.capacity(), 0u);
}

CORRUPTION_ROW(ArkHeader, Sample()[guest::kArkHeaderPath],
               [archives = std::make_shared<Archives>()](base::ByteSpan header) {
                 // Only the header changes between inputs; the parts stay, in a folder that copies
                 // of this lambda share.
                 archives->Write(guest::kArkHeaderPath, header);
                 return archives->Read("xbox_shaders") == "shaders";
               })

}  // namespace
}  // namespace sl2
