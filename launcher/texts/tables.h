#pragma once

#include <span>

#include "launcher/texts/option_texts.h"
#include "launcher/texts/text_id.h"

namespace launcher {

struct TextRow {
  Text id;
  const char* text;
};

// The stored tables, one file a language. English has every text. A translation keeps the English placeholders in
// their order, and may leave a row out.
std::span<const TextRow> EnglishTexts();
std::span<const TextRow> GermanTexts();
std::span<const TextRow> FrenchTexts();
std::span<const TextRow> SpanishTexts();
std::span<const TextRow> ItalianTexts();

extern const OptionTextTable kEnglishOptionTexts;
extern const OptionTextTable kGermanOptionTexts;
extern const OptionTextTable kFrenchOptionTexts;
extern const OptionTextTable kSpanishOptionTexts;
extern const OptionTextTable kItalianOptionTexts;

}  // namespace launcher
