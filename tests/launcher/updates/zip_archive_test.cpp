/*
 * Reads archives held in memory and compares the files, or the text of the first failure, with
 * what is expected. Archives from disk must give the same tree as a folder that is already
 * unpacked, while a small archive made in memory has one field at a time overwritten to draw out
 * its message. Unpack serves both, and the corruption row reduces its result to a yes or no.
 */
#include "launcher/updates/zip_archive.h"

#include <gtest/gtest.h>

#include "tests/support/corruption.h"
#include "tests/support/files.h"
#include "tests/support/zip_writer.h"

namespace launcher {
namespace {

std::filesystem::path Packed() { return test::BuildFolder() / "tests/launcher/updates/packed"; }

// The first failure's text; empty when every file was read.
std::string Unpack(std::string_view bytes, test::Tree& files) {
  ZipArchive archive;
  std::string error;
  base::Bytes contents;
  if (!archive.Open(base::Bytes(bytes.begin(), bytes.end()), error)) return error;
  for (const ZipEntry& entry : archive.Entries()) {
    if (!archive.ReadEntry(entry, contents, error)) return error;
    if (!entry.IsFolder()) files[entry.name] = base::AsText(contents);
  }
  return {};
}

TEST(ZipArchive, ReadsOtherWritersArchivesAsUnzipDoes) {
  const test::Tree expected = test::ReadTree(Packed() / "unpacked");
  // Two empty trees would compare equal, so a missing folder has to fail here.
  ASSERT_GT(expected.size(), 10u);
  for (const char* name : {"stored.zip", "deflated.zip", "streamed.zip", "python.zip"}) {
    test::Tree files;
    EXPECT_EQ(Unpack(test::ReadFile(Packed() / name), files), "") << name;
    EXPECT_TRUE(files == expected) << name;
  }
}

TEST(ZipArchive, NamesWhatIsWrong) {
  const std::string good = test::MakeZip({{"d\\f", "12345"}});
  const size_t central = good.find("PK\1\2"), end = good.find("PK\5\6");
  // Patches a copy and keeps its length, so the offsets in central and end stay right for every
  // case.
  const auto with = [&](size_t offset, std::string_view bytes) {
    return std::string(good).replace(offset, bytes.size(), bytes);
  };
  // A zip comment holds at most 65535 bytes, so the end record is still found behind that many and
  // no longer behind one more. The escapes are octal: "\16" is method 14, and "\10" is method 8,
  // deflate, claimed for bytes that are stored plainly. Offset 24 claims 6 bytes for a file of 5,
  // and "\2" at the end record counts two entries where there is one.
  const std::pair<std::string, const char*> cases[] = {
      {good + std::string(65535, 'c'), ""},
      {test::MakeZip({}), ""},
      {good + std::string(65536, 'c'), "not a zip archive"},
      {with(end + 10, "\xFF\xFF"), "unsupported zip archive (ZIP64)"},
      {with(end + 10, "\2"), "damaged zip archive"},
      {with(central + 8, "\1"), "unsupported zip entry (encrypted or ZIP64): d/f"},
      {with(central + 10, "\16"), "unsupported compression in d/f"},
      {with(central + 10, "\10"), "damaged zip archive: d/f"},
      {with(central + 24, "\6"), "damaged zip archive: d/f"},
      {with(central + 42, "\1"), "damaged zip archive: d/f"},
      {with(good.find("12345"), "0"), "damaged zip archive (CRC): d/f"},
  };
  for (const auto& [bytes, expected] : cases) {
    test::Tree files;
    EXPECT_EQ(Unpack(bytes, files), expected);
  }
}

CORRUPTION_ROW(Zip, base::AsBytes(test::ReadFile(Packed() / "small.zip")), [](base::ByteSpan bytes) {
  test::Tree files;
  return Unpack(base::AsText(bytes), files).empty();
})

}  // namespace
}  // namespace launcher
