/*
 * Works out where the game's data and the player's content lie. For the data, a folder named on
 * the command line goes before the one beside the launcher. For the content, ContentRoot tests by
 * writing a file and keeps the answer for each installation folder in a map under a mutex.
 */
#include "launcher/content/game_folders.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "base/text.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGameDataSwitch = "--game_data_root";
constexpr std::string_view kGameDataAssignment = "--game_data_root=";

// Accepts the value as the next argument or after "=", and the last one wins: "--game_data_root a
// --game_data_root=b" gives "b". A switch at the very end without a value is passed over, and an
// empty result leads to the default folder.
std::string NamedGameDataRoot(std::string_view commandLine) {
  const std::vector<std::string> arguments = platform::SplitArguments(commandLine);
  std::string value;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == kGameDataSwitch && i + 1 < arguments.size()) value = arguments[i + 1];
    if (arguments[i].starts_with(kGameDataAssignment)) value = arguments[i].substr(kGameDataAssignment.size());
  }
  return value;
}

constexpr std::string_view kWriteTestPrefix = ".launcher_write_test_";

// At least one digit must follow the prefix: ".launcher_write_test_4812" matches, the bare prefix
// or an ending of "4x" does not. This keeps the clean-up from removing other files.
bool IsWriteTestName(std::string_view name) {
  return name.starts_with(kWriteTestPrefix) && name.size() > kWriteTestPrefix.size() &&
         std::ranges::all_of(name.substr(kWriteTestPrefix.size()), base::IsDigit);
}

// A failure to create the folder needs no handling of its own, as the probe cannot be opened then
// either.
bool CanWriteInto(const fs::path& folder) {
  (void)platform::CreateFolders(folder);
  // The process ID keeps launchers that run side by side from using the same probe.
  const fs::path probe = folder / (std::string(kWriteTestPrefix) + std::to_string(platform::CurrentProcessId()));
  // The temporary file object is destroyed at the end of this statement, before the probe is
  // removed.
  const bool opened = static_cast<bool>(platform::File::Open(probe, platform::File::Mode::Create));
  (void)platform::Remove(probe);
  // Those of launchers that were stopped before they removed their own.
  for (const platform::FolderEntry& entry : platform::ListFolder(folder).entries) {
    if (entry.type == platform::FileType::File && IsWriteTestName(entry.name)) (void)platform::Remove(entry.path);
  }
  return opened;
}

fs::path ChooseContentRoot(const fs::path& installationFolder) {
  fs::path beside = installationFolder / "userdata";
  if (CanWriteInto(beside)) return beside;
  const fs::path documents = platform::KnownFolderPath(platform::KnownFolder::Documents);
  return documents.empty() ? beside : documents / "sl2";
}

}  // namespace

fs::path DefaultGameDataRoot(const fs::path& launcherFolder) {
  const fs::path folder = launcherFolder / kGameDataFolderName;
  return platform::Exists(platform::FindIgnoringCase(folder, kGameExecutableName)) ? folder : fs::path();
}

fs::path GameDataRoot(const fs::path& launcherFolder, std::string_view commandLine) {
  const std::string named = NamedGameDataRoot(commandLine);
  // A relative name is taken from the launcher's folder; an absolute one replaces that folder
  // altogether.
  return named.empty() ? DefaultGameDataRoot(launcherFolder) : launcherFolder / platform::ToPath(named);
}

bool HasGameData(const fs::path& launcherFolder, std::string_view commandLine) {
  return !DefaultGameDataRoot(launcherFolder).empty() || commandLine.find(kGameDataSwitch) != std::string_view::npos;
}

uint64_t FreeDiskSpace(const fs::path& folder) { return platform::FreeSpace(folder).ValueOr(0); }

fs::path ContentRoot(const fs::path& installationFolder) {
  static std::mutex mutex;
  static std::map<fs::path, fs::path> roots;

  // Held during the write test too, so a second caller waits for the answer instead of testing at
  // the same time.
  const std::lock_guard lock(mutex);
  auto known = roots.find(installationFolder);
  if (known == roots.end()) known = roots.emplace(installationFolder, ChooseContentRoot(installationFolder)).first;
  return known->second;
}

}  // namespace launcher
