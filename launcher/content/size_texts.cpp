/*
 * Formats byte counts for display, handing the formatters the first character of the translated
 * decimal separator, so that must be a single char.
 */
#include "launcher/content/size_texts.h"

#include "base/text.h"
#include "launcher/texts/texts.h"

namespace launcher {

std::string FormatGigabytes(uint64_t bytes) { return base::GigabytesText(bytes, *Tr(Text::DecimalSeparator)); }

std::string FormatContentSize(uint64_t bytes) { return base::SizeText(bytes, *Tr(Text::DecimalSeparator)); }

}  // namespace launcher
