#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/mods/mod_packs.h"

namespace launcher {

enum class PreparationState { Idle = 0, Running = 1, Done = 2, Failed = 3, Cancelled = 4 };

// A finished run's status stays until the next one starts.
struct ModPackPreparationStatus {
  PreparationState state = PreparationState::Idle;
  std::string pack;        // its folder's name
  uint64_t fileIndex = 0;  // among the patches that need work
  uint64_t fileCount = 0;
  std::string currentFile;
  uint64_t bytesDone = 0;  // bases checked and results written
  uint64_t bytesTotal = 0;
  double elapsedSeconds = 0;

  // Of a failure: the state of the pack that it points to (Ready for none), what it concerns, and why.
  ModPackState kind = ModPackState::Ready;
  std::string detail;
  std::string message;

  [[nodiscard]] bool Running() const { return state == PreparationState::Running; }
};

// Applies a pack's patches to the player's game files, on a thread of its own, and keeps the results in the pack.
// Each result is recorded as soon as it is whole, so a run that was stopped loses only the patch it was applying.
class ModPackPreparation {
 public:
  ~ModPackPreparation() { Cancel(); }

  // Cancels a run that is still going.
  void Start(std::filesystem::path launcherFolder, std::string pack);
  // Returns when the run has ended.
  void Cancel();
  [[nodiscard]] ModPackPreparationStatus Status() const;

 private:
  class Work;

  void Run(const std::filesystem::path& launcherFolder, const std::string& pack);

  std::thread thread_;
  std::atomic<bool> stop_ = false;
  mutable std::mutex lock_;
  ModPackPreparationStatus status_;
};

}  // namespace launcher
