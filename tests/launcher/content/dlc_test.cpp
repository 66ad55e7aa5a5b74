/*
 * Tests how the launcher finds DLC packages in a folder of the player's, remembers which are on,
 * and deals with copies already extracted into the title folder. The fixture names a temporary
 * folder as the library; reading the library scans it and also writes content_packages.txt, the
 * list of packages that are turned on, so tests read the library first and then look at that file.
 * The player's choices live apart from it, in dlc_library.txt. Sweep repeats a change with file
 * operations failing and compares the title folder before and after.
 */
#include <gmock/gmock.h>

#include "launcher/content/content_package.h"
#include "launcher/content/dlc_files.h"
#include "launcher/content/dlc_list_model.h"
#include "launcher/content/size_texts.h"
#include "launcher/texts/texts.h"
#include "platform/path.h"
#include "platform/system.h"
#include "tests/support/content/content_samples.h"
#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/launcher/launcher_log.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using platform::ToUtf8;
using test::PackageBytes;
using test::PackageSample;
using test::ReadFile;
using test::Tree;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

constexpr uint32_t kRelatedTitle = 0x5D4E0623, kOtherTitle = 0x11112222;
constexpr char kComment[] = "# The DLC page's folder and the player's choices (paths in the folder).\r\n";

class DlcTest : public testing::Test {
 protected:
  // A constructor cannot use ASSERT, which returns from the function. Each test begins with a
  // library file that holds the folder and no choices.
  DlcTest() { EXPECT_TRUE(SetDlcLibraryFolder(home, packages.Path())); }

  void AddPackage(std::string_view path, const PackageSample& sample) {
    test::WriteFile(packages / path, PackageBytes(sample));
  }

  // Lays out an extracted copy, in the folder of those turned on or of those turned off. The
  // header with its display name lies in the same place for both, and an empty name leaves it out.
  void AddCopy(const std::string& folder, std::u16string_view name, std::size_t bytes, bool on = true) {
    test::WriteFile(title / (on ? "00000002" : "Disabled DLC") / folder / "songs/data", std::string(bytes, 'x'));
    if (!name.empty()) test::WriteFile(title / "Headers/00000002" / (folder + ".header"), test::CopyHeaderBytes(name));
  }

  // Reads the library anew on each call, and so writes content_packages.txt anew too.
  std::vector<std::string> Scanned(std::string DlcLibraryPackage::*field) {
    std::vector<std::string> values;
    for (const DlcLibraryPackage& package : ReadDlcLibrary(home).packages) values.push_back(package.*field);
    return values;
  }

  std::string PackageList(std::initializer_list<const char*> paths) {
    std::string text = "# Written by the launcher's DLC page: the packages of " + ToUtf8(packages.Path()) +
                       " turned on for this game, read where they are.\r\n";
    // The order counts, as the file is compared as a whole: it is that of the scan, by display
    // name and not by path.
    for (const char* path : paths) text += ToUtf8(packages.Path() / fs::path(path).make_preferred()) + "\r\n";
    return text;
  }

  std::string LibraryFile(const std::string& choices) {
    // The inner parentheses are needed: kComment + "folder=" would add two pointers, which does
    // not compile.
    return kComment + ("folder=" + ToUtf8(packages.Path())) + "\r\n" + choices;
  }

  // Each round starts from the title folder as it is now. `check` gets the work's result and whether all is as before.
  void Sweep(const std::function<bool()>& work, const std::function<void(bool succeeded, bool unchanged)>& check) {
    const Tree before = test::ReadTree(title);
    // The body runs once for each round, so it has to put the folder and the log back itself; what
    // a failed round left would otherwise count against the next.
    test::SweepFileFailures([&](test::FaultyRun& run) {
      fs::remove_all(title);
      test::WriteTree(title, before);
      log.Clear();
      bool succeeded = false;
      run([&] { succeeded = work(); });
      // Work may fail only where a failure was injected, and then it has to say so in the log.
      EXPECT_TRUE(succeeded || (run.Faulted() && log.Has("DLC: could not ")));
      check(succeeded, test::ReadTree(title) == before);
    });
  }

  test::LauncherLog log;
  test::TempFolder installation, packages;
  // Both paths are made from `installation`, which therefore has to be declared before them.
  fs::path home = installation.Path();
  fs::path title = installation / "userdata/0000000000000000/5D4E0711";
};

TEST_F(DlcTest, TheScanListsContentAndNothingElse) {
  AddPackage("a", {.displayName = u"alpha  ", .magic = "PIRS", .displayNameSlot = 17});
  AddPackage("1/2/3/4/5/6/deep", {.displayName = u"Zeta ü", .magic = "CON "});
  AddPackage("nameless.pkg", {.titleId = kOtherTitle});
  AddPackage("own songs", {.displayName = u"Own", .titleId = kRelatedTitle, .contentType = 1, .rootFolder = "Songs"});
  // 5905 bytes are the shortest header that is read; the file with 5904 below is left out. The
  // hash tables and the content may be missing.
  test::WriteFile(packages / "header only", PackageBytes({u"Own songs"}).substr(0, 5905));

  test::WriteFile(packages / "too short", PackageBytes({u"no"}).substr(0, 5904));
  // Six folders down is still searched, as "deep" above shows; the seventh is not.
  AddPackage("1/2/3/4/5/6/7/too deep", {u"no"});
  AddPackage("magic", {.magic = "CONX"});
  // Type 1 alone is a saved game. Only the root folder "Songs" made the package "own songs" above
  // count as content.
  AddPackage("our save", {.contentType = 1});
  AddPackage("their save", {.titleId = kRelatedTitle, .contentType = 1, .rootFolder = "saves"});
  AddPackage("theme", {.contentType = 0x30000});
  if (!platform::kWindows) {
    // The list has one path to a line, so a name with a line break cannot be written to it. The
    // link leads back to the folder itself and would make a scan that follows it go round in
    // circles.
    AddPackage("line\nbreak", {u"no"});
    fs::create_directory_symlink(packages.Path(), packages / "loop");
  }

  // Capitals sort before small letters, so "Zeta ü" precedes "alpha". The spaces after "alpha" are
  // gone, and a package without a display name goes by its file name.
  EXPECT_THAT(Scanned(&DlcLibraryPackage::displayName),
              ElementsAre("Own", "Own songs", "Zeta ü", "alpha", "nameless.pkg"));
  // The related title counts as this game's. "nameless.pkg" belongs to another title, so it is
  // neither counted nor turned on by default.
  EXPECT_EQ(ReadDlcLibrary(home).CountForThisGame(), 4);
  EXPECT_EQ(ReadFile(title / "content_packages.txt"),
            PackageList({"own songs", "header only", "1/2/3/4/5/6/deep", "a"}));
}

TEST_F(DlcTest, TheFileTableIsFollowedAlongItsChainPastTheFirstHashTables) {
  // With two copies of each table, data block 170 is the 176th block after the first table, and its own table the
  // 174th.
  constexpr std::size_t kBlock = 4096, kFirst = test::kPackageHashTable;
  std::string bytes = PackageBytes({.rootFolder = "Last"});
  const std::string lastTable = bytes.substr(kFirst + kBlock);
  // Cut first and then lengthened, so that the blocks in between are zeros and hold nothing of the
  // old table.
  bytes.resize(kFirst);
  bytes.resize(kFirst + 176 * kBlock);
  // This lands 176 blocks after the first table: 2 copies of that table, 170 data blocks, 2 copies
  // of the next level's table and 2 of the second table come before it.
  bytes += PackageBytes({.rootFolder = "First"}).substr(kFirst + kBlock);
  // Data block 5 lies after the 2 copies of the first table, hence 2 + 5. The chain thus leads
  // backwards, from block 170 to block 5, and a reader that just takes the next block finds no
  // second table.
  bytes.replace(kFirst + (2 + 5) * kBlock, kBlock, lastTable);
  // The length has to be given, since the text begins with a zero byte and would otherwise be
  // empty. 0xAA is 170, the block where the file table starts, and the 2 is its number of blocks.
  bytes.replace(0x37B, 4, std::string("\0\2\0\xAA", 4));
  // Block 170 is the first that the second table describes, so its entry is at the table's start.
  // The link follows a hash of 20 bytes, and its low 24 bits name block 5 as the next.
  base::StoreBig<uint32_t>(&bytes[kFirst + 174 * kBlock + 20], 0x80000005);
  test::WriteFile(packages / "p", bytes);
  EXPECT_THAT(ReadPackageHeader(packages / "p")->rootFolders, ElementsAre("first", "last"));
}

TEST_F(DlcTest, TheTitlesThumbnailIsPreferredWhenItIsSound) {
  const std::string png = "\x89PNG\r\n\x1A\n";
  std::string bytes = PackageBytes({});
  // The content's picture begins at 0x171A and the title's at 0x571A, 16,384 bytes later, which is
  // also the most that a picture may have. The letter after the signature tells which one was
  // read.
  bytes.replace(0x171A, 9, png + 'c').replace(0x571A, 9, png + 't');
  base::StoreBig<uint32_t>(&bytes[0x1712], 9);
  // The title's picture is taken from 9 to 16,384 bytes. With 8 it has a signature and no more,
  // with 16,385 it is larger than its place, and the content's picture is used instead.
  for (const auto& [size, last] : {std::pair<uint32_t, char>{9, 't'}, {16384, 't'}, {8, 'c'}, {16385, 'c'}}) {
    base::StoreBig(&bytes[0x1716], size);
    test::WriteFile(packages / "p", bytes);
    const base::Bytes picture = ReadPackageThumbnail(packages / "p");
    ASSERT_EQ(picture.size(), last == 't' ? size : 9);
    EXPECT_EQ(picture[8], last);
  }
  // The title's place ends at 0x571A + 16,384 = 38,682. One byte less and neither picture is read,
  // though the content's is still whole.
  fs::resize_file(packages / "p", 38'681);
  EXPECT_THAT(ReadPackageThumbnail(packages / "p"), IsEmpty());
}

TEST_F(DlcTest, OnlyChoicesAgainstTheDefaultAreKept) {
  AddPackage("b/ours", {u"A"});
  AddPackage("theirs", {u"B", kOtherTitle});
  DlcLibrary library = ReadDlcLibrary(home);
  // Sorted by display name, 0 is "b/ours", on by default, and 1 is "theirs", off by default. Both
  // switches go against the default, so both are written down; index 2 is past the end and is
  // refused.
  EXPECT_TRUE(SetDlcPackageOn(home, library, 0, false) && SetDlcPackageOn(home, library, 1, true));
  EXPECT_FALSE(SetDlcPackageOn(home, library, 2, true));
  // The choices are kept with a backslash on every platform, unlike the paths in
  // content_packages.txt, which have the platform's own separator.
  EXPECT_EQ(ReadFile(title / "dlc_library.txt"), LibraryFile("on=theirs\r\noff=b\\ours\r\n"));
  EXPECT_EQ(ReadFile(title / "content_packages.txt"), PackageList({"theirs"}));

  library = ReadDlcLibrary(home);
  EXPECT_EQ(ReadFile(title / "content_packages.txt"), PackageList({"theirs"}));
  EXPECT_TRUE(SetDlcPackageOn(home, library, 0, true) && SetDlcPackageOn(home, library, 1, false));
  // Back at their defaults, the packages need no line any more.
  EXPECT_EQ(ReadFile(title / "dlc_library.txt"), LibraryFile(""));
  EXPECT_EQ(ReadFile(title / "content_packages.txt"), PackageList({"b/ours"}));
}

TEST_F(DlcTest, TheLibraryFileIsReadLeniently) {
  test::WriteFile(title / "dlc_library.txt", "folder=a\nFolder=x\n on=x\noff\n\r\noff=k \r\r\nfolder=b\non=");
  // The last folder wins. "Folder=x", " on=x" and "off" are no known keys and are passed over, all
  // carriage returns at a line's end go, but the space in "k " stays as part of the name.
  EXPECT_THAT(*ReadDlcLibraryFile(home), FieldsAre(fs::path("b"), ElementsAre(""), ElementsAre("k ")));
  // A line break in the folder's name would put a second line, a choice, into the file.
  EXPECT_FALSE(SetDlcLibraryFolder(home, "c\noff=k"));
  EXPECT_TRUE(SetDlcLibraryFolder(home, packages.Path()));
  EXPECT_EQ(ReadFile(title / "dlc_library.txt"), LibraryFile("on=\r\noff=k \r\n"));
}

TEST_F(DlcTest, AnAbsentDriveOrAnUnreadableLibraryChangesNothing) {
  AddPackage("a", {u"A"});
  ASSERT_TRUE(ReadDlcLibrary(home).folderAvailable);
  const Tree before = test::ReadTree(title);
  fs::remove_all(packages.Path());
  // While the folder is away, the list is left as it was, so the packages are still on when the
  // drive comes back. Only a library without a folder, as set below, takes the list away.
  EXPECT_THAT(ReadDlcLibrary(home), FieldsAre(packages.Path(), false, IsEmpty()));
  test::FaultyRun(1)([&] { (void)ReadDlcLibrary(home); });
  EXPECT_TRUE(log.Has("could not read"));
  EXPECT_EQ(test::ReadTree(title), before);

  EXPECT_TRUE(SetDlcLibraryFolder(home, {}));
  (void)ReadDlcLibrary(home);
  EXPECT_FALSE(fs::exists(title / "content_packages.txt"));
}

TEST_F(DlcTest, ASwitchThatCannotBeSavedGoesBack) {
  AddPackage("a", {u"A"});
  AddPackage("b", {u"B"});
  test::WriteFile(title / "dlc_library.txt", LibraryFile("off=b\r\n"));
  const DlcLibrary scanned = ReadDlcLibrary(home);
  DlcLibrary library;
  // Each round starts from a fresh copy of the scan, since the call changes the library it is
  // given.
  Sweep([&] { return SetDlcPackageOn(home, library = scanned, 0, false); },
        [&](bool succeeded, bool unchanged) {
          EXPECT_NE(succeeded, unchanged);
          EXPECT_NE(succeeded, library.packages[0].on);
          EXPECT_TRUE(unchanged || ReadFile(title / "dlc_library.txt") == LibraryFile("off=a\r\noff=b\r\n"));
        });
  Sweep([&] { return SetDlcLibraryFolder(home, "elsewhere"); },
        [&](bool succeeded, bool unchanged) {
          EXPECT_NE(succeeded, unchanged);
          // The first sweep ended with a round that succeeded, so the folder now has both choices.
          // They outlive the change of folder, saved or not.
          EXPECT_THAT(ReadDlcLibraryFile(home)->offList, ElementsAre("a", "b"));
        });
}

TEST_F(DlcTest, CopiesAreMatchedByFileNameOrByAUniqueNameAndSize) {
  // Each row is a package of 1000 bytes and a copy. The copy of 950 bytes is put among those
  // turned off, to show that it is matched there too.
  const std::tuple<const char*, const char16_t*, const char*, const char16_t*, int> cases[] = {
      {"a/Same", u"1", "SAME", u"", 10},
      {"b/same", u"2", "unrelated", u"", 10},
      {"p3", u"3 Song", "c3", u"3 SONG", 950},
      {"p4", u"4", "c4", u"4", 1000},
      {"p5", u"5", "c5", u"5", 949},
      {"p6", u"6", "c6", u"6", 1001},
      {"p7", u"7 twin", "c7", u"7 twin", 1000},
      {"p8", u"7 TWIN", "c8", u"", 1000},
  };
  for (const auto& [file, name, copy, headerName, bytes] : cases) {
    AddPackage(file, {.displayName = name, .contentSize = 1000});
    AddCopy(copy, headerName, bytes, bytes != 950);
  }
  // An equal file name is enough, whatever the size, but one copy serves one package only. A
  // display name needs 950 to 1000 bytes, so 949 and 1001 fail, and two packages named "7 twin"
  // but for case match nothing.
  EXPECT_THAT(Scanned(&DlcLibraryPackage::copyName), ElementsAre("SAME", "", "c3", "c4", "", "", "", ""));
  // Packages that have a copy are not listed, as their songs are in the title folder already.
  EXPECT_EQ(ReadFile(title / "content_packages.txt"), PackageList({"b/same", "p5", "p6", "p8", "p7"}));

  const Tree originals = test::ReadTree(packages.Path());
  // The three matched copies have 10 + 950 + 1000 bytes. Of the eight copies five remain, which
  // have no package to replace them.
  EXPECT_THAT(FreeDlcCopies(home, ReadDlcLibrary(home)), FieldsAre(3, 1960));
  EXPECT_EQ(ListInstalledDlc(home).size(), 5);
  EXPECT_TRUE(test::ReadTree(packages.Path()) == originals);
}

TEST_F(DlcTest, CopiesMoveBetweenTheirFolders) {
  AddCopy("one", u"Zeta  ", 10);
  AddCopy("alpha", u"", 5, false);
  test::WriteFile(title / "00000002/a file", "");
  EXPECT_THAT(ListInstalledDlc(home),
              ElementsAre(FieldsAre("one", "Zeta", 10, true), FieldsAre("alpha", "alpha", 5, false)));

  const fs::path list = title / "Disabled DLC/turned on by the player.txt";
  EXPECT_TRUE(SetExtractedCopyOn(home, {"alpha"}, true));
  EXPECT_EQ(ReadFile(list), "alpha\r\n");
  EXPECT_EQ(ReadFile(title / "00000002/alpha/songs/data"), "xxxxx");
  EXPECT_TRUE(SetExtractedCopyOn(home, {"alpha"}, false));
  // The list goes with its last name, instead of staying behind empty.
  EXPECT_FALSE(fs::exists(list));

  AddCopy("one", u"", 3, false);
  const Tree before = test::ReadTree(title);
  EXPECT_FALSE(SetExtractedCopyOn(home, {"one"}, true)) << "the other folder has one of that name";
  // Names that would lead out of the copies' folder, or to the folder itself. Windows drops dots
  // at the end of a name, so "..." is among them.
  for (const char* name : {"", ".", "..", "...", "one/songs", "..\\Headers", "c:one"}) {
    EXPECT_FALSE(SetExtractedCopyOn(home, {name}, false) || DeleteExtractedCopy(home, name)) << name;
  }
  EXPECT_EQ(test::ReadTree(title), before);
}

TEST_F(DlcTest, ACopyThatCannotBeMovedOrDeletedSaysSo) {
  AddCopy("one", u"One", 10, false);
  test::WriteFile(TurnedOnListPath(home), "other \r\n");
  Sweep([&] { return SetExtractedCopyOn(home, {"one"}, true); },
        [&](bool succeeded, bool unchanged) {
          EXPECT_NE(succeeded, unchanged);
          // The list is written again in order, and without the space that stood after "other".
          EXPECT_TRUE(unchanged || ReadFile(TurnedOnListPath(home)) == "one\r\nother\r\n");
        });

  // The sweep left "one" turned on, so a copy of that name is now in both folders and deleting has
  // to remove the two.
  AddCopy("one", u"", 10, false);
  Sweep([&] { return DeleteExtractedCopy(home, "one"); },
        [&](bool succeeded, bool) {
          EXPECT_NE(succeeded, fs::exists(title / "00000002/one") || fs::exists(title / "Disabled DLC/one"));
          // A deletion may stop halfway, so `unchanged` is not asked for. The header goes last:
          // while it is there, what remains of the copy keeps its display name.
          EXPECT_TRUE(succeeded || fs::exists(CopyHeaderPath(home, "one")));
          EXPECT_TRUE(ReadTurnedOnList(home)->contains("other"));
        });
  EXPECT_FALSE(fs::exists(CopyHeaderPath(home, "one")));
  EXPECT_EQ(ReadFile(TurnedOnListPath(home)), "other\r\n");
}

TEST_F(DlcTest, TheListPutsThisGameFirstAndForeignTitlesLast) {
  AddPackage("a", {u"a", kOtherTitle, u""});
  AddPackage("b", {u"b", kRelatedTitle, u"Rare name"});
  AddPackage("c", {u"c", kRelatedTitle, u"Usual name"});
  AddPackage("d", {u"d", kRelatedTitle, u"Usual name"});
  AddPackage("e", {u"e"});
  AddPackage("f", {u"f"});
  AddCopy("f", u"", 1);
  std::vector<std::pair<std::string, std::size_t>> groups;
  for (const DlcListGroup& group : BuildDlcList(ReadDlcLibrary(home), ListInstalledDlc(home)).groups) {
    groups.emplace_back(group.title, group.rows.size());
    EXPECT_EQ(group.rows[0].alsoInFolder, group.HoldsCopies());
  }
  // "f" is shown once, as a copy in the unnamed group, which leaves "e" alone in the game's. The
  // related title takes the name that most of its packages give, 2 of 3, and the title without a
  // name shows its number.
  EXPECT_THAT(groups, ElementsAre(FieldsAre("Stagelark 2", 1), FieldsAre("", 1), FieldsAre("Usual name", 3),
                                  FieldsAre("11112222", 1)));
}

TEST(SizeTexts, AreBinaryAndInTheLanguagesNotation) {
  EXPECT_EQ(FormatContentSize(0), "1 MB");
  EXPECT_EQ(FormatContentSize(700 << 20), "700 MB");
  // 4,918,147,286 bytes are 4.58 times 2^30; counted in powers of ten they would be 4.9.
  EXPECT_EQ(FormatGigabytes(4'918'147'286), "4.6");
  SetActiveLanguage(Language::German);
  EXPECT_EQ(FormatContentSize(1 << 30), "1,0 GB");
  // The language holds for the whole process, so later tests would get the German comma.
  SetActiveLanguage(Language::English);
}

// The predicate for damaged packages. The thumbnail is read as well, so that its code meets the
// same bytes, but only the header decides the answer.
bool ReadsAsPackage(base::ByteSpan bytes) {
  static const test::TempFolder folder;
  test::WriteFile(folder / "package", bytes);
  (void)ReadPackageThumbnail(folder / "package");
  return ReadPackageHeader(folder / "package").has_value();
}

CORRUPTION_ROW(ContentPackage, base::AsBytes(PackageBytes({u"Song"})), ReadsAsPackage)

}  // namespace
}  // namespace launcher
