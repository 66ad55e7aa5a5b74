#include "src/default_config.h"

#include <rex/filesystem.h>
#include <rex/logging.h>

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
  for (const std::string_view line : base::SplitLines(base::WithoutByteOrderMark(existing)))
    present.insert(KeyOf(line));

  std::string missing, block;
  for (const std::string_view line : base::SplitLines(embedded::kDefaultConfigToml)) {
    block.append(line).push_back('\n');
    if (line.starts_with('#')) continue;
    if (!present.contains(KeyOf(line))) missing += block;
    block.clear();
  }
  return missing;
}

// Half a setting would make the whole file invalid, so a failed write is taken back.
platform::Status AppendMissingSettings(const std::filesystem::path& path, std::string_view existing) {
  std::string missing = MissingSettings(existing);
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
  if (existing) return AppendMissingSettings(path, *existing);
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
