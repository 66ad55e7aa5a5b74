#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "launcher/texts/text_id.h"

namespace launcher {

// The numbers are those of the option launcher_language. Any other number follows the system, as Automatic does.
enum class Language : std::uint32_t { Automatic = 0, English = 1, German = 3, French = 4, Spanish = 5, Italian = 6 };

inline constexpr std::array kLanguages = {Language::English, Language::German, Language::French, Language::Spanish,
                                          Language::Italian};

// The language of the system's user interface; English when it is none of ours.
[[nodiscard]] Language WindowsUiLanguage();

// The language to use for a saved launcher_language: always one of kLanguages.
[[nodiscard]] Language UiLanguage(Language saved);

// The language's name in that language.
[[nodiscard]] const char* LanguageName(Language language);

// "en", "de", "fr", "es" or "it".
[[nodiscard]] std::string_view LanguageCode(Language language);

using TextTable = std::array<const char*, kTextCount>;

// The complete table of a language, with English where it has no translation. It lives until the process ends.
[[nodiscard]] const TextTable& TextsFor(Language language);

// The language that Tr and Format speak: English until it is set. Any thread may call these four.
void SetActiveLanguage(Language language);
[[nodiscard]] Language ActiveLanguage();

// A text in the active language. Never pass it to a printf-like function: some texts hold a bare "%".
[[nodiscard]] const char* Tr(Text text);

// What fills a placeholder: a string or a whole number.
class TextArgument {
 public:
  TextArgument(const char* text) : text_(text) {}
  TextArgument(std::string_view text) : text_(text) {}
  TextArgument(std::string text) : text_(std::move(text)) {}
  TextArgument(Text text) : text_(Tr(text)) {}
  template <std::integral Number>
  TextArgument(Number number) : text_(std::to_string(number)) {}

  [[nodiscard]] const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Replaces each "%s" or "%d" by the next argument and "%%" by "%". Everything else stays as it is, also a placeholder
// without an argument, so no pattern is unsafe.
[[nodiscard]] std::string FillPlaceholders(std::string_view pattern, std::initializer_list<TextArgument> arguments);

// A text in the active language with its placeholders filled: Format(Text::StepOf, 2, 4).
template <typename... Arguments>
[[nodiscard]] std::string Format(Text text, const Arguments&... arguments) {
  return FillPlaceholders(Tr(text), {TextArgument(arguments)...});
}

}  // namespace launcher
