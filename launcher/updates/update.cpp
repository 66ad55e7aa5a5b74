#include "launcher/updates/update.h"

#include "base/text.h"
#include "launcher/updates/file_digest.h"
#include "launcher/updates/http_client.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

constexpr size_t kDigestLength = 64;

UpdateError CannotWork(const fs::path& folder) {
  return {"cannot write " + platform::ToUtf8(UpdateWorkFolder(folder))};
}

// The update folder is held while another process works in it, which a lock refused tells from a folder that can't be
// written.
UpdateError CannotTake(const fs::path& folder, platform::Status status) {
  return platform::FileLock::Refused(status) ? UpdateError{"another launcher is installing an update"}
                                             : CannotWork(folder);
}

std::string ExpectedDigest(const Release& release) {
  if (!release.archiveSha256.empty() || release.checksumUrl.empty()) return release.archiveSha256;
  const HttpResponse response = HttpGet(release.checksumUrl);
  return response.Ok() ? base::AsciiLower(response.body.substr(0, kDigestLength)) : "";
}

std::optional<UpdateError> Verify(const Release& release, const fs::path& archive) {
  const std::string expected = ExpectedDigest(release);
  if (expected.size() != kDigestLength) {
    return UpdateError{"the release gives no SHA-256 for its archive", UpdateFailure::NoChecksum};
  }
  if (FileDigest(archive) != expected) {
    return UpdateError{"the download does not match its SHA-256", UpdateFailure::ChecksumDiffers};
  }
  return std::nullopt;
}

}  // namespace

Update::~Update() { Stop(); }

void Update::Start(Release release, fs::path launcherFolder) {
  Stop();
  stop_ = false;
  {
    const std::lock_guard lock(mutex_);
    status_ = {.state = UpdateState::Downloading, .bytesTotal = release.archiveSize};
  }
  worker_ = std::thread(&Update::Run, this, std::move(release), std::move(launcherFolder));
}

UpdateStatus Update::Status() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

void Update::Stop() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void Update::Run(const Release& release, const fs::path& folder) {
  std::optional<UpdateError> error;
  {
    // Held to the end, so that no other launcher's start clears the download or undoes the installation meanwhile.
    const platform::Result<UpdateWork> work = UpdateWork::Take(folder);
    try {
      error = work ? DownloadAndInstall(*work, release) : CannotTake(folder, work.GetStatus());
    } catch (const std::bad_alloc&) {
      error = UpdateError{"out of memory"};
    }
    if (work) RemoveUpdateWork(*work);
  }

  if (!error) {
    SetState(UpdateState::Done);
  } else if (stop_ && Status().state == UpdateState::Downloading) {
    SetState(UpdateState::Cancelled);
  } else {
    SetState(UpdateState::Failed, std::move(*error));
  }
}

std::optional<UpdateError> Update::DownloadAndInstall(const UpdateWork& work, const Release& release) {
  // Files that an earlier job left would pass for this release's. The journal of an installation that the start could
  // not settle yet is what puts the installation right, so it stays, and no new one begins over it.
  const fs::path& folder = work.LauncherFolder();
  if (const std::optional<bool> waits = InstallAwaitsSettling(folder); waits != false) {
    return waits == true ? UpdateError{"an interrupted update is settled at the launcher's next start"}
                         : CannotWork(folder);
  }
  if (!work.Clear() || !platform::CreateFolders(UpdateStagingFolder(folder))) return CannotWork(folder);
  if (release.archiveUrl.empty() || !IsSafeRelativePath(release.archiveName)) {
    return UpdateError{"the release has no archive"};
  }

  const fs::path archive = UpdateWorkFolder(folder) / platform::ToPath(release.archiveName);
  const auto progress = [this](uint64_t received, uint64_t total) {
    const std::lock_guard lock(mutex_);
    status_.bytesReceived = received;
    if (total != 0) status_.bytesTotal = total;
  };
  if (std::string error; !HttpDownload(release.archiveUrl, archive, progress, stop_, error)) return UpdateError{error};

  SetState(UpdateState::Verifying);
  if (std::optional<UpdateError> error = Verify(release, archive)) return error;

  SetState(UpdateState::Installing);
  return InstallArchive(work, archive);
}

void Update::SetState(UpdateState state, UpdateError error) {
  const std::lock_guard lock(mutex_);
  status_.state = state;
  status_.error = std::move(error);
}

}  // namespace launcher
