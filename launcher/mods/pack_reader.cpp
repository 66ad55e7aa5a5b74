/*
 * Turns a pack's folder into a record that says whether the pack can be used. ReadModPack checks
 * the folder's name, then ReadDescriptor takes the texts and sets Ready if the format and the
 * title id fit. Only a Ready pack goes on to ReadContents, which lists its files and lets
 * JudgePatches lower the state. A standard exception on the way becomes an Unreadable pack.
 */
#include "launcher/mods/pack_reader.h"

#include <cstdlib>
#include <set>

#include "base/text.h"
#include "base/utf8.h"
#include "launcher/mods/pack_files.h"
#include "launcher/mods/prepared_list.h"
#include "platform/path.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPackFormat = "1";
constexpr unsigned long kPackTitleId = 0x5D4E0711;
constexpr size_t kLongestFolderName = 255;

// Whether the name, written as a line of enabled.txt, reads back as this folder.
bool FitsEnabledList(const std::string& name, const fs::path& packFolder) {
  // " neon" is refused because trimming changes it, while "neon pack" passes. The last test
  // refuses a name that doesn't lead back to the folder after the conversion to UTF-8.
  return !name.empty() && name.size() <= kLongestFolderName && base::Trim(name) == name && !name.starts_with('#') &&
         !name.ends_with('.') && name.find('\n') == std::string::npos && base::IsValidUtf8(name) &&
         platform::ToPath(name) == packFolder.filename();
}

bool NamesThisGame(const std::string& titleId) {
  char* end = nullptr;
  // "5D4E0711" and "0x5d4e0711" both match. `end` must reach the end of the text, so "5D4E0711z"
  // doesn't.
  return std::strtoul(titleId.c_str(), &end, 16) == kPackTitleId && end == titleId.c_str() + titleId.size();
}

void SetState(ModPack& pack, ModPackState state, std::string detail = {}) {
  pack.state = state;
  pack.detail = std::move(detail);
}

void SetProblem(ModPack& pack, ModPackProblem problem, std::string detail = {}) {
  pack.problem = problem;
  SetState(pack, ModPackState::Unusable, std::move(detail));
}

void ReadDescriptor(ModPack& pack, const fs::path& packFolder) {
  bool busy = false;
  const std::optional<ModToml> toml = ReadModToml(ModTomlPath(packFolder), &busy);
  // A descriptor that is there but can't be read says nothing against the pack, so the pack
  // becomes Unreadable and gets no problem.
  if (!toml) return busy ? SetState(pack, ModPackState::Unreadable) : SetProblem(pack, ModPackProblem::NoModToml);

  pack.id = ModTomlValue(*toml, "id");
  if (std::string name = ModTomlValue(*toml, "name"); !name.empty()) pack.name = std::move(name);
  pack.version = ModTomlValue(*toml, "version");
  pack.author = ModTomlValue(*toml, "author");
  pack.description = ModTomlValue(*toml, "description");
  pack.names = ModTomlTranslations(*toml, "name");
  pack.descriptions = ModTomlTranslations(*toml, "description");

  const std::string format = ModTomlValue(*toml, "format");
  const std::string titleId = ModTomlValue(*toml, "title_id");
  // The texts are filled in before these tests, so a refused pack can still be shown under its own
  // name.
  if (format.empty() || pack.id.empty() || titleId.empty()) return SetProblem(pack, ModPackProblem::NoModToml);
  if (format != kPackFormat) return SetProblem(pack, ModPackProblem::NewerFormat, format);
  if (!NamesThisGame(titleId)) return SetState(pack, ModPackState::OtherGame, titleId);
  pack.state = ModPackState::Ready;
}

void JudgePatches(ModPack& pack, const std::vector<std::string>& patches, const fs::path& packFolder,
                  const fs::path& gameDataFolder) {
  const PreparedList prepared = ReadPreparedList(packFolder);
  for (const std::string& relative : patches) {
    const std::optional<PatchHeader> header = ReadPatchHeader(PatchPath(packFolder, relative));
    if (!header) return SetProblem(pack, ModPackProblem::NotAPatch, relative);
    if (header->resultSize > kLargestPatchResult) return SetProblem(pack, ModPackProblem::TooLarge, relative);

    const PatchState state = PatchStatus(packFolder, gameDataFolder, relative, *header, prepared);
    // The first differing game file sets the state and the detail, and later ones don't change
    // them. With 100 bytes to apply, a differing file and then 50 more, the state goes to
    // NeedsPreparing, then to GameFileDiffers and stays there, while bytesToWrite reaches 150.
    if (state == PatchState::GameFileDiffers && pack.state != ModPackState::GameFileDiffers) {
      SetState(pack, ModPackState::GameFileDiffers, relative);
    } else if (state == PatchState::MustBeApplied) {
      pack.bytesToWrite = AddSizes(pack.bytesToWrite, header->resultSize);
      if (pack.state == ModPackState::Ready) pack.state = ModPackState::NeedsPreparing;
    }
  }
}

void ReadContents(ModPack& pack, const fs::path& packFolder, const fs::path& gameDataFolder) {
  const auto files = ListPackFiles(PackFilesFolder(packFolder));
  const auto patches = ListPatches(packFolder);
  if (!files || !patches) return SetState(pack, ModPackState::Unreadable);
  if (files->empty() && patches->empty()) return SetProblem(pack, ModPackProblem::NoFiles);

  // In lower case a patch "Data/A.bin" and its result "data/a.bin" in the files folder count as
  // one replaced file. The set also puts the paths in order.
  std::set<std::string> replaced;
  for (const std::string& file : *files) replaced.insert(base::AsciiLower(file));
  for (const std::string& patch : *patches) replaced.insert(base::AsciiLower(patch));
  pack.files.assign(replaced.begin(), replaced.end());
  JudgePatches(pack, *patches, packFolder, gameDataFolder);
}

}  // namespace

ModPack ReadModPack(const fs::path& packFolder, const fs::path& gameDataFolder) {
  const std::string folder = platform::ToUtf8(packFolder.filename());
  if (!FitsEnabledList(folder, packFolder)) {
    return {.folder = folder, .name = folder, .problem = ModPackProblem::FolderName};
  }
  try {
    ModPack pack{.folder = folder, .name = folder};
    ReadDescriptor(pack, packFolder);
    if (pack.state == ModPackState::Ready) ReadContents(pack, packFolder, gameDataFolder);
    return pack;
  } catch (const std::exception&) {
    // A new record, so nothing half read goes out with it.
    return {.folder = folder, .name = folder, .state = ModPackState::Unreadable};
  }
}

}  // namespace launcher
