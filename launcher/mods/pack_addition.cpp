/*
 * Checks that a zip archive or a folder holds a usable pack and brings it into the Mods folder
 * under its id. AddModPack opens the source, reads its descriptor and hands over to Installation,
 * which fills a work folder beside the target and renames it, setting an installed pack aside
 * first. One ModPackAdd record passes through the stages and collects the description, the result
 * and the reason of a failure. ModPackAddTask wraps it all, turning exceptions into a failed
 * record and deleting the work folder after a failure.
 */
#include "launcher/mods/pack_addition.h"

#include <fmt/core.h>

#include "base/safe_names.h"
#include "base/text.h"
#include "launcher/mods/mod_packs.h"
#include "launcher/mods/pack_files.h"
#include "launcher/mods/pack_source.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using enum ModPackAddResult;
using platform::Status;
using platform::ToPath;
using platform::ToUtf8;

// The dot keeps a work folder from being taken for a pack.
constexpr char kAddingPrefix[] = ".adding ";
constexpr char kReplacedPrefix[] = ".replaced ";
constexpr size_t kLongestId = 64;

// The id names the pack's folder.
bool IsUsableId(const std::string& id) {
  // The lowered copy lets "Neon_2" through the character test, which "neon pack" fails for its
  // blank. The last two tests keep a pack from taking the name of the enabled list or of its .tmp
  // file.
  const std::string lower = base::AsciiLower(id);
  return id.size() <= kLongestId && !id.starts_with('.') && base::WindowsAcceptsName(id) &&
         lower.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._-") == std::string::npos &&
         lower != kEnabledListName && lower != std::string(kEnabledListName) + ".tmp";
}

void Describe(ModPackAdd& added, const ModToml& toml) {
  added.id = ModTomlValue(toml, "id");
  added.name = ModTomlValue(toml, "name");
  if (added.name.empty()) added.name = added.id;
  added.version = ModTomlValue(toml, "version");
  added.names = ModTomlTranslations(toml, "name");
}

std::string MoveFailure(const char* verb, const fs::path& target, Status status) {
  return fmt::format("cannot {} {} ({})", verb, ToUtf8(target), status.Code());
}

// Brings one pack into the Mods folder. A stage that fails leaves its reason in the record's message.
class Installation {
 public:
  Installation(const PackSource& source, const fs::path& modsFolder, ModPackAdd& added)
      : source_(source),
        added_(added),
        modsFolder_(modsFolder),
        target_(platform::FindIgnoringCase(modsFolder, ToPath(added.id))),
        work_(modsFolder / ToPath(kAddingPrefix + added.id)) {}

  ModPackAddResult Run(bool replace, fs::path& workFolder) {
    if (!source_.CanBeWrittenTo(work_, added_.message)) return Failed;
    const bool installed = platform::Exists(target_);
    if (installed) {
      const std::optional<ModToml> toml = ReadModToml(ModTomlPath(target_));
      // Ids are compared with their letter case, so "neon" doesn't replace a pack whose descriptor
      // says "Neon". A folder without a readable descriptor is left alone too.
      if (!toml || ModTomlValue(*toml, "id") != added_.id) return OtherMod;
      // The installed folder was chosen as its own source: there is nothing to copy, and replacing
      // would move the source away.
      if (source_.Is(target_)) return Added;
      if (!replace) {
        added_.installedVersion = ModTomlValue(*toml, "version");
        return AskReplace;
      }
    }

    // Clearing comes first because it creates the Mods folder, whose free space is asked next, and
    // gives back what an earlier work folder held.
    if (!ClearWorkFolder() || !CheckFreeSpace()) return Failed;
    workFolder = work_;
    if (!source_.WriteTo(work_, added_.message)) return Failed;
    if (installed) return ReplaceInstalled() ? Replaced : Failed;
    return MoveIntoPlace() ? Added : Failed;
  }

 private:
  bool ClearWorkFolder() {
    (void)platform::CreateFolders(modsFolder_);
    return platform::RemoveTree(work_) ||
           Fail("a folder an earlier addition left could not be deleted: " + ToUtf8(work_));
  }

  bool CheckFreeSpace() {
    const std::optional<uint64_t> needed = source_.SpaceNeeded();
    const platform::Result<uint64_t> free = platform::FreeSpace(modsFolder_);
    if (!needed || !free || *free >= *needed) return true;
    return Fail(fmt::format("not enough free space: {} MB needed, {} MB free", *needed >> 20, *free >> 20));
  }

  bool MoveIntoPlace() {
    const Status moved = platform::Move(work_, target_);
    return moved || Fail(MoveFailure("write", target_, moved));
  }

  bool ReplaceInstalled() {
    const fs::path old = modsFolder_ / ToPath(kReplacedPrefix + added_.id);
    (void)platform::RemoveTree(old);
    // From here to the next move no pack has the target's name, so a failure there moves the old
    // one back. A remainder of the old pack is deleted by the next replacement of that id.
    if (const Status moved = platform::Move(target_, old); !moved) return Fail(MoveFailure("replace", target_, moved));
    const bool replaced = MoveIntoPlace();
    (void)(replaced ? platform::RemoveTree(old) : platform::Move(old, target_));
    return replaced;
  }

  bool Fail(std::string message) {
    added_.message = std::move(message);
    return false;
  }

  const PackSource& source_;
  ModPackAdd& added_;
  const fs::path modsFolder_;
  const fs::path target_;
  const fs::path work_;
};

// `workFolder` is set once there may be something in it for the caller to clean up.
ModPackAdd AddModPack(const fs::path& launcherFolder, fs::path path, bool replace, fs::path& workFolder) {
  if (base::EqualsIgnoringCase(ToUtf8(path.filename()), kModTomlName)) path = path.parent_path();
  const bool isFile = platform::IsFile(path, platform::Links::DontFollow);
  // A folder gets no extension, so one named "neon.zip" is read as a folder and not as an archive.
  const std::string extension = isFile ? base::AsciiLower(ToUtf8(path.extension())) : "";
  if (extension == ".rar" || extension == ".7z") return {NotAZip};

  ModPackAdd added;
  const auto source = extension == ".zip" ? PackSource::FromArchive(path, added.message) : PackSource::FromFolder(path);
  // Without a reason the source simply held no pack; with one, `added` goes back with its default
  // result, Failed.
  if (!source) return added.message.empty() ? ModPackAdd{NotAMod} : added;

  Describe(added, source->Descriptor());
  added.result = IsUsableId(added.id)
                     ? Installation(*source, ModsFolder(launcherFolder), added).Run(replace, workFolder)
                     : NotAMod;
  return added;
}

}  // namespace

ModPackAdd ModPackAddTask(const fs::path& launcherFolder, const fs::path& source, bool replace) {
  ModPackAdd added;
  fs::path workFolder;
  try {
    added = AddModPack(launcherFolder, source, replace, workFolder);
  } catch (const std::exception& exception) {
    added.message = exception.what();
  } catch (...) {
    added.message = "unexpected error";
  }
  // After an exception `added` still has its default result, Failed, so what was written so far is
  // deleted in that case too.
  if (added.result == Failed && !workFolder.empty()) (void)platform::RemoveTree(workFolder);
  return added;
}

}  // namespace launcher
