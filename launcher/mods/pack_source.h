#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "launcher/mods/mod_toml.h"

namespace launcher {

// A pack that is about to be added: an archive or a folder, with mod.toml at its top or one folder down.
// On failure `error` gets an English text.
class PackSource {
 public:
  // Null, and no error, when there is no pack in it.
  [[nodiscard]] static std::unique_ptr<PackSource> FromArchive(const std::filesystem::path& path, std::string& error);
  [[nodiscard]] static std::unique_ptr<PackSource> FromFolder(const std::filesystem::path& path);

  virtual ~PackSource() = default;

  [[nodiscard]] virtual const ModToml& Descriptor() const = 0;
  // The pack lies in exactly that folder.
  [[nodiscard]] virtual bool Is(const std::filesystem::path& folder) const = 0;
  // Whether it is safe to empty that folder and write the pack into it. Changes nothing.
  [[nodiscard]] virtual bool CanBeWrittenTo(const std::filesystem::path& folder, std::string& error) const = 0;
  // The bytes that should be free, where that is known beforehand.
  [[nodiscard]] virtual std::optional<uint64_t> SpaceNeeded() const = 0;
  [[nodiscard]] virtual bool WriteTo(const std::filesystem::path& folder, std::string& error) const = 0;
};

}  // namespace launcher
