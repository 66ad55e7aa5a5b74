/*
 * Installs the game in a temporary folder, starts it as a process of its own and lets a test steer
 * and watch it through its log, its window and its exit code. GameInstallation lays out the files,
 * and Start hands back a RunningGame. The waits for log text, a window or a picture go through
 * WaitWhileRunning, which also ends when the process does. The installation must outlive the
 * running game, whose program and log lie in its folder.
 */
#include "tests/support/game/game_program.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <stdexcept>

#include "base/build_info.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/system.h"
#include "tests/support/wait.h"

namespace test {
namespace {

constexpr char kWindowTitle[] = "Stagelark 2";
constexpr int kChannels = 3;

// Wine starts its desktop from the first program that shows a window, and would lose it with that program's job.
constexpr auto kLifetime = platform::kWindows ? platform::Lifetime::Independent : platform::Lifetime::Tied;

}  // namespace

Screenshot Screenshot::Load(const std::filesystem::path& file) {
  const std::string png = ReadFile(file);
  Screenshot picture;
  uint8_t* rgb = stbi_load_from_memory(base::AsBytes(png).data(), static_cast<int>(png.size()), &picture.width,
                                       &picture.height, nullptr, kChannels);
  if (!rgb) throw std::runtime_error("Not a picture: " + platform::ToUtf8(file));
  for (const uint8_t* pixel = rgb; std::ssize(picture.pixels) < picture.width * picture.height; pixel += kChannels) {
    picture.pixels.push_back(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
  }
  stbi_image_free(rgb);
  return picture;
}

uint32_t Screenshot::At(int x, int y) const {
  // Pixels lie row by row: in a picture 100 wide, (5, 2) is at 2 * 100 + 5 = 205. UINT32_MAX is
  // above 0xFFFFFF, so it equals no colour that Load makes.
  return x >= 0 && x < width && y >= 0 && y < height ? pixels[y * width + x] : UINT32_MAX;
}

void Screenshot::Save(std::string_view name) const {
  base::Bytes rgb, png;
  for (const uint32_t pixel : pixels) {
    for (const int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(pixel >> shift));
  }
  const auto append = [](void* file, void* data, int size) {
    base::Append(*static_cast<base::Bytes*>(file), {static_cast<const uint8_t*>(data), static_cast<size_t>(size)});
  };
  // A picture with no pixels leaves `png` empty, and an empty file is written.
  if (!rgb.empty()) stbi_write_png_to_func(append, &png, width, height, kChannels, rgb.data(), width * kChannels);
  WriteFile(ScreenshotPath(name), png);
}

RunningGame::RunningGame(platform::Process process, std::filesystem::path logFile)
    : process_(std::move(process)), logFile_(std::move(logFile)) {}

RunningGame::~RunningGame() {
  // A wait of zero only asks whether the process has ended. One still running is terminated and
  // waited for, so that it is gone before its folder is removed.
  if (process_.Wait(std::chrono::milliseconds(0))) return;
  process_.Terminate();
  process_.Wait();
}

bool RunningGame::WaitWhileRunning(const std::function<bool()>& condition) {
  // Tells a condition that was met from a process that ended, as `over` is true for both.
  bool holds = false;
  const auto over = [&] {
    // Asked before the condition, so that a line logged just before the end is still seen. The
    // other way round, the process could log it and end between the two checks, and the wait would
    // miss it.
    const bool ended = process_.Wait(std::chrono::milliseconds(20)).has_value();
    holds = condition();
    return holds || ended;
  };
  // Thousands of frames on a software GPU, under a sanitizer, take minutes.
  return WaitUntil(over, std::chrono::minutes(10)) && holds;
}

bool RunningGame::WaitForLog(std::string_view text) {
  return WaitWhileRunning([&] { return Log().find(text) != std::string::npos; });
}

std::optional<uint64_t> RunningGame::ResidentBytes() const {
  return ProcessStatusBytes(std::to_string(process_.Id()), "VmRSS");
}

std::optional<platform::WindowProbe> RunningGame::WaitForWindow() {
  std::optional<platform::WindowProbe> window;
  const bool found =
      WaitWhileRunning([&] { return (window = platform::WindowProbe::Find(process_.Id(), kWindowTitle)).has_value(); });
  EXPECT_TRUE(found) << "The game shows no window. Its log:\n" << Log();
  return window;
}

Screenshot RunningGame::WaitForPicture(const std::function<bool(const Screenshot&)>& accept) {
  Screenshot picture;
  if (const auto window = WaitForWindow()) {
    const bool accepted = WaitWhileRunning([&] {
      picture = {window->Capture()};
      // An empty capture counts as no picture yet, so `accept` can rely on pixels being there.
      return !picture.pixels.empty() && accept(picture);
    });
    EXPECT_TRUE(accepted) << "The game never showed the picture. Its log:\n" << Log();
  }
  return picture;
}

void RunningGame::PressKey(const std::string& key) {
  if (const auto window = WaitForWindow()) window->PressKey(key);
}

GameResult RunningGame::CloseWindow() {
  if (const auto window = WaitForWindow()) window->Close();
  return WaitForExit();
}

GameResult RunningGame::WaitForExit() {
  const auto exitCode = process_.Wait(std::chrono::minutes(4));
  // After four minutes the game is terminated, and the result carries -1 and the log so far.
  if (!exitCode) process_.Terminate();
  return {exitCode ? static_cast<int>(*exitCode) : -1, Log()};
}

GameInstallation::GameInstallation() {
  for (const auto& entry : platform::ListFolder(BuildFolder() / "install").entries) {
    if (entry.name == build::kGameProgram || entry.name.ends_with(".dll")) {
      EXPECT_TRUE(platform::Copy(entry.path, root_ / entry.name)) << entry.name;
    }
  }
  EXPECT_TRUE(platform::MakeExecutable(root_ / build::kGameProgram));
  WriteTree(root_ / "assets", ReadTree(BuildFolder() / "standin_game"));
}

RunningGame GameInstallation::Start(std::vector<std::string> arguments) const {
  const std::filesystem::path logFile = root_ / "game.log";
  // Emptied before the start, or WaitForLog could find text from an earlier run.
  WriteFile(logFile, "");
  arguments.insert(arguments.begin(), "--log_file=" + platform::ToUtf8(logFile));

  // Set in the test's own process just while the game starts, for it to inherit; the old value is
  // back when Start returns.
  const ScopedEnvironment store("QUORVANT_VESSIKS_DIR", platform::ToUtf8(ProfileStore()));
  auto process = platform::Process::Start({.program = root_ / build::kGameProgram,
                                           .commandLine = platform::JoinArguments(arguments),
                                           .lifetime = kLifetime});
  if (!process) throw std::runtime_error("The game could not be started: " + process.GetStatus().Message());
  // Built in place in the caller, as RunningGame cannot be moved or copied.
  return {std::move(*process), logFile};
}

}  // namespace test
