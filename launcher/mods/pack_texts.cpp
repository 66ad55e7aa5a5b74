/*
 * Turns the state of a pack into the lines shown for it, in the active language. Names and
 * descriptions come from the pack's own translations where it has one for that language, and the
 * other sentences from the launcher's texts. PackCondition picks both the sentence and its colour,
 * and leaves the wording for unusable packs to ProblemText.
 */
#include "launcher/mods/pack_texts.h"

#include <fmt/core.h>

#include <algorithm>

#include "base/text.h"

namespace launcher {
namespace {

std::string ProblemText(const ModPack& pack) {
  switch (pack.problem) {
    case ModPackProblem::NewerFormat: return Format(Text::ModFormatTooNew, pack.detail);
    case ModPackProblem::NoFiles: return Tr(Text::ModHasNoFiles);
    case ModPackProblem::NotAPatch: return Format(Text::ModBadPatch, WithBackslashes(pack.detail));
    case ModPackProblem::TooLarge: return Format(Text::ModTooLarge, WithBackslashes(pack.detail));
    case ModPackProblem::FolderName: return Tr(Text::ModBadFolderName);
    default: return Tr(Text::ModNoManifest);
  }
}

}  // namespace

std::string InUiLanguage(const Translations& translations, const std::string& otherwise) {
  const auto found = translations.find(LanguageCode(ActiveLanguage()));
  return found == translations.end() ? otherwise : found->second;
}

std::string ShownName(const ModPack& pack) { return InUiLanguage(pack.names, pack.name); }

std::string ShownVersion(const std::string& version) { return version.empty() ? "?" : version; }

std::string PackCredits(const ModPack& pack) {
  std::string credits = pack.version.empty() ? "" : Format(Text::ModVersion, pack.version);
  // With both version and author known the dot joins them; with one of them it is left out.
  if (!pack.author.empty()) credits += (credits.empty() ? "" : " · ") + Format(Text::ModAuthor, pack.author);
  return credits;
}

PackLine PackCondition(const ModPack& pack) {
  switch (pack.state) {
    case ModPackState::NeedsPreparing:
      return {Format(Text::ModNeedsPreparing, FormatBytes(pack.bytesToWrite)), color::kSecondary};
    case ModPackState::GameFileDiffers:
      return {Format(Text::ModForOtherFiles, WithBackslashes(pack.detail)), color::kWarning};
    case ModPackState::OtherGame: return {Format(Text::ModForOtherGame, pack.detail), color::kSoftDanger};
    case ModPackState::Unusable: return {ProblemText(pack), color::kSoftDanger};
    case ModPackState::Unreadable: return {Tr(Text::ModManifestBusy), color::kWarning};
    // No obstacle is left to name, so the description appears in PackLine's default colour.
    default: return {InUiLanguage(pack.descriptions, pack.description)};
  }
}

std::string PreparationFailure(const ModPackPreparationStatus& status) {
  return status.detail.empty() ? status.message
                               : fmt::format("{} ({})", status.message, WithBackslashes(status.detail));
}

std::string FormatBytes(uint64_t bytes, std::string_view separator) {
  // Only the first byte of the separator is used, and an empty one counts as a point.
  return base::SizeText(bytes, separator.empty() ? '.' : separator.front());
}

std::string FormatSeconds(double seconds) { return base::OneDecimalText(seconds, *Tr(Text::DecimalSeparator)); }

// Without a separator find_last_of gives npos, and adding 1 wraps it to 0, so the whole path comes
// back. The result views into `path` and must not outlive its text.
std::string_view FileNameOf(std::string_view path) { return path.substr(path.find_last_of("/\\") + 1); }

std::string WithBackslashes(std::string path) {
  std::ranges::replace(path, '/', '\\');
  return path;
}

}  // namespace launcher
