// The real game program in an installation of its own. Link game_test_support, and give sl2_test OWN_DISPLAY.
//
//   const test::GameResult result = test::GameInstallation().Run({"--standin_frames=3"});
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/window_probe.h"
#include "tests/support/files.h"

namespace test {

struct GameResult {
  int exitCode = -1;  // -1 when it had to be killed
  std::string log;
};

struct Screenshot : platform::WindowPicture {
  // From a PNG file.
  [[nodiscard]] static Screenshot Load(const std::filesystem::path& file);

  // 0xRRGGBB, or a value that is no colour outside the picture.
  [[nodiscard]] uint32_t At(int x, int y) const;
  // To ScreenshotPath(name).
  void Save(std::string_view name) const;
};

// Killed when it goes out of scope. Every wait ends as soon as the program does.
class RunningGame {
 public:
  RunningGame(platform::Process process, std::filesystem::path logFile);
  RunningGame(RunningGame&&) = delete;
  ~RunningGame();

  [[nodiscard]] std::string Log() const { return ReadFile(logFile_); }
  [[nodiscard]] bool WaitForLog(std::string_view text);
  // Its resident memory; nothing once it has ended, or on a system that does not tell it so.
  [[nodiscard]] std::optional<uint64_t> ResidentBytes() const;
  // The first picture of its window that `accept` takes; after a failure of the test, the last one seen.
  Screenshot WaitForPicture(const std::function<bool(const Screenshot&)>& accept);

  // These wait for its window or message box. Keys are named as for platform::WindowProbe.
  void PressKey(const std::string& key);
  GameResult CloseWindow();

  GameResult WaitForExit();

 private:
  [[nodiscard]] bool WaitWhileRunning(const std::function<bool()>& condition);
  [[nodiscard]] std::optional<platform::WindowProbe> WaitForWindow();

  platform::Process process_;
  std::filesystem::path logFile_;
};

// The program, its libraries and the stand-in's game data as "assets", with a shared profile store of its own.
class GameInstallation {
 public:
  GameInstallation();

  [[nodiscard]] std::filesystem::path operator/(std::string_view relative) const { return root_ / relative; }
  [[nodiscard]] std::filesystem::path ProfileStore() const { return root_ / "store"; }

  // The log goes to "game.log" in the installation, which each start empties.
  [[nodiscard]] RunningGame Start(std::vector<std::string> arguments = {}) const;
  GameResult Run(std::vector<std::string> arguments) const { return Start(std::move(arguments)).WaitForExit(); }

 private:
  TempFolder root_;
};

}  // namespace test
