/*
 * Answers questions about the process's surroundings from environment variables, /proc and the XDG
 * settings. The folder lookups go through XdgFolder and InHome, so an unset HOME ends as an empty
 * path, not as a relative one.
 */
#include "platform/system.h"

#include <SDL3/SDL_misc.h>

#include <cstdlib>
#include <fstream>

#include "platform/command_line.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path InHome(const fs::path& relative) {
  const fs::path home = GetEnvironment("HOME").value_or("");
  return home.empty() ? home : home / relative;
}

fs::path XdgFolder(const char* variable, const char* inHome) {
  const fs::path chosen = GetEnvironment(variable).value_or("");
  // A relative or empty value counts as unset.
  return chosen.is_absolute() ? chosen : InHome(inHome);
}

// Read here because background tasks ask for it, and SDL_GetUserFolder is for one thread only.
fs::path DocumentsFolder() {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"", kHome = "$HOME/";
  std::ifstream settings(XdgFolder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
  for (std::string line; std::getline(settings, line);) {
    if (!line.starts_with(kKey)) continue;
    // For XDG_DOCUMENTS_DIR="$HOME/Docs" the last quote is at 29 and the key takes 19, so the 10
    // characters $HOME/Docs remain and become Docs in the home folder.
    const std::string folder = line.substr(kKey.size(), line.rfind('"') - kKey.size());
    if (folder.starts_with(kHome)) return InHome(folder.substr(kHome.size()));
    if (folder.starts_with('/')) return folder;
  }
  return InHome("Documents");
}

}  // namespace

fs::path ExecutablePath() {
  // Read once: the link follows the file when an update moves it aside.
  static const fs::path path = [] {
    std::error_code ignored;
    // On failure the path is empty, and stays so for the life of the process.
    return fs::read_symlink("/proc/self/exe", ignored);
  }();
  return path;
}

fs::path KnownFolderPath(KnownFolder folder) {
  return folder == KnownFolder::Documents ? DocumentsFolder() : XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> GetEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetEnvironment(const char* name, std::optional<std::string_view> value) {
  if (value) {
    setenv(name, std::string(*value).c_str(), 1);
  } else {
    unsetenv(name);
  }
}

bool OpenWithShell(std::string_view target) { return SDL_OpenURL(std::string(target).c_str()); }

std::string CommandLine() {
  std::ifstream stream("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> words;
  // Each argument ends with a NUL, so blanks and empty arguments survive. The first word is the
  // program and is dropped below.
  for (std::string word; std::getline(stream, word, '\0');) words.push_back(word);
  return words.empty() ? "" : JoinArguments(std::span(words).subspan(1));
}

}  // namespace platform
