#include "launcher/content/extraction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <ranges>
#include <set>

#include "base/text.h"
#include "launcher/content/iso_check.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using platform::File;
using platform::Status;

// Cancelling and progress go by pieces, but the bytes move in reads and writes small enough to stay in the processor's
// cache from the one to the other: through a buffer of a whole piece, copying took half as long again as `cp`.
constexpr uint64_t kPieceSize = 8 << 20;
constexpr std::size_t kTransferSize = 128 << 10;
// A buffer that begins a few bytes past the start of a page, as one from the heap may, is filled by the system at half
// the speed.
struct alignas(4096) Transfer {
  std::array<uint8_t, kTransferSize> bytes;
};
constexpr std::string_view kPartialSuffix = ".part";
// A file is flushed before it is renamed into place, since a power cut may keep the name and lose the bytes. Flushed
// one at a time as soon as each was written, a thousand small files took twice as long as `cp` followed by `sync`; a
// batch lets the disk take them together.
constexpr std::size_t kFilesFlushedTogether = 64;
constexpr uint64_t kBytesFlushedTogether = 64 << 20;

// What can't be examined may well be there, and must not be deleted.
bool SurelyAbsent(const fs::path& path) {
  return platform::Examine(path, platform::Links::DontFollow).GetStatus().NotFound();
}

// The listing's paths, files and folders, as Windows compares them.
using ListedNames = std::set<std::string_view, decltype(&base::LessIgnoringCase)>;

// "x" is copied to "x.part", unless the disc lists that name too: then to "x.part.part", and so on. Copied to a listed
// name, it would empty that file or take its place. Files of one such chain share the name.
std::string TemporaryName(std::string_view path, const ListedNames& listed) {
  std::string name(path);
  do {
    name += kPartialSuffix;
  } while (listed.contains(name));
  return name;
}

// The executable comes last, because its presence is what says that the game is installed.
void SortForCopying(std::vector<DiscFile>& files) {
  std::ranges::stable_sort(files, {},
                           [](const DiscFile& file) { return std::pair(IsGameExecutable(file), file.offset); });
}

// One run of the worker. Its functions return false when the run must end, by a failure or by request.
class Run {
 public:
  Run(std::stop_token stop, fs::path image, fs::path target, std::mutex& mutex, ExtractionProgress& progress)
      : stop_(std::move(stop)),
        imagePath_(std::move(image)),
        target_(std::move(target)),
        mutex_(mutex),
        progress_(progress) {}

  void ExtractDiscImage(DiscListing listing) {
    SortForCopying(listing.files);
    bool done = false;
    try {
      buffer_ = std::make_unique_for_overwrite<Transfer>();
      done = OpenImage() && ExtractAll(listing);
    } catch (const std::bad_alloc&) {
      // Left to escape, it would end the launcher, with half a game in the folder.
      failed_ = true;
      Publish([](ExtractionProgress& progress) {
        progress.error = "out of memory";
        progress.errorPath.swap(progress.currentFile);  // no allocation
      });
    }
    if (!done) RollBack();
    Publish([&](ExtractionProgress& progress) {
      if (done) progress.currentFile.clear();
      progress.state = done ? ExtractionState::Done : failed_ ? ExtractionState::Failed : ExtractionState::Cancelled;
    });
  }

 private:
  template <typename Change>
  void Publish(Change change) {
    const std::lock_guard lock(mutex_);
    change(progress_);
  }

  bool Succeeded(Status status, const fs::path& concerned) {
    if (status) return true;
    failed_ = true;
    Publish([&](ExtractionProgress& progress) {
      progress.error = status.Message();
      progress.errorPath = platform::ToUtf8(concerned);
    });
    return false;
  }

  fs::path Destination(std::string_view discPath) const {
    return platform::FindIgnoringCase(target_, platform::ToPath(discPath).make_preferred());
  }

  bool OpenImage() {
    auto opened = File::Open(imagePath_, File::Mode::ReadInOrder);
    if (!opened) return Succeeded(opened.GetStatus(), imagePath_);
    image_ = *std::move(opened);
    return true;
  }

  // A folder that can't be created is reported by the first file that needs it.
  bool ExtractAll(const DiscListing& listing) {
    for (const DiscFile& file : listing.files) listed_.insert(file.path);
    listed_.insert(listing.directories.begin(), listing.directories.end());
    RemoveLeftovers(listing);
    (void)platform::CreateFolders(target_);
    for (const std::string& directory : listing.directories) {
      const fs::path folder = Destination(directory);
      if (SurelyAbsent(folder)) added_.push_back(folder);
      (void)platform::CreateFolders(folder);
    }
    return std::ranges::all_of(listing.files, [this](const DiscFile& file) { return Extract(file); }) && PutInPlace();
  }

  bool Extract(const DiscFile& file) {
    Publish([&](ExtractionProgress& progress) { progress.currentFile = file.path; });
    // Names that differ only in case are one file for Windows, and files of one chain share a temporary name. When
    // this file's name or temporary name is that of one still waiting, the waiting ones go in place first, so that
    // each file finds the folder as if every earlier one were in place. A temporary name is never a listed one.
    std::string partialName = TemporaryName(file.path, listed_);
    const auto clashes = [&](const CopiedFile& copied) {
      return base::EqualsIgnoringCase(file.path, copied.name) ||
             base::EqualsIgnoringCase(partialName, copied.partialName);
    };
    if (std::ranges::any_of(copied_, clashes) && !PutInPlace()) return false;
    const fs::path destination = Destination(file.path);
    const fs::path partial = platform::WithSuffix(destination, std::string_view(partialName).substr(file.path.size()));
    const auto before = platform::Examine(destination, platform::Links::DontFollow);
    const bool isNew = before.GetStatus().NotFound();
    if (!isNew && !Succeeded(before.GetStatus(), destination)) return false;

    (void)platform::CreateFolders(destination.parent_path());
    std::optional<File> output = Copy(file, partial, destination);
    if (!output) {
      if (platform::IsFile(partial)) (void)platform::Remove(partial);
      return false;
    }
    copied_.push_back({*std::move(output), file.path, std::move(partialName), partial, destination, isNew});
    copiedBytes_ += file.size;
    // The executable says that the game is installed, so every other file is in place before it.
    const bool batchFull = copied_.size() == kFilesFlushedTogether || copiedBytes_ >= kBytesFlushedTogether;
    return batchFull || IsGameExecutable(file) ? PutInPlace() : true;
  }

  // Open and written, when it succeeds.
  std::optional<File> Copy(const DiscFile& file, const fs::path& partial, const fs::path& destination) {
    auto output = File::Open(partial, File::Mode::Create);
    if (!Succeeded(output.GetStatus(), destination)) return std::nullopt;
    for (uint64_t done = 0; done < file.size;) {
      const uint64_t piece = std::min(file.size - done, kPieceSize);
      if (stop_.stop_requested() || !CopyPiece(*output, file.offset + done, piece, destination)) return std::nullopt;
      done += piece;
      // Written behind the copy, the bytes are mostly on the disk when the file is flushed.
      output->StartWriting();
      Publish([&](ExtractionProgress& progress) { progress.bytesDone += piece; });
    }
    return *std::move(output);
  }

  // Flushes the files copied since the last call and renames them into place, in the order copied. A cancel is looked
  // at before each flush, which may wait long for the disk: the files of a cancelled run are removed unflushed.
  bool PutInPlace() {
    for (CopiedFile& copied : copied_) {
      if (stop_.stop_requested()) return false;
      if (!Succeeded(copied.file.Sync(), copied.destination) || !Succeeded(copied.file.Close(), copied.destination) ||
          !Succeeded(platform::Move(copied.partial, copied.destination, {.replace = true}), copied.destination)) {
        return false;
      }
      if (copied.isNew) added_.push_back(copied.destination);
    }
    copied_.clear();
    copiedBytes_ = 0;
    return true;
  }

  bool CopyPiece(File& output, uint64_t offset, uint64_t size, const fs::path& destination) {
    for (uint64_t done = 0; done < size;) {
      const auto transfer = std::span(buffer_->bytes).first(std::min<uint64_t>(size - done, kTransferSize));
      if (!Succeeded(image_.ReadExactly(offset + done, transfer), imagePath_) ||
          !Succeeded(output.Write(transfer), destination)) {
        return false;
      }
      done += transfer.size();
    }
    return true;
  }

  // What a stopped run left: the listed files' temporary names, as Windows would find them, which are never listed
  // names. Nothing else in the folder is the extraction's. Each folder is listed once: looking up each name apart would
  // read a large folder once for each of its files.
  void RemoveLeftovers(const DiscListing& listing) const {
    std::set<std::string, decltype(&base::LessIgnoringCase)> leftovers(&base::LessIgnoringCase);
    for (const DiscFile& file : listing.files) leftovers.insert(TemporaryName(file.path, listed_));
    const auto removeIn = [&](const fs::path& folder, const std::string& prefix) {
      for (const platform::FolderEntry& entry : platform::ListFolder(folder).entries) {
        if (entry.type == platform::FileType::File && leftovers.contains(prefix + entry.name)) {
          (void)platform::Remove(entry.path);
        }
      }
    };
    removeIn(target_, "");
    for (const std::string& directory : listing.directories) removeIn(Destination(directory), directory + '/');
  }

  void RollBack() {
    for (CopiedFile& copied : copied_) {
      copied.file = {};
      if (platform::IsFile(copied.partial)) (void)platform::Remove(copied.partial);
    }
    for (const fs::path& path : std::views::reverse(added_)) (void)platform::Remove(path);
  }

  struct CopiedFile {
    File file;              // still open, to be flushed
    std::string_view name;  // the listed path
    std::string partialName;
    fs::path partial;
    fs::path destination;
    bool isNew = false;
  };

  std::stop_token stop_;
  fs::path imagePath_;
  fs::path target_;
  std::mutex& mutex_;  // guards progress_
  ExtractionProgress& progress_;
  File image_;
  std::unique_ptr<Transfer> buffer_;
  ListedNames listed_{&base::LessIgnoringCase};  // views of the run's listing
  std::vector<fs::path> added_;                  // each folder before its contents
  std::vector<CopiedFile> copied_;               // not yet in place
  uint64_t copiedBytes_ = 0;
  bool failed_ = false;
};

}  // namespace

void ExtractDiscImage(std::stop_token stop, fs::path image, DiscListing listing, fs::path target, std::mutex& mutex,
                      ExtractionProgress& progress) {
  Run(std::move(stop), std::move(image), std::move(target), mutex, progress).ExtractDiscImage(std::move(listing));
}

void ExtractionJob::Start(fs::path image, DiscListing listing, fs::path target) {
  Cancel();
  const std::lock_guard lock(mutex_);
  progress_ = {.state = ExtractionState::Running, .bytesTotal = listing.totalBytes};
  worker_ = std::jthread([this, image = std::move(image), listing = std::move(listing),
                          target = std::move(target)](std::stop_token stop) mutable {
    ExtractDiscImage(std::move(stop), std::move(image), std::move(listing), std::move(target), mutex_, progress_);
  });
}

void ExtractionJob::Cancel() { worker_ = {}; }

ExtractionProgress ExtractionJob::Progress() const {
  const std::lock_guard lock(mutex_);
  return progress_;
}

void SpeedMeter::Sample(std::chrono::steady_clock::time_point now, uint64_t bytesDone) {
  constexpr double kSecondsBetweenSamples = 0.5;
  constexpr double kWeightOfNewRate = 0.3;
  if (sampleTime_) {
    const double seconds = std::chrono::duration<double>(now - *sampleTime_).count();
    if (seconds < kSecondsBetweenSamples) return;
    const double rate = static_cast<double>(bytesDone - sampleBytes_) / seconds;
    bytesPerSecond_ = bytesPerSecond_ > 0 ? std::lerp(bytesPerSecond_, rate, kWeightOfNewRate) : rate;
  }
  sampleTime_ = now;
  sampleBytes_ = bytesDone;
}

std::optional<uint64_t> SpeedMeter::SecondsFor(uint64_t bytesLeft) const {
  if (bytesPerSecond_ <= 1 || bytesLeft == 0) return std::nullopt;
  return static_cast<uint64_t>(std::round(static_cast<double>(bytesLeft) / bytesPerSecond_));
}

}  // namespace launcher
