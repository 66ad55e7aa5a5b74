#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "launcher/resources/resource_ids.h"
#include "launcher/ui/font_metrics.h"
#include "launcher/ui/fonts.h"
#include "launcher/ui/ui.h"
#include "platform/desktop/resources.h"
#include "platform/desktop/system_fonts.h"
#include "tests/support/corruption.h"
#include "tests/support/files.h"
#include "tests/support/launcher/launcher_driver.h"

namespace launcher {
namespace {

struct FontTable {
  std::string_view tag;
  base::Bytes bytes;
};
using FontTables = std::vector<FontTable>;

base::Bytes Zeros(std::size_t size) { return base::Bytes(size); }

// A font with one letter, 試, in a glyph without an outline that is 0.75 em wide: 1000 units to the em, an ascender of
// 800 and a descender of -200. Its tables in the order they are laid out, the advances last.
FontTables SampleTables() {
  FontTables tables{{"head", Zeros(54)}, {"hhea", Zeros(36)}, {"maxp", {}}, {"cmap", {}},
                    {"loca", Zeros(6)},  {"glyf", Zeros(4)},  {"hmtx", {}}};
  base::StoreBig<std::uint16_t>(&tables[0].bytes[18], 1000);
  base::StoreBig<std::int16_t>(&tables[1].bytes[4], 800);
  base::StoreBig<std::int16_t>(&tables[1].bytes[6], -200);
  base::StoreBig<std::uint16_t>(&tables[1].bytes[34], 2);  // long metrics
  base::AppendBig<std::uint32_t>(tables[2].bytes, 0x00005000);
  base::AppendBig<std::uint16_t>(tables[2].bytes, 2);  // glyphs
  // One encoding, Windows' full Unicode, looked up by groups of letters: one group of one letter, glyph 1.
  for (const std::uint16_t value : {0, 1, 3, 10}) base::AppendBig(tables[3].bytes, value);
  for (const std::uint32_t value : {12u, 0x000C0000u, 28u, 0u, 1u, 0x8A66u, 0x8A66u, 1u}) {
    base::AppendBig(tables[3].bytes, value);
  }
  for (const std::uint16_t value : {500, 0, 750, 0}) base::AppendBig(tables[6].bytes, value);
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

// The sample with its directory's offset of a table changed.
base::Bytes MovedTable(std::string_view tag, std::uint32_t offset) {
  base::Bytes font = SampleFont();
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
CORRUPTION_ROW(FontOpen, SampleFont(), [](base::ByteSpan bytes) { return ui::FontLoaderOpens(bytes); })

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
  // Starts a launcher whose system has these CJK fonts, and gives how wide it draws 試 in the regular face, in ems.
  float WidthOfLetter(const std::vector<std::filesystem::path>& files) {
    std::vector<platform::SystemFont> fonts;
    for (const auto& file : files) fonts.push_back(platform::SystemFont::Map(file).value());
    const ui::StandInCjkFonts standIns(std::move(fonts));
    Start();
    const ui::TextStyle style{Font::Regular, 10};
    const float width = ui::TextWidth(style, "試") / (ui::FontPixelSize(style) / 1.424f);  // the face's height in ems
    Close();
    return width;
  }

  test::TempFolder fonts_;
};

// Fonts that pass the header check but that the loader can't open, or can open only to read outside them.
TEST_F(StandInCjkFontsTest, OnesTheLoaderRefusesAreLeftOut) {
  const struct {
    const char* damage;
    base::Bytes font;
  } damaged[] = {
      {"no character map", LayOut({SampleWith([](FontTables& tables) { TableOf(tables, "cmap").tag = "cmaq"; })})},
      {"the character map outside the file", MovedTable("cmap", 0xFFFFFF00)},
      {"its lookup outside the character map", LayOut({SampleWith([](FontTables& tables) {
         base::StoreBig(&TableOf(tables, "cmap").bytes[8], 0x7FFFFFF0u);
       })})},
      {"a lookup of a format the loader doesn't read", LayOut({SampleWith([](FontTables& tables) {
         base::StoreBig<std::uint16_t>(&TableOf(tables, "cmap").bytes[12], 2);
       })})},
      {"CFF outlines", LayOut({SampleWith([](FontTables& tables) {
         TableOf(tables, "glyf") = {"CFF ", Zeros(16)};
         std::erase_if(tables, [](const FontTable& table) { return table.tag == "loca"; });
       })})},
      {"cut short, in the advances",
       [] {
         base::Bytes font = SampleFont();
         font.resize(font.size() - 4);
         return font;
       }()},
      {"a collection whose first font has outlines without their offsets",
       LayOut({SampleWith([](FontTables& tables) { TableOf(tables, "loca").tag = "locb"; }), SampleTables()})},
      {"a collection of a version the loader doesn't know", LayOut({SampleTables()}, 0x00030000)},
  };
  std::vector<std::filesystem::path> files;
  for (const auto& [damage, font] : damaged) {
    EXPECT_TRUE(ui::HeightInEms(font)) << damage;
    EXPECT_FALSE(ui::FontLoaderOpens(font)) << damage;
    files.push_back(fonts_ / (std::to_string(files.size()) + ".ttc"));
    test::WriteFile(files.back(), font);
  }
  EXPECT_FLOAT_EQ(WidthOfLetter(files), WidthOfLetter({}));  // "?"

  // A good font after them still gives the letter.
  files.push_back(fonts_ / "good.ttf");
  test::WriteFile(files.back(), SampleFont());
  EXPECT_NEAR(WidthOfLetter(files), 0.75f, 0.01f);
}

}  // namespace
}  // namespace launcher
