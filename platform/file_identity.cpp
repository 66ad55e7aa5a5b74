/*
 * Compares paths by asking the file system what they lead to, not by their text.
 */
#include "platform/file_identity.h"

namespace platform {

namespace fs = std::filesystem;

bool IsSameFile(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

bool LiesWithin(const fs::path& path, const fs::path& folder) {
  // For /a/b/c this tries /a/b/c, /a/b and /a. A level that doesn't exist matches nothing, and the
  // root, which has no relative part, ends the loop and is compared last.
  for (fs::path level = path; level.has_relative_path(); level = level.parent_path()) {
    if (IsSameFile(level, folder)) return true;
  }
  return IsSameFile(path.root_path(), folder);
}

}  // namespace platform
