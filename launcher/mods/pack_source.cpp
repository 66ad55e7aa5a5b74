/*
 * Finds the pack in a chosen archive or folder and writes its files into a destination folder.
 * Both kinds of source take the folder that directly holds the descriptor as the pack's root, so a
 * wrapping folder is dropped from the written paths. A factory hands out a source once the
 * descriptor has been read, and the caller can then ask about the destination and the space before
 * WriteTo touches the disk. The archive source lists its files when it is opened and unpacks them
 * in WriteTo; the folder source keeps a path and walks the tree while copying.
 */
#include "launcher/mods/pack_source.h"

#include <algorithm>
#include <vector>

#include "base/safe_names.h"
#include "base/text.h"
#include "base/utf8.h"
#include "launcher/mods/pack_files.h"
#include "launcher/updates/zip_archive.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kFreeSpaceMargin = uint64_t{64} << 20;
constexpr char kOverlapsWorkFolder[] = "the pack's folder cannot be copied into itself";

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// A descriptor at the top wins wherever it stands among the entries. Failing that, exactly one
// folder may hold one: "a/mod.toml" splits into two elements and counts, "a/b/mod.toml" has three
// and does not, and "a/mod.toml" beside "b/mod.toml" is ambiguous and gives null.
const ZipEntry* FindDescriptor(const ZipArchive& archive) {
  std::vector<const ZipEntry*> oneFolderDown;
  for (const ZipEntry& entry : archive.Entries()) {
    if (base::EqualsIgnoringCase(entry.name, kModTomlName)) return &entry;
    const std::vector<std::string_view> elements = base::Split(entry.name, '/');
    if (elements.size() == 2 && base::EqualsIgnoringCase(elements[1], kModTomlName)) oneFolderDown.push_back(&entry);
  }
  return oneFolderDown.size() == 1 ? oneFolderDown.front() : nullptr;
}

bool WindowsAcceptsPath(std::string_view relative) {
  return base::IsValidUtf8(relative) && std::ranges::all_of(base::Split(relative, '/'), base::WindowsAcceptsName);
}

// Control bytes become '?'. Bytes above 0x7F are kept if the whole name is valid UTF-8, where they
// belong to real characters, and replaced otherwise.
std::string Printable(std::string name) {
  const bool valid = base::IsValidUtf8(name);
  std::ranges::replace_if(
      name, [valid](unsigned char byte) { return byte < ' ' || (!valid && byte > 0x7F); }, '?');
  return name;
}

bool WriteNewFile(const fs::path& path, base::ByteSpan contents) {
  (void)platform::CreateFolders(path.parent_path());
  auto file = platform::File::Open(path, platform::File::Mode::Create);
  return file && file->Write(contents) && file->Close();
}

class ArchiveSource final : public PackSource {
 public:
  bool Open(const fs::path& path, std::string& error) {
    if (!archive_.Open(path, error)) return false;
    const ZipEntry* descriptor = FindDescriptor(archive_);
    base::Bytes text;
    // Without a descriptor `error` stays as it was, which tells an archive with no pack from one
    // that failed.
    if (descriptor == nullptr || !archive_.ReadEntry(*descriptor, text, error)) return false;
    toml_ = ParseModToml(base::WithoutByteOrderMark(base::AsText(text)));

    // "Pack/mod.toml" gives "Pack/". For "mod.toml" find returns npos, adding 1 wraps it to 0, and
    // the empty prefix lets every file through.
    const std::string prefix = descriptor->name.substr(0, descriptor->name.find('/') + 1);
    for (const ZipEntry& entry : archive_.Entries()) {
      if (!entry.IsFolder() && entry.name.starts_with(prefix) && entry.name != prefix) {
        files_.push_back({&entry, entry.name.substr(prefix.size())});
      }
    }
    return true;
  }

  const ModToml& Descriptor() const override { return toml_; }
  bool Is(const fs::path&) const override { return false; }

  bool CanBeWrittenTo(const fs::path&, std::string& error) const override {
    const auto refused = std::ranges::find_if_not(files_, WindowsAcceptsPath, &PackFile::relative);
    return refused == files_.end() ||
           Fail(error, "a name in the archive Windows cannot take: " + Printable(refused->entry->name));
  }

  std::optional<uint64_t> SpaceNeeded() const override {
    uint64_t needed = kFreeSpaceMargin;
    for (const PackFile& file : files_) needed += file.entry->size;
    return needed;
  }

  bool WriteTo(const fs::path& folder, std::string& error) const override {
    base::Bytes contents;
    for (const PackFile& file : files_) {
      if (!archive_.ReadEntry(*file.entry, contents, error)) return false;
      const fs::path path = folder / platform::ToPath(file.relative);
      if (!WriteNewFile(path, contents)) return Fail(error, "cannot write " + platform::ToUtf8(path));
    }
    return true;
  }

 private:
  struct PackFile {
    const ZipEntry* entry;
    std::string relative;
  };

  ZipArchive archive_;
  ModToml toml_;
  // Point into archive_'s entries, so the archive has to stay open and unchanged beside them.
  std::vector<PackFile> files_;
};

// Copies what links lead to, so the copy has none. One of them may lead to the folder being filled, `destination`.
bool CopyTree(const fs::path& from, const fs::path& to, const fs::path& destination, std::string& error) {
  // Asked again at each level: a link inside the pack may lead to a folder that holds the
  // destination, and the copy would then descend into its own output.
  if (platform::LiesWithin(destination, from)) return Fail(error, kOverlapsWorkFolder);
  const platform::Listing listing = platform::ListFolder(from);
  if (const platform::Status status = listing.status ? platform::CreateFolders(to) : listing.status; !status) {
    return Fail(error, status.Message());
  }
  return std::ranges::all_of(listing.entries, [&](const platform::FolderEntry& entry) {
    const fs::path copy = to / entry.path.filename();
    if (platform::IsFolder(entry.path)) return CopyTree(entry.path, copy, destination, error);
    const platform::Status status = platform::Copy(entry.path, copy);
    return status || Fail(error, status.Message());
  });
}

class FolderSource final : public PackSource {
 public:
  FolderSource(fs::path folder, ModToml toml) : folder_(std::move(folder)), toml_(std::move(toml)) {}

  const ModToml& Descriptor() const override { return toml_; }
  bool Is(const fs::path& folder) const override { return platform::IsSameFile(folder_, folder); }

  // Both directions matter: emptying a folder that holds the pack would delete the pack, and a
  // folder inside the pack would be copied into itself.
  bool CanBeWrittenTo(const fs::path& folder, std::string& error) const override {
    const bool overlaps = platform::LiesWithin(folder, folder_) || platform::LiesWithin(folder_, folder);
    return !overlaps || Fail(error, kOverlapsWorkFolder);
  }

  std::optional<uint64_t> SpaceNeeded() const override { return std::nullopt; }

  bool WriteTo(const fs::path& folder, std::string& error) const override {
    return CopyTree(folder_, folder, folder, error);
  }

 private:
  fs::path folder_;
  ModToml toml_;
};

bool HoldsDescriptor(const fs::path& folder) {
  return platform::IsFile(ModTomlPath(folder), platform::Links::DontFollow);
}

// Follows the archive's rule: the folder itself comes first, then a single subfolder that holds a
// descriptor. With two such subfolders there is no telling which is meant, so the result is empty.
std::optional<fs::path> FindPackFolder(const fs::path& folder) {
  if (!platform::IsFolder(folder, platform::Links::DontFollow)) return std::nullopt;
  if (HoldsDescriptor(folder)) return folder;
  std::vector<platform::FolderEntry> packs = platform::ListFolder(folder).entries;
  std::erase_if(packs, [](const platform::FolderEntry& entry) { return !HoldsDescriptor(entry.path); });
  return packs.size() == 1 ? std::optional(packs.front().path) : std::nullopt;
}

}  // namespace

std::unique_ptr<PackSource> PackSource::FromArchive(const fs::path& path, std::string& error) {
  auto source = std::make_unique<ArchiveSource>();
  return source->Open(path, error) ? std::move(source) : nullptr;
}

std::unique_ptr<PackSource> PackSource::FromFolder(const fs::path& path) {
  const std::optional<fs::path> folder = FindPackFolder(path);
  std::optional<ModToml> toml = folder ? ReadModToml(ModTomlPath(*folder)) : std::nullopt;
  return toml ? std::make_unique<FolderSource>(*folder, std::move(*toml)) : nullptr;
}

}  // namespace launcher
