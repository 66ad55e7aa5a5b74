/*
 * Forwards the SDK's path conversions and the lookup of the program's own location to the platform
 * layer, keeping no state of its own.
 */
#include <rex/filesystem.h>

#include "platform/path.h"
#include "platform/system.h"

namespace rex {

std::string path_to_utf8(const std::filesystem::path& path) { return platform::ToUtf8(path); }
std::filesystem::path to_path(std::string_view utf8) { return platform::ToPath(utf8); }

std::filesystem::path filesystem::GetExecutablePath() { return platform::ExecutablePath(); }
std::filesystem::path filesystem::GetExecutableFolder() { return platform::ExecutableFolder(); }

}  // namespace rex
