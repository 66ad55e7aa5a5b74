/*
 * Chooses the interface language and looks up its texts. One table ties each language to its code,
 * name, rows and option texts, and IndexOf leads every lookup by language into it. The active
 * language is a single atomic that Tr reads on each call, so a change takes effect with the next
 * text drawn. Patterns come back from Tr unfilled; FillPlaceholders puts the arguments in.
 */
#include "launcher/texts/texts.h"

#include <algorithm>
#include <atomic>

#include "launcher/texts/tables.h"
#include "platform/user_language.h"

namespace launcher {
namespace {

struct LanguageInfo {
  Language language;
  std::string_view code;  // ISO 639-1
  const char* name;
  // A function, because its address is a constant for this constexpr table while the span it
  // returns is not.
  std::span<const TextRow> (*rows)();
  const OptionTextTable* options;
};

// English comes first: it stands in for every unknown language.
constexpr std::array<LanguageInfo, kLanguages.size()> kLanguageInfo = {{
    {Language::English, "en", "English", EnglishTexts, &kEnglishOptionTexts},
    {Language::German, "de", "Deutsch", GermanTexts, &kGermanOptionTexts},
    {Language::French, "fr", "Français", FrenchTexts, &kFrenchOptionTexts},
    {Language::Spanish, "es", "Español", SpanishTexts, &kSpanishOptionTexts},
    {Language::Italian, "it", "Italiano", ItalianTexts, &kItalianOptionTexts},
}};

std::atomic<Language> activeLanguage = Language::English;

std::size_t IndexOf(Language language) {
  const auto found = std::ranges::find(kLanguageInfo, language, &LanguageInfo::language);
  return found == kLanguageInfo.end() ? 0 : static_cast<std::size_t>(found - kLanguageInfo.begin());
}

TextTable CompleteTable(std::span<const TextRow> translation) {
  TextTable table{};
  // English goes in first and the translation over it, so a row left out of the translation keeps
  // its English text.
  for (const auto rows : {EnglishTexts(), translation}) {
    for (const TextRow& row : rows) table[static_cast<std::size_t>(row.id)] = row.text;
  }
  return table;
}

}  // namespace

Language WindowsUiLanguage() {
  const auto found = std::ranges::find(kLanguageInfo, platform::UserLanguageCode(), &LanguageInfo::code);
  return found == kLanguageInfo.end() ? Language::English : found->language;
}

// A saved value that is no known language gives way to the one Windows uses.
Language UiLanguage(Language saved) {
  return std::ranges::find(kLanguages, saved) != kLanguages.end() ? saved : WindowsUiLanguage();
}

const char* LanguageName(Language language) { return kLanguageInfo[IndexOf(language)].name; }

std::string_view LanguageCode(Language language) { return kLanguageInfo[IndexOf(language)].code; }

const TextTable& TextsFor(Language language) {
  // Built once, at the first call; later calls return references into the same tables.
  static const auto tables = [] {
    std::array<TextTable, kLanguageInfo.size()> all;
    std::ranges::transform(kLanguageInfo, all.begin(),
                           [](const LanguageInfo& info) { return CompleteTable(info.rows()); });
    return all;
  }();
  return tables[IndexOf(language)];
}

const OptionTextTable& GameOptionTexts(Language language) { return *kLanguageInfo[IndexOf(language)].options; }

// Stores the language found, not the number given, so an unknown number becomes English here.
void SetActiveLanguage(Language language) { activeLanguage = kLanguageInfo[IndexOf(language)].language; }

Language ActiveLanguage() { return activeLanguage; }

const char* Tr(Text text) { return TextsFor(activeLanguage)[static_cast<std::size_t>(text)]; }

// Fills %s and %d alike, strictly in order: "100%% of %s" with "A" gives "100% of A". A
// placeholder without an argument left stays as written, and surplus arguments are dropped.
// Inserted text is not scanned again, so a percent sign in a file name survives.
std::string FillPlaceholders(std::string_view pattern, std::initializer_list<TextArgument> arguments) {
  std::string result;
  const TextArgument* argument = arguments.begin();
  while (!pattern.empty()) {
    if (pattern.starts_with("%%")) {
      result += '%';
      pattern.remove_prefix(2);
    } else if ((pattern.starts_with("%s") || pattern.starts_with("%d")) && argument != arguments.end()) {
      result += (argument++)->str();
      pattern.remove_prefix(2);
    } else {
      result += pattern.front();
      pattern.remove_prefix(1);
    }
  }
  return result;
}

}  // namespace launcher
