/*
 * Writes the progress line and the marker of a preparation, each as a small text that replaces its
 * whole file. The marker is put together from stamps of the executable, the rex libraries beside
 * it and the list, and ends with the driver's key, so that a new size, write time or driver shows
 * as a different text.
 */
#include "lumabridge/src/tools/prepare_reports.h"

#include <fmt/format.h>
#include <rex/filesystem.h>

#include "base/text.h"
#include "base/whole_file.h"
#include "platform/file_system.h"

namespace lumabridge {
namespace {

using FileTicks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

// 134,774 days of 86,400 seconds. Added to a time counted from 1970, it gives one counted from
// 1601.
constexpr std::chrono::seconds kFrom1601To1970{11'644'473'600};

bool IsRuntimeLibrary(std::string_view name) {
  return base::StartsWithIgnoringCase(name, "rex") && base::EndsWithIgnoringCase(name, ".dll");
}

// A file without a stamp adds no line, so a list that appears later changes the marker's text.
std::string StampLine(const std::filesystem::path& path) {
  const std::string stamp = FileStamp(path);
  return stamp.empty() ? "" : fmt::format("file {} {}\n", stamp, rex::path_to_utf8(path.filename()));
}

}  // namespace

// An empty path turns the reports off. The space before the text is written only with a text:
// "compiling 15 30", but "failed 0 0 no Vulkan device".
void ProgressFile::Write(std::string_view phase, uint64_t finished, uint64_t total, std::string_view text) const {
  if (path_.empty()) return;
  (void)base::WriteWholeFile(path_,
                             fmt::format("{} {} {}{}{}\n", phase, finished, total, text.empty() ? "" : " ", text));
}

std::string FileStamp(const std::filesystem::path& path) {
  const auto file = platform::Examine(path);
  // A folder gives an empty stamp, just as a missing file does.
  if (!file || file->type != platform::FileType::File) return {};
  // Finer clock units are cut to whole ticks before the shift. One second after the start of 1970
  // gives 116,444,736,010,000,000.
  const FileTicks modified = std::chrono::floor<FileTicks>(file->modified.time_since_epoch()) + kFrom1601To1970;
  return fmt::format("{} {}", file->size, modified.count());
}

void WritePreparedMarker(const std::filesystem::path& marker, const std::filesystem::path& list,
                         std::string_view driverKey) {
  std::string text = "lumabridge prepared 1\n" + StampLine(rex::filesystem::GetExecutablePath());
  // The libraries keep the order in which the folder is listed, so the text depends on that order
  // too.
  for (const platform::FolderEntry& entry : platform::ListFolder(rex::filesystem::GetExecutableFolder()).entries) {
    if (IsRuntimeLibrary(entry.name)) text += StampLine(entry.path);
  }
  text += fmt::format("{}driver {}\n", StampLine(list), driverKey);
  (void)base::WriteWholeFile(marker, text);
}

}  // namespace lumabridge
