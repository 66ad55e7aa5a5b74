#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "launcher/content/disc_image.h"
#include "launcher/content/extraction_state.h"

namespace launcher {

struct ExtractionProgress {
  ExtractionState state = ExtractionState::Idle;
  uint64_t bytesDone = 0;
  uint64_t bytesTotal = 0;
  std::string currentFile;
  std::string error;  // the system's words
  std::string errorPath;
};

// Copies an image's files into a folder, on a thread of its own. A run that fails or is cancelled takes away the files
// and folders that it added, and only those. Destruction cancels.
class ExtractionJob {
 public:
  // Cancels an earlier run first.
  void Start(std::filesystem::path image, DiscListing listing, std::filesystem::path target);
  // Returns once the worker has rolled back.
  void Cancel();
  // Any thread.
  [[nodiscard]] ExtractionProgress Progress() const;

 private:
  mutable std::mutex mutex_;
  ExtractionProgress progress_;
  std::jthread worker_;
};

// The work of the job's thread, done on the calling thread, with the progress kept under the mutex. A stop request ends
// it cancelled and rolled back, once the piece of the copy or the file's flush under way is done.
void ExtractDiscImage(std::stop_token stop, std::filesystem::path image, DiscListing listing,
                      std::filesystem::path target, std::mutex& mutex, ExtractionProgress& progress);

// The smoothed speed of a copy, from its byte count as time passes.
class SpeedMeter {
 public:
  void Sample(std::chrono::steady_clock::time_point now, uint64_t bytesDone);
  // Nothing until the speed is known, or when no byte is left.
  [[nodiscard]] std::optional<uint64_t> SecondsFor(uint64_t bytesLeft) const;

 private:
  std::optional<std::chrono::steady_clock::time_point> sampleTime_;
  uint64_t sampleBytes_ = 0;
  double bytesPerSecond_ = 0;
};

}  // namespace launcher
