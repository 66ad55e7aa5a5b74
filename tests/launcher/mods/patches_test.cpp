/*
 * Runs patches and whole packs of them against small trees in temporary folders and compares what
 * is left, byte for byte. The first tests call ApplyPatch through Apply and look at its progress,
 * messages and target. The Preparation tests go a level up: PatchedGame lays out an installation,
 * and a background job turns its two patches into files and a record, prepared.txt. State, files
 * and record are then read back together, after failing file operations, links in the way and
 * stops part way.
 */
#include <gmock/gmock.h>

#include <set>

#include "launcher/mods/patch.h"
#include "launcher/mods/preparation.h"
#include "launcher/mods/prepared_list.h"
#include "platform/file_fault.h"
#include "platform/process.h"
#include "tests/launcher/mods/pack_maker.h"
#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/flushes.h"
#include "tests/support/stopped_job.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

using namespace test;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Progress callbacks answer whether to go on: true continues, false ends the patch as cancelled.
bool GoOn(uint64_t) { return true; }

// The caller lays out base. The target has a folder of its own, so that reading out shows it and
// anything left beside it, without the inputs.
PatchResult Apply(const TempFolder& folder, std::string_view patch, const PatchProgress& progress = GoOn) {
  WriteFile(folder / "patch", patch);
  return ApplyPatch(folder / "base", folder / "patch", folder / "out/target", progress);
}

TEST(Patch, WorksInBlocksAndACancelLeavesTheTarget) {
  constexpr uint64_t kMiB = 1 << 20;
  const TempFolder folder;
  std::string base(kMiB + 10, 0);
  // 251 doesn't divide a MiB, so bytes at the same place in two blocks differ, and a copy from the
  // wrong block shows in the result.
  for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<char>(i % 251);
  const std::string result = base.substr(3) + base;
  const std::string patch = DeltaHeader(base, result) + CopyOp(3, base.size() - 3) + DataOp(base);
  WriteTree(folder.Path(), {{"base", base}, {"out/target", "old"}});

  // The base alone reports 1 MiB and 1 MiB + 10, both under the limit; the cancel comes at 2 MiB +
  // 10, when part of the result is already made.
  EXPECT_EQ(Apply(folder, patch, [](uint64_t bytes) { return bytes < 2 * kMiB; }).message, "cancelled");
  EXPECT_EQ(ReadTree(folder / "out"), (Tree{{"target", "old"}}));

  std::vector<uint64_t> reports;
  EXPECT_TRUE(Apply(folder, patch, [&](uint64_t bytes) { return reports.emplace_back(bytes) != 0; }).ok);
  EXPECT_TRUE(ReadTree(folder / "out") == (Tree{{"target", result}}));
  // The count covers the base as it is checked, then the result as it is made: 1 MiB + 10 of base,
  // 1 MiB + 7 copied and 1 MiB + 10 of data, in steps of at most 1 MiB.
  EXPECT_THAT(reports, ElementsAre(kMiB, kMiB + 10, 2 * kMiB + 10, 2 * kMiB + 17, 3 * kMiB + 17, 3 * kMiB + 27));
}

// No cancel is looked at once the result is flushed, so the disk takes it as it is written and the flush waits for
// little; a cancel at the last block flushes nothing.
TEST(Patch, WritesItsResultBehindAndACancelAtTheLastBlockFlushesNothing) {
  constexpr uint64_t kMiB = 1 << 20;
  const TempFolder folder;
  std::string base(3 * kMiB + 10, 0);
  for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<char>(i % 251);
  std::string result, patch;
  // Seven copies give a result of 21 MiB + 70, long enough for the disk to be asked more than once
  // before the flush.
  for (int i = 0; i < 7; ++i) {
    result += base;
    patch += CopyOp(0, base.size());
  }
  patch.insert(0, DeltaHeader(base, result));
  WriteTree(folder.Path(), {{"base", base}, {"out/target", "old"}});
  const std::string output = "target.part" + std::to_string(platform::CurrentProcessId());

  // The output's size each time the system is asked to write it, then as it is flushed.
  std::vector<uint64_t> sizes = {0};
  int flushes = 0;
  const auto apply = [&](const PatchProgress& progress) {
    const platform::FileOperationLog log([&](const platform::FileOperationLog::Entry& entry) {
      if (entry.path.filename() != output) return;
      if (entry.operation == platform::LoggedOperation::StartWriting) sizes.push_back(file_size(entry.path));
      if (entry.operation == platform::LoggedOperation::Sync) {
        ++flushes;
        sizes.push_back(file_size(entry.path));
      }
    });
    return Apply(folder, patch, progress);
  };
  EXPECT_TRUE(apply(GoOn).ok);
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(sizes.back(), result.size());
  // The 0 put in by hand and the flush are two entries, so more than three means at least two
  // requests to write before the flush.
  EXPECT_GT(sizes.size(), 3u);
  for (size_t i = 1; i < sizes.size(); ++i) EXPECT_LT(sizes[i] - sizes[i - 1], 9 * kMiB) << i;  // 8 and a block

  flushes = 0;
  WriteFile(folder / "out/target", "old");
  // All of the base and all of the result: this is the last report, and the one that the callback
  // refuses.
  const uint64_t processed = base.size() + result.size();
  EXPECT_EQ(apply([&](uint64_t bytes) { return bytes < processed; }).message, "cancelled");
  EXPECT_EQ(flushes, 0);
  EXPECT_EQ(ReadTree(folder / "out"), (Tree{{"target", "old"}}));
}

TEST(Patch, NamesWhatIsWrongAndLeavesNothing) {
  const std::string header = DeltaHeader(kBase, kResult);
  // Works on a copy of the header, where the result's size is the eight bytes at offset 48.
  // 0x400000000 is exactly 16 GiB and within the limit, so that patch fails for want of operations
  // instead.
  const auto claiming = [&](uint64_t resultSize) { return std::string(header).replace(48, 8, U64(resultSize)); };
  // The base has 11 bytes and the result 12, which the ranges turn on: a COPY at 11 starts at the
  // base's end, and 1 + 12 or 11 + 2 pass the result by one. UINT64_MAX + 2 wraps to 1, so an end
  // worked out by a plain sum would seem to lie inside the base.
  const std::pair<std::string, std::string> cases[] = {
      {header.substr(0, 87), "truncated patch: header"},
      {"X" + header.substr(1), "not a patch (magic)"},
      {claiming(0x400000001), "the result would be over 16 GiB"},
      {claiming(0x400000000), "truncated patch: the operations end early"},
      {header + DataOp(kResult).substr(0, 20), "truncated patch: DATA"},
      {header + CopyOp(0, 1).substr(0, 16), "truncated patch: COPY"},
      {header + DataOp(""), "DATA of length 0"},
      {header + CopyOp(0, 0), "COPY of length 0"},
      {header + CopyOp(11, 1), "COPY outside the base"},
      {header + CopyOp(UINT64_MAX, 2), "COPY outside the base"},
      {header + CopyOp(10, 1) + DataOp(kResult), "DATA passes the result's size"},
      {header + CopyOp(0, 11) + CopyOp(0, 2), "COPY passes the result's size"},
      {header + "\xFF", "unknown operation 255"},
      {SamplePatch() + "x", "bytes after the last operation"},
      {header + DataOp("hello, world"), "the result's SHA-256 differs"},
      {DeltaHeader("hello", ""), "the game file's size differs"},
      {DeltaHeader("HELLO WORLD", ""), "the game file's SHA-256 differs"},
  };
  const TempFolder folder;
  EXPECT_EQ(Apply(folder, SamplePatch()).message, "the game file is missing");
  WriteTree(folder.Path(), {{"base", kBase}, {"out/target", "old"}});
  for (const auto& [patch, message] : cases) {
    const PatchResult result = Apply(folder, patch);
    EXPECT_EQ(result.message, message);
    EXPECT_FALSE(result.ok) << message;
    // A game file that differs says nothing against the patch, so the two flags exclude each
    // other.
    EXPECT_EQ(result.baseMismatch, message.starts_with("the game file")) << message;
    EXPECT_EQ(result.damaged, !result.baseMismatch) << message;
    EXPECT_EQ(ReadTree(folder / "out"), (Tree{{"target", "old"}})) << message;
  }
}

// No old target is laid here, so a refused patch must leave none and ReadFile gives an empty text;
// a changed patch that is still accepted must give the right result.
CORRUPTION_ROW(BinaryPatch, base::AsBytes(SamplePatch()), [](base::ByteSpan bytes) {
  const TempFolder folder;
  WriteFile(folder / "base", kBase);
  const bool applied = Apply(folder, base::AsText(bytes)).ok;
  EXPECT_EQ(ReadFile(folder / "out/target"), applied ? kResult : "");
  return applied;
})

TEST(PreparedList, KeepsTheLastOfAPathAndSkipsWhatItCannotRead) {
  const TempFolder pack;
  // Two lines survive: the first, with a space in its path and a CRLF, and the last, with extra
  // spaces before its path and no line end. The last also replaces Songs/X.mid, since paths match
  // without regard to case. OK in capitals, x for a number and an absent path each lose their
  // line.
  WriteFile(pack / "prepared.txt",
            "differs 1 2 3 -4 a b.mid\r\nok 1 2 3 aa Songs/X.mid\nOK 1 2 3 aa c\nok 1 x 3 aa d\nok 1 2 3 aa \n"
            "ok 5 -6 7 bb   songs/x.mid");
  ASSERT_TRUE(WritePreparedList(pack.Path(), ReadPreparedList(pack.Path())));
  EXPECT_EQ(ReadFile(pack / "prepared.txt"), kPreparedHeading + "ok 5 -6 7 bb songs/x.mid\ndiffers 1 2 3 -4 a b.mid\n");
}

// An installation with a pack of two patches.
struct PatchedGame {
  PatchedGame() { LayOut(root.Path()); }

  // Static and given a root, so that the stop sweep can lay out and run the same pack in the
  // folders it hands over.
  static void LayOut(const std::filesystem::path& root) {
    WriteTree(root / "assets", game);
    // The patches are named B.mid and a/c.mid for the game's b.mid and A/c.mid: the match ignores
    // case, and the results take the patch's spelling.
    WriteTree(ModsFolder(root) / "neon", {{"mod.toml", Descriptor("neon")},
                                          {"patches/B.mid.DELTA", SamplePatch()},
                                          {"patches/a/c.mid.delta", SamplePatch()}});
  }
  static ModPackPreparationStatus Prepare(const std::filesystem::path& root) {
    ModPackPreparation job;
    job.Start(root, "neon");
    EXPECT_TRUE(WaitUntil([&] { return !job.Status().Running(); }));
    return job.Status();
  }
  static ModPack Read(const std::filesystem::path& root) { return ReadModPacks(root).packs.at(0); }

  ModPackPreparationStatus Prepare() const { return Prepare(root.Path()); }
  ModPack Read() const { return Read(root.Path()); }

  static inline const Tree game = {{"default.xex", ""}, {"b.mid", kBase}, {"A/c.mid", kBase}};
  static inline const Tree results = {{"B.mid", kResult}, {"a/c.mid", kResult}};
  // Must stay before pack: members are initialized in this order, and pack is made from root's
  // path.
  const TempFolder root;
  const std::filesystem::path pack = ModsFolder(root.Path()) / "neon";
};

TEST(Preparation, DoesOnlyWhatIsLeftAndRemembersAGameFileThatDiffers) {
  const PatchedGame game;
  WriteFile(game.pack / "files/B.mid.part123", "left by a killed launcher");
  // As long as the right file, 11 bytes, so the size check passes and the hash has to find the
  // difference.
  WriteFile(game.root / "assets/A/c.mid", "HELLO WORLD");
  EXPECT_EQ(game.Read().state, ModPackState::NeedsPreparing);
  // Two results of 12 bytes; the partial file counts for nothing.
  EXPECT_EQ(game.Read().bytesToWrite, 24u);

  ModPackPreparationStatus status = game.Prepare();
  EXPECT_EQ(status.state, PreparationState::Failed);
  EXPECT_EQ(status.kind, ModPackState::GameFileDiffers);
  EXPECT_EQ(status.detail, "a/c.mid");
  EXPECT_EQ(ReadTree(game.pack / "files"), (Tree{{"B.mid", kResult}}));
  EXPECT_EQ(game.Read().state, ModPackState::GameFileDiffers);

  WriteFile(game.root / "assets/A/c.mid", kBase);
  // The right file is as long as the wrong one, so its size can't show the change. An hour's
  // difference in time does, even where two writes in a row get the same stamp.
  std::filesystem::last_write_time(game.root / "assets/A/c.mid",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(game.Read().state, ModPackState::NeedsPreparing);
  status = game.Prepare();
  EXPECT_EQ(status.state, PreparationState::Done);
  EXPECT_EQ(status.fileCount, 1u);
  // 11 bytes of base and 12 of result, for a/c.mid alone.
  EXPECT_EQ(status.bytesDone, 23u);
  EXPECT_EQ(game.Read().state, ModPackState::Ready);

  WriteFile(game.pack / "files/B.mid", "cut");
  EXPECT_EQ(game.Read().bytesToWrite, 12u);
}

TEST(Preparation, ABadPatchAnywhereStopsItBeforeAnyIsApplied) {
  const PatchedGame game;
  // z comes after both good patches by name, so a run that checked each patch just before applying
  // it would already have made files.
  WriteFile(game.pack / "patches/z.delta", "text");
  const ModPackPreparationStatus status = game.Prepare();
  EXPECT_EQ(status.message + ": " + status.detail, "not a patch: z");
  EXPECT_FALSE(exists(game.pack / "files"));
}

TEST(Preparation, NeverWritesThroughALink) {
  const PatchedGame game;
  create_directories(game.pack / "files");
  std::error_code error;
  create_directory_symlink(game.root / "assets/A", game.pack / "files/a", error);
  if (error) GTEST_SKIP() << "no links here";
  // A record written through this name would land in the game's b.mid. Either link may be met
  // first, so only the start of the message is compared.
  create_symlink(game.root / "assets/b.mid", game.pack / "prepared.txt.tmp");
  EXPECT_THAT(game.Prepare().message, StartsWith("a link in the way of "));
  // remove_all takes away the link files/a itself, not the game folder that it points to.
  remove_all(game.pack / "files");
  create_directory_symlink(game.root / "assets", game.pack / "files");
  EXPECT_EQ(game.Prepare().message, "the pack's files folder is a link");
  EXPECT_EQ(ReadTree(game.root / "assets"), game.game);
}

// Each move written through is of a result or of its record: one that can't be put on the disk fails the preparation.
TEST(Preparation, AFailureLeavesWholeResultsBlamesNothingAndTheNextRunFinishes) {
  const auto round = [](FaultyRun& run) {
    const PatchedGame game;
    ModPackPreparationStatus status;
    run([&] { status = game.Prepare(); });
    const Tree made = exists(game.pack / "files") ? ReadTree(game.pack / "files") : Tree();
    // B.mid is made first, so a/c.mid alone would be as wrong as a cut file or a partial one.
    EXPECT_THAT(made, AnyOf(IsEmpty(), Tree{{"B.mid", kResult}}, game.results));
    EXPECT_TRUE(status.state == PreparationState::Done ? made == game.results : !status.message.empty());
    if (run.Kind() == test::Fault::MoveFlush) {
      EXPECT_EQ(status.state == PreparationState::Done, !run.Faulted());
    }
    // A fault in reading must not be recorded as a game file that differs, or the pack would go on
    // blaming the file once the fault is gone.
    EXPECT_THAT(ReadFile(game.pack / "prepared.txt"), Not(HasSubstr("differs")));

    EXPECT_EQ(game.Prepare().state, PreparationState::Done);
    EXPECT_EQ(ReadTree(game.pack / "files"), game.results);
    EXPECT_EQ(game.Read().state, ModPackState::Ready);
    EXPECT_EQ(ReadTree(game.root / "assets"), game.game);
  };
  SweepFileFailures(round);
  SweepMoveFlushFailures(round);
}

// A power cut may keep a file's new name and lose its bytes: each result must be on the disk before its rename, and so
// before its record says that it is made.
TEST(Preparation, EachResultIsOnTheDiskBeforeItsRenameAndItsRecord) {
  const PatchedGame game;
  const MovedFiles moved = WatchMoves([&] { EXPECT_EQ(game.Prepare().state, PreparationState::Done); });
  EXPECT_THAT(moved.unflushed, IsEmpty());
  EXPECT_THAT(moved.flushed, ElementsAre(game.pack / "files/B.mid", game.pack / "prepared.txt",
                                         game.pack / "files/a/c.mid", game.pack / "prepared.txt"));
}

// A power cut may also keep a record and lose the rename that it counts on, and an older result of the same size would
// then pass for the one recorded: each result's name is on the disk before its record is written.
TEST(Preparation, EachResultsNameIsOnTheDiskBeforeItsRecord) {
  const PatchedGame game;
  std::vector<platform::FileOperationLog::Entry> entries;
  {
    const platform::FileOperationLog log;
    EXPECT_EQ(game.Prepare().state, PreparationState::Done);
    entries = log.Entries();
  }
  using platform::LoggedOperation;
  std::set<std::filesystem::path> unsynced;  // folders with a rename not yet on the disk
  int records = 0;
  for (const platform::FileOperationLog::Entry& entry : entries) {
    // Looked at before the other moves, so that the record's own rename is not counted among those
    // it waits for.
    if (entry.operation == LoggedOperation::Move && entry.destination == game.pack / "prepared.txt") {
      ++records;
      EXPECT_THAT(unsynced, IsEmpty()) << "at record " << records;
    } else if (entry.operation == LoggedOperation::Move && entry.writeThrough) {
      unsynced.erase(entry.destination.parent_path());
    } else if (entry.operation == LoggedOperation::Move) {
      unsynced.insert(entry.destination.parent_path());
    } else if (entry.operation == LoggedOperation::SyncFolder) {
      unsynced.erase(entry.path);
    }
  }
  // One record for each result; without this count, a run that wrote no record would pass.
  EXPECT_EQ(records, 2);
}

// A launcher killed at any point leaves each result old or new and whole, and the pack counted as prepared only when
// both are new; then the player's next switch finishes the pack and leaves nothing of the run that was killed.
TEST(PreparationStop, APackNeverLooksPreparedHalfAndTheNextRunFinishes) {
  // 23 bytes, the size given in the record below, so the old file can't be told from its record by
  // size.
  const std::string stale = "an older patch's result";
  SweepStoppedJob({
      .layOut =
          [&](const std::filesystem::path& root) {
            PatchedGame::LayOut(root);
            const std::filesystem::path pack = ModsFolder(root) / "neon";
            WriteFile(pack / "files/B.mid", stale);
            WriteFile(pack / "prepared.txt", kPreparedHeading + "ok 1 2 23 " + std::string(64, '0') + " B.mid\n");
          },
      .job = [](const std::filesystem::path& root) { (void)PatchedGame::Prepare(root); },
      .nextStart =
          [&](const std::filesystem::path& root, int, bool finished) {
            const std::filesystem::path files = ModsFolder(root) / "neon/files";
            Tree made = ReadTree(files);
            std::erase_if(made, [](const auto& file) { return IsPartialOutput(file.first); });
            EXPECT_THAT(made, AnyOf(Tree{{"B.mid", stale}}, Tree{{"B.mid", kResult}}, PatchedGame::results));
            if (PatchedGame::Read(root).state == ModPackState::Ready) {
              EXPECT_EQ(made, PatchedGame::results);
            } else {
              EXPECT_FALSE(finished);
              EXPECT_EQ(PatchedGame::Prepare(root).state, PreparationState::Done);
            }
            // Partial outputs are not left out this time: none may remain, even if the pack was
            // Ready at once and no second run was needed.
            EXPECT_EQ(ReadTree(files), PatchedGame::results);
            EXPECT_EQ(PatchedGame::Read(root).state, ModPackState::Ready);
            EXPECT_EQ(ReadTree(root / "assets"), PatchedGame::game);
          },
  });
}

}  // namespace
}  // namespace launcher
