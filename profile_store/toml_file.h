#pragma once

#include <toml++/toml.h>

#include <filesystem>
#include <string>

namespace profile_store {

struct TomlFile {
  toml::table table;        // empty unless `ok`
  bool ok = false;          // read and parsed
  bool unreadable = false;  // it may exist but could not be read, so what it holds must not be replaced

  // An integer, a boolean or a whole floating-point number; anything else gives the fallback.
  int64_t Integer(std::string_view key, int64_t fallback = 0) const { return table[key].value_or(fallback); }
  std::string String(std::string_view key, std::string_view fallback = {}) const {
    return std::string(table[key].value_or(fallback));
  }
};

TomlFile ReadTomlFile(const std::filesystem::path& path);

}  // namespace profile_store
