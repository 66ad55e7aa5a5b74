#include "launcher/ui/fonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

#include "launcher/resources/resource_ids.h"
#include "launcher/ui/font_metrics.h"
#include "platform/desktop/resources.h"
#include "platform/desktop/system_fonts.h"

namespace launcher::ui {
namespace {

constexpr std::array kFaceNames = {
    "Source Sans 3 Regular", "Source Sans 3 Medium", "Source Sans 3 SemiBold", "Source Sans 3 Bold", "Oswald Medium",
    "Oswald SemiBold",       "Oswald Bold",
};
// Only a default: the atlas bakes each size when it is first drawn.
constexpr float kBaseSize = 16;

// What the system's CJK fonts are never asked for, as first and last code points: all but the Hangul Jamo
// (U+1100..11FF); the CJK radicals, punctuation, kana, Bopomofo, compatibility letters and ideographs (U+2E80..9FFF);
// the Hangul syllables (U+AC00..D7FF); the compatibility ideographs (U+F900..FAFF); the half- and full-width forms
// (U+FF00..FFEF). Whatever else the faces lack stays "?", as it always was.
constexpr ImWchar kOutsideCjk[] = {
    0x0001, 0x10FF,  // up to the Hangul Jamo
    0x1200, 0x2E7F,  // up to the CJK radicals
    0xA000, 0xABFF,  // between the ideographs and the Hangul syllables
    0xD800, 0xF8FF,  // surrogates and private use
    0xFB00, 0xFEFF,  // between the compatibility ideographs and the half- and full-width forms
    0xFFF0, 0xFFFF,  // the specials, U+FFFD among them
    0,
};

// The check of a CJK font looks up every letter that ImGui can name.
static_assert(sizeof(ImWchar) == 2);

// What the atlas draws from them: every letter that the ranges above leave, 0 among them since it ends the list.
std::vector<LetterRange> DrawnFromCjkFonts() {
  std::vector<LetterRange> drawn;
  char32_t next = 0;
  for (const ImWchar* range = kOutsideCjk; range[0] != 0; range += 2) {
    if (range[0] > next) drawn.push_back({next, char32_t{range[0]} - 1});
    next = char32_t{range[1]} + 1;
  }
  if (next <= IM_UNICODE_CODEPOINT_MAX) drawn.push_back({next, IM_UNICODE_CODEPOINT_MAX});
  return drawn;
}

// The atlas keeps a copy of the bytes of every font source it is given, and a system's CJK font runs to megabytes that
// each face would copy again. So such a source hands the atlas only this, and the stock loader is lent the mapped
// file while it opens the source; from then on it reads the file in place.
struct Lent {
  const std::uint8_t* data;
  int size;
};

bool OpenLentFont(ImFontAtlas* atlas, ImFontConfig* source) {
  void* const ticket = source->FontData;
  const int ticketSize = source->FontDataSize;
  const Lent lent = *static_cast<const Lent*>(ticket);
  source->FontData = const_cast<std::uint8_t*>(lent.data);
  source->FontDataSize = lent.size;
  const bool opened = ImFontAtlasGetFontLoaderForStbTruetype()->FontSrcInit(atlas, source);
  // The atlas frees its copy of the ticket, never the file.
  source->FontData = ticket;
  source->FontDataSize = ticketSize;
  return opened;
}

const ImFontLoader* LentFontLoader() {
  static const ImFontLoader loader = [] {
    ImFontLoader stock = *ImFontAtlasGetFontLoaderForStbTruetype();
    stock.FontSrcInit = OpenLentFont;
    return stock;
  }();
  return &loader;
}

struct CjkFont {
  platform::SystemFont file;
  Lent lent;
  float heightInEms;
};

// A font that the loader would refuse, or would read outside of for one of the letters drawn from it, is left out here,
// before the atlas sees it, and the faces show "?" for those letters as they would without it. This reads the font's
// lookup of letters and the outlines of those drawn, once at the start.
std::vector<CjkFont> Usable(std::vector<platform::SystemFont> files) {
  const std::vector<LetterRange> drawn = DrawnFromCjkFonts();
  std::vector<CjkFont> usable;
  for (platform::SystemFont& file : files) {
    const auto bytes = file.Bytes();
    const auto height = HeightInEms(bytes);
    if (!height || bytes.size() > INT_MAX || !FontLoaderOpens(bytes, drawn)) continue;
    usable.push_back({std::move(file), {bytes.data(), static_cast<int>(bytes.size())}, *height});
  }
  return usable;
}

std::optional<std::vector<CjkFont>> standIns;

const std::vector<CjkFont>& UsableCjkFonts() {
  if (standIns) return *standIns;
  // Mapped once for the life of the process; every atlas reads them in place.
  static const std::vector<CjkFont> fonts = Usable(platform::CjkFonts());
  return fonts;
}

// Letters the face lacks come from the system's CJK fonts, at the face's em so that they sit among its own.
void MergeCjkFonts(float faceHeightInEms) {
  for (const CjkFont& font : UsableCjkFonts()) {
    ImFontConfig config;
    config.MergeMode = true;
    config.FontLoader = LentFontLoader();
    config.FontData = const_cast<Lent*>(&font.lent);
    config.FontDataSize = sizeof(Lent);
    config.FontDataOwnedByAtlas = false;
    config.SizePixels = kBaseSize * font.heightInEms / faceHeightInEms;
    config.GlyphExcludeRanges = kOutsideCjk;
    ImGui::GetIO().Fonts->AddFont(&config);
  }
}

std::array<ImFont*, kFaceNames.size()> faces;

}  // namespace

bool LoadFonts() {
  for (std::size_t face = 0; face < faces.size(); ++face) {
    const auto data = platform::EmbeddedResource(kFirstFontResource + static_cast<int>(face));
    if (data.empty()) return false;

    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    std::snprintf(config.Name, sizeof config.Name, "%s", kFaceNames[face]);
    faces[face] = ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()),
                                                             static_cast<int>(data.size()), kBaseSize, &config);
    if (!faces[face]) return false;
    if (const auto height = HeightInEms(data)) MergeCjkFonts(*height);
  }
  return true;
}

ImFont* FontFace(Font font) { return faces[static_cast<std::size_t>(font)]; }

StandInCjkFonts::StandInCjkFonts(std::vector<platform::SystemFont> files) { standIns = Usable(std::move(files)); }

StandInCjkFonts::~StandInCjkFonts() { standIns.reset(); }

}  // namespace launcher::ui
