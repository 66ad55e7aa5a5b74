#include "launcher/updates/update.h"

#include <gmock/gmock.h>

#include "base/text.h"
#include "launcher/shell/product.h"
#include "launcher/updates/file_digest.h"
#include "platform/file.h"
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

TEST(UpdateSweep, EndsInTheWholeOldVersionOrTheWholeNewOne) {
  test::SweepFileFailures([](test::FaultyRun& run) {
    Installation installation;
    const Release release = installation.Publish(ReleaseFiles());
    UpdateStatus status;
    run([&] { status = installation.Install(release); });
    std::ignore = NextStart(installation.folder.Path());
    EXPECT_EQ(installation.Files(), status.state == UpdateState::Done ? kNew : kOld) << status.error.message;
    EXPECT_TRUE(status.state == UpdateState::Done || (run.Faulted() && !status.error.message.empty()));
  });
}

// The least that a stop can leave half-installed: the launcher first, then a file that the release adds, then the game.
const ZipFiles kSmallRelease = {
    {kLauncherProgram, "new"}, {"notes.txt", "new"}, {"userdata/save", "x"}, {kGameProgram, "new"}};
const Tree kSmallOld = With(kPlayersFiles, {{kLauncherProgram, "old"}, {kGameProgram, "old"}});
const Tree kSmallNew = With(kPlayersFiles, {{kLauncherProgram, "new"}, {"notes.txt", "new"}, {kGameProgram, "new"}});

std::filesystem::path Downloaded(const std::filesystem::path& folder) { return UpdateWorkFolder(folder) / "r.zip"; }

// The installation of a downloaded release, as the update job runs it.
test::StoppedJob StoppedInstallation(
    std::function<void(const std::filesystem::path& folder, int operation, bool finished)> nextStart) {
  return {.layOut =
              [](const std::filesystem::path& folder) {
                test::WriteTree(folder, kSmallOld);
                test::WriteFile(Downloaded(folder), test::MakeZip(kSmallRelease));
              },
          .job =
              [](const std::filesystem::path& folder) {
                std::ignore = InstallArchive(Downloaded(folder), folder);
                RemoveUpdateWork(folder);
              },
          .nextStart = std::move(nextStart)};
}

TEST(UpdateStopped, TheNextStartHasTheWholeOldVersionOrAfterTheCommitTheWholeNewOne) {
  bool committed = false;
  test::SweepStoppedJob(StoppedInstallation([&](const std::filesystem::path& folder, int, bool finished) {
    // Only Windows can't replace a running program by a rename, and so has a moment without it.
    if (!platform::kWindows) {
      EXPECT_TRUE(platform::IsFile(folder / kLauncherProgram) && platform::IsFile(folder / kGameProgram));
    }
    const bool newLauncherStarts = test::ReadFile(folder / kLauncherProgram) == "new";
    const InstallRecovery recovery = NextStart(folder);
    const Tree files = test::ReadTree(folder);
    committed |= files == kSmallNew;
    EXPECT_EQ(files, committed || finished ? kSmallNew : kSmallOld);
    // The new launcher that undid the installation has to hand over to its old self.
    EXPECT_EQ(recovery.oldLauncherBack, newLauncherStarts && recovery.outcome == InterruptedInstall::Undone);
  }));
}

TEST(UpdateStopped, AStoppedUndoIsFinishedByTheStartAfterIt) {
  test::SweepStoppedStart(StoppedInstallation([](const std::filesystem::path& folder, int, bool finished) {
                            std::ignore = NextStart(folder);
                            const Tree files = test::ReadTree(folder);
                            EXPECT_TRUE(files == kSmallOld || files == kSmallNew) << testing::PrintToString(files);
                            if (finished) {
                              EXPECT_EQ(files, kSmallNew);
                            }
                          }),
                          [](const std::filesystem::path& folder) {
                            std::ignore = FinishOrUndoInstall(folder, folder / kLauncherProgram);
                          });
}

TEST_F(UpdateTest, AnInstallationStillToBeSettledIsNeitherLostNorInstalledOver) {
  const Tree unsettled = With(kOld, {{"notes.txt", "new"}, {"update/install-journal.txt", "add\tnotes.txt\n"}});
  test::WriteTree(folder.Path(), unsettled);
  const Release release = Publish(ReleaseFiles());
  const UpdateStatus status = Install(release);
  EXPECT_EQ(std::tie(status.state, status.error.message),
            std::tuple(UpdateState::Failed, "cannot write " + platform::ToUtf8(UpdateWorkFolder(folder.Path()))));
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

}  // namespace
}  // namespace launcher
