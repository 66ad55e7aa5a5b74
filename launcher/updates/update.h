#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "launcher/updates/installer.h"
#include "launcher/updates/releases.h"

namespace launcher {

enum class UpdateState : int32_t { Idle, Downloading, Verifying, Installing, Done, Failed, Cancelled };

struct UpdateStatus {
  UpdateState state = UpdateState::Idle;
  uint64_t bytesReceived = 0;
  uint64_t bytesTotal = 0;
  UpdateError error;  // when Failed

  bool Running() const { return state >= UpdateState::Downloading && state <= UpdateState::Installing; }
};

// The update job: downloads a release, checks its SHA-256 and installs it, on a thread of its own.
class Update {
 public:
  // Cancels a download; a job that is past it is waited for.
  ~Update();

  void Start(Release release, std::filesystem::path launcherFolder);
  UpdateStatus Status() const;

 private:
  void Stop();
  void Run(const Release& release, const std::filesystem::path& folder);
  std::optional<UpdateError> DownloadAndInstall(const UpdateWork& work, const Release& release);
  void SetState(UpdateState state, UpdateError error = {});

  std::atomic<bool> stop_ = false;
  mutable std::mutex mutex_;
  UpdateStatus status_;
  std::thread worker_;
};

}  // namespace launcher
