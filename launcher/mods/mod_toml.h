#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// A pack's descriptor: "key = value" lines up to the first table, with quoted or bare values. Nothing is decoded.
namespace launcher {

inline constexpr char kModTomlName[] = "mod.toml";

using ModToml = std::map<std::string, std::string, std::less<>>;
// By language code.
using Translations = std::map<std::string, std::string, std::less<>>;

// Accepts any bytes, and skips the lines it can't use. The caller removes a byte-order mark.
[[nodiscard]] ModToml ParseModToml(std::string_view text);

// When the file can't be read, `busy` tells one that is there from one that is not.
[[nodiscard]] std::optional<ModToml> ReadModToml(const std::filesystem::path& path, bool* busy = nullptr);

// Empty for a key that is absent.
[[nodiscard]] std::string ModTomlValue(const ModToml& toml, std::string_view key);

// For the key "name": the values of "name_de", "name_fr" and so on that are not empty.
[[nodiscard]] Translations ModTomlTranslations(const ModToml& toml, std::string_view key);

}  // namespace launcher
