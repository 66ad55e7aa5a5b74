/*
 * Parses a TOML file into a table, and tells one that can't be read from one that is missing or
 * malformed.
 */
#include "profile_store/toml_file.h"

#include "base/whole_file.h"

namespace profile_store {

TomlFile ReadTomlFile(const std::filesystem::path& path) {
  const platform::Result<std::string> text = base::ReadWholeText(path);
  if (!text) return {.unreadable = !text.GetStatus().NotFound()};
  try {
    return {.table = toml::parse(*text), .ok = true};
  } catch (const toml::parse_error&) {
    return {};
  }
}

}  // namespace profile_store
