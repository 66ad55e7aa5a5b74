/*
 * Tests how the launcher gets from a disc image to an installed game: finding the game's folder,
 * judging the image, and extracting its files. CheckIso gives a verdict and a listing, and the
 * extraction works from that listing without judging the image again, so a test can change the
 * listing or cut the image in between. Files are written under temporary names and renamed into
 * place, the executable last, because its presence is what makes the game look installed. Sweeps
 * fail or stop the work at many points and compare the folder with its state before.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "base/text.h"
#include "launcher/content/extraction.h"
#include "launcher/content/game_folders.h"
#include "launcher/content/iso_check.h"
#include "platform/file_fault.h"
#include "platform/path.h"
#include "platform/system.h"
#include "tests/support/content/content_samples.h"
#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/flushes.h"
#include "tests/support/stopped_job.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Code = IsoCheck::Code;
using test::DiscEntry;
using test::Tree;

TEST(GameFolders, TheLastSwitchWinsOverTheDefaultFolder) {
  const test::TempFolder folder;
  EXPECT_FALSE(HasGameData(folder.Path(), " -v"));
  EXPECT_EQ(GameDataRoot(folder.Path(), ""), fs::path());
  // A folder named by the switch is believed without a look at the disk; only the default folder
  // has to hold the executable, whose name may be in any case.
  EXPECT_TRUE(HasGameData(folder.Path(), " --game_data_root=nowhere"));

  test::WriteFile(folder / "assets/DEFAULT.XEX", "");
  EXPECT_TRUE(HasGameData(folder.Path(), ""));
  // The last switch with a value wins. One without "=" at the end of the line is passed over, an
  // empty value leads back to the default, and a longer name is another switch. Relative paths
  // start at the launcher's folder, absolute ones stand as they are.
  const std::pair<std::string, fs::path> cases[] = {
      {" --game_data_root a --game_data_root=\"b c\"", folder / "b c"},
      {" --game_data_root=a --game_data_root", folder / "a"},
      {" --game_data_root a --game_data_root=", folder / "assets"},
      {" --game_data_roots=a", folder / "assets"},
      {" --game_data_root \"" + platform::ToUtf8(test::SourceFolder()) + '"', test::SourceFolder()},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(GameDataRoot(folder.Path(), line), expected) << line;
}

TEST(GameFolders, TheContentRootIsChosenOnceAndLeavesNoTestFile) {
  const test::TempFolder writable, blocked;
  EXPECT_EQ(ContentRoot(writable.Path()), writable / "userdata");
  EXPECT_TRUE(fs::is_empty(writable / "userdata"));

  test::WriteFile(blocked / "userdata", "a file in the way");
  const fs::path fallback = platform::KnownFolderPath(platform::KnownFolder::Documents) / "sl2";
  EXPECT_EQ(ContentRoot(blocked.Path()), fallback);
  fs::remove(blocked / "userdata");
  // With the obstacle gone, the answer stays the same. Otherwise saved games would be split
  // between two folders.
  EXPECT_EQ(ContentRoot(blocked.Path()), fallback);
}

TEST(GameFolders, TheTestFileOfAStoppedLauncherGoesAtTheNextStart) {
  test::SweepStoppedJob({
      .layOut = [](const fs::path&) {},
      .job = [](const fs::path& folder) { std::ignore = ContentRoot(folder); },
      .nextStart =
          [](const fs::path& folder, int, bool) {
            EXPECT_EQ(ContentRoot(folder), folder / "userdata");
            // Neither a stop before the test file was removed nor one after it may leave more than
            // the empty folder.
            EXPECT_EQ(test::ListTree(folder), std::set<std::string>{"userdata"});
          },
  });
}

// The executable has 68 bytes, and "empty" none, which makes it the one file that needs no bytes
// from the disc.
Tree GameFiles() {
  return {{"DEFAULT.XEX", test::GameExecutable()},
          {"empty", ""},
          {"gen/main.hdr", std::string(5000, 'h')},
          {"gen/songs/one.ark", "song"}};
}

std::string Game(const Tree& more = {}) {
  Tree files = more;
  // merge keeps the entries that are already there, so a file in `more` replaces the game's own of
  // that name.
  files.merge(GameFiles());
  return test::DiscPartition(files);
}

template <typename Damage>
std::string Damaged(Damage damage) {
  std::string partition = Game();
  damage(partition);
  return partition;
}

// The entry gets the sector of the table that it stands in, so that reading "songs" finds "songs"
// again without end. One sector as its size keeps it within the image: only the circle is wrong.
void PutDirectoryIntoItself(std::string& partition) {
  const DiscEntry songs(partition, "songs");
  songs.SetSector(songs.TableSector());
  songs.SetSize(test::kDiscSectorSize);
}

std::string Nested(int levels) {
  std::string path;
  while (levels-- > 0) path += "d/";
  return path + "file";
}

// The two files trade places on the disc, and so their order of copying and their bytes.
void SwapPlaces(DiscListing& listing, std::string_view a, std::string_view b) {
  // Both paths have to be in the listing, since the result of the search is used as it is. Paths
  // keep their position there; only place and size change hands.
  const auto listed = [&](std::string_view path) { return std::ranges::find(listing.files, path, &DiscFile::path); };
  std::swap(listed(a)->offset, listed(b)->offset);
  std::swap(listed(a)->size, listed(b)->size);
}

class DiscTest : public testing::Test {
 protected:
  IsoCheck Check(std::string_view partition, uint64_t offset = 0) {
    test::WriteDiscImage(image, partition, offset);
    return CheckIso(image);
  }

  // Waits for the job's end, however it ends, so callers look at the state themselves.
  ExtractionProgress Extract(const IsoCheck& iso) {
    job.Start(image, iso.listing, target);
    EXPECT_TRUE(test::WaitUntil([&] { return job.Progress().state != ExtractionState::Running; }));
    return job.Progress();
  }

  test::TempFolder folder;
  fs::path image = folder / "game.iso";
  fs::path target = folder / "assets";
  // Declared last and so destroyed first, before the temporary folder that it writes to.
  ExtractionJob job;
};

TEST_F(DiscTest, TheFilesComeOutAsTheyWentInAtEveryPartitionOffset) {
  // 18 bytes more than 8 MiB, so that the copy does not end on a round size.
  const std::string large = std::string(8 << 20, 'a') + "and a second piece";
  Tree expected = GameFiles();
  expected["café"] = large;
  for (const uint64_t offset : {0, 0xFD90000, 0x2080000, 0x18300000}) {
    SCOPED_TRACE(offset);
    // Names on the disc have one byte to a character: 0xE9 is é, which comes out as UTF-8.
    const IsoCheck iso = Check(Game({{"caf\xE9", large}}), offset);
    ASSERT_EQ(iso.code, Code::Supported);
    EXPECT_EQ(iso.listing.partitionOffset, offset);
    EXPECT_EQ(iso.fileSize, static_cast<int64_t>(fs::file_size(image)));

    // Files of the previous offset would otherwise hide one that was not written.
    fs::remove_all(target);
    const ExtractionProgress progress = Extract(iso);
    EXPECT_EQ(progress.state, ExtractionState::Done);
    EXPECT_EQ(progress.bytesDone, large.size() + 68 + 5000 + 4);
    EXPECT_EQ(progress.bytesTotal, progress.bytesDone);
    EXPECT_TRUE(test::ReadTree(target) == expected);
  }
}

TEST_F(DiscTest, EachKindOfImageGetsItsVerdict) {
  const std::tuple<const char*, std::string, Code> cases[] = {
      {"no descriptor", std::string(100'000, 'x'), Code::NotADisc},
      {"one magic only", Damaged([](std::string& p) { p[33 * test::kDiscSectorSize - 1] = '?'; }), Code::NotADisc},
      {"no file", test::DiscPartition({}), Code::Unreadable},
      {"executable below the root", test::DiscPartition({{"a/default.xex", test::GameExecutable()}}),
       Code::NoExecutable},
      {"no XEX2", Game({{"DEFAULT.XEX", "MZ"}}), Code::OtherGame},
      {"other title", Game({{"DEFAULT.XEX", test::GameExecutable(0x12345678)}}), Code::OtherGame},
      {"other version", Game({{"DEFAULT.XEX", test::GameExecutable(build::kTitleId, 1)}}), Code::OtherVersion},
      {"cut short", Damaged([](std::string& p) { p.resize(p.size() - test::kDiscSectorSize); }), Code::Unreadable},
      {"file past the end", Damaged([](std::string& p) { DiscEntry(p, "one.ark").SetSize(1 << 20); }),
       Code::Unreadable},
      {"directory in itself", Damaged(PutDirectoryIntoItself), Code::Unreadable},
      {"32 levels", Game({{Nested(32), "x"}}), Code::Supported},
      {"33 levels", Game({{Nested(33), "x"}}), Code::Unreadable},
  };
  for (const auto& [name, partition, code] : cases) EXPECT_EQ(Check(partition).code, code) << name;
  // One such name makes the whole image unreadable. The first three lead out of the target folder,
  // "nul.txt" and "COM1" are devices on Windows, and Windows drops a dot or a space at the end, so
  // that the file would get another name.
  for (const char* name : {"../out", "..\\out", "c:out", "nul.txt", "COM1", "dot.", "blank ", "line\nbreak"}) {
    EXPECT_EQ(Check(Game({{name, "x"}})).code, Code::Unreadable) << name;
  }
  EXPECT_EQ(CheckIso(folder / "missing.iso").code, Code::Unreadable);
}

TEST_F(DiscTest, AnEntryLinkedTwiceIsListedOnce) {
  // A directory's entries form a tree with links to the left and right. "empty" is reached by its
  // own link and now by that of "gen" too, and must not be listed a second time.
  const IsoCheck iso = Check(Damaged([](std::string& p) { DiscEntry(p, "gen").SetLeftLinkTo({p, "empty"}); }));
  EXPECT_EQ(iso.code, Code::Supported);
  EXPECT_EQ(iso.listing.files.size(), GameFiles().size());
  EXPECT_THAT(iso.listing.directories, testing::ElementsAre("gen", "gen/songs"));
}

TEST_F(DiscTest, AFailureAtAnyPointLosesNoFileAndAddsNone) {
  const IsoCheck iso = Check(Game());
  const Tree before = {{"DEFAULT.XEX", "old"}, {"gen/main.hdr", "old"}, {"mine.txt", "the player's"}};
  test::SweepFileFailures([&](test::FaultyRun& run) {
    fs::remove_all(target);
    test::WriteTree(target, before);
    ExtractionProgress progress;
    run([&] { progress = Extract(iso); });

    Tree after = test::ReadTree(target), complete = GameFiles();
    // insert does not overwrite, so of the old files only "mine.txt" is added; the other two are
    // expected in their new form.
    complete.insert(before.begin(), before.end());
    // An injected failure need not stop the extraction, but whoever reports success has to have
    // every file in place.
    if (progress.state == ExtractionState::Done) {
      EXPECT_EQ(after, complete);
      return;
    }
    EXPECT_TRUE(run.Faulted());
    EXPECT_EQ(progress.state, ExtractionState::Failed);
    EXPECT_NE(progress.error, "");
    // The player is told the file's own name, not the temporary one that was being written.
    EXPECT_THAT(progress.errorPath, testing::Not(testing::EndsWith(".part")));
    // A file that was already replaced is not turned back, so either form will do here. The
    // executable has no such exception: it is replaced last, and a failure leaves the old one.
    if (after["gen/main.hdr"] == complete["gen/main.hdr"]) after["gen/main.hdr"] = "old";  // replaced, and kept
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists(target / "gen/songs"));
  });
}

TEST_F(DiscTest, ACancelKeepsWhatWasThereAndLeavesNoPartialFile) {
  IsoCheck iso = Check(Game({{"large", std::string(4 << 20, 'l')}}));
  // More than any disk could take in the time that the test needs to cancel.
  DiscFile large = *std::ranges::find(iso.listing.files, "large", &DiscFile::path);
  // 5000 times 4 MiB are about 19.5 GiB.
  for (int i = 0; i < 5000; ++i) iso.listing.files.push_back(large);
  const Tree before = {{"empty", ""}, {"mine.txt", "the player's"}};
  test::WriteTree(target, before);
  // This folder was there before, though empty, so the cancel has to leave it.
  fs::create_directory(target / "gen");

  job.Start(image, iso.listing, target);
  // More than one large file's bytes: at least one is complete by then, and the cancel has to take
  // it back as well.
  ASSERT_TRUE(test::WaitUntil([&] { return job.Progress().bytesDone > large.size; }));
  job.Cancel();
  // Read directly after Cancel, without waiting, so Cancel has to return only when the job has
  // ended.
  EXPECT_EQ(job.Progress().state, ExtractionState::Cancelled);
  EXPECT_TRUE(test::ReadTree(target) == before);
  EXPECT_TRUE(fs::is_empty(target / "gen"));
}

// A cancel while a batch of files is put in place flushes no more of them, since each flush may wait long for the disk
// and the files are all removed anyway.
TEST_F(DiscTest, ACancelWhileABatchGoesInPlaceFlushesNoMoreOfIt) {
  Tree files = GameFiles();
  // Enough files to fill more than one batch, each with a size of its own.
  for (int i = 0; i < 70; ++i) files[fmt::format("many/{:02}", i)] = std::string(1000 + i, 'a');
  const IsoCheck iso = Check(test::DiscPartition(files));
  const Tree before = {{"mine.txt", "the player's"}};
  test::WriteTree(target, before);

  std::stop_source cancel;
  int flushes = 0;
  std::mutex mutex;
  ExtractionProgress progress;
  {
    const platform::FileOperationLog log([&](const platform::FileOperationLog::Entry& entry) {
      // The stop is asked for at the first flush, which may still finish. Only flushes are
      // counted, as the order of the test matters: the operation is compared first.
      if (entry.operation == platform::LoggedOperation::Sync && ++flushes == 1) cancel.request_stop();
    });
    // Called directly and not through a job, since the test needs the stop token in its own hands.
    ExtractDiscImage(cancel.get_token(), image, iso.listing, target, mutex, progress);
  }
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(progress.state, ExtractionState::Cancelled);
  EXPECT_EQ(test::ReadTree(target), before);
  EXPECT_FALSE(fs::exists(target / "many"));
}

// More files than go in place together, and names that differ only in case, which Windows takes for one file: the
// later one replaces the earlier, as when each file was in place before the next began.
Tree ManyFiles() {
  Tree files = GameFiles();
  for (int i = 0; i < 70; ++i) files[fmt::format("many/{:02}", i)] = std::to_string(i);
  files["many/CASE"] = "first";
  files["many/Case"] = "second";
  files["many/case"] = "third";
  files["many/x"] = "the file";
  files["many/x.part"] = "its name";
  return files;
}

Tree FoldedNames(const Tree& tree) {
  Tree folded;
  // The map goes through "CASE", "Case" and "case" in this order, so the last one's contents
  // remain, as they do on the disk.
  for (const auto& [name, contents] : tree) folded[base::AsciiLower(name)] = contents;
  return folded;
}

// A power cut may keep a file's new name and lose its bytes, so each file must be on the disk before it is renamed into
// place, and above all before the executable says that the game is installed.
TEST_F(DiscTest, EachFileIsOnTheDiskBeforeItsRenameAndTheExecutableComesLast) {
  IsoCheck iso = Check(Game());
  test::MovedFiles moved = test::WatchMoves([&] { EXPECT_EQ(Extract(iso).state, ExtractionState::Done); });
  // A file without bytes appears in neither list, which is why "empty" is not expected below.
  EXPECT_THAT(moved.unflushed, testing::IsEmpty());
  EXPECT_THAT(moved.flushed, testing::UnorderedElementsAre(target / "DEFAULT.XEX", target / "gen/main.hdr",
                                                           target / "gen/songs/one.ark"));
  // back() on an empty list is undefined, and the expectation above does not end the test when it
  // fails.
  if (!moved.flushed.empty()) {
    EXPECT_EQ(moved.flushed.back(), target / "DEFAULT.XEX");
  }

  fs::remove_all(target);
  Tree expected = ManyFiles();
  iso = Check(test::DiscPartition(expected));
  // "x.part" comes first, and "x" then takes the same temporary name while it still waits.
  SwapPlaces(iso.listing, "many/x", "many/x.part");
  // The listing now gives each of the two paths the other's bytes, so the expected contents have
  // to trade as well.
  std::swap(expected["many/x"], expected["many/x.part"]);
  moved = test::WatchMoves([&] { EXPECT_EQ(Extract(iso).state, ExtractionState::Done); });
  EXPECT_THAT(moved.unflushed, testing::IsEmpty());
  // Also the files whose name a later one takes over are moved, each after its own flush.
  EXPECT_EQ(moved.flushed.size(), iso.listing.files.size() - 1);  // all but "empty"
  if (!moved.flushed.empty()) {
    EXPECT_EQ(moved.flushed.back(), target / "DEFAULT.XEX");
  }

  const Tree after = test::ReadTree(target);
  // Names that differ only in case must end as one file, even where the file system would keep
  // them apart.
  EXPECT_EQ(FoldedNames(after).size(), after.size());
  EXPECT_EQ(FoldedNames(after), FoldedNames(expected));
}

// A disc may list files named as another one's temporary file, in either order, even a folder so named: each takes a
// temporary name that none of them has, and none is lost.
TEST_F(DiscTest, NoFileTakesTheNameOfAnotherListedOneForItsTemporaryFile) {
  const Tree files = {{"x", "the file"},
                      {"x.part", "its name"},
                      {"x.part.part", "and that one's"},
                      {"y", "another"},
                      {"y.part/z", "in a folder"}};
  // Once as the disc was laid out, and once with "x" and "x.part" in the opposite order.
  for (const bool partFirst : {false, true}) {
    SCOPED_TRACE(partFirst);
    fs::remove_all(target);
    IsoCheck iso = Check(Game(files));
    Tree expected = files;
    if (partFirst) {
      SwapPlaces(iso.listing, "x", "x.part");
      std::swap(expected["x"], expected["x.part"]);
    }
    EXPECT_EQ(Extract(iso).state, ExtractionState::Done);
    // Merged only now, after the trade; it adds the game's files and changes none of those above.
    expected.merge(GameFiles());
    EXPECT_EQ(test::ReadTree(target), expected);
  }
}

// A launcher killed at any point leaves the game not installed, or installed whole; then the player's next extraction
// leaves nothing of the one that was killed, even one that is cancelled at once. The disc lists "x.part" before "x".
TEST(DiscStop, TheGameNeverLooksInstalledHalfAndTheNextExtractionFinishes) {
  const Tree before = {{"gen/main.hdr", "old"}, {"mine.txt", "the player's"}};
  const Tree named = {{"x", "the file"}, {"x.part", "its name"}};
  Tree complete = GameFiles();
  // "x" and "x.part" have each other's contents here, because `start` lets them trade places.
  complete.merge(Tree{{"mine.txt", "the player's"}, {"x", "its name"}, {"x.part", "the file"}});
  // Each file has to be whole, either the old one or the new one. A missing file passes, and is
  // caught by the last comparison instead.
  const auto expectOldOrNew = [&](const Tree& tree) {
    const auto holds = [](const Tree& tree, const std::string& name, const std::string& contents) {
      return tree.contains(name) && tree.at(name) == contents;
    };
    for (const auto& [name, contents] : tree) {
      EXPECT_TRUE(holds(complete, name, contents) || holds(before, name, contents)) << name;
    }
  };
  // The caller owns the job, so that it can cancel it or wait for it.
  const auto start = [](const fs::path& launcherFolder, ExtractionJob& job) {
    const fs::path image = launcherFolder / "game.iso";
    DiscListing listing = CheckIso(image).listing;
    SwapPlaces(listing, "x", "x.part");
    job.Start(image, std::move(listing), launcherFolder / kGameDataFolderName);
  };
  const auto extract = [&](const fs::path& launcherFolder) {
    ExtractionJob job;
    start(launcherFolder, job);
    EXPECT_TRUE(test::WaitUntil([&] { return job.Progress().state != ExtractionState::Running; }));
    return job.Progress().state;
  };
  test::SweepStoppedJob({
      .layOut =
          [&](const fs::path& folder) {
            test::WriteDiscImage(folder / "game.iso", Game(named));
            test::WriteTree(folder / kGameDataFolderName, before);
          },
      .job = [&](const fs::path& folder) { extract(folder); },
      .nextStart =
          [&](const fs::path& folder, int, bool finished) {
            Tree left = test::ReadTree(folder / kGameDataFolderName);
            // A stop may leave temporary files at this point. The listed "x.part" is dropped along
            // with them, and is looked at again below.
            std::erase_if(left, [](const auto& file) { return file.first.ends_with(".part"); });
            expectOldOrNew(left);
            // No executable was there at the start, so its presence means that the extraction got
            // to its last step. Then the folder has to be complete at once, without another run.
            if (!HasGameData(folder, "")) {
              EXPECT_FALSE(finished);
              // The player begins again and cancels at once.
              ExtractionJob cancelled;
              start(folder, cancelled);
              cancelled.Cancel();
              // Nothing is filtered out this time: a temporary file of the stopped run would match
              // neither the old nor the new files.
              expectOldOrNew(test::ReadTree(folder / kGameDataFolderName));
              EXPECT_EQ(extract(folder), ExtractionState::Done);
            }
            EXPECT_EQ(test::ReadTree(folder / kGameDataFolderName), complete);
          },
  });
}

TEST_F(DiscTest, AnImageCutAfterItsCheckFailsInTheImagesName) {
  const IsoCheck iso = Check(Game());
  // 35 sectors still hold the descriptor, in sector 32, but not the files that the listing points
  // to.
  fs::resize_file(image, 35 * test::kDiscSectorSize);
  const ExtractionProgress progress = Extract(iso);
  EXPECT_EQ(progress.state, ExtractionState::Failed);
  // The image is at fault and not the file being written, so it is the image that the message has
  // to name.
  EXPECT_EQ(progress.errorPath, platform::ToUtf8(image));
  EXPECT_TRUE(fs::is_empty(target));
}

// What a stopped extraction left goes before anything is written, so that a failure or a cancel leaves it no longer.
TEST_F(DiscTest, AnExtractionFirstRemovesTheTemporaryFilesOfAStoppedOne) {
  // "mine.txt.part" only looks like a temporary file. The disc lists no "mine.txt", so it is the
  // player's and stays.
  const Tree players = {{"mine.txt", "the player's"}, {"mine.txt.part", "the player's too"}};
  Tree before = players;
  // The last name is in capitals: leftovers are found whatever their case.
  before.merge(Tree{{"DEFAULT.XEX.part", "half"}, {"gen/main.hdr.part", "half"}, {"gen/songs/ONE.ARK.PART", "half"}});
  test::WriteTree(target, before);
  const IsoCheck iso = Check(Game());
  fs::resize_file(image, 35 * test::kDiscSectorSize);
  // The cut image makes the extraction fail, so the leftovers can only have gone before the
  // copying.
  EXPECT_EQ(Extract(iso).state, ExtractionState::Failed);
  EXPECT_EQ(test::ReadTree(target), players);
}

TEST(SpeedMeter, SmoothsSamplesHalfASecondApart) {
  const std::chrono::steady_clock::time_point start;
  SpeedMeter meter;
  meter.Sample(start, 100);
  meter.Sample(start + 400ms, 500);
  // 400 ms after the first sample is too soon to count, so there is no speed yet.
  EXPECT_EQ(meter.SecondsFor(1000), std::nullopt);
  meter.Sample(start + 1s, 1100);
  // 1000 bytes in the first second; 2500 bytes would take 2.5 seconds, shown as 3.
  EXPECT_EQ(meter.SecondsFor(2500), 3);
  meter.Sample(start + 2s, 3100);
  // The last second had 2000 bytes. A share of 0.3 for the new speed gives 0.7 * 1000 + 0.3 * 2000
  // = 1300 bytes a second, and 130,000 bytes take 100 seconds.
  EXPECT_EQ(meter.SecondsFor(130'000), 100);
}

// The predicate for damaged images: only the full verdict counts as read. The folder is static, so
// that the many calls write to one file.
bool ReadsAsTheGame(base::ByteSpan bytes) {
  static const test::TempFolder folder;
  test::WriteFile(folder / "image", bytes);
  return CheckIso(folder / "image").code == Code::Supported;
}

CORRUPTION_ROW(DiscImage, base::AsBytes(Game()), ReadsAsTheGame)
CORRUPTION_ROW(GameExecutable, base::AsBytes(test::GameExecutable()),
               [](base::ByteSpan bytes) { return XexTitleId(bytes) == build::kTitleId; })

}  // namespace
}  // namespace launcher
