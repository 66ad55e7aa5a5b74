/*
 * Runs file, move, copy, walk, remove and trash calls on real files, then checks both what they
 * return and what is left on the disk. The fixture gives every test its own temporary folder, and
 * Contents() reads it back as paths with their texts, so a stray or lost file fails a comparison
 * too. Where a flush has to fail, a fault object lives for one block and its number picks the
 * flush, so the order of the moves inside that block matters. Tests that depend on links, a second
 * volume or a trash folder skip themselves where the system does not fit.
 */
#include "platform/file_system.h"

#include <gmock/gmock.h>

#include "platform/file.h"
#include "platform/file_fault.h"
#include "platform/system.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/files.h"

namespace platform {
namespace {

using test::Tree;
using ::testing::ElementsAre;

class FileSystem : public ::testing::Test {
 protected:
  Tree Contents() const { return test::ReadTree(folder_.Path()); }

  test::TempFolder folder_;
};

TEST_F(FileSystem, EachModeReadsAndWritesWhereItShould) {
  const auto path = folder_ / "файл 曲.bin";
  ASSERT_TRUE(File::Open(path, File::Mode::Create)->Write("0123456789"));
  ASSERT_TRUE(File::Open(path, File::Mode::Append)->Write("ab"));
  {
    Result<File> file = File::Open(path, File::Mode::Update);
    // The write at 1 makes "0X23456789ab", Resize(11) drops the "b", and "YZ" lands at 11 rather
    // than at 2, where the first write stopped: resizing leaves the position at the new end.
    ASSERT_TRUE(file->Seek(1) && file->Write("X") && file->Resize(11) && file->Write("YZ") && file->Close());
  }
  EXPECT_EQ(test::ReadFile(path), "0X23456789aYZ");

  Result<File> file = File::Open(path, File::Mode::Read);
  base::Bytes buffer(4);
  EXPECT_EQ(*file->Size(), 13u);
  EXPECT_EQ(*file->Read(buffer), 4u);
  EXPECT_EQ(*file->ReadAt(11, buffer), 2u);
  // ReadAt finds two of the four bytes asked for and leaves the rest of the buffer as Read filled
  // it with "0X23", hence "YZ23".
  EXPECT_EQ(base::AsText(buffer), "YZ23");
  // Reading past the end gives zero bytes, not an error. An offset cut to 32 bits would become 0
  // and read four.
  EXPECT_EQ(*file->ReadAt(uint64_t{1} << 32, buffer), 0u);
  EXPECT_FALSE(file->Write("x"));
}

TEST_F(FileSystem, TellsMissingFromUnreadable) {
  for (const char* missing : {"missing", "missing/below"}) {
    EXPECT_TRUE(File::Open(folder_ / missing, File::Mode::Read).GetStatus().NotFound());
    EXPECT_TRUE(Examine(folder_ / missing).GetStatus().NotFound());
    EXPECT_TRUE(ListFolder(folder_ / missing).status.NotFound());
  }
  // A folder exists but can't be read as a file: this must fail with a message, yet not as
  // NotFound, which would tell a caller that nothing is there.
  const Status unreadable = File::Open(folder_.Path(), File::Mode::Read).GetStatus();
  EXPECT_FALSE(unreadable || unreadable.NotFound());
  EXPECT_FALSE(unreadable.Message().empty());
}

TEST_F(FileSystem, MoveReplacesOnlyWhenAsked) {
  test::WriteTree(folder_.Path(), {{"new", "new"}, {"old", "old"}});
  EXPECT_TRUE(Move(folder_ / "new", folder_ / "old").AlreadyExists());
  EXPECT_EQ(Contents(), (Tree{{"new", "new"}, {"old", "old"}}));
  EXPECT_TRUE(Move(folder_ / "new", folder_ / "old", {.replace = true, .writeThrough = true}));
  EXPECT_EQ(Contents(), (Tree{{"old", "new"}}));
}

// The flush comes after the move, which may then be on the disk or not: the caller is told, with the move made.
TEST_F(FileSystem, AMoveWrittenThroughReportsAFlushThatFails) {
  test::WriteTree(folder_.Path(), {{"a", "a"}, {"b", "b"}});
  {
    // The second flush is to fail. The move to "x" is not written through and does not count, the
    // move to "y" is the first, and the move of "b" is the second.
    const MoveFlushFault fault(2);
    EXPECT_TRUE(Move(folder_ / "a", folder_ / "x"));
    EXPECT_TRUE(Move(folder_ / "x", folder_ / "y", {.writeThrough = true}));
    EXPECT_FALSE(fault.Happened());
    const Status status = Move(folder_ / "b", folder_ / "y", {.replace = true, .writeThrough = true});
    EXPECT_TRUE(fault.Happened());
    EXPECT_EQ(status.Code(), Status::IoError().Code());
    EXPECT_FALSE(status.Message().empty());
  }
  EXPECT_EQ(Contents(), (Tree{{"y", "b"}}));
}

// A file system that has no flush of a folder (some network shares) keeps names as well as it keeps anything, so only
// a flush that fails otherwise fails a SyncFolder or a move written through.
TEST_F(FileSystem, AFolderFlushFailsUnlessTheFileSystemHasNone) {
  for (const FlushFailure failure : {FlushFailure::Error, FlushFailure::Unsupported}) {
    const bool fails = failure == FlushFailure::Error;
    SCOPED_TRACE(fails ? "the flush fails" : "the file system has no flush of a folder");
    test::WriteTree(folder_.Path(), {{"a", "a"}});
    {
      const FolderFlushFault fault(1, failure);
      // The status has to be the opposite of fails, so a flush that the file system doesn't have
      // counts as success.
      EXPECT_NE(static_cast<bool>(SyncFolder(folder_.Path())), fails);
      EXPECT_TRUE(fault.Happened());
    }
    {
      const MoveFlushFault fault(1, failure);
      // The second pass finds the "b" that the first one left, so the move needs replace.
      EXPECT_NE(static_cast<bool>(Move(folder_ / "a", folder_ / "b", {.replace = true, .writeThrough = true})), fails);
      EXPECT_TRUE(fault.Happened());
    }
    EXPECT_EQ(Contents(), (Tree{{"b", "a"}}));
  }
}

// Across volumes the file is copied, flushed and renamed; the source goes only once that name is on the disk.
TEST_F(FileSystem, AMoveAcrossVolumesKeepsItsSourceUntilItIsOnTheDisk) {
  if (kWindows) GTEST_SKIP() << "the system moves across volumes itself";
  namespace fs = std::filesystem;
  // The temporary folder's own name is part of this one, which keeps test runs at the same time
  // apart; a folder that already exists skips the test.
  const fs::path other = fs::path("/dev/shm") / ToPath("sl2 тест " + ToUtf8(folder_.Path().filename()));
  std::error_code error;
  if (!fs::create_directory(other, error)) GTEST_SKIP() << "no second volume";
  // Declared as soon as the folder exists, so that the skip below and a failed assertion remove it
  // too.
  const struct RemoveOther {
    fs::path path;
    ~RemoveOther() { std::ignore = RemoveTree(path); }
  } removeOther{other};
  test::WriteFile(other / "probe", "");
  fs::rename(other / "probe", folder_ / "probe", error);
  // Only this error proves that the two folders are on different volumes. A rename that succeeds
  // means one volume, where the copying would not be tested.
  if (error != std::errc::cross_device_link) GTEST_SKIP() << "no second volume";
  // The failed rename left the probe here, where it would show up in the comparison of this folder
  // below.
  fs::remove(other / "probe");
  for (const bool flushFails : {false, true}) {
    SCOPED_TRACE(flushFails ? "the flush fails" : "the flush succeeds");
    test::WriteFile(other / "save", "new");
    test::WriteFile(folder_ / "save", "old");
    // The fault hits the first flush or waits for a second one. This move is expected to succeed
    // in the latter case, so it may make only one flush that counts.
    const MoveFlushFault fault(flushFails ? 1 : 2);
    const Status status =
        Move(other / "save", folder_ / "save", {.replace = true, .writeThrough = true, .copyAllowed = true});
    EXPECT_EQ(static_cast<bool>(status), !flushFails);
    EXPECT_EQ(Contents(), (Tree{{"save", "new"}}));
    // After a failed flush both names hold the new save: the copy may not survive a power cut, so
    // the source has to stay.
    EXPECT_EQ(test::ReadTree(other), (flushFails ? Tree{{"save", "new"}} : Tree()));
  }
}

TEST_F(FileSystem, CopyOverwritesAndKeepsTheTime) {
  test::WriteTree(folder_.Path(), {{"from", "new"}, {"to", "longer and older"}});
  const auto age = std::chrono::hours(48);
  // A copy stamped with the present time would come out as 0 hours old below instead of 48.
  std::filesystem::last_write_time(folder_ / "from", std::filesystem::last_write_time(folder_ / "from") - age);
  ASSERT_TRUE(Copy(folder_ / "from", folder_ / "to"));
  EXPECT_EQ(test::ReadFile(folder_ / "to"), "new");
  // Rounding to hours absorbs the time that the test itself takes.
  const auto copyAge = std::chrono::system_clock::now() - Examine(folder_ / "to")->modified;
  EXPECT_EQ(std::chrono::round<std::chrono::hours>(copyAge), age);
}

TEST_F(FileSystem, WalksInNameOrderAndFindsNamesInAnyCase) {
  test::WriteTree(folder_.Path(), {{"Gen/MAIN.hdr", "header"}, {"a", ""}, {"z", ""}});
  std::vector<std::string> names;
  EXPECT_TRUE(WalkTree(folder_.Path(), [&](const FolderEntry& entry) {
    names.push_back(entry.name);
    return true;
  }));
  // Names are ordered without regard to case, since by bytes "Gen" would come before "a", and a
  // folder is followed at once by what it holds.
  EXPECT_THAT(names, ElementsAre("a", "Gen", "MAIN.hdr", "z"));
  EXPECT_EQ(test::ReadFile(FindIgnoringCase(folder_.Path(), "gen/main.HDR")), "header");
}

TEST_F(FileSystem, CreatesFoldersButNotOverFiles) {
  EXPECT_TRUE(CreateFolders(folder_ / "a/б/c"));
  EXPECT_TRUE(CreateFolders(folder_ / "a/б/c"));
  EXPECT_TRUE(IsFolder(folder_ / "a/б/c"));
  test::WriteFile(folder_ / "file", "");
  EXPECT_FALSE(CreateFolders(folder_ / "file"));
  EXPECT_FALSE(CreateFolders(folder_ / "file/below"));
}

TEST_F(FileSystem, RemoveTreeSucceedsOnlyWhenAllIsGone) {
  test::SweepFileFailures([&](test::FaultyRun& run) {
    test::WriteTree(folder_ / "tree", {{"a/b", "1"}, {"c", "2"}});
    Status status;
    // Only the removal is inside run; the tree is written again before it, so that each round
    // starts whole. Success may be reported only if the folder is gone, and failure only if
    // something is left.
    run([&] { status = RemoveTree(folder_ / "tree"); });
    EXPECT_EQ(static_cast<bool>(status), !Exists(folder_ / "tree"));
  });
}

// The system would read the path up to its NUL: the folder "tree", listed again below itself without end.
TEST_F(FileSystem, TreeWalksRefuseAPathHoldingANul) {
  test::WriteTree(folder_ / "tree", {{"a/b", "1"}});
  // The length is given because a plain literal would end at the NUL.
  const std::filesystem::path cut = folder_.Path() / ToPath(std::string_view("tree\0x", 6));
  EXPECT_FALSE(ListFolder(cut).status);
  int visited = 0;
  // The limit ends a walk that would otherwise go round without end, and the count of 0 shows that
  // the path was refused before any entry was visited.
  EXPECT_FALSE(WalkTree(cut, [&](const FolderEntry&) { return ++visited < 100; }));
  EXPECT_EQ(visited, 0);
  EXPECT_FALSE(RemoveTree(cut));
  EXPECT_EQ(Contents(), (Tree{{"tree/a/b", "1"}}));
}

TEST_F(FileSystem, RemoveTreeSparesWhatALinkPointsAt) {
  if (kWindows) GTEST_SKIP() << "Wine can't make links";
  test::WriteTree(folder_.Path(), {{"saves/slot", "precious"}, {"tree/file", ""}});
  std::filesystem::create_directory_symlink(folder_ / "saves", folder_ / "tree/link");
  EXPECT_EQ(Examine(folder_ / "tree/link", Links::DontFollow)->type, FileType::Link);
  EXPECT_TRUE(RemoveTree(folder_ / "tree"));
  EXPECT_EQ(Contents(), (Tree{{"saves/slot", "precious"}}));
}

TEST_F(FileSystem, TrashKeepsEachItemOfOneName) {
  if (kWindows) GTEST_SKIP() << "the Recycle Bin is the shell's own";
  // The trash is looked for below this variable's folder, so the test stays out of the user's own.
  const test::ScopedEnvironment data("XDG_DATA_HOME", ToUtf8(folder_.Path()));
  for (const char* contents : {"first", "second"}) {
    test::WriteFile(folder_ / "my item/save", contents);
    ASSERT_TRUE(MoveToTrash(std::filesystem::relative(folder_ / "my item")));
  }
  EXPECT_EQ(test::ReadTree(folder_ / "Trash/files"), (Tree{{"my item/save", "first"}, {"my item.2/save", "second"}}));
  // The item is stored as "my item.2", but its info keeps the original name, with the space
  // escaped, and a full path although a relative one was passed in.
  EXPECT_THAT(test::ReadFile(folder_ / "Trash/info/my item.2.trashinfo"),
              ::testing::MatchesRegex("\\[Trash Info]\nPath=/.*/my%20item\nDeletionDate=....-..-..T..:..:..\n"));
}

}  // namespace
}  // namespace platform
