/*
 * Checks the launcher's image reading and PNG writing from both entrances: whole pictures of at
 * most 1024 pixels a side, and photos of at most 8192 cut to a centred square. The first tests
 * assert on pixels and files directly. The rest wrap the decoders in small adapters that turn a
 * result into a refusal text or a set of pixels, and hand these to shared rows that run one check
 * over several formats. What is expected depends on the platform, since Windows passes some
 * formats to its Imaging Component.
 */
#include "launcher/ui/image.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "base/picture_check.h"
#include "platform/system.h"
#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/files.h"

namespace launcher {
namespace {

// Made with ImageMagick: a red pixel, and a half transparent blue one.
const base::Bytes kSample = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                             0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4,
                             0x22, 0x7F, 0x8A, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8,
                             0xCF, 0xC0, 0xF0, 0x9F, 0x81, 0xE1, 0x7F, 0x3D, 0x00, 0x0F, 0x79, 0x03, 0x7D, 0xBE, 0xE5,
                             0xB4, 0xBB, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Green inside the centred square and red beside it.
RgbaImage Photo(int width, int height) {
  RgbaImage image{{}, width, height};
  // Needs width >= height. An odd difference rounds down: 1025 x 600 gives 425 / 2 = 212, so
  // columns 212 to 811 are green. A square image has margin 0 and is green throughout.
  const int margin = (width - height) / 2;
  for (int i = 0; i < width * height; ++i) {
    const bool inside = i % width >= margin && i % width < margin + height;
    const std::uint8_t green = inside ? 255 : 0;
    image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(255 - green), green, 0, 255});
  }
  return image;
}

TEST(Images, DecodeAsStraightRgbaAndSurviveWriting) {
  const auto image = DecodeImage(kSample);
  ASSERT_TRUE(image);
  // Straight means that the blue stays 255 beside its half alpha; premultiplied it would be halved
  // too. Half of 255 is 127.5, so either rounding passes.
  EXPECT_THAT(image->pixels, testing::ElementsAre(255, 0, 0, 255, 0, 0, 255, testing::AnyOf(127, 128)));

  const test::TempFolder folder;
  ASSERT_TRUE(WritePng(folder / "a.png", *image));
  EXPECT_EQ(DecodeImageFile(folder / "a.png").value().pixels, image->pixels);
  EXPECT_FALSE(DecodeImage({}) || DecodeImageFile(folder / "missing.png"));
}

TEST(Images, APhotoLargerThanAPictureGivesItsCentredSquare) {
  const test::TempFolder folder;
  // The widths lie on both sides of the 1024 limit, and 300 x 200 has a square smaller than the
  // 256 asked for, so it is enlarged while the others shrink. Each pass writes over the previous
  // photo.png.
  for (const int width : {300, 1024, 1025, 4032}) {
    ASSERT_TRUE(WritePng(folder / "photo.png", Photo(width, width == 300 ? 200 : 600)));
    EXPECT_EQ(DecodeImageFile(folder / "photo.png").has_value(), width <= 1024);
    // The expected square is pure green, so a crop one column off, or scaling that blends in red
    // from beyond the edge, fails.
    EXPECT_TRUE(DecodeImageSquare(folder / "photo.png", 256).value().pixels == Photo(256, 256).pixels) << width;
  }
}

TEST(Images, AFailedWriteKeepsTheOldPicture) {
  test::SweepFileFailures([](test::FaultyRun& run) {
    const test::TempFolder folder;
    test::WriteFile(folder / "a.png", kSample);
    bool written = false;
    // Only the write goes through run; preparing the folder and reading back stay outside it.
    run([&] { written = WritePng(folder / "a.png", Photo(4, 4)); });
    // The width tells the pictures apart: 2 is the sample, 4 the new one. A half-written file
    // would decode to nothing, and value() would throw.
    EXPECT_EQ(DecodeImageFile(folder / "a.png").value().width, written ? 4 : 2);
  });
}

bool DecodesPicture(base::ByteSpan bytes) { return DecodeImage(bytes).has_value(); }

CORRUPTION_ROW(Picture, kSample, DecodesPicture)
CORRUPTION_ROW(PictureJpeg, test::EncodedPicture(test::PictureFormat::Jpeg, 5, 3), DecodesPicture)
CORRUPTION_ROW(PictureBmp, test::EncodedPicture(test::PictureFormat::Bmp, 5, 3), DecodesPicture)
CORRUPTION_ROW(PictureGif, test::EncodedPicture(test::PictureFormat::Gif, 5, 3), DecodesPicture)

std::optional<std::string> PictureRefusal(base::ByteSpan bytes) {
  // A decoder that fails without giving a reason yields an empty string, which still differs from
  // the nullopt of success.
  std::string refusal;
  if (DecodeImage(bytes, &refusal)) return std::nullopt;
  return refusal;
}

std::optional<std::string> PhotoRefusal(base::ByteSpan bytes) {
  const test::TempFolder folder;
  // The name has no extension, so the format can be told only from the bytes.
  test::WriteFile(folder / "photo", bytes);
  std::string refusal;
  if (DecodeImageSquare(folder / "photo", 256, &refusal)) return std::nullopt;
  return refusal;
}

const std::vector kFormats{test::PictureFormat::Png, test::PictureFormat::Jpeg, test::PictureFormat::Bmp,
                           test::PictureFormat::Gif};

PICTURE_SIZE_ROW(PictureSizes, kFormats, 1024, PictureRefusal)
PICTURE_SIZE_ROW(PhotoSizes, kFormats, 8192, PhotoRefusal)

test::ReadPicture Read(const std::optional<RgbaImage>& image, std::string refusal) {
  // The missing refusal marks success; the width goes along because the pixels are one flat run of
  // bytes.
  if (!image) return {std::move(refusal), {}};
  return {std::nullopt, image->pixels, static_cast<uint32_t>(image->width)};
}

test::ReadPicture PicturePixels(base::ByteSpan bytes) {
  std::string refusal;
  const auto image = DecodeImage(bytes, &refusal);
  return Read(image, refusal);
}

// The photo's centred square at the side of the picture's header, where the reader does not scale it, so that its
// pixels are the picture's own.
test::ReadPicture PhotoPixels(base::ByteSpan bytes) {
  constexpr base::PictureFormat kChecked[] = {base::PictureFormat::Png, base::PictureFormat::Jpeg,
                                              base::PictureFormat::Bmp, base::PictureFormat::Gif};
  const base::PictureCheck check = base::CheckPicture(bytes, kChecked, 8192);
  // A picture refused by its header returns here with that check's reason, and DecodeImageSquare
  // is not called.
  if (!check.picture) return {check.refusal, {}};
  const test::TempFolder folder;
  test::WriteFile(folder / "photo", bytes);
  std::string refusal;
  // The shorter side is the side of the centred square: 5 x 3 gives 3.
  const auto side = std::min({check.picture->width, check.picture->height, test::kLargestSquare});
  const auto image = DecodeImageSquare(folder / "photo", static_cast<int>(side), &refusal);
  return Read(image, refusal);
}

constexpr test::JpegDecoder kJpegs = platform::kWindows ? test::JpegDecoder::ImagingComponent : test::JpegDecoder::Own;
PICTURE_PIXELS_ROW(PictureSizes, kFormats, 1024, PicturePixels, test::Pixels::Own, kJpegs)
PICTURE_PIXELS_ROW(PhotoSizes, kFormats, 8192, PhotoPixels, test::Pixels::Square, kJpegs)

// Made with ImageMagick: the sample's pixels, as a lossless WebP.
const base::Bytes kWebP = {0x52, 0x49, 0x46, 0x46, 0x20, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50,
                           0x38, 0x4C, 0x13, 0x00, 0x00, 0x00, 0x2F, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x10, 0x0F,
                           0xFC, 0x9F, 0xBF, 0xF9, 0x8F, 0x0A, 0x15, 0x88, 0xE8, 0x7F, 0x00, 0x00};

// On Windows a WebP whose header declares a size within the limit, and a HEIC, go to the Imaging Component, whose
// decoder of the format must read them; a WebP too large is refused before it is asked. Elsewhere neither is read.
TEST(Images, WebPAndHeicPhotosGoToTheImagingComponent) {
  // The length is explicit because the text contains zero bytes, at which a plain literal would
  // end. The literal is split after \x18 because the f of ftyp is a hex digit and would join the
  // escape.
  const std::string_view heicHeader(
      "\0\0\0\x18"
      "ftypheic\0\0\0\0mif1heic\0\0\0\x08meta",
      32);
  const base::Bytes heic(heicHeader.begin(), heicHeader.end());
  base::Bytes wide = kWebP, tooWide = kWebP;
  // The four bytes after the 0x2F signature hold width - 1 in their low 14 bits and height - 1 in
  // the next 14, so 1024 means 1025 x 1. The pixel data is still that of the 2 x 1 sample.
  base::StoreLittle<uint32_t>(&wide[21], 1024);     // 1025 x 1 pixels
  base::StoreLittle<uint32_t>(&tooWide[21], 8192);  // 8193 x 1
  if (!platform::kWindows) {
    for (const base::Bytes& bytes : {kWebP, heic}) EXPECT_EQ(PhotoRefusal(bytes), "unknown image type");
    return;
  }

  // Wine's Imaging Component has no decoder of either format; Windows's reads a WebP and, with its codec, a HEIC.
  const auto handedOn =
      testing::Optional(testing::AnyOf("no decoder of the Imaging Component reads it", "no frame of its format"));
  std::string refusal;
  if (const auto webp = DecodeImage(kWebP, &refusal)) {
    EXPECT_THAT(webp->pixels, testing::ElementsAre(255, 0, 0, 255, 0, 0, 255, testing::AnyOf(127, 128)));
  } else {
    EXPECT_THAT(std::optional(refusal), handedOn);
  }
  // These bytes end at an empty meta box and hold no image, so a refusal is expected even where a
  // HEIC codec is installed.
  EXPECT_THAT(PhotoRefusal(heic), handedOn);
  EXPECT_THAT(PictureRefusal(wide), testing::Optional(testing::StartsWith("1025x1 pixels, where a side may be")));
  EXPECT_THAT(PhotoRefusal(tooWide), testing::Optional(testing::StartsWith("8193x1 pixels, where a side may be")));
}

TEST(Corruption, PictureMemory) {
  if (platform::kWindows) GTEST_SKIP() << "the Imaging Component takes its memory itself";
  test::RefuseGreedyPictures(PictureRefusal);
}

}  // namespace
}  // namespace launcher
