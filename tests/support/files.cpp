/*
 * Gives tests temporary folders, reads and writes of single files and whole trees, scoped
 * environment variables and memory sizes from /proc. ReadTree and WriteTree share the Tree map, so
 * what one returns the other can lay out elsewhere, though empty folders are lost on the way.
 */
#include "tests/support/files.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "base/whole_file.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace test {

namespace fs = std::filesystem;
using platform::ToPath;

fs::path SourceFolder() { return fs::absolute(ToPath(SL2_SOURCE_DIR)).make_preferred(); }

fs::path BuildFolder() { return fs::absolute(ToPath(SL2_BUILD_DIR)).make_preferred(); }

fs::path ScreenshotPath(std::string_view name) {
  const fs::path folder = BuildFolder() / "screenshots";
  fs::create_directories(folder);
  return folder / ToPath(fmt::format("{}.png", name));
}

TempFolder::TempFolder() {
  std::random_device random;
  // create_directories returns false for a folder that already exists, so a name in use leads to
  // another draw.
  do {
    path_ = fs::temp_directory_path() / ToPath(fmt::format("sl2 тест 試験 {:08x}", random()));
  } while (!fs::create_directories(path_));
}

TempFolder::~TempFolder() { std::ignore = platform::RemoveTree(path_); }

fs::path TempFolder::operator/(std::string_view relative) const { return path_ / ToPath(relative).make_preferred(); }

void WriteFile(const fs::path& path, std::string_view contents) {
  fs::create_directories(path.parent_path());
  std::ofstream stream(path, std::ios::binary);
  // Flushed before the check, as a write error may not show while the bytes are still in the
  // stream's buffer.
  stream.write(contents.data(), static_cast<std::streamsize>(contents.size())).flush();
  EXPECT_TRUE(stream.good()) << "could not write " << platform::ToUtf8(path);
}

// Through the platform's reader, which lets another process rename or delete the file while it is open: a stream
// would fail on Windows while a process that has just moved the file into place still holds it for the move.
std::string ReadFile(const fs::path& path) { return base::ReadWholeText(path).ValueOr(""); }

Tree ReadTree(const fs::path& folder) {
  Tree tree;
  if (!fs::exists(folder)) return tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Uses '/' on every system. The char8_t units are copied one by one below, since the two
    // string types do not convert.
    const std::u8string name = entry.path().lexically_relative(folder).generic_u8string();
    tree[{name.begin(), name.end()}] = ReadFile(entry.path());
  }
  return tree;
}

void WriteTree(const fs::path& folder, const Tree& tree) {
  for (const auto& [name, contents] : tree) WriteFile(folder / ToPath(name), contents);
}

std::set<std::string> ListTree(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::u8string name = entry.path().lexically_relative(folder).generic_u8string();
    names.emplace(name.begin(), name.end());
  }
  return names;
}

// The old value is read before the new one is set. Only the pointer to the name is kept, so the
// string must outlive the scope.
ScopedEnvironment::ScopedEnvironment(const char* name, std::optional<std::string_view> value)
    : name_(name), previous_(platform::GetEnvironment(name)) {
  platform::SetEnvironment(name, value);
}

ScopedEnvironment::~ScopedEnvironment() { platform::SetEnvironment(name_, previous_); }

std::optional<uint64_t> ProcessStatusBytes(std::string_view process, std::string_view field) {
  constexpr uint64_t kKilobyte = 1024;  // as the kernel counts its "kB"
  std::ifstream status(fmt::format("/proc/{}/status", process));
  for (std::string line; std::getline(status, line);) {
    // The colon rules out longer names: "Rss" does not match "RssAnon:".
    if (line.starts_with(field) && line.substr(field.size()).starts_with(':')) {
      // stoull skips the blanks and stops at the unit: "VmRSS:   2048 kB" gives 2048 * 1024 =
      // 2097152.
      return std::stoull(line.substr(field.size() + 1)) * kKilobyte;
    }
  }
  return std::nullopt;
}

}  // namespace test
