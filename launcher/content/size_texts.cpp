#include "launcher/content/size_texts.h"

#include <fmt/format.h>

#include <algorithm>

#include "launcher/texts/texts.h"

namespace launcher {
namespace {

constexpr uint64_t kMegabyte = 1 << 20;
constexpr uint64_t kGigabyte = 1 << 30;

}  // namespace

std::string FormatGigabytes(uint64_t bytes) {
  std::string text = fmt::format("{:.1f}", static_cast<double>(bytes) / kGigabyte);
  std::ranges::replace(text, '.', *Tr(Text::DecimalSeparator));
  return text;
}

std::string FormatContentSize(uint64_t bytes) {
  if (bytes >= kGigabyte) return FormatGigabytes(bytes) + " GB";
  return fmt::format("{:.0f} MB", std::max(static_cast<double>(bytes) / kMegabyte, 1.0));
}

}  // namespace launcher
