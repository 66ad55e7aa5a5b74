/*
 * Writes small images into a temporary folder and checks which of them stand in for guest
 * textures, and how damaged or oversized files are refused. Images are matched by the hash in
 * their names and decoded in the background, so tests wait for the log's message and then begin a
 * frame before looking for one. The remaining tests hand bytes straight to Decode and read its
 * Refusal, where `size` and `decoder` hold separate reasons. The helpers at the top build those
 * files in memory.
 */
#include <gmock/gmock.h>
#include <rex/filesystem.h>
#include <stb_image_write.h>
#include <xxhash.h>

#include "base/crc32.h"
#include "platform/path.h"
#include "tests/lumabridge/resources/texture_fixture.h"
#include "tests/support/corruption.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace lumabridge {
namespace {

using rex::graphics::xenos::TextureFormat;
using testing::ElementsAre;

using Writer = int (*)(stbi_write_func*, void*, int, int, int, const void*);

// In the format that `write` gives, as one of stb's writers with the PNG writer's arguments.
std::string Image(int width, int height, const std::vector<uint32_t>& pixels, Writer write) {
  // The writer hands its output to the callback, possibly in pieces, so the pieces are appended.
  // Each pixel is four bytes with red in the lowest: 0xFF0000FF is opaque red.
  std::string file;
  const auto append = [](void* target, void* bytes, int length) {
    static_cast<std::string*>(target)->append(static_cast<char*>(bytes), length);
  };
  write(append, &file, width, height, 4, pixels.data());
  return file;
}

std::string Png(int width, int height, const std::vector<uint32_t>& pixels) {
  return Image(width, height, pixels,
               [](stbi_write_func* to, void* file, int w, int h, int channels, const void* data) {
                 // The final 0 is the stride, by which stb takes the rows to be packed without
                 // gaps.
                 return stbi_write_png_to_func(to, file, w, h, channels, data, 0);
               });
}

// A PNG chunk: the length of the data, the type, the data and a check sum, with both numbers
// big-endian. An empty IEND takes 12 bytes.
std::string Chunk(std::string_view type, std::string_view data) {
  std::string chunk(4, '\0');
  base::StoreBig(chunk.data(), static_cast<uint32_t>(data.size()));
  chunk.append(type).append(data);
  chunk.append(4, '\0');
  // The sum covers the type and the data but not the length, hence the start at 4.
  base::StoreBig(&chunk[chunk.size() - 4],
                 base::Crc32(base::AsBytes(std::string_view(chunk).substr(4, 4 + data.size()))));
  return chunk;
}

// As some phone tools write a PNG: a chunk of their own before the header, and the data in raw deflate, without
// zlib's header and check sum. `png` has its header and one data chunk, as stb writes it.
std::string PhonePng(const std::string& png, int chunks = 1) {
  // The signature takes 8 bytes and the header chunk 25: 4 of length, 4 of type, 13 of data and 4
  // of check sum. The first data chunk's own length and type come before kData, which is 41.
  constexpr size_t kHeaderEnd = 8 + 25, kData = kHeaderEnd + 8;
  const uint32_t length = base::LoadBig<uint32_t>(&png[kHeaderEnd]);
  std::string phone = png.substr(0, 8);
  // The length is given because the data contains a zero byte, at which a plain literal would end.
  for (int i = 0; i < chunks; ++i) phone += Chunk("CgBI", std::string("\x50\x00\x20\x06", 4));
  // Of the `length` bytes, the first 2 are zlib's header and the last 4 its check sum, so length -
  // 6 bytes from kData + 2 are the raw deflate.
  return phone + png.substr(8, 25) + Chunk("IDAT", png.substr(kData + 2, length - 6)) + Chunk("IEND", "");
}

class TextureReplacementsTest : public test::TexturesTest {
 protected:
  void WaitForDecoding() {
    ASSERT_TRUE(test::WaitUntil([&] { return log.Contains("texture replacements: decoded in"); }));
  }

  test::TempFolder folder;
};

TEST_F(TextureReplacementsTest, AnImageNamedByTheHashStandsInAndADamagedOneDoesNot) {
  // Four bytes are the whole of the default 1x1 texture, so their hash is the texture's.
  const base::Bytes first{1, 2, 3, 4}, second{5, 6, 7, 8};
  const auto nameOf = [](const base::Bytes& bytes) {
    return fmt::format("{:016x} hud.png", XXH3_64bits(bytes.data(), bytes.size()));
  };
  const std::string image = Png(2, 1, {0xFF0000FF, 0xFFFF0000});
  test::WriteFile(folder / nameOf(first), image);
  // 40 bytes keep the signature and the header chunk, 33 together, but no pixel data.
  test::WriteFile(folder / nameOf(second), image.substr(0, 40));
  // Must be set before OpenTextures, and must last as long as the textures are in use.
  const test::ScopedFlag setting("lumabridge_texture_replacements", platform::ToUtf8(folder.Path()));
  OpenTextures(renderDevice());
  WaitForDecoding();
  // Decoded images can be found only from the next frame on.
  NextFrame();

  Describe({});
  StoreLevel(0, first);
  // Two texels from a guest texture of one: the view is the image's, in the image's own size.
  EXPECT_THAT(Sample(Bind()), ElementsAre(test::Color{1, 0, 0, 1}, test::Color{0, 0, 1, 1}));
  // A signed binding does not get the image.
  EXPECT_NE(Bind(/*isSigned=*/true), Bind());
  EXPECT_EQ(log.Count("drawn with " + nameOf(first)), 1);

  // The same bytes, in a format whose swizzle an image would not survive.
  Describe({.format = TextureFormat::k_16_16});
  // The guest texture's own width; the image's would be 2.
  EXPECT_EQ(Bind()->GetTexture()->GetDesc().Width, 1u);

  Describe({});
  StoreLevel(0, second);
  // The guest's own bytes 5, 6, 7, 8, read as one little-endian number.
  EXPECT_THAT(Read<uint32_t>(Bind()->GetTexture()).texels, ElementsAre(0x08070605));
  EXPECT_EQ(log.Count("could not be read"), 1);
  EXPECT_THAT(log.Text(rex::LogLevel::Warning), testing::HasSubstr(nameOf(second) + " could not be read: "));
}

TEST_F(TextureReplacementsTest, FindsTheFirstImageOfEachHashAndMakesItsMips) {
  const std::string dot = Png(1, 1, {9});
  // Three hashes count: the first, which two files share, and those ending in 4 and 5. Names of 17
  // or 15 digits and the .gif are passed over. The image 16385 wide is one past the limit.
  test::WriteTree(folder.Path(),
                  {{"a/0123456789abcdef.PNG", Png(5, 3, {0, 1, 8, 8, 99, 2, 3, 8, 8, 99, 99, 99, 99, 99, 99})},
                   {"a b/0123456789ABCDEF_hud.jpeg", dot},
                   {"00000000000000010.png", dot},
                   {"000000000000002.png", dot},
                   {"0000000000000003.gif", dot},
                   {"0000000000000004.png", Png(16385, 1, std::vector<uint32_t>(16385))},
                   {"0000000000000005.tga", ""}});
  const test::ScopedFlag setting("lumabridge_texture_replacements", platform::ToUtf8(folder.Path()));
  TextureReplacements replacements;
  ASSERT_TRUE(replacements.Initialize(renderDevice()));
  WaitForDecoding();
  // Already decoded, yet not given out before BeginFrame.
  EXPECT_FALSE(replacements.Find(0x0123456789ABCDEF));
  replacements.BeginFrame();

  Diligent::ITextureView* view = replacements.Find(0x0123456789ABCDEF);
  ASSERT_TRUE(view);
  // Level 1 is 2x1: 0, 1, 2 and 3 average to 1.5, rounded to 2, and the four 8s stay 8. The odd
  // last column and row, all 99, are left out. Level 2 is then (2 + 8) / 2 = 5.
  EXPECT_THAT(Read<uint32_t>(view->GetTexture(), 1).texels, ElementsAre(2, 8));
  EXPECT_THAT(Read<uint32_t>(view->GetTexture(), 2).texels, ElementsAre(5));
  EXPECT_TRUE(log.Contains("texture replacements: 3 images in"));
  EXPECT_TRUE(log.Contains("texture 0123456789ABCDEF: 0123456789abcdef.PNG ready (5x3, 3 levels)"));
  // The file in "a" wins over the one in "a b". That is the order of path components; as plain
  // text, "a b/" would come before "a/".
  EXPECT_EQ(log.Count("0123456789abcdef.PNG and "), 1);
  // The image that is too wide and the empty .tga.
  EXPECT_EQ(log.Count("could not be read"), 2);
  EXPECT_EQ(log.Count("could not be read:"), 0);
}

TEST(TextureReplacements, ARelativeFolderLiesBesideTheExecutable) {
  const test::LogCapture log;
  const test::ScopedFlag setting("lumabridge_texture_replacements", "no such");
  // The device can be null because a missing folder ends Initialize before it needs one.
  EXPECT_FALSE(TextureReplacements().Initialize(nullptr));
  EXPECT_TRUE(log.Contains("no folder " + platform::ToUtf8(rex::filesystem::GetExecutableFolder() / "no such")));
}

// Empty when the file decodes. Otherwise the reason, with the one about size going before the
// decoder's.
std::optional<std::string> ReplacementRefusal(base::ByteSpan file) {
  TextureReplacements::Refusal refusal;
  if (TextureReplacements::Decode(file, refusal)) return std::nullopt;
  return refusal.size.empty() ? refusal.decoder : refusal.size;
}

bool DecodesReplacement(base::ByteSpan file) { return !ReplacementRefusal(file); }

const std::vector kImageFormats{test::PictureFormat::Png, test::PictureFormat::Jpeg, test::PictureFormat::Bmp,
                                test::PictureFormat::Tga};
// Opaque, half transparent and fully transparent pixels, to be used as 3x2.
const std::vector<uint32_t> kPixels{0xFF0000FF, 0xFFFF0000, 0x80808080, 0x00000000, 0xFF00FF00, 0x12345678};
CORRUPTION_ROW(ReplacementPng, base::AsBytes(Png(3, 2, kPixels)), DecodesReplacement)
CORRUPTION_ROW(ReplacementBmp, base::AsBytes(Image(3, 2, kPixels, stbi_write_bmp_to_func)), DecodesReplacement)
CORRUPTION_ROW(ReplacementTga, base::AsBytes(Image(3, 2, kPixels, stbi_write_tga_to_func)), DecodesReplacement)
CORRUPTION_ROW(ReplacementJpeg,
               base::AsBytes(Image(3, 2, kPixels,
                                   [](stbi_write_func* to, void* file, int w, int h, int channels, const void* data) {
                                     return stbi_write_jpg_to_func(to, file, w, h, channels, data, 90);
                                   })),
               DecodesReplacement)
PICTURE_SIZE_ROW(ReplacementSizes, kImageFormats, 16384, ReplacementRefusal)

test::ReadPicture ReplacementPixels(base::ByteSpan file) {
  TextureReplacements::Refusal refusal;
  std::optional<TextureReplacements::Decoded> decoded = TextureReplacements::Decode(file, refusal);
  if (!decoded) return {refusal.size.empty() ? refusal.decoder : refusal.size, {}};
  // Level 0 is the image in full size; it is moved out, as `decoded` ends here.
  return {std::nullopt, std::move(decoded->levels.front()), decoded->width};
}

PICTURE_PIXELS_ROW(ReplacementSizes, kImageFormats, 16384, ReplacementPixels, test::Pixels::Own, test::JpegDecoder::Own)
PICTURE_MEMORY_ROW(ReplacementMemory, ReplacementRefusal)

// What the decoder finds wrong at the header, before it takes memory for pixels, is what the log says: a side of 0
// too.
TEST(TextureReplacements, ADamagedHeaderIsRefusedWithTheDecodersReason) {
  std::string png = Png(3, 2, kPixels);
  // 12 is past the signature and the chunk's length, at the type. The check sum is left as it was,
  // here and for the width below, and the reasons expected are not about it.
  png.replace(12, 4, "IHDX");
  std::string narrowPng = Png(3, 2, kPixels);
  base::StoreBig<uint32_t>(&narrowPng[16], 0);  // the width
  const std::string jpeg =
      Image(3, 2, kPixels, [](stbi_write_func* to, void* file, int w, int h, int c, const void* data) {
        return stbi_write_jpg_to_func(to, file, w, h, c, data, 90);
      });
  const auto jpegOfSides = [&](uint16_t width, uint16_t height) {
    std::string sized = jpeg;
    // The marker of the frame header. After its 2 bytes come 2 of length and 1 of precision, so
    // the height is at 5 and the width at 7.
    const size_t frame = sized.find("\xFF\xC0");
    base::StoreBig(&sized[frame + 5], height);
    base::StoreBig(&sized[frame + 7], width);
    return sized;
  };
  std::string bmp = Image(3, 2, kPixels, stbi_write_bmp_to_func);
  base::StoreLittle<uint16_t>(&bmp[26], 2);  // planes
  // Cut below to its 18 bytes of header, which still promise 3x2 pixels.
  const std::string tga = Image(3, 2, kPixels, stbi_write_tga_to_func);
  const std::string gif("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13);
  for (const auto& [file, reason] : std::vector<std::pair<std::string, std::string>>{
           {png, "first not IHDR"},
           {narrowPng, "0-pixel image"},
           {jpegOfSides(0, 2), "0 width"},
           {jpegOfSides(3, 0), "no header height"},
           {bmp, "bad BMP"},
           {gif, "unknown image type"},
           {"#?RADIANCE\n", "unknown image type"},
           {tga.substr(0, 18), "3x2 pixels, which 18 bytes cannot hold"}}) {
    // New for each file, so no reason is carried over from the one before.
    TextureReplacements::Refusal refusal;
    EXPECT_FALSE(TextureReplacements::Decode(base::AsBytes(file), refusal));
    EXPECT_EQ(refusal.decoder, reason);
    EXPECT_EQ(refusal.size, "");
  }
}

// The decoder reads such a file, its pixels as they are stored; the same densest data holds its size.
TEST(TextureReplacements, APngOfPhoneToolsIsTaken) {
  const std::string png = PhonePng(Png(3, 2, kPixels));
  TextureReplacements::Refusal refusal;
  const auto decoded = TextureReplacements::Decode(base::AsBytes(png), refusal);
  ASSERT_TRUE(decoded) << refusal.decoder;
  const auto* stored = reinterpret_cast<const uint8_t*>(kPixels.data());
  // Compared byte for byte, so a decoder that swapped red and blue or changed the colours by their
  // alpha would fail.
  EXPECT_EQ(decoded->levels[0], base::Bytes(stored, stored + kPixels.size() * 4));

  std::string claim = PhonePng(Png(3, 2, kPixels));
  // 8 bytes of signature, 16 of the phone tools' chunk with its 4 bytes of data, then the header
  // chunk's length and type.
  base::StoreBig<uint32_t>(&claim[8 + 16 + 8], 16384);  // the width, in the header after the phone tools' chunk
  EXPECT_FALSE(TextureReplacements::Decode(base::AsBytes(claim), refusal));
  EXPECT_THAT(refusal.decoder, testing::StartsWith("16384x2 pixels, which"));
  // One chunk before the header is taken, a second is not.
  EXPECT_FALSE(TextureReplacements::Decode(base::AsBytes(PhonePng(Png(3, 2, kPixels), 2)), refusal));
  EXPECT_EQ(refusal.decoder, "a damaged header");
}
CORRUPTION_ROW(ReplacementPhonePng, base::AsBytes(PhonePng(Png(3, 2, kPixels))), DecodesReplacement)

TEST(TextureReplacements, ATopDownBmpIsTakenWhoseHeaderGivesANegativeHeight) {
  std::string bmp = Image(3, 2, kPixels, stbi_write_bmp_to_func);
  // The height is a signed number at offset 22, and a negative one means that the top row comes
  // first. The decoded height must be its magnitude.
  base::StoreLittle<int32_t>(&bmp[22], -2);
  TextureReplacements::Refusal refusal;
  const auto decoded = TextureReplacements::Decode(base::AsBytes(bmp), refusal);
  ASSERT_TRUE(decoded) << refusal.decoder << refusal.size;
  EXPECT_EQ(decoded->height, 2u);
}

}  // namespace
}  // namespace lumabridge
