#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/mods/mod_packs.h"
#include "launcher/mods/preparation.h"
#include "launcher/texts/texts.h"
#include "launcher/ui/color.h"

// What the Packs page says of a pack, in the active language.
namespace launcher {

struct PackLine {
  std::string text;
  ui::Color color = color::kMuted;
};

[[nodiscard]] std::string InUiLanguage(const Translations& translations, const std::string& otherwise);
[[nodiscard]] std::string ShownName(const ModPack& pack);
// For a sentence that needs one: "?" when the pack names none.
[[nodiscard]] std::string ShownVersion(const std::string& version);
// "version 1.2 · by Ann", as far as they are known.
[[nodiscard]] std::string PackCredits(const ModPack& pack);
// What keeps the pack from being on; its description when nothing does.
[[nodiscard]] PackLine PackCondition(const ModPack& pack);
[[nodiscard]] std::string PreparationFailure(const ModPackPreparationStatus& status);

// "3 MB", never less than 1, or "1.5 GB".
[[nodiscard]] std::string FormatBytes(uint64_t bytes, std::string_view separator = Tr(Text::DecimalSeparator));
[[nodiscard]] std::string FormatSeconds(double seconds);

[[nodiscard]] std::string_view FileNameOf(std::string_view path);
[[nodiscard]] std::string WithBackslashes(std::string path);

}  // namespace launcher
