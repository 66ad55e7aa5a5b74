/*
 * Parses a small part of TOML, the plain key and value lines before the first table, into a map of
 * strings. ReadModToml loads the file and passes its text to ParseModToml, and the other two
 * functions look values up in the result. Numbers and other bare values stay text.
 */
#include "launcher/mods/mod_toml.h"

#include "base/text.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

// Any other letter stands for itself, which covers \" and \\.
char Unescaped(char letter) { return letter == 'n' ? '\n' : letter == 't' ? '\t' : letter; }

// The text begins after the opening quote. Without a closing one the value is all of it.
std::string QuotedValue(std::string_view text) {
  std::string value;
  for (size_t i = 0; i < text.size() && text[i] != '"'; ++i) {
    // Stepping over the escaped character keeps \" from ending the value. A lone backslash at the
    // very end is kept.
    value += text[i] == '\\' && i + 1 < text.size() ? Unescaped(text[++i]) : text[i];
  }
  return value;
}

std::string ParseValue(std::string_view text) {
  if (text.starts_with('"')) return QuotedValue(text.substr(1));
  // A bare value ends at a blank or a comment: "2 # x" gives "2".
  return std::string(text.substr(0, text.find_first_of(" \t#")));
}

}  // namespace

ModToml ParseModToml(std::string_view text) {
  ModToml toml;
  for (std::string_view line : base::Split(text, '\n')) {
    line = base::Trim(line);
    if (line.starts_with('[')) break;
    const size_t equals = line.find('=');
    if (line.starts_with('#') || equals == std::string_view::npos) continue;
    // Only the first equals sign splits the line, and a repeated key takes its last value.
    toml[std::string(base::Trim(line.substr(0, equals)))] = ParseValue(base::Trim(line.substr(equals + 1)));
  }
  return toml;
}

std::optional<ModToml> ReadModToml(const std::filesystem::path& path, bool* busy) {
  const platform::Result<std::string> text = base::ReadWholeText(path);
  if (text) return ParseModToml(base::WithoutByteOrderMark(*text));
  // Set only on failure, so the caller must give it a starting value. True means that the file is
  // there but couldn't be read.
  if (busy != nullptr) *busy = platform::IsFile(path);
  return std::nullopt;
}

std::string ModTomlValue(const ModToml& toml, std::string_view key) {
  const auto found = toml.find(key);
  return found == toml.end() ? std::string() : found->second;
}

Translations ModTomlTranslations(const ModToml& toml, std::string_view key) {
  const std::string prefix = std::string(key) + '_';
  Translations translations;
  for (const auto& [name, value] : toml) {
    // For the key "name", "name_de" is stored under "de".
    if (name.starts_with(prefix) && !value.empty()) translations[name.substr(prefix.size())] = value;
  }
  return translations;
}

}  // namespace launcher
