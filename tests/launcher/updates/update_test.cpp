#include "launcher/updates/update.h"

#include <fmt/core.h>
#include <gmock/gmock.h>

#include <optional>
#include <set>
#include <thread>

#include "base/text.h"
#include "launcher/shell/product.h"
#include "launcher/updates/file_digest.h"
#include "platform/file.h"
#include "platform/file_fault.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/system.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/files.h"
#include "tests/support/flushes.h"
#include "tests/support/http/http_server.h"
#include "tests/support/stopped_job.h"
#include "tests/support/wait.h"
#include "tests/support/zip_writer.h"

namespace launcher {
namespace {

using test::Tree;
using test::ZipFiles;

const Tree kPlayersFiles = {{"userdata/save", "save"}, {"assets/default.xex", "game"}, {"sl2_options.toml", "options"}};

Tree With(Tree files, const Tree& more) {
  files.insert(more.begin(), more.end());
  return files;
}

const Tree kOld = With(kPlayersFiles, {{kLauncherProgram, "old"}, {kGameProgram, "old"}, {"docs/a", "old"}});
const Tree kNew =
    With(kPlayersFiles, {{kLauncherProgram, "new"}, {kGameProgram, "new"}, {"docs/a", "newer"}, {"assets.txt", "new"}});

ZipFiles ReleaseFiles(const ZipFiles& more = {}) {
  ZipFiles files = {{"docs/a", "new"},      {kLauncherProgram, "new"}, {"docs/a", "newer"},  {"assets.txt", "new"},
                    {"UserData/save", "x"}, {"sl2_options.toml", "x"}, {"docs/b.TOML", "x"}, {"logs/old.txt", "x"},
                    {"docs/", ""},          {kGameProgram, "new"}};
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

// The steps of every start, as the launcher program in its place runs them.
InstallRecovery NextStart(const std::filesystem::path& folder) {
  const InstallRecovery recovery = FinishOrUndoInstall(folder, folder / kLauncherProgram);
  RemoveUpdateLeftovers(folder);
  return recovery;
}

const std::string kJournal = "update/install-journal.txt";

// Whether the stop came after the commit line, which makes the new version the one to keep.
bool CommitWritten(const std::filesystem::path& folder) {
  const std::string journal = test::ReadFile(folder / kJournal);
  const std::vector<std::string_view> lines = base::SplitLines(journal);
  return !lines.empty() && lines.back() == "commit";
}

// An old installation, and a server with a release for it.
struct Installation {
  Installation() { test::WriteTree(folder.Path(), kOld); }

  Release Publish(const ZipFiles& files) {
    const test::TempFolder scratch;
    test::WriteFile(scratch / "zip", test::MakeZip(files));
    return {.archiveName = "release.zip",
            .archiveUrl = server.Serve("/release.zip", {test::MakeZip(files)}),
            .archiveSha256 = FileDigest(scratch / "zip")};
  }

  UpdateStatus Install(const Release& release) {
    Update update;
    update.Start(release, folder.Path());
    EXPECT_TRUE(test::WaitUntil([&] { return !update.Status().Running(); }));
    return update.Status();
  }

  Tree Files() const { return test::ReadTree(folder.Path()); }

  test::TempFolder folder;
  test::HttpServer server;
};

class UpdateTest : public ::testing::Test, protected Installation {};

TEST_F(UpdateTest, DigestIsTheSha256OfTheFile) {
  test::WriteFile(folder / "file", std::string(1'000'000, 'a'));
  EXPECT_EQ(FileDigest(folder / "file"), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST_F(UpdateTest, InstallsFromATopFolderWithAChecksumFileAndSparesThePlayersFiles) {
  ZipFiles files = ReleaseFiles();
  for (auto& [name, contents] : files) name.insert(0, "release-1.2/");
  Release release = Publish(files);
  release.checksumUrl =
      server.Serve("/sum", {base::AsciiUpper(std::exchange(release.archiveSha256, {})) + " release.zip"});

  const UpdateStatus status = Install(release);
  EXPECT_EQ(status.state, UpdateState::Done) << status.error.message;
  EXPECT_EQ(status.bytesReceived, test::MakeZip(files).size());
  EXPECT_EQ(Files(), kNew);
}

// A power cut may keep a file's new name and lose its bytes, so each file of the release is on the disk before it is
// moved into the installation.
TEST_F(UpdateTest, EachNewFileIsOnTheDiskBeforeItIsMovedIn) {
  const Release release = Publish(ReleaseFiles());
  const test::MovedFiles moved = test::WatchMoves([&] { EXPECT_EQ(Install(release).state, UpdateState::Done); });
  EXPECT_THAT(moved.unflushed, testing::IsEmpty());
  // The journal is written whole twice: the plan, then its commit.
  const std::filesystem::path journal = UpdateWorkFolder(folder.Path()) / "install-journal.txt";
  EXPECT_THAT(moved.flushed,
              testing::UnorderedElementsAre(folder / "docs/a", folder / "assets.txt", folder / kLauncherProgram,
                                            folder / kGameProgram, journal, journal));
}

TEST_F(UpdateTest, RefusesWhatItCannotTrustAndChangesNothing) {
  const auto expectRefused = [&](const Release& release, const std::string& message,
                                 UpdateFailure kind = UpdateFailure::Other) {
    const UpdateStatus status = Install(release);
    EXPECT_EQ(std::tie(status.state, status.error.message, status.error.kind),
              std::tuple(UpdateState::Failed, message, kind));
    EXPECT_EQ(Files(), kOld) << message;
  };
  for (const char* name : {"a/../x", "/x", "C:/x", "a//b", "userdata./save", "sl2_options.toml.", "nul"}) {
    expectRefused(Publish(ReleaseFiles({{name, "x"}})), std::string("unsafe path in the archive: ") + name);
  }
  expectRefused(Publish({{kLauncherProgram, "new"}}), "the archive is not a release of this game");

  Release release = Publish(ReleaseFiles());
  release.archiveSha256[0] ^= 1;
  expectRefused(release, "the download does not match its SHA-256", UpdateFailure::ChecksumDiffers);
  release.archiveSha256.clear();
  release.checksumUrl = server.Url("/missing");
  expectRefused(release, "the release gives no SHA-256 for its archive", UpdateFailure::NoChecksum);
  server.Serve("/release.zip", {.body = "PK", .missingBytes = 8});
  expectRefused(release, "the download ended early (2 of 10 bytes)");
  release.archiveName = "../release.zip";
  expectRefused(release, "the release has no archive");
}

const std::string kGameBackup = std::string(kGameProgram) + ".old-update";

// A link has its name even when it leads nowhere. Were the name taken for a free one, the game could not move there,
// and the roll-back would put the link in the game's place.
void LinkNowhere(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::create_symlink(folder / "nowhere", folder / name);
}

TEST_F(UpdateTest, ALinkThatLeadsNowhereHasTheBackupsName) {
  if (platform::kWindows) GTEST_SKIP() << "Wine can't make links";
  LinkNowhere(folder.Path(), kGameBackup);
  const UpdateStatus status = Install(Publish(ReleaseFiles()));
  EXPECT_EQ(status.state, UpdateState::Done) << status.error.message;
  EXPECT_EQ(Files(), kNew);
}

// The moves that the installation writes through come before its commit, but for that of the list of backups left,
// which comes after it and only once a backup can't be removed. No removal fails in the sweep of flushes, so there a
// flush that fails fails the installation.
TEST(UpdateSweep, EndsInTheWholeOldVersionOrTheWholeNewOne) {
  const auto round = [](test::FaultyRun& run) {
    Installation installation;
    const Release release = installation.Publish(ReleaseFiles());
    UpdateStatus status;
    run([&] { status = installation.Install(release); });
    std::ignore = NextStart(installation.folder.Path());
    EXPECT_EQ(installation.Files(), status.state == UpdateState::Done ? kNew : kOld) << status.error.message;
    EXPECT_TRUE(status.state == UpdateState::Done || (run.Faulted() && !status.error.message.empty()));
    if (run.Kind() == test::Fault::MoveFlush) {
      EXPECT_EQ(status.state == UpdateState::Done, !run.Faulted());
    }
  };
  test::SweepFileFailures(round);
  test::SweepMoveFlushFailures(round);
}

// The least that a stop can leave half-installed: the launcher first, then a file that the release adds, then the game.
const ZipFiles kSmallRelease = {
    {kLauncherProgram, "new"}, {"notes.txt", "new"}, {"userdata/save", "x"}, {kGameProgram, "new"}};
const Tree kSmallOld = With(kPlayersFiles, {{kLauncherProgram, "old"}, {kGameProgram, "old"}});
const Tree kSmallNew = With(kPlayersFiles, {{kLauncherProgram, "new"}, {"notes.txt", "new"}, {kGameProgram, "new"}});

std::filesystem::path Downloaded(const std::filesystem::path& folder) { return UpdateWorkFolder(folder) / "r.zip"; }

// The installation of a downloaded release, as the update job runs it.
// `committed` tells the next start whether the job's stop came after its commit.
test::StoppedJob StoppedInstallation(
    bool& committed, std::function<void(const std::filesystem::path& folder, int operation, bool finished)> nextStart) {
  return {.layOut =
              [](const std::filesystem::path& folder) {
                test::WriteTree(folder, kSmallOld);
                test::WriteFile(Downloaded(folder), test::MakeZip(kSmallRelease));
                if (!platform::kWindows) LinkNowhere(folder, kGameBackup);
              },
          .job =
              [](const std::filesystem::path& folder) {
                const platform::Result<UpdateWork> work = UpdateWork::Take(folder);
                if (!work) return;
                std::ignore = InstallArchive(*work, Downloaded(folder));
                RemoveUpdateWork(*work);
              },
          .nextStart = std::move(nextStart),
          // The stops come in order, so every one after the commit's has the new version to keep, journal or not.
          .onStop = [&committed](const std::filesystem::path& folder, int,
                                 bool finished) { committed |= finished || CommitWritten(folder); }};
}

TEST(UpdateStopped, TheNextStartHasTheWholeOldVersionOrAfterTheCommitTheWholeNewOne) {
  bool committed = false;
  test::SweepStoppedJob(StoppedInstallation(committed, [&](const std::filesystem::path& folder, int, bool) {
    // Only Windows can't replace a running program by a rename, and so has a moment without it.
    if (!platform::kWindows) {
      EXPECT_TRUE(platform::IsFile(folder / kLauncherProgram) && platform::IsFile(folder / kGameProgram));
    }
    const bool newLauncherStarts = test::ReadFile(folder / kLauncherProgram) == "new";
    const InstallRecovery recovery = NextStart(folder);
    EXPECT_EQ(test::ReadTree(folder), committed ? kSmallNew : kSmallOld);
    // The new launcher that undid the installation has to hand over to its old self.
    EXPECT_EQ(recovery.oldLauncherBack, newLauncherStarts && recovery.outcome == InterruptedInstall::Undone);
  }));
}

TEST(UpdateStopped, AStoppedUndoIsFinishedByTheStartAfterIt) {
  bool committed = false;
  test::SweepStoppedStart(StoppedInstallation(committed,
                                              [&](const std::filesystem::path& folder, int, bool) {
                                                std::ignore = NextStart(folder);
                                                EXPECT_EQ(test::ReadTree(folder), committed ? kSmallNew : kSmallOld);
                                              }),
                          [](const std::filesystem::path& folder) {
                            std::ignore = FinishOrUndoInstall(folder, folder / kLauncherProgram);
                          });
}

// The installation of the small release, as the update job runs it, with the flush of the journal's second write (its
// commit line) failing, and with `rewriteFails` the third too (the journal put back to the plan), which then fails
// before it moves.
std::function<void(const std::filesystem::path& folder)> InstallationWhoseCommitFails(bool rewriteFails) {
  return [rewriteFails](const std::filesystem::path& folder) {
    const platform::Result<UpdateWork> work = UpdateWork::Take(folder);
    if (!work) return;
    std::optional<platform::MoveFlushFault> flush;
    std::optional<platform::FileFault> rewrite;
    int journalWrites = 0;
    const platform::FileOperationLog log([&](const platform::FileOperationLog::Entry& entry) {
      if (entry.operation != platform::LoggedOperation::Move || entry.destination != folder / kJournal) return;
      ++journalWrites;
      if (journalWrites == 2) flush.emplace(1);
      if (journalWrites == 3 && rewriteFails) rewrite.emplace(1);
    });
    std::ignore = InstallArchive(*work, Downloaded(folder));
    RemoveUpdateWork(*work);
  };
}

// Sweeps the stops of an installation whose commit line's flush fails: after each, the next start leaves `whole`, or
// `stoppedWhole` for a round that was stopped.
void SweepCommitThatCannotBePutOnTheDisk(bool rewriteFails, const Tree& whole, const Tree& stoppedWhole) {
  bool committed = false;
  test::StoppedJob job = StoppedInstallation(committed, [&](const std::filesystem::path& folder, int, bool finished) {
    std::ignore = NextStart(folder);
    const Tree files = test::ReadTree(folder);
    EXPECT_TRUE(files == whole || (!finished && files == stoppedWhole)) << ::testing::PrintToString(files);
  });
  job.job = InstallationWhoseCommitFails(rewriteFails);
  job.onStop = {};
  test::SweepStoppedJob(job);
}

// A commit line whose flush fails may be in the journal all the same: a stop while the installation is undone, or a
// power cut, must not leave the next start to finish what the undo had half put back.
TEST(UpdateStopped, ACommitThatCannotBePutOnTheDiskIsUndoneWholeOrLeftWholeToTheNextStart) {
  SweepCommitThatCannotBePutOnTheDisk(false, kSmallOld, kSmallNew);
}

// Nor can the journal be put back to the plan, so its commit line may be what the disk keeps: no undo begins, which a
// stop could leave half done under that line, and the next start finishes the installation.
TEST(UpdateStopped, ACommitThatCannotBePutOnTheDiskNorTakenBackIsLeftWholeToTheNextStart) {
  SweepCommitThatCannotBePutOnTheDisk(true, kSmallNew, kSmallOld);
}

// An installation stopped after the new launcher, by the journal that it left: the game and a file the release adds are
// still to come.
const Tree kHalfInstalled = With(kPlayersFiles, {{kLauncherProgram, "new"},
                                                 {std::string(kLauncherProgram) + ".old-update", "old"},
                                                 {kGameProgram, "old"},
                                                 {std::string("update/files/") + kGameProgram, "new"},
                                                 {"update/files/notes.txt", "new"},
                                                 {kJournal, fmt::format("replace\t{0}\t{0}.old-update\nadd\tnotes.txt\n"
                                                                        "replace\t{1}\t{1}.old-update\n",
                                                                        kLauncherProgram, kGameProgram)}});

// A second launcher that the player starts while the first one installs must leave that installation alone, or the
// first goes on over what the second put back, and commits a mix.
TEST(UpdateHeld, AStartLeavesAnInstallationThatALiveProcessHolds) {
  const test::ChildStep installer([](const std::filesystem::path& folder) {
    const platform::Result<UpdateWork> work = UpdateWork::Take(folder);
    if (!work) return;
    test::WriteFile(folder / "held", "");
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  });
  const test::TempFolder folder;
  test::WriteTree(folder.Path(), kHalfInstalled);
  platform::Process holder = installer.Start(folder.Path());
  ASSERT_TRUE(test::WaitUntil([&] { return platform::Exists(folder / "held"); }));
  const Tree held = test::ReadTree(folder.Path());

  EXPECT_EQ(NextStart(folder.Path()).outcome, InterruptedInstall::Held);
  Update update;
  update.Start({.archiveName = "r.zip", .archiveUrl = "http://127.0.0.1:9/r.zip"}, folder.Path());
  ASSERT_TRUE(test::WaitUntil([&] { return !update.Status().Running(); }));
  EXPECT_EQ(update.Status().error.message, "another launcher is installing an update");
  EXPECT_EQ(test::ReadTree(folder.Path()), held);

  // A lock ends with its process, killed or not.
  holder.Terminate();
  holder.Wait();
  EXPECT_EQ(NextStart(folder.Path()).outcome, InterruptedInstall::Undone);
  EXPECT_EQ(test::ReadTree(folder.Path()), With(kSmallOld, {{"held", ""}}));
}

// Each file operation of a start fails in turn; whatever that start did, or kept for later, the start after it gives
// the whole old version or the whole new one. A leftover list from an earlier update names a backup that is needed.
TEST(UpdateSettling, AStartThatFailsPartWayLeavesTheNextOneTheWholeOldOrNewVersion) {
  const std::string launcherBackup = std::string(kLauncherProgram) + ".old-update";
  static const std::string launcherAside = launcherBackup + "2";
  const struct {
    Tree stopped;
    Tree settled;
  } cases[] = {
      {With(kHalfInstalled, {{"update-leftovers.txt", launcherBackup + "\n"}}), kSmallOld},
      {With(kPlayersFiles, {{kLauncherProgram, "new"},
                            {launcherBackup, "old"},
                            {kGameProgram, "new"},
                            {std::string(kGameProgram) + ".old-update", "old"},
                            {"notes.txt", "new"},
                            {kJournal, fmt::format("replace\t{0}\t{0}.old-update\nadd\tnotes.txt\n"
                                                   "replace\t{1}\t{1}.old-update\ncommit\n",
                                                   kLauncherProgram, kGameProgram)}}),
       kSmallNew},
  };
  for (const auto& [stopped, settled] : cases) {
    const auto round = [&](test::FaultyRun& run) {
      const test::TempFolder folder;
      test::WriteTree(folder.Path(), stopped);
      InstallRecovery recovery;
      run([&] { recovery = NextStart(folder.Path()); });
      // What could not be settled yet keeps its journal for the next start, and a launcher to make it.
      if (recovery.outcome == InterruptedInstall::Unsettled) {
        EXPECT_TRUE(platform::Exists(folder / kJournal));
      }
      EXPECT_TRUE(platform::IsFile(folder / kLauncherProgram));
      EXPECT_NE(NextStart(folder.Path()).outcome, InterruptedInstall::Unsettled);
      // A leftover copy whose existence a start could not tell drops off the list, as the list's rule has it: a copy
      // of a launcher may stay beside the installation, which is whole.
      Tree files = test::ReadTree(folder.Path());
      std::erase_if(files, [](const auto& file) { return file.first.starts_with(launcherAside); });
      EXPECT_EQ(files, settled);
    };
    test::SweepFileFailures(round);
    // Only the undo moves its files.
    if (settled == kSmallOld) {
      test::SweepMoveFlushFailures(round);
    }
  }
}

// A power cut keeps the renames and removals that reached the disk, in any order. So every name that the installation
// or its undo changes in the launcher folder is on the disk before the journal is written, before its commit line and
// before it goes: an earlier backup that the plan deletes would otherwise come back under the name that the journal
// gives the new backup, and the undo would put it in place of the installed file. A folder that the job makes, the
// update folder and those of a file new to the installation alike, is as much a name in its parent. The same holds for
// the leftovers that a start deletes and the list of them: a leftover back after the list let it go would stay for
// good, and under a name that the next update takes for free.
TEST_F(UpdateTest, TheMovesAreOnTheDiskBeforeTheJournalSaysSo) {
  const std::filesystem::path work = UpdateWorkFolder(folder.Path());
  const std::filesystem::path journal = folder / kJournal;
  const std::filesystem::path leftovers = folder / "update-leftovers.txt";
  const auto expectInOrder = [&](const std::vector<platform::FileOperationLog::Entry>& entries) {
    using platform::LoggedOperation;
    std::set<std::filesystem::path> unflushed;  // folders of the installation with a change not yet on the disk
    int listChanges = 0;                        // of the journal or the leftovers list
    for (const platform::FileOperationLog::Entry& entry : entries) {
      const std::filesystem::path& named = entry.destination.empty() ? entry.path : entry.destination;
      const std::filesystem::path withinWork = named.lexically_relative(work);
      const bool inWork = named != work && !withinWork.empty() && *withinWork.begin() != "..";
      // The journal and the list are each written whole, as a copy beside it moved over its name: that move, or the
      // name's removal, is what a power cut must find everything before on the disk.
      if (inWork || named == leftovers || named == platform::WithSuffix(leftovers, ".tmp")) {
        const bool change = (entry.operation == LoggedOperation::Move || entry.operation == LoggedOperation::Remove) &&
                            (named == journal || named == leftovers);
        if (change) {
          ++listChanges;
          EXPECT_THAT(unflushed, testing::IsEmpty()) << "at change " << listChanges << ", of " << named;
        }
        continue;
      }
      switch (entry.operation) {
        case LoggedOperation::Move:
          (entry.writeThrough ? unflushed.erase(named.parent_path()) : unflushed.insert(named.parent_path()).second);
          break;
        case LoggedOperation::Link:
        case LoggedOperation::Remove:
        case LoggedOperation::MakeFolder: unflushed.insert(named.parent_path()); break;
        case LoggedOperation::SyncFolder: unflushed.erase(entry.path); break;
        default: break;
      }
    }
    EXPECT_GT(listChanges, 0);
  };

  const Tree added = {{"sounds/menu/click.txt", "new"}};
  const Release release = Publish(ReleaseFiles({added.begin(), added.end()}));
  // In a folder of its own, so that its deletion's flush is not the launcher folder's, which the update folder's
  // making needs alone.
  if (platform::kWindows) {
    test::WriteFile(folder / "docs/a.old-update", "an earlier update's backup");
  } else {
    LinkNowhere(folder.Path(), "docs/a.old-update");
  }
  {
    const platform::FileOperationLog log;
    EXPECT_EQ(Install(release).state, UpdateState::Done);
    expectInOrder(log.Entries());
  }
  EXPECT_EQ(Files(), With(kNew, added));
  const auto expectUndoneInOrder = [&](const Tree& stopped, const std::function<void()>& more = {}) {
    test::WriteTree(folder.Path(), stopped);
    if (more) more();
    const platform::FileOperationLog log;
    EXPECT_EQ(FinishOrUndoInstall(folder.Path(), {}).outcome, InterruptedInstall::Undone);
    expectInOrder(log.Entries());
  };
  expectUndoneInOrder(kHalfInstalled);
  // Stopped once the launcher had its backup's name as a second one, which the undo removes.
  if (!platform::kWindows) {
    const std::string launcherBackup = std::string(kLauncherProgram) + ".old-update";
    Tree stopped = kHalfInstalled;
    stopped[kLauncherProgram] = "old";
    stopped.erase(launcherBackup);
    expectUndoneInOrder(stopped,
                        [&] { ASSERT_TRUE(platform::Link(folder / kLauncherProgram, folder / launcherBackup)); });
  }

  // A start deletes the leftovers, in a folder of the installation and at its top, and then removes the list or, while
  // one stays (a folder with something in it), writes it anew. That one is listed first: the log notes its removal as
  // tried, though it changes nothing, and the flushes come after it.
  Tree settled = Files();
  std::erase_if(settled, [](const auto& file) { return file.first.starts_with("update/"); });
  for (const bool oneStays : {false, true}) {
    SCOPED_TRACE(oneStays ? "one stays" : "all go");
    test::WriteTree(folder.Path(),
                    {{"docs/a.old-update", "left"},
                     {kGameBackup, "left"},
                     {"update-leftovers.txt", "held.old-update\ndocs/a.old-update\n" + kGameBackup + "\n"}});
    const Tree held = {{"held.old-update/in use", ""}};
    if (oneStays) test::WriteTree(folder.Path(), held);
    {
      const platform::FileOperationLog log;
      RemoveUpdateLeftovers(folder.Path());
      expectInOrder(log.Entries());
    }
    EXPECT_EQ(Files(), oneStays ? With(With(settled, held), {{"update-leftovers.txt", "held.old-update\n"}}) : settled);
    std::filesystem::remove_all(folder / "held.old-update");
  }
}

TEST_F(UpdateTest, AnInstallationStillToBeSettledIsNeitherLostNorInstalledOver) {
  const Tree unsettled = With(kOld, {{"notes.txt", "new"}, {"update/install-journal.txt", "add\tnotes.txt\n"}});
  test::WriteTree(folder.Path(), unsettled);
  const Release release = Publish(ReleaseFiles());
  const UpdateStatus status = Install(release);
  EXPECT_EQ(std::tie(status.state, status.error.message),
            std::tuple(UpdateState::Failed, "an interrupted update is settled at the launcher's next start"));
  EXPECT_EQ(Files(), unsettled);

  EXPECT_EQ(NextStart(folder.Path()).outcome, InterruptedInstall::Undone);
  EXPECT_EQ(Install(release).state, UpdateState::Done);
  EXPECT_EQ(Files(), kNew);
}

TEST_F(UpdateTest, AProgramHeldOpenRollsEverythingBack) {
  if (!platform::kWindows) GTEST_SKIP() << "only Windows refuses to move an open file";
  const auto held = platform::File::Open(folder / kGameProgram, platform::File::Mode::Update);
  const UpdateStatus status = Install(Publish(ReleaseFiles({{"DOCS/A", "in another case"}})));
  EXPECT_EQ(std::tie(status.error.kind, status.error.detail), std::tuple(UpdateFailure::FileInUse, kGameProgram));
  EXPECT_EQ(Files(), kOld);
}

TEST_F(UpdateTest, LeftoversGoAtTheNextStartButNothingOutsideDoes) {
  test::WriteTree(folder / "game", {{"a.old-update", ""},
                                    {"update/files/x", ""},
                                    {"update/install-journal.txt", "add\t../docs/a\nreplace\tb\t../docs/a\n"},
                                    {"update-leftovers.txt", "a.old-update\r\n\n../docs/a\ngone\n"}});
  EXPECT_EQ(NextStart(folder / "game").outcome, InterruptedInstall::Undone);
  EXPECT_EQ(Files(), kOld);
}

// Its deletion may still come undone at a power cut, so the next start sees to it again.
TEST_F(UpdateTest, ALeftoverWhoseDeletionCannotBePutOnTheDiskStaysListed) {
  test::WriteTree(folder.Path(), {{"docs/a.old-update", "left"},
                                  {kGameBackup, "left"},
                                  {"update-leftovers.txt", "docs/a.old-update\n" + kGameBackup + "\n"}});
  std::optional<platform::FileFault> fault;
  {
    // Noted just before the operation asks whether it fails.
    const platform::FileOperationLog log([&](const platform::FileOperationLog::Entry& entry) {
      if (entry.operation == platform::LoggedOperation::SyncFolder && entry.path == folder / "docs") fault.emplace(1);
    });
    RemoveUpdateLeftovers(folder.Path());
  }
  ASSERT_TRUE(fault && fault->Happened());
  EXPECT_EQ(Files(), With(kOld, {{"update-leftovers.txt", "docs/a.old-update\n"}}));
}

}  // namespace
}  // namespace launcher
