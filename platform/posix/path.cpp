/*
 * Converts paths, whose native form here is already a byte string, and looks up names without
 * regard to case.
 */
#include "platform/path.h"

#include <unistd.h>

#include "platform/back_end.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path FindEntry(const fs::path& folder, const fs::path& name) {
  fs::path exact = folder / name;
  // An exact match wins and spares reading the folder.
  if (access(exact.c_str(), F_OK) == 0) return exact;
  const std::string wanted = back_end::FoldCase(name.native());
  for (const FolderEntry& entry : back_end::ReadFolder(folder).entries) {
    if (back_end::FoldCase(entry.name) == wanted) return entry.path;
  }
  return exact;
}

}  // namespace

fs::path ToPath(std::string_view utf8) { return utf8; }

std::string ToUtf8(const fs::path& path) { return path.native(); }

fs::path FindIgnoringCase(const fs::path& folder, const fs::path& relative) {
  fs::path found = folder;
  // Each element is searched for in the folder found so far, so a corrected spelling carries over
  // to the elements below it.
  for (const fs::path& name : relative) found = FindEntry(found, name);
  return found;
}

}  // namespace platform
