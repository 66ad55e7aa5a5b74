// Checking a JPEG's scan headers may cost at most 4 times passing over a scan's data of as many bytes: headers of no
// component, each of whose next marker would read as a count of 255, are read no further than their length allows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <tuple>

#include "base/bytes.h"
#include "base/picture_check.h"
#include "bench/report.h"

namespace {

using Microseconds = std::chrono::duration<double, std::micro>;

constexpr double kLimit = 4;
constexpr size_t kBytes = 16 << 20;
constexpr int kRounds = 5;
constexpr base::PictureFormat kJpeg[] = {base::PictureFormat::Jpeg};

// A grey 16 x 16 baseline frame, `scans` after it, and the end of the picture.
std::string Jpeg(const std::string& scans) {
  return std::string("\xFF\xD8\xFF\xC0\0\x0B\x08\0\x10\0\x10\x01\x01\x11\0", 15) + scans + "\xFF\xD9";
}

// Whether the picture is taken.
bool Time(const std::string& file, Microseconds& best) {
  const auto start = std::chrono::steady_clock::now();
  const bool taken = base::CheckPicture(base::AsBytes(file), kJpeg, 16).outcome == base::PictureCheck::Outcome::Taken;
  best = std::min<Microseconds>(best, std::chrono::steady_clock::now() - start);
  return taken;
}

}  // namespace

int main() {
  std::string headers;
  for (size_t i = 0; i < kBytes / 4; ++i) headers.append("\xFF\xDA\0\x02", 4);
  const std::string empty = Jpeg(headers);
  const std::string ordinary = Jpeg(std::string("\xFF\xDA\0\x08\x01\x01\0\0\x3F\0", 10) + std::string(kBytes, '\x55'));

  // The two are timed in turns, and the best round of each counts, so that other load on the machine falls out.
  Microseconds emptyTime = Microseconds::max(), ordinaryTime = Microseconds::max();
  for (int round = 0; round < kRounds; ++round) {
    std::ignore = Time(empty, emptyTime);
    if (!Time(ordinary, ordinaryTime)) {
      std::fputs("the scan of data was not taken, so its walk was not timed\n", stderr);
      return EXIT_FAILURE;
    }
  }
  bench::Report report;
  report.AtMost("checking 16 MiB of scan headers of no component", "16 MiB of one scan's data",
                emptyTime / ordinaryTime, kLimit);
  return report.ExitCode();
}
