#include "src/default_config.h"

#include <rex/filesystem.h>
#include <rex/logging.h>
#include <toml++/toml.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "base/text.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "platform/file.h"
#include "src/embedded.h"

namespace sl2 {
namespace {

// What stands before the line's first "=", without blanks around it; empty for a line that has none.
std::string_view KeyOf(std::string_view line) {
  const size_t equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view() : base::Trim(line.substr(0, equals), " \t");
}

// A comment belongs to the setting that follows it.
std::string MissingSettings(std::string_view existing) {
  std::set<std::string_view> present;
  for (const std::string_view line : base::SplitLines(existing)) present.insert(KeyOf(line));

  std::string missing, block;
  for (const std::string_view line : base::SplitLines(embedded::kDefaultConfigToml)) {
    block.append(line).push_back('\n');
    if (line.starts_with('#')) continue;
    if (!present.contains(KeyOf(line))) missing += block;
    block.clear();
  }
  return missing;
}

std::optional<toml::table> Parsed(std::string_view text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

// The first line of a table's header, or of the dotted key that opens it, in the table and those within it.
uint32_t FirstTableLine(const toml::node& node) {
  uint32_t first = std::numeric_limits<uint32_t>::max();
  if (const toml::table* table = node.as_table()) {
    if (!table->is_inline() && table->source().begin.line > 0) first = table->source().begin.line;
    for (const auto& [key, value] : *table) first = std::min(first, FirstTableLine(value));
  } else if (const toml::array* array = node.as_array()) {
    for (const toml::node& element : *array) first = std::min(first, FirstTableLine(element));
  }
  return first;
}

size_t LineStart(std::string_view text, uint32_t line) {
  size_t offset = 0;
  for (uint32_t passed = 1; passed < line && offset < text.size(); ++passed) {
    const size_t end = text.find('\n', offset);
    offset = end == std::string_view::npos ? text.size() : end + 1;
  }
  return offset;
}

// Where the root settings end: before the first table, whose own would be all the settings that follow its header.
// Nothing for a file without tables, or one that is not TOML, whose settings are appended to the end.
std::optional<size_t> EndOfRootSettings(std::string_view text) {
  const auto parsed = Parsed(text);
  if (!parsed) return std::nullopt;
  uint32_t line = std::numeric_limits<uint32_t>::max();
  for (const auto& [key, value] : *parsed) line = std::min(line, FirstTableLine(value));
  if (line == std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return LineStart(text, line);
}

// The comment lines just above the first table are taken to be about it, and stay with it.
size_t AboveItsComments(std::string_view text, size_t tableStart) {
  while (tableStart > 0) {
    const size_t lineEnd = tableStart - 1;
    const size_t lineStart = lineEnd == 0 ? 0 : text.rfind('\n', lineEnd - 1) + 1;  // npos + 1: the first line
    if (!base::Trim(text.substr(lineStart, lineEnd - lineStart), " \t").starts_with('#')) break;
    tableStart = lineStart;
  }
  return tableStart;
}

// Whether the text is TOML that has every one of the settings at its root.
bool HasAtItsRoot(std::string_view text, std::string_view settings) {
  const auto parsed = Parsed(text);
  if (!parsed) return false;
  for (const std::string_view line : base::SplitLines(settings)) {
    if (!line.starts_with('#') && !parsed->contains(KeyOf(line))) return false;
  }
  return true;
}

// The file with the settings it lacks put where they are root settings. Nothing when they go at its end.
std::optional<std::string> CompletedBeforeTables(std::string_view existing) {
  const std::string_view text = base::WithoutByteOrderMark(existing);
  const std::string_view bom = existing.substr(0, existing.size() - text.size());
  const auto tableStart = EndOfRootSettings(text);
  if (!tableStart) return std::nullopt;

  const std::string missing = MissingSettings(text.substr(0, *tableStart));
  if (missing.empty()) return std::string(existing);
  for (const size_t at : {AboveItsComments(text, *tableStart), *tableStart}) {
    std::string completed = std::string(text.substr(0, at)).append(missing).append(text.substr(at));
    if (HasAtItsRoot(completed, missing)) return std::string(bom).append(completed);
  }
  return std::nullopt;
}

// Half a setting would make the whole file invalid, so a failed write is taken back.
platform::Status AppendMissingSettings(const std::filesystem::path& path, std::string_view existing) {
  std::string missing = MissingSettings(base::WithoutByteOrderMark(existing));
  if (missing.empty()) return {};
  if (!existing.empty() && !existing.ends_with('\n')) missing.insert(0, "\n");

  auto file = platform::File::Open(path, platform::File::Mode::Update);
  if (!file) return file.GetStatus();
  if (const platform::Status status = file->Seek(existing.size()); !status) return status;
  if (const platform::Status status = file->Write(missing); !status) {
    (void)file->Resize(existing.size());
    return status;
  }
  return file->Close();
}

platform::Status Complete(const std::filesystem::path& path) {
  const auto existing = base::ReadWholeText(path);
  if (existing) {
    // Settings after a table header would be the table's, which the game doesn't read, so they go above it. That
    // rewrites the file, which is whole-file written so that a failure leaves the old one.
    if (const auto completed = CompletedBeforeTables(*existing)) {
      return *completed == *existing ? platform::Status() : base::WriteWholeFile(path, *completed);
    }
    return AppendMissingSettings(path, *existing);
  }
  if (existing.GetStatus().NotFound()) return base::WriteWholeFile(path, embedded::kDefaultConfigToml);
  return existing.GetStatus();
}

}  // namespace

void WriteDefaultConfig(const std::filesystem::path& path) {
  if (const platform::Status status = Complete(path); !status) {
    rex::LogWarning("[startup] The default settings were not written to {}: {}", rex::path_to_utf8(path),
                    status.Message());
  }
}

}  // namespace sl2
