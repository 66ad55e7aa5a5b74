#include "base/picture_check.h"

#include <gmock/gmock.h>

#include <string>
#include <string_view>

#include "base/bytes.h"
#include "tests/support/corruption.h"

namespace base {
namespace {

using Outcome = PictureCheck::Outcome;

constexpr PictureFormat kPhotos[] = {PictureFormat::Png, PictureFormat::WebP, PictureFormat::Heic};

// A RIFF file of the one chunk; its size is given as the chunk's, as a writer gives it.
std::string WebP(std::string_view type, std::string data) {
  std::string file = "RIFF....WEBP";
  file.append(type).append(4, '\0').append(data);
  StoreLittle(&file[4], static_cast<uint32_t>(file.size() - 8));
  StoreLittle(&file[16], static_cast<uint32_t>(data.size()));
  return file;
}

// The lossless header: its signature, then each side less one in 14 bits, alpha and a version of 0.
std::string Lossless(uint32_t width, uint32_t height, uint32_t version = 0) {
  std::string data(5, '\x2F');
  StoreLittle(&data[1], (width - 1) | (height - 1) << 14 | version << 29);
  return WebP("VP8L", data + std::string(6, '\0'));
}

// The lossy frame's header: the frame's tag (by default a shown key frame with a first partition of 12 bytes), the
// start code, and 14 bits a side.
std::string Lossy(uint16_t width, uint16_t height, uint16_t tag = 0x190, char start = '\x9D') {
  std::string data{0, 0, 0, start, 0x01, 0x2A, 0, 0, 0, 0};
  StoreLittle(&data[0], tag);
  StoreLittle(&data[6], width);
  StoreLittle(&data[8], height);
  return WebP("VP8 ", data + std::string(20, '\0'));
}

std::string Patched(std::string bytes, size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

// The extended header: flags, then the canvas's sides less one in 24 bits each; its chunk holds 10 bytes.
std::string Extended(uint32_t width, uint32_t height, size_t length = 10) {
  std::string data(length, '\0');
  for (int i = 0; i < 3; ++i) {
    data[4 + i] = static_cast<char>((width - 1) >> 8 * i);
    data[7 + i] = static_cast<char>((height - 1) >> 8 * i);
  }
  return WebP("VP8X", data);
}

// A file type box of the brands, as its first box.
std::string FileType(std::string_view brands) {
  std::string box = "....ftyp";
  box.append(brands.substr(0, 4)).append(4, '\0').append(brands.substr(4));
  StoreBig(box.data(), static_cast<uint32_t>(box.size()));
  return box + std::string("\0\0\0\x08meta", 8);
}

PictureCheck Check(std::string_view bytes, uint32_t longestSide = 8192) {
  return CheckPicture(AsBytes(bytes), kPhotos, longestSide);
}

// A WebP's size is read from the header of its first chunk, lossy, lossless or extended, and refused outside the
// limit, as a header too short or at odds with itself is refused as damaged.
TEST(PictureCheck, AWebPIsHeldToTheSizeThatItsHeaderDeclares) {
  const std::string lossless = Lossless(2, 1);
  struct Case {
    std::string what, bytes;
    Outcome outcome;
    std::string refusal;
    uint32_t width = 0, height = 0;
  };
  const Case cases[] = {
      {"lossless", lossless, Outcome::Taken, "", 2, 1},
      {"lossy", Lossy(4, 2), Outcome::Taken, "", 4, 2},
      {"lossy, its side's scale bits aside", Lossy(4 | 0xC000, 2), Outcome::Taken, "", 4, 2},
      {"extended", Extended(8192, 5), Outcome::Taken, "", 8192, 5},
      {"lossless, too wide", Lossless(8193, 1), Outcome::TooLarge, "8193x1 pixels, where a side may be 1 to 8192"},
      {"lossy, too tall", Lossy(1, 16383), Outcome::TooLarge, "1x16383 pixels"},
      {"lossy, of no width", Lossy(0, 2), Outcome::Damaged, "a damaged header"},
      {"extended, too large", Extended(1 << 24, 1 << 24), Outcome::TooLarge, "16777216x16777216 pixels"},
      {"lossless, of another signature", Patched(lossless, 20, '\x2E'), Outcome::Damaged, "a damaged header"},
      {"lossless, of version 1", Lossless(2, 1, 1), Outcome::Damaged, "a damaged header"},
      {"lossy, not a key frame", Lossy(4, 2, 0x191), Outcome::Damaged, "a damaged header"},
      {"lossy, not shown", Lossy(4, 2, 0x180), Outcome::Damaged, "a damaged header"},
      {"lossy, its partition past the chunk", Lossy(4, 2, 0x1090), Outcome::Damaged, "a damaged header"},
      {"lossy, without the start code", Lossy(4, 2, 0x190, '\x9C'), Outcome::Damaged, "a damaged header"},
      {"extended, of 9 bytes", Extended(2, 1, 9), Outcome::Damaged, "a damaged header"},
      {"cut in its header", lossless.substr(0, 22), Outcome::Damaged, "a damaged header"},
      {"its chunk longer than the file's", lossless.substr(0, 4) + std::string("\x0C\0\0\0", 4) + lossless.substr(8),
       Outcome::Damaged, "a damaged header"},
      {"of another first chunk", WebP("ALPH", std::string(10, '\0')), Outcome::Unknown, "unknown image type"},
  };
  for (const Case& each : cases) {
    const PictureCheck check = Check(each.bytes);
    EXPECT_EQ(check.outcome, each.outcome) << each.what;
    EXPECT_THAT(check.refusal, testing::StartsWith(each.refusal)) << each.what;
    if (each.outcome != Outcome::Taken) continue;
    ASSERT_TRUE(check.picture) << each.what;
    EXPECT_EQ(check.picture->format, PictureFormat::WebP) << each.what;
    EXPECT_EQ(check.picture->width, each.width) << each.what;
    EXPECT_EQ(check.picture->height, each.height) << each.what;
  }
  constexpr PictureFormat kPng[] = {PictureFormat::Png};
  EXPECT_EQ(CheckPicture(AsBytes(lossless), kPng, 8192).outcome, Outcome::Unknown);
}

// A HEIC is told by a HEIF brand of its file type, major or compatible; its size is left to the decoder.
TEST(PictureCheck, AHeicIsToldByItsBrand) {
  for (const std::string_view brands : {"heic", "mif1heic", "msf1hevc"}) {
    const PictureCheck check = Check(FileType(brands));
    ASSERT_EQ(check.outcome, Outcome::Taken) << brands;
    EXPECT_EQ(check.picture->format, PictureFormat::Heic) << brands;
    EXPECT_EQ(check.picture->width, 0u) << brands;
  }
  const std::string cut = FileType("mp42isomheic").substr(0, 20);
  for (const std::string& other : {FileType("mp42isom"), FileType("qt  "), cut}) {
    EXPECT_EQ(Check(other).outcome, Outcome::Unknown) << other;
  }
  constexpr PictureFormat kPng[] = {PictureFormat::Png};
  EXPECT_EQ(CheckPicture(AsBytes(FileType("heic")), kPng, 8192).outcome, Outcome::Unknown);
}

bool Taken(ByteSpan bytes) { return CheckPicture(bytes, kPhotos, 8192).picture.has_value(); }

CORRUPTION_ROW(PictureCheckLossless, AsBytes(Lossless(2, 1)), Taken)
CORRUPTION_ROW(PictureCheckLossy, AsBytes(Lossy(4, 2)), Taken)
CORRUPTION_ROW(PictureCheckExtended, AsBytes(Extended(3, 5)), Taken)
CORRUPTION_ROW(PictureCheckHeic, AsBytes(FileType("mif1heic")), Taken)

}  // namespace
}  // namespace base
