/*
 * Compares the launcher's text tables with each other, with English as the measure, to catch
 * translations that would break the screen or a format. The first tests read the raw rows of each
 * language, which carry ids; the later ones use the lookups built on them, and the last ones fill
 * in placeholders.
 */
#include "launcher/texts/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "launcher/texts/tables.h"

namespace launcher {
namespace {

const char* In(Language language, Text text) { return TextsFor(language)[static_cast<std::size_t>(text)]; }

// "%s of %d %%" gives "sd%".
std::string Placeholders(std::string_view text) {
  std::string found;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    // Steps over the second character too, so that "%%d" gives "%" and not "%d" as well. A percent
    // sign before anything else, or at the very end, is plain text.
    if (text[i] == '%' && std::string_view("sd%").find(text[i + 1]) != std::string_view::npos) found += text[++i];
  }
  return found;
}

TEST(Texts, EnglishHasEveryTextInOrder) {
  ASSERT_EQ(EnglishTexts().size(), kTextCount);
  // A text's id doubles as its index, so one row out of place would show wrong texts from there
  // on.
  for (std::size_t i = 0; i < kTextCount; ++i) EXPECT_EQ(static_cast<std::size_t>(EnglishTexts()[i].id), i);
}

TEST(Texts, TranslationsKeepTheEnglishPlaceholdersInOrderAndItsLines) {
  for (const auto rows : {GermanTexts(), FrenchTexts(), SpanishTexts(), ItalianTexts()}) {
    std::set<Text> seen;
    for (const TextRow& row : rows) {
      const char* english = In(Language::English, row.id);
      EXPECT_TRUE(seen.insert(row.id).second) << "translated twice: " << english;
      EXPECT_STRNE(row.text, "") << english;
      // Arguments are filled in by position, so a translation that swaps two placeholders would
      // show them in each other's place.
      EXPECT_EQ(Placeholders(row.text), Placeholders(english)) << row.text;
      EXPECT_EQ(std::ranges::count(std::string_view(row.text), '\n'),
                std::ranges::count(std::string_view(english), '\n'))
          << row.text;
    }
  }
}

TEST(Texts, EachLanguageHasItsOwnCompleteTable) {
  const std::pair<Language, const char*> plays[] = {{Language::English, "Play"},
                                                    {Language::German, "Spielen"},
                                                    {Language::French, "Jouer"},
                                                    {Language::Spanish, "Jugar"},
                                                    {Language::Italian, "Gioca"}};
  for (const auto& [language, play] : plays) {
    EXPECT_STREQ(In(language, Text::TabPlay), play);
    EXPECT_EQ(UiLanguage(language), language);
    // A text left out of a table would be a null pointer here.
    for (const char* text : TextsFor(language)) ASSERT_NE(text, nullptr);
  }
}

TEST(Texts, EachLanguageWordsEveryOptionAndNamesTheSameValues) {
  const OptionTextTable& english = GameOptionTexts(Language::English);
  // 2 is no language. Comparing addresses shows that it gets the English table itself and not a
  // copy.
  EXPECT_EQ(&GameOptionTexts(Language{2}), &english);
  const auto expectComplete = [](const OptionWording& wording, const OptionWording& original) {
    EXPECT_TRUE(wording.label && wording.help && wording.details) << original.label;
    // Null marks a value without a name, so equal counts mean that as many values are named as in
    // English.
    EXPECT_EQ(std::ranges::count(wording.values, nullptr), std::ranges::count(original.values, nullptr))
        << original.label;
  };
  // Five different words prove five tables. A language that fell back to English would leave only
  // four.
  std::set<std::string> guitars;
  for (const Language language : kLanguages) {
    const OptionTextTable& table = GameOptionTexts(language);
    for (std::size_t i = 0; i < table.toggles.size(); ++i) expectComplete(table.toggles[i], english.toggles[i]);
    for (std::size_t i = 0; i < table.choices.size(); ++i) expectComplete(table.choices[i], english.choices[i]);
    guitars.insert(table.guitar);
  }
  EXPECT_EQ(guitars, (std::set<std::string>{"Guitar", "Gitarre", "Guitare", "Guitarra", "Chitarra"}));
}

TEST(Texts, ANumberThatIsNoLanguageFollowsTheSystemAndReadsAsEnglish) {
  // Two separate rules: the choice of language follows the system, while a direct lookup with such
  // a number reads English.
  for (const Language unknown : {Language::Automatic, Language{2}, Language{7}}) {
    EXPECT_EQ(UiLanguage(unknown), WindowsUiLanguage());
    EXPECT_EQ(&TextsFor(unknown), &TextsFor(Language::English));
    EXPECT_STREQ(LanguageName(unknown), "English");
  }
}

TEST(Texts, FormatSpeaksTheActiveLanguage) {
  SetActiveLanguage(Language::German);
  EXPECT_EQ(Format(Text::NotFoundNextTo, "a", std::string("b")), "a wurde neben b nicht gefunden.");
  // The active language is shared by the whole program, so German must not stay on for later
  // tests. An argument that is itself a text id is translated too, as Cancel is here.
  SetActiveLanguage(Language::English);
  EXPECT_EQ(Format(Text::ModPreparing, 40, Text::Cancel), "Preparing… 40 % · Cancel");
}

TEST(Texts, NoPatternOrArgumentIsUnsafe) {
  // The argument "%s" is put in as it is and not read as a placeholder again. With no argument
  // left, "%d" stays, as do "%n" and a lone percent sign.
  EXPECT_EQ(FillPlaceholders("77 % of %n %s, %d%", {"%s"}), "77 % of %n %s, %d%");
  // A number fits "%s" and a text fits "%d", and the spare argument is ignored.
  EXPECT_EQ(FillPlaceholders("%s%d", {-1, "x", "spare"}), "-1x");
}

}  // namespace
}  // namespace launcher
