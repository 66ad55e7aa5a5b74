// The extraction, the DLC scan and the DLC page, each against the least that the same work can cost. Run it through
// scripts/with-display; it needs 4 GiB in the temporary folder.

#include <algorithm>
#include <fstream>
#include <thread>

#include "bench/memory.h"
#include "bench/report.h"
#include "launcher/content/content_package.h"
#include "launcher/content/dlc_files.h"
#include "launcher/shell/page_frame.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "tests/support/content/content_samples.h"
#include "tests/support/launcher/launcher_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Nothing here catches the exception, so a failed step ends the program instead of passing for a
// fast one.
void Require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two take turns, so that the machine's other work slows both alike; the best time of each counts.
template <typename Measured, typename Reference>
double BestRatio(int rounds, Measured&& measured, Reference&& reference) {
  // Each side keeps its own best, so the ratio may pair times from different rounds. Starting at
  // infinity lets the first round set both.
  double bestMeasured = HUGE_VAL, bestReference = HUGE_VAL;
  while (rounds-- > 0) {
    bestReference = std::min(bestReference, reference());
    bestMeasured = std::min(bestMeasured, measured());
  }
  return bestMeasured / bestReference;
}

// Its archive is real bytes after the tables, not a hole.
void WriteLargeImage(const fs::path& path, uint32_t archiveSize) {
  // The archive is listed as empty at first. Its directory entry is then changed to start at the
  // sector where the partition ends and to claim the full size, so the bytes appended below become
  // its contents.
  std::string partition = test::DiscPartition({{"default.xex", test::GameExecutable()}, {"gen/main.ark", ""}});
  const test::DiscEntry archive(partition, "main.ark");
  archive.SetSector(static_cast<uint32_t>(partition.size() / test::kDiscSectorSize));
  archive.SetSize(archiveSize);
  auto file = platform::File::Open(path, platform::File::Mode::Create);
  Require(file && file->Write(partition), "no image");
  const std::string piece(1 << 20, 'x');
  // Writes whole pieces of 1 MiB, 2,048 of them for 2 GiB, so the size must be a multiple of that
  // for the file to end where the entry says.
  for (uint32_t done = 0; done < archiveSize; done += piece.size()) Require(bool(file->Write(piece)), "no space");
  // Without the sync, the system could still be writing the image out while the first round is
  // timed.
  Require(bool(file->Sync()), "no space");
}

void MeasureExtraction(bench::Report& report) {
  const test::TempFolder folder;
  const fs::path image = folder / "game.iso", output = folder / "out";
  WriteLargeImage(image, 2u << 30);
  // Taken after the image is written, so that the memory used for building it is not charged to
  // the extraction.
  const double memoryBefore = bench::ResetPeak();

  const auto extract = [&] {
    launcher::ExtractionJob job;
    // The image is checked inside the timed work, so reading its listing counts too. The polling
    // below can add about 2 ms to a round.
    job.Start(image, launcher::CheckIso(image).listing, output);
    while (job.Progress().state == launcher::ExtractionState::Running) std::this_thread::sleep_for(2ms);
    // The archive alone is exactly 2 GiB and the executable comes on top, so a complete extraction
    // must exceed that. A job that stopped early fails here.
    Require(job.Progress().bytesDone > 2u << 30, "the extraction failed");
  };
  // The extraction's files are on the disk when it ends, so the copy's must be too.
  const std::string command =
      fmt::format("cp --reflink=never '{0}' '{1}' && sync '{1}'", image.string(), output.string());
  const auto copy = [&] { Require(std::system(command.c_str()) == 0, "cp or sync failed"); };
  // Clears the output before the clock starts. The extraction leaves a folder there and cp a file,
  // and cp would copy into a folder that was still present.
  const auto afresh = [&](const auto& work) {
    return [&] {
      fs::remove_all(output);
      return Seconds(work);
    };
  };
  report.AtMost("extracting a 2 GiB image", "cp --reflink=never, then sync",
                BestRatio(4, afresh(extract), afresh(copy)), 1.15);
  report.AtMost("its extra memory, MiB", "what was resident before", bench::PeakMebibytes() - memoryBefore, 32);
}

// A folder of generated packages and an installation whose DLC library is set to it. The same
// files can be timed through the launcher's scan or through a bare walk.
struct Library {
  explicit Library(int packages) : count(static_cast<std::size_t>(packages)) {
    for (int i = 0; i < packages; ++i) {
      // 7919 is prime, so for a count that is not a multiple of it each number comes up once, but
      // out of step with the file names: of 5,000 packages, the second is "Song 2919".
      const std::string name = fmt::format("Song {}", i * 7919 % packages);
      // A hundred packages to a subfolder, so 5,000 fill 50 of them.
      test::WriteFile(folder / fmt::format("{}/{:040}", i / 100, i), test::PackageBytes({{name.begin(), name.end()}}));
    }
    Require(launcher::SetDlcLibraryFolder(installation.Path(), folder.Path()), "no library file");
  }

  double ScanSeconds() const {
    return Seconds(
        [&] { Require(launcher::ReadDlcLibrary(installation.Path()).packages.size() == count, "bad scan"); });
  }

  double PlainWalkSeconds() const {
    // The buffers are made before the clock starts and reused for each file, so the walk's time is
    // for listing, opening and reading.
    base::Bytes header(launcher::kPackageHeaderSize), table(4096);
    return Seconds([&] {
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.Path())) {
        if (!platform::IsFile(entry.path())) continue;
        auto file = platform::File::Open(entry.path(), platform::File::Mode::Read);
        Require(
            file && file->ReadExactly(0, header) && file->ReadExactly(test::kPackageHashTable + table.size(), table),
            "bad walk");
      }
    });
  }

  std::size_t count;
  test::TempFolder installation, folder;
};

void MeasureScan(bench::Report& report, const Library& large) {
  const Library fifth(static_cast<int>(large.count / 5));
  const auto scan = [&] { return large.ScanSeconds(); };
  report.AtMost("scanning 5,000 packages", "a plain walk with the same reads",
                BestRatio(15, scan, [&] { return large.PlainWalkSeconds(); }), 2);
  // The small library's time is multiplied by 5 to match the package count, so a scan that grows
  // linearly gives about 1, and 1.25 allows each package a quarter more.
  report.AtMost("the scan's time for each of 5,000 packages", "each of 1,000",
                BestRatio(15, scan, [&] { return 5 * fifth.ScanSeconds(); }), 1.25);
}

// Only the page's own work is timed: presenting a frame in software would hide it.
void MeasurePage(bench::Report& report, const Library& large) {
  const Library small(50);
  test::LauncherDriver driver;
  driver.Start();
  launcher::App& app = driver.app();
  // A closed group would not list its packages, and both libraries would then cost about the same.
  app.dlcPage.groupOpen[build::kTitleId] = true;

  double frameSeconds = 0;
  // Each frame overwrites the time, so after a frame is driven the variable holds that frame's
  // cost.
  driver.ShowScene([&] {
    frameSeconds = Seconds([&] {
      app.PollDlc();
      app.DrawDlcPage(launcher::PageRect(ImGui::GetIO().DisplaySize));
    });
  });
  const auto frameOf = [&](const Library& library) {
    return [&] {
      app.dlc.SetFolder(library.folder.Path());
      // The row count must match as well, so that the frames timed below show this library's list
      // and not the one of the previous turn.
      Require(driver.RunUntil([&] { return !app.dlc.Reading(); }) && app.dlc.List().rows == library.count, "no list");
      // An odd number of frames, so that the middle one after sorting, index 10, is the median and
      // a few slow frames do not shift it.
      std::vector<double> frames(21);
      for (double& seconds : frames) {
        driver.Frames();
        seconds = frameSeconds;
      }
      // Every library has a "Song 0", since package 0 always gets that number.
      Require(driver.Shows("Song 0"), "the group is closed");
      std::ranges::sort(frames);
      return frames[frames.size() / 2];
    };
  };
  report.AtMost("a frame of the DLC page with 5,000 packages", "one with 50",
                BestRatio(2, frameOf(large), frameOf(small)), 3);
}

}  // namespace

int main() {
  bench::Report report;
  MeasureExtraction(report);
  // One library serves both measurements, as neither changes its files.
  const Library large(5000);
  MeasureScan(report, large);
  MeasurePage(report, large);
  return report.ExitCode();
}
