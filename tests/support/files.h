#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace test {

std::filesystem::path SourceFolder();
// build/<preset>
std::filesystem::path BuildFolder();
// Where a test leaves a picture for people to look at: build/<preset>/screenshots/<name>.png.
std::filesystem::path ScreenshotPath(std::string_view name);

// A new, empty folder with blanks, Cyrillic and CJK letters in its name, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// These go around platform/, so they neither count as file operations in a failure sweep nor share its faults.

// Creates the folders too.
void WriteFile(const std::filesystem::path& path, std::string_view contents);
inline void WriteFile(const std::filesystem::path& path, base::ByteSpan bytes) { WriteFile(path, base::AsText(bytes)); }
// Empty when the file is missing.
std::string ReadFile(const std::filesystem::path& path);

// Every file below a folder: its relative path with '/', and its contents.
using Tree = std::map<std::string, std::string>;
Tree ReadTree(const std::filesystem::path& folder);
void WriteTree(const std::filesystem::path& folder, const Tree& tree);
// Every file and folder below a folder: its relative path with '/'.
std::set<std::string> ListTree(const std::filesystem::path& folder);

// A size in Linux's /proc/<process>/status, such as "VmRSS", in bytes; `process` is a process id or "self". Nothing
// once the process has ended, or on a system without the file.
std::optional<uint64_t> ProcessStatusBytes(std::string_view process, std::string_view field);

// Sets or removes an environment variable until the end of the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string_view> value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

}  // namespace test
