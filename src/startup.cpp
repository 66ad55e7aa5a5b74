/*
 * Chooses the folders the program works with and checks the game's executable before the start. An
 * explicit flag wins over the folders chosen here, and what can't be set up is left as the caller
 * passed it. User data comes before the profile, which is looked up inside it. CheckGameFiles
 * answers whether to go on, asking the player when the executable's checksum is not the expected
 * one.
 */
#include "src/startup.h"

#include <rex/filesystem.h>
#include <rex/flags.h>
#include <rex/logging.h>

#include "base/build_info.h"
#include "base/crc32.h"
#include "base/whole_file.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/path.h"
#include "profile_store/installation.h"

namespace sl2 {
namespace {

using rex::path_to_utf8;
using rex::filesystem::GetExecutableFolder;

// The release build's library first, then the one with debug information, then the debug build's.
constexpr const char* kGpuPluginNames[] = {"rexgpu-xenos.dll", "rexgpu-xenosrd.dll", "rexgpu-xenosd.dll"};

// Creating a file is the real test: a folder that exists already may still refuse writes, so the
// result of CreateFolders doesn't matter.
bool MakeWritableFolder(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / ".write_test";
  (void)platform::CreateFolders(folder);
  if (!platform::File::Open(probe, platform::File::Mode::Create)) return false;
  (void)platform::Remove(probe);
  return true;
}

void ReportMissingGame(const std::filesystem::path& gameDataRoot, const std::string& executable) {
  rex::LogError("[startup] Game files not found: {} does not exist", executable);
  platform::ShowErrorBox(kGameTitle,
                         fmt::format("Game files not found.\n\nCopy the files of your Stagelark 2 (Xbox 360) disc "
                                     "into:\n{}\n\nso that this file exists:\n{}",
                                     path_to_utf8(gameDataRoot), executable));
}

bool AskToStartAnotherVersion(const std::string& executable, uint32_t crc) {
  rex::LogWarning("[startup] {}: CRC32 {:08X}, expected {:08X}: a different version of the game", executable, crc,
                  build::kExpectedXexCrc32);
  return platform::AskYesNo(
      kGameTitle, fmt::format("default.xex is not the version this build was recompiled from (CRC32 {:08X}, expected "
                              "{:08X}).\nThe game will most likely crash.\n\nStart anyway?",
                              crc, build::kExpectedXexCrc32));
}

}  // namespace

std::filesystem::path DefaultGameDataRoot() { return GetExecutableFolder() / "assets"; }

void SetupUserDataRoot(std::filesystem::path& userDataRoot, std::filesystem::path& cacheRoot) {
  const std::filesystem::path folder = GetExecutableFolder() / "userdata";
  // The flag is tested first, so no folder or probe file is made beside the executable when the
  // user has named another place. On either return both paths keep their values.
  if (!REX_FLAG(user_data_root).empty() || !MakeWritableFolder(folder)) return;
  userDataRoot = folder;
  // The cache moves along with the user data unless it has a flag of its own.
  if (REX_FLAG(cache_root).empty()) cacheRoot = folder / "cache";
}

void SetupProfileRoot(const std::filesystem::path& userDataRoot) {
  if (!REX_FLAG(profile_root).empty()) return;
  const auto profile = profile_store::CurrentProfileFolder(userDataRoot);
  if (!profile.ok) return;
  // The profile is handed on through the flags themselves. A name that was given stays, even
  // though the folder is filled in here.
  REX_FLAG(profile_root) = path_to_utf8(profile.folder);
  if (REX_FLAG(profile_name).empty()) REX_FLAG(profile_name) = profile.name;
}

bool CheckGameFiles(const std::filesystem::path& gameDataRoot) {
  const std::filesystem::path path = platform::FindIgnoringCase(gameDataRoot, "default.xex");
  const auto executable = base::ReadWholeFile(path);
  if (!executable) {
    ReportMissingGame(gameDataRoot, path_to_utf8(path));
    return false;
  }
  const uint32_t crc = base::Crc32(*executable);
  // Another version is no hard failure: the player's answer becomes the result, so Yes starts the
  // game all the same.
  if (crc != build::kExpectedXexCrc32) return AskToStartAnotherVersion(path_to_utf8(path), crc);
  rex::LogInfo("[startup] {}: CRC32 {:08X} (expected version)", path_to_utf8(path), crc);
  return true;
}

std::filesystem::path FindGpuPlugin() {
  const std::filesystem::path folder = GetExecutableFolder();
  for (const char* name : kGpuPluginNames) {
    if (platform::Exists(folder / name)) return folder / name;
  }
  // With no library found, the path still names the release build's file, so callers get a path
  // that may not exist rather than an empty one.
  return folder / kGpuPluginNames[0];
}

}  // namespace sl2
