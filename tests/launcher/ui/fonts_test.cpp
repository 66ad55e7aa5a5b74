#include <gmock/gmock.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "launcher/resources/resource_ids.h"
#include "launcher/ui/font_metrics.h"
#include "launcher/ui/fonts.h"
#include "launcher/ui/ui.h"
#include "platform/desktop/resources.h"
#include "platform/desktop/system_fonts.h"
#include "tests/support/corruption.h"
#include "tests/support/files.h"
#include "tests/support/launcher/launcher_driver.h"

// The loader's own reading, to compare with.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <imstb_truetype.h>

namespace launcher {
namespace {

struct FontTable {
  std::string_view tag;
  base::Bytes bytes;
};
using FontTables = std::vector<FontTable>;

base::Bytes Zeros(std::size_t size) { return base::Bytes(size); }

// The flags of a point whose coordinates take two bytes each, on the curve or off it; and of a part placed at an offset
// of two two-byte numbers.
constexpr std::uint8_t kOnCurve = 1, kOffCurve = 0;
constexpr std::uint16_t kPartAtOffset = 3, kWordOffsets = 1, kMorePartsFollow = 32, kScaled = 8, kTwoByTwo = 128;

// A square outline from (0, 0) to (500, 500) of four points, in contours that end at these points.
base::Bytes Square(std::initializer_list<std::uint16_t> lastPoints = {3}, std::uint8_t lastPointFlags = kOnCurve) {
  base::Bytes outline;
  base::AppendBig(outline, static_cast<std::int16_t>(lastPoints.size()));
  for (const std::int16_t box : {0, 0, 500, 500}) base::AppendBig(outline, box);
  for (const std::uint16_t last : lastPoints) base::AppendBig(outline, last);
  base::AppendBig<std::uint16_t>(outline, 0);  // instructions
  outline.insert(outline.end(), {kOnCurve, kOnCurve, kOnCurve, lastPointFlags});
  for (const std::int16_t x : {0, 500, 0, -500}) base::AppendBig(outline, x);
  for (const std::int16_t y : {0, 0, 500, 0}) base::AppendBig(outline, y);
  return outline;
}

// An outline of one point, padded to an even size.
base::Bytes Dot() {
  base::Bytes outline;
  for (const std::int16_t value : {1, 0, 0, 0, 0, 0, 0}) base::AppendBig(outline, value);  // box, last point, no code
  outline.push_back(kOnCurve);
  for (const std::int16_t coordinate : {0, 0}) base::AppendBig(outline, coordinate);
  outline.push_back(0);
  return outline;
}

// An outline of one contour through these points on the curve, with its box given as its left, bottom, right and top
// sides.
base::Bytes Through(std::initializer_list<std::int16_t> box, const std::vector<std::pair<int, int>>& points) {
  base::Bytes outline;
  base::AppendBig<std::int16_t>(outline, 1);
  for (const std::int16_t side : box) base::AppendBig(outline, side);
  base::AppendBig(outline, static_cast<std::uint16_t>(points.size() - 1));
  base::AppendBig<std::uint16_t>(outline, 0);  // instructions
  outline.insert(outline.end(), points.size(), kOnCurve);
  for (const bool isX : {true, false}) {
    int last = 0;
    for (const auto& [x, y] : points) {
      base::AppendBig(outline, static_cast<std::int16_t>((isX ? x : y) - last));
      last = isX ? x : y;
    }
  }
  if (outline.size() % 2) outline.push_back(0);
  return outline;
}

// A square of a side of 500 with its bottom left corner here.
std::vector<std::pair<int, int>> SquareAt(int x, int y) {
  return {{x, y}, {x + 500, y}, {x + 500, y + 500}, {x, y + 500}};
}

// An outline of glyph 1 alone, placed at an offset of the size that its flags give, and transformed by the fractions
// that they give, each in 14 bits.
base::Bytes PlacedPart(std::uint16_t flags, std::int16_t x, std::int16_t y, std::initializer_list<double> fractions) {
  base::Bytes outline;
  base::AppendBig<std::int16_t>(outline, -1);
  for (const std::int16_t box : {0, 0, 500, 500}) base::AppendBig(outline, box);
  for (const std::uint16_t value : {flags, std::uint16_t{1}}) base::AppendBig(outline, value);
  for (const std::int16_t offset : {x, y}) {
    if (flags & kWordOffsets) {
      base::AppendBig(outline, offset);
    } else {
      outline.push_back(static_cast<std::uint8_t>(offset));
    }
  }
  for (const double fraction : fractions) base::AppendBig(outline, static_cast<std::int16_t>(fraction * 16384));
  if (outline.size() % 2) outline.push_back(0);
  return outline;
}

// An outline made of glyphs, each placed with the same offset.
base::Bytes MadeOf(const std::vector<std::uint16_t>& parts, std::uint16_t flags = kPartAtOffset) {
  base::Bytes outline;
  base::AppendBig<std::int16_t>(outline, -1);
  for (const std::int16_t box : {0, 0, 500, 500}) base::AppendBig(outline, box);
  for (std::size_t part = 0; part < parts.size(); ++part) {
    base::AppendBig<std::uint16_t>(outline, flags | (part + 1 < parts.size() ? kMorePartsFollow : 0));
    base::AppendBig(outline, parts[part]);
    for (const std::int16_t offset : {0, 0}) base::AppendBig(outline, offset);
  }
  return outline;
}

// A font of two letters: 試, a square 0.75 em wide in glyph 1, and 験, 1 em wide in glyph 2, which is made of glyph 1.
// It has 1000 units to the em, an ascender of 800 and a descender of -200, and glyph 0 has no outline. Its tables in
// the order they are laid out, the advances last. Outlines may be given for glyphs 1 and on, with their offsets in
// two-byte units or, for outlines of more than 128 KiB, in bytes.
FontTables SampleTables(const std::vector<base::Bytes>& outlines = {Square(), MadeOf({1})}, bool longOffsets = false) {
  FontTables tables{{"head", Zeros(54)}, {"hhea", Zeros(36)}, {"maxp", {}}, {"cmap", {}},
                    {"loca", Zeros(4)},  {"glyf", {}},        {"hmtx", {}}};
  base::StoreBig<std::uint16_t>(&tables[0].bytes[18], 1000);
  base::StoreBig<std::uint16_t>(&tables[0].bytes[50], longOffsets);
  base::StoreBig<std::int16_t>(&tables[1].bytes[4], 800);
  base::StoreBig<std::int16_t>(&tables[1].bytes[6], -200);
  base::StoreBig<std::uint16_t>(&tables[1].bytes[34], 3);  // long metrics
  base::AppendBig<std::uint32_t>(tables[2].bytes, 0x00005000);
  base::AppendBig(tables[2].bytes, static_cast<std::uint16_t>(outlines.size() + 1));  // glyphs
  // One encoding, Windows' full Unicode, looked up by groups of letters: two groups of one letter each.
  for (const std::uint16_t value : {0, 1, 3, 10}) base::AppendBig(tables[3].bytes, value);
  for (const std::uint32_t value : {12u, 0x000C0000u, 40u, 0u, 2u, 0x8A66u, 0x8A66u, 1u, 0x9A13u, 0x9A13u, 2u}) {
    base::AppendBig(tables[3].bytes, value);
  }
  // Glyph 0 has no outline.
  if (longOffsets) tables[4].bytes.resize(8);
  for (const base::Bytes& outline : outlines) {
    base::Append(tables[5].bytes, outline);
    const std::size_t end = tables[5].bytes.size();
    longOffsets ? base::AppendBig(tables[4].bytes, static_cast<std::uint32_t>(end))
                : base::AppendBig(tables[4].bytes, static_cast<std::uint16_t>(end / 2));
  }
  // The advances of glyphs 0 to 2, then the side bearings of the others.
  for (const std::uint16_t value : {500, 0, 750, 0, 1000, 0}) base::AppendBig(tables[6].bytes, value);
  tables[6].bytes.resize(tables[6].bytes.size() + 2 * (outlines.size() - 2));
  return tables;
}

// The fonts' directories, then their tables; more than one font, or a version, make a collection.
base::Bytes LayOut(const std::vector<FontTables>& fonts, std::optional<std::uint32_t> collectionVersion = {}) {
  const bool collection = fonts.size() > 1 || collectionVersion;
  base::Bytes bytes;
  if (collection) {
    base::Append(bytes, base::AsBytes("ttcf"));
    base::AppendBig(bytes, collectionVersion.value_or(0x00010000));
    base::AppendBig(bytes, static_cast<std::uint32_t>(fonts.size()));
    bytes.resize(bytes.size() + 4 * fonts.size());
  }
  std::size_t tablesAt = bytes.size();
  for (const FontTables& tables : fonts) tablesAt += 12 + 16 * tables.size();
  for (std::size_t font = 0; font < fonts.size(); ++font) {
    if (collection) base::StoreBig(&bytes[12 + 4 * font], static_cast<std::uint32_t>(bytes.size()));
    base::AppendBig<std::uint32_t>(bytes, 0x00010000);
    base::AppendBig(bytes, static_cast<std::uint16_t>(fonts[font].size()));
    bytes.resize(bytes.size() + 6);  // the search hints
    for (const auto& [tag, table] : fonts[font]) {
      base::Append(bytes, base::AsBytes(tag));
      for (const std::size_t value : {std::size_t{0}, tablesAt, table.size()}) {
        base::AppendBig(bytes, static_cast<std::uint32_t>(value));
      }
      tablesAt += (table.size() + 3) / 4 * 4;
    }
  }
  for (const FontTables& tables : fonts) {
    for (const FontTable& table : tables) {
      base::Append(bytes, table.bytes);
      bytes.resize((bytes.size() + 3) / 4 * 4);
    }
  }
  return bytes;
}

// A collection of one font with only the two tables that give its height: 2048 units to the em, an ascender of 1900
// and a descender of -500. The horizontal header comes last.
base::Bytes SampleCollection() {
  FontTables tables{{"head", Zeros(54)}, {"hhea", Zeros(36)}};
  base::StoreBig<std::uint16_t>(&tables[0].bytes[18], 2048);
  base::StoreBig<std::int16_t>(&tables[1].bytes[4], 1900);
  base::StoreBig<std::int16_t>(&tables[1].bytes[6], -500);
  return LayOut({tables}, 0x00010000);
}

base::Bytes SampleFont() { return LayOut({SampleTables()}); }

FontTables SampleWith(const std::function<void(FontTables&)>& change) {
  FontTables tables = SampleTables();
  change(tables);
  return tables;
}

FontTable& TableOf(FontTables& tables, std::string_view tag) {
  return *std::ranges::find(tables, tag, &FontTable::tag);
}

// The font with its directory's offset of a table changed.
base::Bytes MovedTable(std::string_view tag, std::uint32_t offset, base::Bytes font = SampleFont()) {
  for (std::size_t entry = 12; entry < font.size(); entry += 16) {
    if (std::memcmp(&font[entry], tag.data(), 4) == 0) {
      base::StoreBig(&font[entry + 8], offset);
      break;
    }
  }
  return font;
}

base::ByteSpan Face(Font face) { return platform::EmbeddedResource(kFirstFontResource + static_cast<int>(face)); }

TEST(Fonts, HeightInEmsComesFromTheHorizontalHeader) {
  const base::Bytes sample = SampleCollection();
  const base::Bytes cut(sample.begin(), sample.end() - 30);
  const struct {
    base::ByteSpan file;
    std::uint32_t index;
    std::optional<float> expected;
  } cases[] = {
      {sample, 0, 2400 / 2048.0f},
      {sample, 1, std::nullopt},
      {cut, 0, std::nullopt},
      {base::AsBytes("not a font at all"), 0, std::nullopt},
      // The faces' own headers: 1000 units to the em, ascender 1024 and descender -400, or 1193 and -289.
      {Face(Font::Regular), 0, 1.424f},
      {Face(Font::DisplayBold), 0, 1.482f},
      {Face(Font::Regular), 1, std::nullopt},
  };
  for (const auto& [file, index, expected] : cases) {
    const auto height = ui::HeightInEms(file, index);
    ASSERT_EQ(height.has_value(), expected.has_value()) << file.size() << " bytes, font " << index;
    if (expected) {
      EXPECT_FLOAT_EQ(*height, *expected) << file.size() << " bytes, font " << index;
    }
  }
}

CORRUPTION_ROW(FontHeight, SampleCollection(), [](base::ByteSpan bytes) { return ui::HeightInEms(bytes).has_value(); })

// The letters that the launcher asks of its CJK fonts, as far as the sample goes.
constexpr ui::LetterRange kIdeographs[] = {{0x2E80, 0x9FFF}};
constexpr char32_t kSampleLetters[] = {0x8A66, 0x9A13};  // 試験

// The loader's own reading of a font, from the same source as ImGui's. A font that the check passes is then read by it
// as the atlas reads it to draw a letter, and no further: the glyph, and unless that is glyph 0, which the atlas never
// draws, its box in pixels and its advance; and where the box has an area, the bitmap of that size that the atlas packs
// and draws the letter's outline into.
bool LoaderDraws(base::ByteSpan bytes, std::span<const char32_t> letters) {
  stbtt_fontinfo font;
  if (!stbtt_InitFont(&font, bytes.data(), 0)) return false;
  // 16 pixels to the font's em, as the atlas draws a CJK font at a face's em.
  const float scale = stbtt_ScaleForMappingEmToPixels(&font, 16);
  for (const char32_t letter : letters) {
    const int glyph = stbtt_FindGlyphIndex(&font, static_cast<int>(letter));
    if (glyph == 0) continue;
    int left, top, right, bottom, advance, bearing;
    stbtt_GetGlyphBitmapBox(&font, glyph, scale, scale, &left, &top, &right, &bottom);
    stbtt_GetGlyphHMetrics(&font, glyph, &advance, &bearing);
    if (left == right || top == bottom) continue;  // nothing to draw
    EXPECT_LT(left, right) << "U+" << std::hex << static_cast<std::uint32_t>(letter);
    EXPECT_LT(top, bottom) << "U+" << std::hex << static_cast<std::uint32_t>(letter);
    if (left < right && top < bottom) {
      std::vector<std::uint8_t> bitmap(std::size_t(right - left) * (bottom - top));
      stbtt_MakeGlyphBitmap(&font, bitmap.data(), right - left, bottom - top, right - left, scale, scale, glyph);
    }
  }
  return true;
}

bool CheckedAndDrawn(base::ByteSpan bytes) {
  return ui::FontLoaderOpens(bytes, kIdeographs) && LoaderDraws(bytes, kSampleLetters);
}

CORRUPTION_ROW(FontOpen, SampleFont(), CheckedAndDrawn)

// A font that maps neither letter to a glyph, and whose glyph 0 lies a GiB past its outlines: the check takes it, since
// nothing is drawn from it, and the row reads no more of it than the atlas does.
TEST(Fonts, GlyphZeroIsNeverDrawn) {
  FontTables tables = SampleTables({Square(), MadeOf({1})}, true);
  base::Bytes& characterMap = TableOf(tables, "cmap").bytes;
  for (const std::size_t glyphOfGroup : {36, 48}) base::StoreBig(&characterMap[glyphOfGroup], 0u);
  base::StoreBig(&TableOf(tables, "loca").bytes[0], 0x40000000u);
  base::StoreBig(&TableOf(tables, "loca").bytes[4], 0x40000010u);
  EXPECT_TRUE(CheckedAndDrawn(LayOut({tables})));
}

base::Bytes Big16(std::initializer_list<std::uint16_t> values) {
  base::Bytes bytes;
  for (const std::uint16_t value : values) base::AppendBig(bytes, value);
  return bytes;
}

// A font whose character map has this lookup alone, as the encoding given.
base::Bytes WithLookup(const base::Bytes& lookup, std::uint16_t platform = 0, std::uint16_t encoding = 3) {
  return LayOut({SampleWith([&](FontTables& tables) {
    base::Bytes& characterMap = TableOf(tables, "cmap").bytes;
    characterMap = Big16({0, 1, platform, encoding, 0, 12});
    base::Append(characterMap, lookup);
  })});
}

// Lookups of each format that the loader reads, and the system's own CJK font: the check finds the loader's glyph for
// every letter that ImGui can name.
TEST(Fonts, LettersAreLookedUpAsTheLoaderDoes) {
  // Two-byte halves of the 32-bit fields of formats 12 and 13.
  const auto groups = [](std::uint16_t format) {
    return WithLookup(Big16({format, 0,      0, 16 + 2 * 12, 0, 0, 0, 2,  // two groups
                             0,      0x8A60, 0, 0x8A6F,      0, 1, 0, 0x9A10, 0, 0x9A13, 0, 40}));
  };
  // Segments of 0x8A60..8A6F by a difference, 0x9A10..9A13 by a list of glyphs after the segments, and the last
  // segment of 0xFFFF; also with more steps of the search than its range can be halved, which the loader takes.
  const auto segments = [](std::uint16_t searchRange, std::uint16_t entrySelector) {
    return WithLookup(Big16({4,      48,          0,
                             6,      searchRange, entrySelector,
                             2,      0x8A6F,      0x9A13,
                             0xFFFF, 0,           0x8A60,
                             0x9A10, 0xFFFF,      static_cast<std::uint16_t>(1 - 0x8A66),
                             0,      1,           0,
                             4,      0,           2,
                             0,      1,           2}),
                      3, 1);
  };
  base::Bytes bytes = Big16({0, 6 + 256, 0});  // a glyph for each of the letters 0..255
  for (int letter = 0; letter < 256; ++letter) bytes.push_back(letter % 3);
  std::vector<std::pair<std::string, base::Bytes>> fonts = {
      {"bytes", WithLookup(bytes)},
      {"a range", WithLookup(Big16({6, 10 + 2 * 16, 0, 0x8A60, 16, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0}))},
      {"segments", segments(4, 1)},
      {"segments searched in too many steps", segments(4, 40)},
      {"groups", groups(12)},
      {"groups of one glyph", groups(13)},
  };
  for (platform::SystemFont& font : platform::CjkFonts()) {
    fonts.emplace_back("the system's font of " + std::to_string(font.Bytes().size()) + " bytes",
                       base::Bytes(font.Bytes().begin(), font.Bytes().end()));
  }
  for (const auto& [name, font] : fonts) {
    stbtt_fontinfo loader;
    ASSERT_TRUE(stbtt_InitFont(&loader, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0))) << name;
    std::size_t found = 0;
    for (char32_t letter = 0; letter <= 0xFFFF; ++letter) {
      const auto glyph = ui::LoaderGlyph(font, letter);
      ASSERT_TRUE(glyph) << name << ", U+" << std::hex << static_cast<std::uint32_t>(letter);
      ASSERT_EQ(*glyph, static_cast<std::uint32_t>(stbtt_FindGlyphIndex(&loader, static_cast<int>(letter))))
          << name << ", U+" << std::hex << static_cast<std::uint32_t>(letter);
      found += *glyph != 0;
    }
    EXPECT_GT(found, 3u) << name;
  }
}

class CjkLettersTest : public testing::Test, public test::LauncherDriver {
 protected:
  CjkLettersTest() { Start(); }
};

TEST_F(CjkLettersTest, ComeFromTheSystemsFontAtTheFacesEm) {
  ASSERT_FALSE(platform::CjkFonts().empty()) << "set-up installs one, and the Wine prefix stands one in";
  const struct {
    ui::TextStyle style;
    float heightInEms;  // as above
    float widthOfA;     // in ems, from the face's own metrics
  } faces[] = {
      {{Font::Regular, 10}, 1.424f, 0.543f},
      {{Font::Medium, 13}, 1.424f, 0.551f},
      {{Font::DisplayBold, 10}, 1.482f, 0.551f},
  };
  for (const auto& [style, heightInEms, widthOfA] : faces) {
    const float em = ui::FontPixelSize(style) / heightInEms;
    const auto face = static_cast<int>(style.font);
    // Han, kana and Hangul letters take a whole em.
    EXPECT_NEAR(ui::TextWidth(style, "試験"), 2 * em, 0.01f) << face;
    EXPECT_NEAR(ui::TextWidth(style, "あ한"), 2 * em, 0.01f) << face;
    // The faces' letters stay theirs, and what lies outside those ranges stays "?", though the CJK font has it.
    EXPECT_NEAR(ui::TextWidth(style, "A"), widthOfA * em, 0.01f) << face;
    EXPECT_FLOAT_EQ(ui::TextWidth(style, "★①"), ui::TextWidth(style, "??")) << face;
  }
}

class StandInCjkFontsTest : public testing::Test, public test::LauncherDriver {
 protected:
  // Starts a launcher whose system has these CJK fonts, draws 試 and 験 in the regular face, and gives how wide they
  // are, in ems.
  std::vector<float> LetterWidths(const std::vector<std::filesystem::path>& files) {
    std::vector<platform::SystemFont> fonts;
    for (const auto& file : files) fonts.push_back(platform::SystemFont::Map(file).value());
    const ui::StandInCjkFonts standIns(std::move(fonts));
    Start();
    const ui::TextStyle style{Font::Regular, 10};
    const float em = ui::FontPixelSize(style) / 1.424f;  // the face's height in ems
    ImFontBaked* const baked = ui::FontFace(Font::Regular)->GetFontBaked(ui::FontPixelSize(style));
    std::vector<float> widths;
    for (const char32_t letter : kSampleLetters) {
      baked->FindGlyph(static_cast<ImWchar>(letter));  // drawn, not only measured
      std::string text;
      base::AppendCodePoint(text, letter);
      widths.push_back(ui::TextWidth(style, text) / em);
    }
    Close();
    return widths;
  }

  test::TempFolder fonts_;
};

// The outlines table of a font with glyph 2 in the CFF form instead: the name "A", one top dictionary that gives
// where the outlines start, no strings, no common routines, and glyph 0 alone.
base::Bytes CffOutlines() {
  return {1, 0, 4, 1, 0, 1, 1, 1, 2, 'A', 0, 1, 1, 1, 3, 139 + 21, 17, 0, 0, 0, 0, 0, 1, 1, 1, 2, 14};
}

// Fonts that pass the header check but that the loader can't open, or can open only to read outside them.
// A font of a table of cases, and what it shows.
struct FontRow {
  const char* name;
  base::Bytes font;
};

TEST_F(StandInCjkFontsTest, OnesTheLoaderRefusesAreLeftOut) {
  const auto withTables = [](const std::function<void(FontTables&)>& change) { return LayOut({SampleWith(change)}); };
  const auto withOutlines = [](const std::vector<base::Bytes>& outlines) { return LayOut({SampleTables(outlines)}); };
  // 験 made of glyph 3, made of glyph 4, and so on, made of 試: nested this deep.
  const auto nested = [&](std::uint16_t levels) {
    std::vector<base::Bytes> outlines = {Square()};
    for (std::uint16_t glyph = 3; glyph < 2 + levels; ++glyph) outlines.push_back(MadeOf({glyph}));
    outlines.push_back(MadeOf({1}));
    return withOutlines(outlines);
  };
  // An outline with its box given as its left, bottom, right and top sides.
  const auto boxed = [](base::Bytes outline, std::initializer_list<std::int16_t> box) {
    for (std::size_t side = 0; side < box.size(); ++side) base::StoreBig(&outline[2 + 2 * side], box.begin()[side]);
    return outline;
  };
  // 試 made of this many glyphs of one point.
  const auto dots = [](std::size_t parts) {
    return LayOut({SampleTables({MadeOf(std::vector<std::uint16_t>(parts, 3)), Square(), Dot()}, true)});
  };
  // 試 of one contour through this many points, zigzagging across its box, and 験 made of it.
  const auto zigzag = [&](std::size_t points) {
    std::vector<std::pair<int, int>> through;
    for (std::size_t point = 0; point < points; ++point) through.emplace_back(point % 2 * 500, point % 4 / 2 * 500);
    return withOutlines({Through({0, 0, 500, 500}, through), MadeOf({1})});
  };
  // 試 of one contour through this many points left and right of its box of an em, in turn an em beyond its bottom
  // left and top right corners, each followed by its centre: every edge crosses the whole bitmap. 験 is a square.
  const auto beside = [&](int points) {
    std::vector<std::pair<int, int>> through;
    for (int point = 0; point < points; ++point) {
      through.push_back(point % 2 ? std::pair{2000, 1000} : std::pair{-1000, 0});
      through.emplace_back(500, 500);
    }
    return withOutlines({Through({0, 0, 1000, 1000}, through), Square()});
  };
  // 試 in a box of 4 ems, of lines nearly upright across it, from these x to the next, and 験 a square.
  const auto upright = [&](const std::vector<int>& xs) {
    std::vector<std::pair<int, int>> through;
    for (std::size_t point = 0; point < xs.size(); ++point) through.emplace_back(xs[point], point % 2 * 4000);
    return withOutlines({Through({0, 0, 4000, 4000}, through), Square()});
  };
  std::vector<int> across, left;
  for (int point = 0; point < 4094; ++point) across.push_back(-1000 + 6000 * point / 4093);
  for (int point = 0; point < 300; ++point) left.push_back(-500 - point % 2);
  // Both letters a dot in a square box of this side, with this many units to the em.
  const auto unitsPerEm = [&](std::uint16_t units, std::int16_t side) {
    FontTables tables = SampleTables({boxed(Dot(), {0, 0, side, side}), boxed(MadeOf({1}), {0, 0, side, side})});
    base::StoreBig(&TableOf(tables, "head").bytes[18], units);
    return LayOut({tables});
  };
  const FontRow damaged[] = {
      {"no character map", withTables([](FontTables& tables) { TableOf(tables, "cmap").tag = "cmaq"; })},
      {"the character map outside the file", MovedTable("cmap", 0xFFFFFF00)},
      {"its lookup outside the character map",
       withTables([](FontTables& tables) { base::StoreBig(&TableOf(tables, "cmap").bytes[8], 0x7FFFFFF0u); })},
      {"a lookup of a format the loader doesn't read",
       withTables([](FontTables& tables) { base::StoreBig<std::uint16_t>(&TableOf(tables, "cmap").bytes[12], 2); })},
      {"groups of letters past the end of the file",
       withTables([](FontTables& tables) { base::StoreBig(&TableOf(tables, "cmap").bytes[24], 0x00100000u); })},
      {"CFF outlines", withTables([](FontTables& tables) {
         TableOf(tables, "glyf") = {"CFF ", CffOutlines()};
         std::erase_if(tables, [](const FontTable& table) { return table.tag == "loca"; });
       })},
      {"CFF outlines, beside outlines listed at offset 0, which is none",
       [] {
         FontTables tables = SampleTables({{}, {}});  // the letters' glyphs without outlines
         tables.push_back({"CFF ", CffOutlines()});
         return MovedTable("glyf", 0, LayOut({tables}));
       }()},
      {"cut short, in the advances",
       [] {
         base::Bytes font = SampleFont();
         font.resize(font.size() - 4);
         return font;
       }()},
      {"a collection whose first font has outlines without their offsets",
       LayOut({SampleWith([](FontTables& tables) { TableOf(tables, "loca").tag = "locb"; }), SampleTables()})},
      {"a collection of a version the loader doesn't know", LayOut({SampleTables()}, 0x00030000)},
      {"試 mapped past the count of glyphs",
       withTables([](FontTables& tables) { base::StoreBig(&TableOf(tables, "cmap").bytes[36], 30000u); })},
      {"試's outline outside the outlines", withTables([](FontTables& tables) {
         base::StoreBig<std::uint16_t>(&TableOf(tables, "loca").bytes[2], 0x7000);
       })},
      {"試's points running past the outlines", withOutlines({Square({999}), MadeOf({1})})},
      {"試's last contour beginning off the curve at the last point",
       withOutlines({Square({2, 3}, kOffCurve), MadeOf({1})})},
      {"験 made of a glyph whose outline lies outside the outlines", withTables([](FontTables& tables) {
         base::StoreBig<std::uint16_t>(&TableOf(tables, "loca").bytes[0], 0x7000);
         // Its part: glyph 0, which no letter maps.
         base::StoreBig<std::uint16_t>(&TableOf(tables, "glyf").bytes[Square().size() + 12], 0);
       })},
      {"験 made of itself", withOutlines({Square(), MadeOf({2})})},
      {"験 made of parts nested deeper than fonts nest them", nested(17)},
      {"験 made of a part placed on matching points", withOutlines({Square(), MadeOf({1}, 0)})},
      {"試's box with its left side right of its right side",
       withOutlines({boxed(Square(), {500, 0, 0, 500}), MadeOf({1})})},
      {"験's box with its bottom above its top", withOutlines({Square(), boxed(MadeOf({1}), {0, 500, 500, 0})})},
      {"試's box 5 ems wide", withOutlines({boxed(Square(), {0, 0, 5000, 500}), MadeOf({1})})},
      {"験's box 5 ems tall", withOutlines({Square(), boxed(MadeOf({1}), {0, -1000, 500, 4000})})},
      {"1 unit to the em", unitsPerEm(1, 1)},
      {"16 units to the em, and boxes of 31 ems", unitsPerEm(16, 500)},
      {"16385 units to the em", unitsPerEm(16385, 500)},
      {"試 made of 40,000 glyphs of a point", dots(40000)},
      {"試 made of 80,000 glyphs of a point", dots(80000)},
      {"試 made of 74 glyphs of a point, copying 8,325 points", dots(74)},
      {"試 of 4,097 points", zigzag(4095)},
      {"試 of 4,094 points from an em left of its box of 4 ems to an em right of it", upright(across)},
      {"試 of 300 points half an em left of its box of 4 ems", upright(left)},
      {"試 of 385 points beside its box of an em", beside(385)},
      {"験 placing 試, of 400 points within its own box, across its right side",
       [&] {
         std::vector<std::pair<int, int>> through;
         for (int point = 0; point < 400; ++point) through.emplace_back(point % 2 * 500, point % 4 / 2 * 500);
         return withOutlines({Through({0, 0, 500, 500}, through), PlacedPart(kPartAtOffset, 300, 0, {})});
       }()},
      {"試's points more than an em right of its box",
       withOutlines({Through({0, 0, 500, 500}, SquareAt(1001, 0)), MadeOf({1})})},
      {"試's points more than an em below its box",
       withOutlines({Through({0, 0, 500, 500}, SquareAt(0, -1001)), MadeOf({1})})},
      {"試's points above its box, whose top is the baseline",
       withOutlines({Through({0, -500, 500, 0}, SquareAt(0, 100)), MadeOf({1})})},
      {"験 placing 試 more than an em above its box", withOutlines({Square(), PlacedPart(kPartAtOffset, 0, 1001, {})})},
      {"験 placing 試 more than an em left of its box, at an offset of a byte",
       withOutlines(
           {Through({0, 0, 500, 500}, SquareAt(-900, 0)), PlacedPart(kPartAtOffset & ~kWordOffsets, -101, 0, {})})},
      {"験 placing 試 scaled by 1.5, which the loader scales by again, at an offset",
       withOutlines({Square(), PlacedPart(kPartAtOffset | kScaled, 300, 0, {1.5})})},
      {"験 placing 試 slanted, which the loader scales by the length of its first column",
       withOutlines({Square(), PlacedPart(kPartAtOffset | kTwoByTwo, 0, 0, {1.5, 1.5, 0, 1})})},
      {"験 made of 400 glyphs, each of 400 glyphs, each of 400 without an outline",
       withOutlines({Square(),
                     MadeOf(std::vector<std::uint16_t>(400, 3)),
                     MadeOf(std::vector<std::uint16_t>(400, 4)),
                     MadeOf(std::vector<std::uint16_t>(400, 5)),
                     {}})},
  };
  std::vector<std::filesystem::path> files;
  for (const auto& [damage, font] : damaged) {
    EXPECT_TRUE(ui::HeightInEms(font)) << damage;
    EXPECT_FALSE(ui::FontLoaderOpens(font, kIdeographs)) << damage;
    files.push_back(fonts_ / (std::to_string(files.size()) + ".ttc"));
    test::WriteFile(files.back(), font);
  }
  const std::vector<float> unknown = LetterWidths({});  // "?"
  EXPECT_EQ(LetterWidths(files), unknown);

  // A good font after them still gives the letters.
  files.push_back(fonts_ / "good.ttf");
  test::WriteFile(files.back(), SampleFont());
  EXPECT_THAT(LetterWidths(files),
              testing::ElementsAre(testing::FloatNear(0.75f, 0.01f), testing::FloatNear(1, 0.01f)));
  // So do fonts that go as far as the loader may read: parts nested 16 deep, and 験 at the end of the outlines, to
  // their last byte, with a last contour of one point.
  EXPECT_TRUE(ui::FontLoaderOpens(nested(16), kIdeographs));
  EXPECT_TRUE(ui::FontLoaderOpens(withOutlines({Square(), Square({2, 3})}), kIdeographs));
  // And, drawn as the atlas draws them, fonts as far as the loader's work and the atlas's bitmaps are bounded: 試 of a
  // thousand parts, of as many points as a letter may have, or copying as many, or with as many beside its box; boxes
  // of 4 ems; points as far outside their box as they may lie, placed or not; and the least and most units to the em.
  const FontRow nearBounds[] = {
      {"1024 parts", withOutlines({MadeOf(std::vector<std::uint16_t>(1024, 3)), Square(), {}})},
      {"73 parts of a point, copying 8,103 points", dots(73)},
      {"4,096 points", zigzag(4094)},
      {"384 points beside a box of an em", beside(384)},
      {"points an em outside each side of the box",
       withOutlines(
           {Through({0, 0, 500, 500}, {{-1000, -1000}, {1500, -1000}, {1500, 1500}, {-1000, 1500}}), MadeOf({1})})},
      {"points on the baseline, the top of their box",
       withOutlines({Through({0, -500, 500, 0}, SquareAt(0, -500)), MadeOf({1})})},
      {"試 placed an em left of 験's box, at an offset of a byte",
       withOutlines(
           {Through({0, 0, 500, 500}, SquareAt(-873, 0)), PlacedPart(kPartAtOffset & ~kWordOffsets, -127, 0, {})})},
      {"試 placed an em right of 験's box, scaled by 1.5, which the loader scales by again",
       withOutlines({Square(), PlacedPart(kPartAtOffset | kScaled, 250, 0, {1.5})})},
      {"4 ems a side",
       withOutlines({boxed(Square(), {0, 0, 4000, 4000}), boxed(MadeOf({1}), {-2000, -1000, 2000, 3000})})},
      {"16 units to the em", unitsPerEm(16, 64)},
      {"16384 units to the em", unitsPerEm(16384, 16384)},
  };
  for (const auto& [bound, font] : nearBounds) EXPECT_TRUE(CheckedAndDrawn(font)) << bound;
}

}  // namespace
}  // namespace launcher
