/*
 * Runs the demo for ten thousand frames and checks that neither its resident memory nor the
 * renderer's counts of its objects grow once it has warmed up. While the game runs, its memory is
 * sampled and filed under the last frame reported in the log. After the exit the reports are
 * parsed out of the full log, and everything from the warm-up report on is compared with that
 * report: the counts exactly, the memory within an allowance.
 */
#include <gmock/gmock.h>

#include <map>
#include <regex>
#include <thread>
#include <vector>

#include "platform/path.h"
#include "tests/support/game/game_program.h"

namespace {

// Far enough past the warm-up for a slow leak to exceed the allowance. The warm-up itself must be
// a frame that the renderer reports on, or the test stops for want of its report.
constexpr int kFrames = 10'000;
// The scene is loaded and its pipelines are made long before this report; after it, the demo draws the same things.
constexpr int kWarmUp = 2'400;
// What the allocators and the log keep may move a little; a leak of 500 bytes a frame would be 3.5 MB by the end.
constexpr uint64_t kResidentGrowth = uint64_t{3} << 20;
constexpr double kMegabyte = 1 << 20;

// The renderer's counts of its GPU objects, from the lines of its report that a frame number leads.
const struct {
  const char* name;
  // Has exactly one capturing group, the number to keep. Names must differ, since they are the
  // keys under which the counts are stored.
  const char* pattern;
} kCounts[] = {
    {"render targets", R"((\d+) render targets, \d+ resolve targets)"},
    {"resolve targets", R"(\d+ render targets, (\d+) resolve targets)"},
    {"binding sets made in the frame", R"(binding sets: (\d+) created)"},
    {"binding sets kept", R"(binding sets: \d+ created, (\d+) kept)"},
    {"shaders", R"(; (\d+) shaders, \d+ pipelines; specialized)"},
    {"pipelines", R"(; \d+ shaders, (\d+) pipelines; specialized)"},
    {"specialized pipelines", R"(draws, (\d+) pipelines from \d+ shaders)"},
    {"guest textures on the host", R"((\d+) guest textures on the host)"},
    {"their MB", R"(guest textures on the host \((\d+) MB\))"},
    {"device memory MB", R"(device memory (\d+) MB used)"},
    {"device memory pages", R"(MB of pages \((\d+) pages\))"},
};

using Counts = std::map<std::string, uint64_t>;

// By the frame of each report.
std::map<int, Counts> ReadReports(const std::string& log) {
  // The lines of one frame are gathered into one entry. "renderer: frame 600: 1 clears, 1 resolves
  // (0 skipped); 2 render targets, 1 resolve targets" sets "render targets" to 2 and "resolve
  // targets" to 1 under 600. A count that no line mentions stays absent instead of becoming 0,
  // which the test notices by the number of entries.
  std::map<int, Counts> reports;
  const std::regex framed(R"(renderer: frame (\d+): (.*))");
  std::vector<std::regex> patterns;
  for (const auto& count : kCounts) patterns.emplace_back(count.pattern);
  for (std::sregex_iterator line(log.begin(), log.end(), framed), end; line != end; ++line) {
    const std::string text = (*line)[2];
    Counts& counts = reports[std::stoi((*line)[1])];
    for (size_t i = 0; i < patterns.size(); ++i) {
      std::smatch found;
      if (std::regex_search(text, found, patterns[i])) counts[kCounts[i].name] = std::stoull(found[1]);
    }
  }
  return reports;
}

// Gives 0 until the first report, so the samples taken while the game loads are kept apart from
// the later ones.
int LastReport(const std::string& log) {
  const std::regex framed(R"(renderer: frame (\d+): \d+ draw calls)");
  int last = 0;
  for (std::sregex_iterator line(log.begin(), log.end(), framed), end; line != end; ++line) {
    last = std::stoi((*line)[1]);
  }
  return last;
}

TEST(Soak, TenThousandFramesOfTheDemoGrowNeitherMemoryNorGpuObjects) {
  const test::GameInstallation game;
  auto running =
      game.Start({"--lumabridge=true", "--fullscreen=false", "--window_width=320", "--window_height=180",
                  "--lumabridge_resolution_scale=0.25", "--vsync=false", "--standin_frames=" + std::to_string(kFrames),
                  "--cache_root=" + platform::ToUtf8(game / "cache")});

  // The most resident memory seen while each report was the last.
  std::map<int, uint64_t> resident;
  const auto start = std::chrono::steady_clock::now();
  // The loop ends when there is no longer a size to read, as the process has gone.
  while (const std::optional<uint64_t> bytes = running.ResidentBytes()) {
    uint64_t& most = resident[LastReport(running.Log())];
    most = std::max(most, *bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Bounds the wait for a game that hangs, and shows how far its log came.
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(14)) << running.Log();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const test::GameResult result = running.WaitForExit();
  ASSERT_EQ(result.exitCode, 0) << result.log;
  ASSERT_THAT(result.log, testing::HasSubstr("The title ends after " + std::to_string(kFrames) + " frames"));

  const std::map<int, Counts> reports = ReadReports(result.log);
  // A run whose reports stop early would prove nothing about growth, so the last one must come
  // after frame 9400.
  ASSERT_TRUE(reports.contains(kWarmUp) && reports.rbegin()->first > kFrames - 600) << result.log;
  std::cout << kFrames << " frames in " << static_cast<int>(seconds) << " s (" << kFrames / seconds << " a second)\n";
  for (const auto& [frame, counts] : reports) {
    // Looks before indexing, as operator[] would add an empty sample for a report that none was
    // taken under.
    std::cout << "frame " << frame << ": resident " << (resident.contains(frame) ? resident[frame] / kMegabyte : 0)
              << " MB";
    for (const auto& [name, value] : counts) std::cout << "; " << name << " " << value;
    std::cout << "\n";
  }

  const Counts& warm = reports.at(kWarmUp);
  // A pattern that no longer matches would be missing from all reports alike, and the comparison
  // below would pass without it.
  ASSERT_EQ(warm.size(), std::size(kCounts)) << "the report has changed its words";
  // Equality of the maps also catches a count that disappears from a later report, or one that
  // shrinks.
  for (auto report = reports.find(kWarmUp); report != reports.end(); ++report) {
    EXPECT_EQ(report->second, warm) << "at frame " << report->first;
  }
  uint64_t most = 0;
  for (auto sample = resident.lower_bound(kWarmUp); sample != resident.end(); ++sample) {
    most = std::max(most, sample->second);
  }
  // The base is the highest sample of the warm-up report, not the first, so ordinary movement
  // within that stretch does not use up the allowance. From 200 MB the limit would be 203 MB.
  EXPECT_LE(most, resident.at(kWarmUp) + kResidentGrowth);
}

}  // namespace
