/*
 * Copies the built product into a temporary folder, starts the launcher from there and observes it
 * from outside. Installation prepares the files; RunningLauncher owns the process and hands it to
 * a ProgramLog and a ProgramWindow, which poll the log file and the window until something
 * expected turns up. A log wait also ends when the process does and reports a test failure, while
 * a window that does not respond in time raises an exception. Whoever uses RunningLauncher has to
 * keep the Installation alive longer than it.
 */
#include "tests/journeys/player/installed_programs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "base/build_info.h"
#include "base/text.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/system.h"
#include "tests/support/wait.h"

namespace test {
namespace {

using namespace std::chrono_literals;

// Software drawing under Wine on a loaded machine is slow; a journey that works never comes near this.
constexpr auto kPatience = std::chrono::seconds(240);

// What a player's earlier runs leave in build/<preset>/install is not part of the product.
bool IsPlayersFile(const std::string& relative) {
  // For a file at the root, find gives npos and top is the whole name. So "sl2.toml" is left out,
  // while a .toml file inside a folder such as "licences/a.toml" stays.
  const std::string top = relative.substr(0, relative.find('/'));
  return top == "logs" || top == "userdata" || top == "assets" || (top == relative && relative.ends_with(".toml"));
}

// Wine starts its desktop from the first program that shows a window, and would lose it with that program's job.
constexpr auto kLifetime = platform::kWindows ? platform::Lifetime::Independent : platform::Lifetime::Tied;

}  // namespace

Tree ProductFiles() {
  Tree files = ReadTree(BuildFolder() / "install");
  std::erase_if(files, [](const auto& file) { return IsPlayersFile(file.first); });
  return files;
}

Installation::Installation() {
  WriteTree(Folder(), ProductFiles());
  // A Tree carries names and contents but no permissions, so the copied programs have to be made
  // executable again.
  for (const char* program : {build::kLauncherProgram, build::kGameProgram}) {
    EXPECT_TRUE(platform::MakeExecutable(Folder() / program)) << program;
  }
  WriteTree(Folder() / "assets", ReadTree(BuildFolder() / "standin_game"));
  EXPECT_TRUE(platform::CreateFolders(ProfileStore()));
}

// Callers write forward slashes; make_preferred turns them into the platform's own separators.
std::filesystem::path Installation::operator/(std::string_view relative) const {
  return Folder() / platform::ToPath(relative).make_preferred();
}

// The number is padded to three digits: start 1 gives logs/launcher_001.log.
std::filesystem::path Installation::LauncherLog(int start) const {
  return *this / fmt::format("logs/launcher_{:03}.log", start);
}

std::filesystem::path Installation::PipelineStorage() const {
  return *this / fmt::format("userdata/cache/lumabridge/{:08X}.pipelines", build::kTitleId);
}

std::string Installation::Option(std::string_view key) const {
  const std::string options = ReadFile(*this / "sl2_options.toml");
  for (const std::string_view line : base::SplitLines(options)) {
    // The three extra characters are the " = " after the key, so asking for "sl2_fx" does not find
    // "sl2_fx_grain". On a line shorter than the key the first comparison already fails, which
    // keeps the second substr within range.
    const std::string_view prefix = line.substr(0, key.size() + 3);
    if (prefix.substr(0, key.size()) != key || prefix.substr(key.size()) != " = ") continue;
    std::string_view value = base::Trim(line.substr(key.size() + 3));
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return {};
}

int ProgramLog::Count(std::string_view text) const {
  const std::string log = Text();
  int count = 0;
  // Occurrences do not overlap: "aa" is found twice in "aaaa". The text must not be empty, as the
  // search advances by its length.
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
  return count;
}

bool ProgramLog::WaitFor(std::string_view text, int times) const {
  bool found = false;
  std::ignore = WaitUntil(
      [&] {
        // Whether the program has ended is asked before the log is read. The other way round, a
        // line written just before the exit could be missed and the wait would end in vain.
        const bool ended = writer_.Wait(0ms).has_value();
        found = Count(text) >= times;
        return found || ended;
      },
      kPatience);
  EXPECT_TRUE(found) << "Waited in vain for \"" << text << "\" in " << platform::ToUtf8(file_) << ":\n" << Text();
  return found;
}

std::optional<std::string> ProgramLog::WaitForMatch(const std::string& pattern, int times) const {
  const std::regex expression(pattern);
  std::optional<std::string> match;
  std::ignore = WaitUntil(
      [&] {
        const bool ended = writer_.Wait(0ms).has_value();
        const std::string log = Text();
        int count = 0;
        // Each look searches the whole log from its start, so the count begins at 0 again. The
        // match is copied out, as the iterators point into a log that lives only for this look.
        for (auto found = std::sregex_iterator(log.begin(), log.end(), expression); found != std::sregex_iterator();
             ++found) {
          // size() counts the whole match too, so it exceeds 1 just when the pattern has a group.
          if (++count == times) match = found->str(found->size() > 1 ? 1 : 0);
        }
        return match || ended;
      },
      kPatience);
  EXPECT_TRUE(match) << "Waited in vain for a match of " << pattern << " in " << platform::ToUtf8(file_) << ":\n"
                     << Text();
  return match;
}

std::optional<platform::WindowProbe> ProgramWindow::Find() const {
  return platform::WindowProbe::Find(processId_, title_);
}

platform::WindowProbe ProgramWindow::WaitForWindow() const {
  std::optional<platform::WindowProbe> window;
  if (!WaitUntil([&] { return (window = Find()).has_value(); }, kPatience)) {
    throw std::runtime_error("No window \"" + title_ + "\" came on the screen");
  }
  return *window;
}

platform::WindowPicture ProgramWindow::Picture() const {
  const auto window = Find();
  return window ? window->Capture() : platform::WindowPicture{};
}

// Still for three looks in a row, 0.3 s in all: longer than a frame of the slowest drawing takes, so that a glide or
// a fade in progress always shows as a change.
platform::WindowPicture ProgramWindow::SettledPicture() const {
  // The capture before the loop is the first look, so two unchanged comparisons suffice: still
  // reaches 2, and 2 + 1 makes 3. A changed or empty picture sets it back to 0.
  constexpr int kStillLooks = 3;
  constexpr auto kBetweenLooks = 150ms;
  platform::WindowPicture last = WaitForWindow().Capture();
  int still = 0;
  const bool settled = WaitUntil(
      [&] {
        std::this_thread::sleep_for(kBetweenLooks);
        platform::WindowPicture now = Picture();
        still = !now.pixels.empty() && now.pixels == last.pixels ? still + 1 : 0;
        last = std::move(now);
        return still + 1 >= kStillLooks;
      },
      kPatience);
  if (!settled) throw std::runtime_error("The window \"" + title_ + "\" never stood still");
  return last;
}

void ProgramWindow::Press(const std::string& key) const {
  // The window has to be still first, or a running animation would pass for the answer to the key.
  const platform::WindowPicture before = SettledPicture();
  WaitForWindow().PressKey(key);
  const bool taken = WaitUntil(
      [&] {
        const platform::WindowPicture now = Picture();
        // The first difference ends the wait, even if the window is still changing; the next Press
        // settles it again. A window that closes on the key counts as well, since its picture is
        // then empty.
        return now.width != before.width || now.height != before.height || now.pixels != before.pixels;
      },
      kPatience);
  if (!taken) throw std::runtime_error("The window \"" + title_ + "\" showed nothing of the key " + key);
}

void ProgramWindow::Type(std::string_view letters) const {
  // Keys are named by capital letters, so "a" is pressed as "A". Each letter has to change the
  // picture before the next is sent.
  for (const char letter : letters) Press(std::string(1, base::AsciiUpper(letter)));
}

void ProgramWindow::Close() const { WaitForWindow().Close(); }

// The members are built in the order of their declaration: process_ must come first, as log_ keeps
// a reference to it and window_ takes its id. The log followed is that of the installation's first
// start, so each launcher needs a fresh installation.
RunningLauncher::RunningLauncher(const Installation& installation, const std::string& commandLine)
    : process_([&] {
        // Set only while the process is being started, which inherits it; the variable has to live
        // until Start has returned.
        const ScopedEnvironment store("QUORVANT_VESSIKS_DIR", platform::ToUtf8(installation.ProfileStore()));
        auto started = platform::Process::Start(
            {.program = installation / build::kLauncherProgram, .commandLine = commandLine, .lifetime = kLifetime});
        if (!started) throw std::runtime_error("The launcher could not be started: " + started.GetStatus().Message());
        return *std::move(started);
      }()),
      log_(installation.LauncherLog(1), process_),
      window_(process_.Id(), kLauncherTitle) {}

RunningLauncher::~RunningLauncher() {
  if (process_.Wait(0ms)) return;
  process_.Terminate();
  // Terminate only asks for the end; this wait makes sure that the process is gone before its
  // handle is.
  process_.Wait();
}

std::optional<uint32_t> RunningLauncher::WaitForExit() {
  const auto exitCode = process_.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
  // The result stays empty after a kill, so a caller can tell it from an exit code.
  if (!exitCode) process_.Terminate();
  return exitCode;
}

bool ShowsManyColours(const platform::WindowPicture& picture) {
  constexpr size_t kLeastColours = 30000;
  // The set keeps each colour once, however many pixels have it. An empty picture has none and
  // gives false.
  const std::unordered_set<uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
  return colours.size() >= kLeastColours;
}

}  // namespace test
