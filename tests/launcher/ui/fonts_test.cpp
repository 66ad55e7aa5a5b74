#include <gmock/gmock.h>

#include <optional>

#include "launcher/resources/resource_ids.h"
#include "launcher/ui/font_metrics.h"
#include "launcher/ui/ui.h"
#include "platform/desktop/resources.h"
#include "platform/desktop/system_fonts.h"
#include "tests/support/corruption.h"
#include "tests/support/launcher/launcher_driver.h"

namespace launcher {
namespace {

// A collection of one font with only the two tables that give its height: 2048 units to the em, an ascender of 1900
// and a descender of -500.
base::Bytes SampleCollection() {
  constexpr std::uint32_t kFont = 16, kHeader = 60, kHeaderSize = 54, kHorizontalHeader = 114, kHorizontalSize = 36;
  base::Bytes bytes;
  base::Append(bytes, base::AsBytes("ttcf"));
  // The collection's version, its count of fonts and where its one font starts; then that font's version.
  for (const std::uint32_t value : {0x00010000u, 1u, kFont, 0x00010000u}) base::AppendBig(bytes, value);
  for (const std::uint16_t value : {2, 32, 1, 0}) base::AppendBig(bytes, value);  // tables, then the search hints
  for (const auto& [tag, offset, size] :
       {std::tuple{"head", kHeader, kHeaderSize}, {"hhea", kHorizontalHeader, kHorizontalSize}}) {
    base::Append(bytes, base::AsBytes(tag));
    for (const std::uint32_t value : {0u, offset, size}) base::AppendBig(bytes, value);
  }
  bytes.resize(kHorizontalHeader + kHorizontalSize);
  base::StoreBig<std::uint16_t>(&bytes[kHeader + 18], 2048);
  base::StoreBig<std::int16_t>(&bytes[kHorizontalHeader + 4], 1900);
  base::StoreBig<std::int16_t>(&bytes[kHorizontalHeader + 6], -500);
  return bytes;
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

}  // namespace
}  // namespace launcher
