#include "platform/system.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_misc.h>

#include <cstdlib>
#include <fstream>

#include "platform/command_line.h"

namespace platform {

namespace fs = std::filesystem;

fs::path ExecutablePath() {
  // Read once: the link follows the file when an update moves it aside.
  static const fs::path path = [] {
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored);
  }();
  return path;
}

fs::path KnownFolderPath(KnownFolder folder) {
  const fs::path home = GetEnvironment("HOME").value_or("");
  if (folder == KnownFolder::Documents) {
    if (const char* documents = SDL_GetUserFolder(SDL_FOLDER_DOCUMENTS)) return documents;
    return home.empty() ? home : home / "Documents";
  }
  if (fs::path data = GetEnvironment("XDG_DATA_HOME").value_or(""); data.is_absolute()) return data;
  return home.empty() ? home : home / ".local/share";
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
  for (std::string word; std::getline(stream, word, '\0');) words.push_back(word);
  return words.empty() ? "" : JoinArguments(std::span(words).subspan(1));
}

}  // namespace platform
