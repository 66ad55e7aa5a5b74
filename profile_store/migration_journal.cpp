/*
 * Turns a migration's journal into TOML text and reads it back, and supplies the names and folder
 * flushes that writing and finishing a migration rely on. JournalText and ParseJournal are a pair:
 * a key added to one has to be added to the other. What is read is checked before it becomes a
 * path, because Settlement joins these names to the store's folders and then removes or moves what
 * is there. Functions that touch the disk hand failures back to their caller, and the flushes keep
 * the first error told.
 */
#include "profile_store/migration_journal.h"

#include <fmt/core.h>

#include <algorithm>
#include <random>

#include "base/safe_names.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "profile_store/store_files.h"

namespace profile_store {
namespace {

namespace fs = std::filesystem;
using platform::ToUtf8;

// One 64-bit number in hexadecimal: NewWorkToken pads to this width and IsWorkToken demands
// exactly it.
constexpr size_t kWorkTokenLength = 16;  // hexadecimal digits

bool IsWorkToken(std::string_view text) {
  return text.size() == kWorkTokenLength &&
         std::ranges::all_of(text, [](char c) { return base::IsDigit(c) || (c >= 'a' && c <= 'f'); });
}

// Whether the text names a folder by its full path, as the migration was given it: nothing relative to wherever the
// program runs, no "." or "..", no NUL or other control character.
bool IsPlainFolder(std::string_view text) {
  // Without the cast, the bytes of non-ASCII UTF-8 characters would be negative where char is
  // signed, and would count as control characters.
  if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < ' '; })) return false;
  const fs::path path = platform::ToPath(text);
  return path.is_absolute() &&
         std::ranges::none_of(path, [](const fs::path& part) { return part == "." || part == ".."; });
}

}  // namespace

fs::path ProfileFolder(const fs::path& root, std::string_view id) {
  return root / kProfilesFolder / platform::ToPath(id);
}

bool NoSuchProfile(const fs::path& folder) {
  const TomlFile file = ReadTomlFile(folder / kProfileFile);
  // A file that can't be read just now doesn't count as missing, since Finish drops the journal of
  // a profile that is gone.
  return !file.ok && !file.unreadable;
}

bool SyncNames(const fs::path& folder, std::string& error) {
  const platform::Status status = platform::SyncFolder(folder);
  // The first failure told stands, as a settlement goes on past one.
  if (!status && error.empty()) error = "flush " + DescribeFailure(folder, status);
  return static_cast<bool>(status);
}

bool SyncAncestors(const fs::path& path, const fs::path& top, std::string& error) {
  // For root/backups/X/saves with root as `top`, this flushes X, backups and root, but not saves
  // itself. A path that never meets `top` ends at the file system's root, which is its own parent,
  // or at an empty path if it is relative.
  for (fs::path ancestor = path.parent_path(); !ancestor.empty(); ancestor = ancestor.parent_path()) {
    if (!SyncNames(ancestor, error)) return false;
    if (ancestor == top || ancestor == ancestor.parent_path()) return true;
  }
  return true;
}

platform::Result<fs::path> FreeName(const std::function<fs::path(int number)>& candidate) {
  for (int number = 1;; ++number) {
    fs::path name = candidate(number);
    const platform::Result<bool> present = platform::IsPresent(name);
    // A failed check ends the search, as the name might be taken. The name returned is not
    // reserved: the caller has to create it or move something there.
    if (!present) return present.GetStatus();
    if (!*present) return name;
  }
}

platform::Result<fs::path> NewBackupName(const fs::path& root, std::string_view profile) {
  // The time is read once, so the candidates share one stamp and differ just in the suffix: none,
  // then " (2)", then " (3)".
  const fs::path stamped =
      root / kBackupsFolder /
      platform::ToPath(platform::FormatLocalTime(platform::UnixTime(), "%Y%m%d-%H%M%S ") + std::string(profile));
  return FreeName(
      [&](int number) { return number == 1 ? stamped : platform::WithSuffix(stamped, fmt::format(" ({})", number)); });
}

std::string NewWorkToken() {
  std::random_device device;
  // Each draw gives 32 bits, so two fill the seed. The time is mixed in because some
  // implementations of random_device repeat the same sequence in every run.
  const uint64_t high = device();
  std::mt19937_64 random((high << 32 | device()) ^ static_cast<uint64_t>(platform::UnixTime()));
  return fmt::format("{:0{}x}", random(), kWorkTokenLength);
}

std::optional<fs::path> PlainName(std::string_view text) {
  if (!base::WindowsAcceptsName(text)) return std::nullopt;
  return platform::ToPath(text);
}

std::string JournalText(const Journal& journal) {
  std::string text = fmt::format(
      "# A migration of an installation's data into a profile, under way while this file is here: the next start\n"
      "# of a launcher of these profiles clears what it names, or, once it is committed, finishes it.\n"
      "profile = {}\n"
      "installation = {}\n"
      "work = {}\n"
      "backup = {}\n"
      "note = {}\n"
      "files = {}\n"
      "committed = {}\n"
      "moving = {}\n"
      "rescue = {}\n",
      TomlQuote(journal.profile), TomlQuote(ToUtf8(journal.installation)), TomlQuote(journal.work),
      TomlQuote(ToUtf8(journal.backup)), TomlQuote(journal.note), journal.files, journal.committed, journal.moving,
      TomlQuote(ToUtf8(journal.rescue)));
  // The places come last, because in TOML a key after a [[place]] header belongs to that place.
  for (const Place& place : journal.places) {
    text +=
        fmt::format("\n[[place]]\nin = {}\nname = {}\naside = {}\nempty = {}\nfile = {}\n", TomlQuote(ToUtf8(place.in)),
                    TomlQuote(ToUtf8(place.name)), place.aside, place.empty, place.file);
  }
  return text;
}

// One bad value refuses the whole journal: Recover then removes the file and follows nothing it
// names.
std::optional<Journal> ParseJournal(const TomlFile& file) {
  Journal journal{.profile = file.String("profile"),
                  .installation = platform::ToPath(file.String("installation")),
                  .work = file.String("work"),
                  .note = file.String("note"),
                  .files = static_cast<int32_t>(file.Integer("files")),
                  .committed = file.Integer("committed") != 0};
  if (!PlainName(journal.profile) || !IsWorkToken(journal.work) || !IsPlainFolder(file.String("installation"))) {
    return std::nullopt;
  }
  for (const auto& [key, folder] : {std::pair{"backup", &journal.backup}, std::pair{"rescue", &journal.rescue}}) {
    if (const std::string name = file.String(key); !name.empty()) {
      const auto plain = PlainName(name);
      if (!plain) return std::nullopt;
      *folder = *plain;
    }
  }
  // An earlier build wrote no step before a place moved, so any committed journal of its may have moved something.
  journal.moving = file.table.contains("moving") ? file.Integer("moving") != 0 : journal.committed;
  const int64_t placed = file.Integer("placed");
  // For example, placed = 1 or a set `moving` is refused while `committed` is not set.
  if (placed < 0 || ((placed > 0 || journal.moving) && !journal.committed)) return std::nullopt;
  if (file.table.contains("place")) {
    const toml::array* places = file.table["place"].as_array();
    if (!places) return std::nullopt;
    for (const toml::node& node : *places) {
      const toml::table* table = node.as_table();
      if (!table) return std::nullopt;
      const auto in = PlainName((*table)["in"].value_or(std::string_view()));
      const auto name = PlainName((*table)["name"].value_or(std::string_view()));
      if (!in || !name) return std::nullopt;
      // A flag left out reads as false, so a place with none is a folder where the migration found
      // nothing.
      journal.places.push_back({*in, *name, (*table)["aside"].value_or(false), (*table)["empty"].value_or(false),
                                (*table)["file"].value_or(false)});
    }
  }
  // Compared once the places are read: with two of them, placed = 2 passes and placed = 3 is
  // refused.
  if (static_cast<size_t>(placed) > journal.places.size()) return std::nullopt;
  return journal;
}

}  // namespace profile_store
