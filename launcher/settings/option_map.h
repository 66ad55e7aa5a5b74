#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The syntax of the two configuration files: the "key = value" lines of TOML, read leniently so that a slip in a file
// edited by hand costs one option and not all of them. Numbers never depend on the locale.
namespace launcher {

// A value has lost its enclosing quotes but still has its escapes.
using OptionMap = std::map<std::string, std::string, std::less<>>;

// A later value replaces an earlier one. A key under "[section]" is stored as "section_key".
void ReadOptionsText(std::string_view text, OptionMap& map);
// Adds nothing when the file cannot be read.
void ReadOptionsFile(const std::filesystem::path& path, OptionMap& map);

// A TOML string that reads back as the text, whatever characters it holds.
[[nodiscard]] std::string QuotedOption(std::string_view text);

// The number that a text begins with, after any blanks. An integer saturates at its type's limits, and so that no
// arithmetic on it can overflow, a real number at those of an int.
[[nodiscard]] std::optional<std::int64_t> LeadingInteger(std::string_view text);
[[nodiscard]] std::optional<double> LeadingNumber(std::string_view text);
// Nothing may follow the number.
[[nodiscard]] std::optional<double> WholeNumber(std::string_view text);

// Empty for a missing key.
[[nodiscard]] std::string_view OptionText(const OptionMap& map, std::string_view key);
[[nodiscard]] std::string OptionUnescaped(const OptionMap& map, std::string_view key);

// The fallback stands for a missing key and for an unreadable value.
[[nodiscard]] int OptionInt(const OptionMap& map, std::string_view key, int fallback);
[[nodiscard]] double OptionDouble(const OptionMap& map, std::string_view key, double fallback);
[[nodiscard]] bool OptionBool(const OptionMap& map, std::string_view key, bool fallback);

}  // namespace launcher
