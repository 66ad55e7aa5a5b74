// Applying a patch to a 512 MiB file may take 1.2 times as long as hashing base and result and copying once onto the
// disk, in 16 MiB of extra memory. Adding a pack from a deflated archive may take 1.5 times as long as unzip.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "bench/memory.h"
#include "bench/report.h"
#include "launcher/mods/mod_packs.h"
#include "launcher/mods/pack_addition.h"
#include "launcher/mods/patch.h"
#include "launcher/updates/file_digest.h"
#include "platform/file.h"
#include "tests/launcher/mods/pack_maker.h"

namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;
using Work = std::function<bool()>;

constexpr uint64_t kMiB = 1 << 20;
constexpr int kRounds = 5;

// The two are timed in turns, and the best round of each counts, so that other load on the machine falls out.
// Work that fails is infinitely slow.
double TimeRatio(const Work& ours, const Work& reference, const fs::path& output) {
  bool worked = true;
  const auto time = [&](const Work& work) {
    fs::remove_all(output);
    fs::create_directories(output);
    const auto start = std::chrono::steady_clock::now();
    worked &= work();
    return Seconds(std::chrono::steady_clock::now() - start);
  };
  Seconds best = Seconds::max(), bestReference = Seconds::max();
  for (int round = 0; round < kRounds; ++round) {
    best = std::min(best, time(ours));
    bestReference = std::min(bestReference, time(reference));
  }
  return worked ? best / bestReference : std::numeric_limits<double>::infinity();
}

// Deflates to about half its size.
std::string Noise(size_t size, std::mt19937& random) {
  std::string bytes(size, 0);
  for (char& byte : bytes) byte = static_cast<char>(random() % 16);
  return bytes;
}

// The result has other bytes at the start of every MiB. Nothing large is held, so that the peak of memory stays low.
void WritePatchFiles(const test::TempFolder& folder) {
  constexpr uint64_t kSize = 512 * kMiB, kChanged = 4096;
  std::mt19937 random;
  std::string block = Noise(kMiB, random);
  std::ofstream base(folder / "base"), result(folder / "result"), patch(folder / "patch");
  platform::Sha256Hasher baseHasher, resultHasher;
  patch << test::DeltaHeader("", "");
  for (uint64_t offset = 0; offset < kSize; offset += kMiB) {
    base << block;
    baseHasher.Add(base::AsBytes(block));
    block.replace(0, kChanged, Noise(kChanged, random));
    result << block;
    resultHasher.Add(base::AsBytes(block));
    patch << test::DataOp(block.substr(0, kChanged)) << test::CopyOp(offset + kChanged, kMiB - kChanged);
  }
  patch.seekp(0) << "VSSKDLT1";
  for (auto* hasher : {&baseHasher, &resultHasher}) patch << test::U64(kSize) << base::AsText(hasher->Finish().value());
}

void MeasurePatch(bench::Report& report) {
  const test::TempFolder folder;
  WritePatchFiles(folder);
  const fs::path base = folder / "base", target = folder / "out/target";
  const auto apply = [&] { return launcher::ApplyPatch(base, folder / "patch", target, [](auto) { return true; }).ok; };
  // A result is on the disk before it counts, so the copy is flushed too.
  const auto hashAndCopy = [&] {
    if (launcher::FileDigest(base) == launcher::FileDigest(folder / "result") || !fs::copy_file(base, target)) {
      return false;
    }
    auto copy = platform::File::Open(target, platform::File::Mode::Update);
    return copy && copy->Sync();
  };
  const double residentBefore = bench::ResetPeak();
  report.AtMost("Patching a 512 MiB file", "hashing both, copying once, flushing",
                TimeRatio(apply, hashAndCopy, folder / "out"), 1.2);
  report.AtMost("Patching a 512 MiB file, MiB of memory", "what was resident before",
                bench::PeakMebibytes() - residentBefore, 16);
}

void MeasureUnpacking(bench::Report& report) {
  const test::TempFolder folder;
  const auto shell = [&](const char* command) {
    return std::system(fmt::format("cd '{}' && {}", folder.Path().native(), command).c_str()) == 0;
  };
  std::mt19937 random;
  test::WriteFile(folder / "pack/mod.toml", test::Descriptor("big"));
  for (int i = 0; i < 200; ++i) {
    test::WriteFile(folder / fmt::format("pack/files/{}/{}", i % 10, i), Noise(i < 6 ? 8 * kMiB : 64 << 10, random));
  }
  const auto add = [&] {
    return launcher::ModPackAddTask(folder.Path(), folder / "pack.zip", false).result ==
           launcher::ModPackAddResult::Added;
  };
  const auto unzip = [&] { return shell("unzip -q pack.zip -d userdata/Mods"); };
  shell("zip -qr pack.zip pack");
  report.AtMost("Adding a deflated mod pack", "unzip -q", TimeRatio(add, unzip, launcher::ModsFolder(folder.Path())),
                1.5);
}

}  // namespace

int main() {
  bench::Report report;
  MeasurePatch(report);
  MeasureUnpacking(report);
  return report.ExitCode();
}
