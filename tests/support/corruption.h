#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace test {

// Gives whether the reader accepted the bytes.
using OutsideReader = std::function<bool(base::ByteSpan bytes)>;

// The reader must accept the sample, and must survive it cut short and with bytes overwritten; a crash, a hang, an
// exception or a sanitizer's report is the failure. Long runs of one byte are padding and get few of the tries.
void CutAndCorrupt(base::ByteSpan sample, const OutsideReader& read);

enum class PictureFormat { Png, Jpeg, Bmp, Tga, Gif };

// A picture of the format, as its usual writers make one.
base::Bytes EncodedPicture(PictureFormat format, uint32_t width, uint32_t height);

// Gives the reader's reason for refusing a picture, or nothing when it took it.
using PictureReader = std::function<std::optional<std::string>(base::ByteSpan bytes)>;

// Headers alone, without a pixel after them, that claim sides longer than `longestSide` (a top-down BMP claims a
// negative height). The reader must refuse each for its size, told by a reason that names it as "<width>x<height>":
// decoding such a picture first takes gigabytes and seconds.
void RefuseOversizedHeaders(const std::vector<PictureFormat>& formats, uint32_t longestSide, const PictureReader& read);

// Pictures of sides up to `longestSide` whose bytes cannot hold them at their format's densest: headers alone, data a
// byte short of the densest, noise that reads as a TGA. The reader must refuse each, naming its size, before the
// picture decoder is given any memory; pictures of the longest side that their bytes hold, it must take. Content of
// other formats (and of these outside `formats`) is an unknown image type.
void RefuseThinPictures(const std::vector<PictureFormat>& formats, uint32_t longestSide, const PictureReader& read);

// Grey JPEGs of the longest side whose scans have the decoder pass over every block again for each: sequential ones
// that code their one component in 2 and in 1,001 scans, and progressive ones of 101 and 5,000 scans, each scan but
// the first empty. The reader must refuse each, naming its scans, before the picture decoder is given any memory.
void RefuseRepeatedScans(const std::vector<PictureFormat>& formats, uint32_t longestSide, const PictureReader& read);

// A picture as a reader gives it: its reason for refusing it, or its pixels.
struct ReadPicture {
  std::optional<std::string> refusal;
  std::vector<uint8_t> pixels;  // red, green, blue, alpha; rows top to bottom
  uint32_t width = 0;
};
using PictureDecoder = std::function<ReadPicture(base::ByteSpan bytes)>;

// What a reader's pixels are: the picture's own, or its centred square of its shorter side, but of at most
// `kLargestSquare`: the one ordinary picture of a longer side is of one colour, whose square is the same cut or scaled.
enum class Pixels { Own, Square };
inline constexpr uint32_t kLargestSquare = 1024;
// Whose decoder a reader's JPEGs come from: the project's picture decoder, or Windows' Imaging Component, whose
// channels lie further from ImageMagick's.
enum class JpegDecoder { Own, ImagingComponent };

// Pictures that real encoders wrote, near the bounds of the checks: at their format's densest, of the most scans that
// the reference JPEG encoder's scripts give, and those whose decode holds the most memory for their size (progressive
// and CMYK JPEGs, interlaced and 16-bit PNGs), of 1024 x 1024, and a GIF, whose densest needs a larger picture, of
// 8192 x 8192; palette BMPs of both headers at 1, 4 and 8 bits, of 320 x 240, and BMPs with spare bytes before their
// pixels; GIFs and TGAs of many colours, TGAs whose colour map begins past its first entry, and a JPEG of fine detail
// whose chroma is at half its side, of 512 x 512, where a fault along a row shows. The reader must take each of its
// formats within `longestSide`, with the pixels that ImageMagick reads from it (tests/support/pictures/pixels.txt and
// samples/, which scripts/picture-pixels writes): a JPEG's, which no two decoders agree on, within what `jpegs` and
// ImageMagick's were measured to differ by on that picture, at a sample of its pixels; a GIF's whose first frame is
// smaller than its screen, around which each fills the screen in its own way, over that frame.
void TakeOrdinaryPictures(const std::vector<PictureFormat>& formats, uint32_t longestSide, const PictureDecoder& decode,
                          Pixels pixels, JpegDecoder jpegs);

// Pictures whose data leaves pixels that the decoder does not write, or names colours that their palette lacks: a
// JPEG whose restart interval's markers are missing, sequential and progressive; a progressive one that stops at two
// restarts after its scan, before its last pass; a PNG, a BMP of either header and a GIF whose pixels name colours past
// the end of their palettes, and a TGA whose pixels name colours before and past its colour map. The reader must refuse
// each, or take it with the same pixels over two fillings of memory.
void WriteEveryPixel(const std::vector<PictureFormat>& formats, const PictureDecoder& decode);

// PNG pictures of a pixel or two whose data asks for far more memory than their size needs: a second data chunk that
// claims 2^30 bytes, and data that inflates to 32 MiB. A reader through the picture decoder must refuse each, having
// given the decoder no more than a few MiB.
void RefuseGreedyPictures(const PictureReader& read);

}  // namespace test

// A row of the table of readers of outside bytes; `ctest -R Corruption` runs the whole table.
#define CORRUPTION_ROW(Name, sample, ...) \
  TEST(Corruption, Name) { ::test::CutAndCorrupt(sample, __VA_ARGS__); }
// A picture reader's row, with the formats that it takes.
#define PICTURE_SIZE_ROW(Name, formats, longestSide, read)                                    \
  TEST(Corruption, Name) { ::test::RefuseOversizedHeaders(formats, longestSide, read); }      \
  TEST(Corruption, Name##Density) { ::test::RefuseThinPictures(formats, longestSide, read); } \
  TEST(Corruption, Name##Scans) { ::test::RefuseRepeatedScans(formats, longestSide, read); }
// A picture reader's row of the pixels that it gives.
#define PICTURE_PIXELS_ROW(Name, formats, longestSide, decode, pixels, jpegs)                                     \
  TEST(Corruption, Name##Ordinary) { ::test::TakeOrdinaryPictures(formats, longestSide, decode, pixels, jpegs); } \
  TEST(Corruption, Name##Unwritten) { ::test::WriteEveryPixel(formats, decode); }
// A row of a reader through the picture decoder, whose memory it counts.
#define PICTURE_MEMORY_ROW(Name, read) \
  TEST(Corruption, Name) { ::test::RefuseGreedyPictures(read); }
