// The real programs of an installation, started as processes and used from outside, as a player would: through the
// keys of their windows, what their windows show, and the files they leave.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/window_probe.h"
#include "tests/support/files.h"

namespace test {

inline constexpr char kLauncherTitle[] = "Stagelark 2 Launcher";

// The files of build/<preset>/install that make the product: its programs, libraries and licences, not the files that
// playing leaves there.
[[nodiscard]] Tree ProductFiles();

// A copy of the product files, with the stand-in's game files in "assets", and an empty profile store beside it.
// Both lie in a folder whose name has blanks and letters from outside ASCII.
class Installation {
 public:
  Installation();

  [[nodiscard]] std::filesystem::path Folder() const { return root_ / "Stagelark 2 Journée"; }
  [[nodiscard]] std::filesystem::path ProfileStore() const { return root_ / "profiles"; }
  [[nodiscard]] std::filesystem::path operator/(std::string_view relative) const;

  // The launcher's log of its n-th start, and the game's log of its last.
  [[nodiscard]] std::filesystem::path LauncherLog(int start) const;
  [[nodiscard]] std::filesystem::path GameLog() const { return *this / "logs/sl2.log"; }
  [[nodiscard]] std::filesystem::path PipelineStorage() const;
  // A key of sl2_options.toml as the file holds it now, without quotes; empty when it is missing.
  [[nodiscard]] std::string Option(std::string_view key) const;

 private:
  TempFolder root_;
};

// A log that a program is writing. Every wait ends as soon as the program does, or after a time that only a failed
// test takes.
class ProgramLog {
 public:
  ProgramLog(std::filesystem::path file, platform::Process& writer) : file_(std::move(file)), writer_(writer) {}

  [[nodiscard]] std::string Text() const { return ReadFile(file_); }
  [[nodiscard]] int Count(std::string_view text) const;
  // Until the text is in the log `times` times.
  [[nodiscard]] bool WaitFor(std::string_view text, int times = 1) const;
  // Until the pattern has matched `times` times; gives the last match's first group, or the whole match without one.
  [[nodiscard]] std::optional<std::string> WaitForMatch(const std::string& pattern, int times = 1) const;

 private:
  std::filesystem::path file_;
  platform::Process& writer_;
};

// One of the programs' windows, found by its title.
class ProgramWindow {
 public:
  ProgramWindow(std::optional<uint32_t> processId, std::string title)
      : processId_(processId), title_(std::move(title)) {}

  // Empty while the window is not on the screen.
  [[nodiscard]] platform::WindowPicture Picture() const;
  // What the window shows once it has stopped changing.
  [[nodiscard]] platform::WindowPicture SettledPicture() const;
  // Presses the key once the window is still, and waits until the window shows that it took it. A key that changes
  // nothing on the screen would wait in vain. Keys are named as for platform::WindowProbe.
  void Press(const std::string& key) const;
  // Each letter in turn.
  void Type(std::string_view letters) const;
  void Close() const;

 private:
  [[nodiscard]] std::optional<platform::WindowProbe> Find() const;
  [[nodiscard]] platform::WindowProbe WaitForWindow() const;

  std::optional<uint32_t> processId_;
  std::string title_;
};

// The installation's launcher, started with a command line of its own. It is killed when it goes out of scope.
class RunningLauncher {
 public:
  RunningLauncher(const Installation& installation, const std::string& commandLine);
  RunningLauncher(RunningLauncher&&) = delete;
  ~RunningLauncher();

  [[nodiscard]] const ProgramLog& Log() const { return log_; }
  [[nodiscard]] const ProgramWindow& Window() const { return window_; }
  [[nodiscard]] platform::Process& Process() { return process_; }
  // The exit code, or nothing when it had to be killed.
  std::optional<uint32_t> WaitForExit();

 private:
  platform::Process process_;
  ProgramLog log_;
  ProgramWindow window_;
};

// The picture has the lit stage's many colours (some 57,000 at 640 x 360), not a black window's one, nor the fewer of
// the stage while its lights come up.
[[nodiscard]] bool ShowsManyColours(const platform::WindowPicture& picture);

}  // namespace test
