#include "tests/support/corruption.h"

#include <gmock/gmock.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string_view>
#include <tuple>

#include "base/crc32.h"
#include "base/picture_check.h"
#include "platform/system.h"
#include "tests/support/files.h"

namespace test {
namespace {

constexpr size_t kCuts = 200;
constexpr size_t kOverwrites = 600;
constexpr size_t kShortestPadding = 16;
// The edges of counts and sizes, and the characters that give text its structure.
constexpr uint8_t kHostileBytes[] = {0x00, 0xFF, 0xFF, 0x7F, 0x80, 0x01, '"', '\n', '[', '\\', '9'};

std::vector<size_t> PlacesOutsidePadding(base::ByteSpan sample) {
  std::vector<size_t> places;
  size_t run = 0;
  for (size_t i = 0; i < sample.size(); ++i) {
    run = i > 0 && sample[i] == sample[i - 1] ? run + 1 : 0;
    if (run < kShortestPadding) places.push_back(i);
  }
  return places;
}

// The sides as a header holds them; only a BMP's height has a sign.
struct Claim {
  uint32_t width = 0;
  int32_t height = 0;
};

void AppendPngChunk(base::Bytes& file, std::string_view type, const base::Bytes& data) {
  base::AppendBig(file, static_cast<uint32_t>(data.size()));
  const size_t checked = file.size();
  base::Append(file, base::AsBytes(type));
  base::Append(file, data);
  base::AppendBig(file, base::Crc32(base::ByteSpan(file).subspan(checked)));
}

base::Bytes PngStart(Claim claim, uint8_t color) {
  base::Bytes header{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  base::Bytes size;
  base::AppendBig(size, claim.width);
  base::AppendBig(size, claim.height);
  size.insert(size.end(), {8, color, 0, 0, 0});  // 8 bits
  AppendPngChunk(header, "IHDR", size);
  return header;
}

// Grey, so that a decoder's own limit of bytes does not refuse it first; its one data chunk holds `data`.
base::Bytes PngHeader(Claim claim, const base::Bytes& data = {}) {
  base::Bytes header = PngStart(claim, 0);
  AppendPngChunk(header, "IDAT", data);
  AppendPngChunk(header, "IEND", {});
  return header;
}

constexpr uint8_t kBaseline = 0xC0, kProgressive = 0xC2;

// Grey, with the tables that a scan needs.
base::Bytes JpegStart(Claim claim, uint8_t frame) {
  base::Bytes header{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  header.insert(header.end(), 64, 1);
  header.insert(header.end(), {0xFF, frame, 0x00, 0x0B, 0x08});
  base::AppendBig(header, static_cast<uint16_t>(claim.height));
  base::AppendBig(header, static_cast<uint16_t>(claim.width));
  header.insert(header.end(), {0x01, 0x01, 0x11, 0x00});
  for (const uint8_t table : {0x00, 0x10}) {  // DC, then AC: one code of one bit
    header.insert(header.end(), {0xFF, 0xC4, 0x00, 0x14, table, 0x01});
    header.insert(header.end(), 16, 0);
  }
  return header;
}

// The scan headers of the one component: a sequential scan; a progressive scan of the DC coefficients, and one that
// refines all the others.
constexpr uint8_t kSequentialScan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
constexpr uint8_t kDcScan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kRefiningScan[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x10};
constexpr uint8_t kJpegEnd[] = {0xFF, 0xD9};

// Grey, with the tables that a scan needs, and a scan without data.
base::Bytes JpegHeader(Claim claim) {
  base::Bytes header = JpegStart(claim, kBaseline);
  base::Append(header, kSequentialScan);
  base::Append(header, kJpegEnd);
  return header;
}

// 24 bits a pixel in rows, or 8 in runs.
base::Bytes BmpHeader(Claim claim, bool runs = false) {
  constexpr uint32_t kHeaders = 14 + 40;
  base::Bytes header{'B', 'M'};
  for (const uint32_t field : {kHeaders, 0u, kHeaders, 40u}) base::AppendLittle(header, field);
  base::AppendLittle(header, claim.width);
  base::AppendLittle(header, claim.height);
  base::AppendLittle<uint16_t>(header, 1);              // planes
  base::AppendLittle<uint16_t>(header, runs ? 8 : 24);  // bits a pixel
  base::AppendLittle<uint32_t>(header, runs ? 1 : 0);   // compression
  for (const uint32_t field : {0u, 2835u, 2835u, 0u, 0u}) base::AppendLittle(header, field);
  return header;
}

// True colour in rows, or grey in runs.
base::Bytes TgaHeader(Claim claim, bool runs = false) {
  base::Bytes header{0, 0, static_cast<uint8_t>(runs ? 11 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  base::AppendLittle(header, static_cast<uint16_t>(claim.width));
  base::AppendLittle(header, static_cast<uint16_t>(claim.height));
  header.insert(header.end(), {static_cast<uint8_t>(runs ? 8 : 32), 8});
  return header;
}

// A screen of the claimed size, four colours, and a frame over it whose codes come in sub-blocks of `codes`.
base::Bytes GifPicture(Claim claim, const base::Bytes& codes = {}) {
  base::Bytes file;
  base::Append(file, base::AsBytes(std::string_view("GIF89a")));
  for (const uint32_t side : {claim.width, static_cast<uint32_t>(claim.height)}) {
    base::AppendLittle(file, static_cast<uint16_t>(side));
  }
  file.insert(file.end(), {0x81, 0, 0});  // a table of four colours
  file.insert(file.end(), {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255});
  file.push_back(',');
  base::AppendLittle<uint32_t>(file, 0);  // at the origin
  for (const uint32_t side : {claim.width, static_cast<uint32_t>(claim.height)}) {
    base::AppendLittle(file, static_cast<uint16_t>(side));
  }
  file.insert(file.end(), {0, 2});  // no table of its own; codes start at 3 bits
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t length = std::min<size_t>(255, codes.size() - at);
    file.push_back(static_cast<uint8_t>(length));
    file.insert(file.end(), codes.begin() + at, codes.begin() + at + length);
  }
  file.insert(file.end(), {0, ';'});
  return file;
}

// Pixels of colours 0 to `colours` - 1 in turn as codes of 3 bits, a clear code before every two so that the codes
// never widen.
base::Bytes GifCodes(uint64_t pixels, uint32_t colours = 1) {
  constexpr uint32_t kClear = 4, kEnd = 5, kBits = 3;
  base::Bytes codes;
  uint32_t pending = 0, bits = 0;
  const auto put = [&](uint32_t code) {
    pending |= code << bits;
    for (bits += kBits; bits >= 8; bits -= 8, pending >>= 8) codes.push_back(static_cast<uint8_t>(pending));
  };
  for (uint64_t i = 0; i < pixels; ++i) {
    if (i % 2 == 0) put(kClear);
    put(static_cast<uint32_t>(i % colours));
  }
  put(kEnd);
  if (bits > 0) codes.push_back(static_cast<uint8_t>(pending));
  return codes;
}

// Just over the limit either way, and the size that fuzzing found; a BMP's height also top-down, and at the edges of
// its 32 bits.
std::vector<Claim> ClaimsOver(PictureFormat format, uint32_t longestSide) {
  std::vector<Claim> claims{{longestSide + 1, 1}, {1, static_cast<int32_t>(longestSide) + 1}, {30000, 17000}};
  if (format == PictureFormat::Bmp) {
    claims.insert(
        claims.end(),
        {{30000, -17000}, {1, std::numeric_limits<int32_t>::min()}, {std::numeric_limits<int32_t>::max(), 1}});
  }
  return claims;
}

const char* NameOf(PictureFormat format) {
  constexpr const char* kNames[] = {"PNG", "JPEG", "BMP", "TGA", "GIF"};
  return kNames[static_cast<size_t>(format)];
}

base::Bytes HeaderOf(PictureFormat format, Claim claim) {
  switch (format) {
    case PictureFormat::Png: return PngHeader(claim);
    case PictureFormat::Jpeg: return JpegHeader(claim);
    case PictureFormat::Bmp: return BmpHeader(claim);
    case PictureFormat::Tga: return TgaHeader(claim);
    case PictureFormat::Gif: return GifPicture(claim);
  }
  return {};
}

uint64_t DivideUp(uint64_t value, uint64_t by) { return (value + by - 1) / by; }

struct Thin {
  std::string what;
  Claim claim;
  base::Bytes bytes;
};

base::Bytes WithData(base::Bytes header, uint64_t bytes) {
  header.resize(header.size() + bytes, 0x5A);
  return header;
}

// At the format's densest a picture of w x h pixels takes: deflate's 258 bytes in 2 bits for each grey row and its
// filter byte; a bit for each 8 x 8 block of a JPEG; 2 bytes for each run of 255 pixels of a BMP, and a byte of count
// and a grey byte for each run of 128 pixels of a TGA; 12 bits for each code of 4096 pixels of a GIF.
uint64_t Densest(PictureFormat format, uint64_t width, uint64_t height) {
  switch (format) {
    case PictureFormat::Png: return DivideUp((width + 1) * height * 2, 258 * 8);
    case PictureFormat::Jpeg: return DivideUp(DivideUp(width, 8) * DivideUp(height, 8), 8);
    case PictureFormat::Bmp: return DivideUp(width * height, 255) * 2;
    case PictureFormat::Tga: return DivideUp(width * height, 128) * 2;
    case PictureFormat::Gif: return DivideUp(DivideUp(width * height, 4096) * 12, 8);
  }
  return 0;
}

// Headers alone, and with half of the data that they need at their densest.
std::vector<Thin> ThinPictures(PictureFormat format, uint32_t side) {
  std::vector<Thin> thin;
  for (const Claim claim : {Claim{side, static_cast<int32_t>(side)}, Claim{side / 2 + 1, static_cast<int32_t>(side)}}) {
    thin.push_back({"header", claim, HeaderOf(format, claim)});
    const uint64_t half = Densest(format, claim.width, static_cast<uint32_t>(claim.height)) / 2;
    base::Bytes sample;
    switch (format) {
      case PictureFormat::Png: sample = PngHeader(claim, base::Bytes(half, 0)); break;
      case PictureFormat::Jpeg: sample = WithData(JpegHeader(claim), half); break;
      case PictureFormat::Bmp: sample = WithData(BmpHeader(claim, /*runs=*/true), half); break;
      case PictureFormat::Tga: sample = WithData(TgaHeader(claim, /*runs=*/true), half); break;
      case PictureFormat::Gif: sample = GifPicture(claim, base::Bytes(half, 0)); break;
    }
    thin.push_back({"with half the data", claim, std::move(sample)});
  }
  if (format == PictureFormat::Jpeg && side >= 8447) {
    base::Bytes jpeg = JpegHeader({1283, 8447});
    jpeg.resize(703, 0x5A);
    thin.push_back({"of 703 bytes", {1283, 8447}, std::move(jpeg)});
  }
  if (format == PictureFormat::Tga) {
    // Noise that passes for a header: an identifier longer than the file, runs of true colour.
    const Claim claim{std::min(side, 3978u), static_cast<int32_t>(std::min(side, 8960u))};
    base::Bytes noise{0x5C, 0x00, 0x0A, 0xE1, 0x17, 0x9D, 0x3A, 0x6B, 0xC4, 0x52, 0x0F, 0x88};
    base::AppendLittle(noise, static_cast<uint16_t>(claim.width));
    base::AppendLittle(noise, static_cast<uint16_t>(claim.height));
    noise.insert(noise.end(), {24, 0x2D, 0x91, 0x7E});
    thin.push_back({"noise", claim, std::move(noise)});
  }
  return thin;
}

// In the format, by the writers of the picture library (a GIF by hand, black).
base::Bytes Encoded(PictureFormat format, Claim claim) {
  const auto width = static_cast<int>(claim.width), height = claim.height;
  if (format == PictureFormat::Gif) return GifPicture(claim, GifCodes(uint64_t{claim.width} * height));
  std::vector<uint8_t> pixels(size_t{claim.width} * height * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 % 251);
  base::Bytes file;
  const auto append = [](void* target, void* data, int size) {
    base::Append(*static_cast<base::Bytes*>(target), {static_cast<const uint8_t*>(data), static_cast<size_t>(size)});
  };
  switch (format) {
    case PictureFormat::Png: stbi_write_png_to_func(append, &file, width, height, 4, pixels.data(), 0); break;
    case PictureFormat::Jpeg: stbi_write_jpg_to_func(append, &file, width, height, 4, pixels.data(), 90); break;
    case PictureFormat::Bmp: stbi_write_bmp_to_func(append, &file, width, height, 4, pixels.data()); break;
    case PictureFormat::Tga: stbi_write_tga_to_func(append, &file, width, height, 4, pixels.data()); break;
    case PictureFormat::Gif: break;
  }
  return file;
}

// Headers of formats that the picture library knows and no reader takes.
std::vector<std::pair<std::string, base::Bytes>> OtherFormats() {
  const auto text = [](std::string_view bytes) { return base::Bytes(bytes.begin(), bytes.end()); };
  base::Bytes psd = text("8BPS");
  psd.insert(psd.end(), {0, 1, 0, 0, 0, 0, 0, 0, 0, 3});
  base::AppendBig<uint32_t>(psd, 8191);
  base::AppendBig<uint32_t>(psd, 16384);
  psd.insert(psd.end(), {0, 8, 0, 3});
  base::Bytes pic = text("S\x80\xF6\x34");
  pic.resize(88, 0);
  base::Append(pic, text("PICT"));
  base::AppendBig<uint16_t>(pic, 16384);
  base::AppendBig<uint16_t>(pic, 8191);
  pic.resize(pic.size() + 20, 0);
  return {{"Radiance HDR", text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8191 +X 16384\n")},
          {"PSD", std::move(psd)},
          {"PIC", std::move(pic)}};
}

// A stored deflate block of `data`, in a zlib stream.
base::Bytes Stored(const base::Bytes& data) {
  base::Bytes stream{0x78, 0x01, 0x01};
  base::AppendLittle(stream, static_cast<uint16_t>(data.size()));
  base::AppendLittle(stream, static_cast<uint16_t>(~data.size()));
  base::Append(stream, data);
  uint32_t low = 1, high = 0;
  for (const uint8_t byte : data) {
    low = (low + byte) % 65521;
    high = (high + low) % 65521;
  }
  base::AppendBig(stream, high << 16 | low);
  return stream;
}

// A zlib stream of fixed codes whose data is a zero byte and then `copies` of 258 bytes each, each from one back.
base::Bytes Inflating(uint64_t copies) {
  base::Bytes stream{0x78, 0x01};
  uint64_t pending = 0;
  uint32_t bits = 0;
  const auto put = [&](uint32_t value, uint32_t count, bool reversed) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t bit = reversed ? value >> (count - 1 - i) & 1 : value >> i & 1;  // codes go highest bit first
      pending |= uint64_t{bit} << bits++;
    }
    for (; bits >= 8; bits -= 8, pending >>= 8) stream.push_back(static_cast<uint8_t>(pending));
  };
  put(1, 1, false);    // the last block
  put(1, 2, false);    // of fixed codes
  put(0x30, 8, true);  // the literal 0
  for (uint64_t i = 0; i < copies; ++i) {
    put(0xC5, 8, true);  // length 258
    put(0, 5, true);     // distance 1
  }
  put(0, 7, true);  // the end of the block
  if (bits > 0) stream.push_back(static_cast<uint8_t>(pending));
  return stream;
}

// The first scan holds `data` zero bytes, and each later one none but the byte that a refining scan needs to begin.
base::Bytes JpegOfScans(Claim claim, bool progressive, uint64_t data, uint64_t scans) {
  base::Bytes file = JpegStart(claim, progressive ? kProgressive : kBaseline);
  base::Append(file, progressive ? base::ByteSpan(kDcScan) : base::ByteSpan(kSequentialScan));
  file.resize(file.size() + data, 0);
  for (uint64_t i = 1; i < scans; ++i) {
    base::Append(file, progressive ? base::ByteSpan(kRefiningScan) : base::ByteSpan(kSequentialScan));
    if (progressive) file.push_back(0);
  }
  base::Append(file, kJpegEnd);
  return file;
}

// A part of a picture, in pixels.
struct Area {
  uint32_t left = 0, top = 0, width = 0, height = 0;
};

// How far a decoder's channels of a JPEG may lie from ImageMagick's: at most, and on average over all of them.
struct Nearness {
  int largest = 0;
  double mean = 0;
};

struct Ordinary {
  const char* file;
  PictureFormat format;
  uint32_t side = 1024;
  bool everyReader = true;    // else Wine's Imaging Component may refuse it as unknown
  Area frame{};               // a GIF's first frame, where it is smaller than its screen
  Nearness own{}, imaging{};  // a JPEG's, for the picture decoder and for the Imaging Component
};

// A JPEG, with how near to ImageMagick's the picture decoder and the Imaging Component give its channels: a little
// over what each was measured at on it.
constexpr Ordinary Jpeg(const char* file, Nearness own, Nearness imaging, uint32_t side = 1024) {
  return {file, PictureFormat::Jpeg, side, true, {}, own, imaging};
}

// Made with ImageMagick, and with the reference JPEG encoder's tools where a scan script sets the scans.
constexpr Ordinary kOrdinaryPictures[] = {
    {"one-colour.png", PictureFormat::Png},         // RGBA at deflate's densest
    {"interlaced.png", PictureFormat::Png},         // RGBA; its inflated rows outgrow the decoder's first guess
    {"interlaced-16-bit.png", PictureFormat::Png},  // RGBA of 16 bits a sample
    {"palette.png", PictureFormat::Png},            // of 36 colours
    // Measured: the picture decoder at most 2 and 0 to 0.28 on average, the Imaging Component under Wine 2 and 0 to
    // 0.42, but 10 and 0.56 on the subsampled one. A conversion from YCbCr that truncates gives 0.29 to 0.55 on
    // average on the colour ones; a chroma upsampling without the triangle filter, or with its weights on the wrong
    // neighbour, or without the rows above and below, gives 7 to 10 at most and 0.65 to 1.3 on average; red and blue
    // swapped, 16 to 96 and 5.3 to 28.
    Jpeg("one-colour.jpg", {4, 0.05}, {4, 0.05}),        // grey: a bit a block for the DCs, next to none for the rest
    Jpeg("scan-a-component.jpg", {4, 0.05}, {4, 0.1}),   // sequential YCbCr, a scan a component, restarts in each
    Jpeg("progressive.jpg", {4, 0.05}, {4, 0.05}),       // YCbCr without subsampling, in 10 scans
    Jpeg("progressive-grey.jpg", {4, 0.05}, {4, 0.05}),  // in 6 scans
    Jpeg("progressive-cmyk.jpg", {4, 0.05}, {4, 0.4}),   // in 18 scans
    Jpeg("progressive-100-scans.jpg", {4, 0.35}, {4, 0.5}),  // CMYK: the DCs, then a scan for each of 24 coefficients
    Jpeg("subsampled.jpg", {4, 0.12}, {12, 0.7}, 512),       // YCbCr of fine detail, its chroma at half its side
    {"one-colour.gif", PictureFormat::Gif},
    {"colours.gif", PictureFormat::Gif, 160},  // of 256 colours
    // Interlaced, of 2 frames, the first of 60 x 45 at (15, 20) within 100 x 75, around which ImageMagick and the
    // decoder fill the screen each in its own way.
    {"animated.gif", PictureFormat::Gif, 100, /*everyReader=*/true, {15, 20, 60, 45}},
    {"one-colour-8192.gif", PictureFormat::Gif, 8192},  // its codes, at their longest, near the densest
    {"one-colour.tga", PictureFormat::Tga},             // grey, in runs of 128 pixels: the densest
    {"colours.tga", PictureFormat::Tga, 160},           // true colour in runs
    // Of 200 colours, whose colour map holds entries 40 to 239: in rows, with a footer, and in runs, without.
    {"map-from-40.tga", PictureFormat::Tga, 160},
    {"map-from-40-runs.tga", PictureFormat::Tga, 160},
    // Of 3 bytes a colour after the 12-byte header, and of 4 after the 40-byte one.
    {"palette-1-core.bmp", PictureFormat::Bmp},
    {"palette-4-core.bmp", PictureFormat::Bmp},
    {"palette-8-core.bmp", PictureFormat::Bmp},
    {"palette-1-info.bmp", PictureFormat::Bmp},
    {"palette-4-info.bmp", PictureFormat::Bmp},
    {"palette-8-info.bmp", PictureFormat::Bmp},
    // Of spare bytes between a full palette and the pixels, and between the headers and the pixels of 24 bits, of 7 x
    // 5 after a header of each size.
    {"palette-8-core-spare.bmp", PictureFormat::Bmp},
    {"palette-8-info-spare.bmp", PictureFormat::Bmp},
    {"gap-24-12.bmp", PictureFormat::Bmp},
    {"gap-24-40.bmp", PictureFormat::Bmp},
    {"gap-24-56.bmp", PictureFormat::Bmp, 1024, /*everyReader=*/false},
    {"gap-24-108.bmp", PictureFormat::Bmp},
    {"gap-24-124.bmp", PictureFormat::Bmp},
};

std::filesystem::path PicturesFolder() { return SourceFolder() / "tests/support/pictures"; }

// The CRC-32 of each picture's pixels as ImageMagick reads them, and of their centred square, by its file's name.
struct Reference {
  uint32_t pixels = 0, square = 0;
};
std::map<std::string, Reference> ReferencePixels() {
  std::map<std::string, Reference> sums;
  std::istringstream lines(ReadFile(PicturesFolder() / "pixels.txt"));
  std::string pixels, square, file;
  while (lines >> pixels >> square >> file) {
    sums[file] = {static_cast<uint32_t>(std::stoul(pixels, nullptr, 16)),
                  static_cast<uint32_t>(std::stoul(square, nullptr, 16))};
  }
  return sums;
}

// Where a picture lies in what a reader gives of it: the reader's sides, and where the picture's pixel (0, 0) falls in
// them. That is its own pixels, or the centred square of their shorter side, cut from them unscaled where the side is
// within `kLargestSquare`, as it is for every picture compared so.
struct Place {
  uint32_t width = 0, height = 0;
  int64_t left = 0, top = 0;
};
Place PlaceIn(base::ByteSpan bytes, Pixels pixels) {
  constexpr base::PictureFormat kFormats[] = {base::PictureFormat::Png, base::PictureFormat::Jpeg,
                                              base::PictureFormat::Bmp, base::PictureFormat::Tga,
                                              base::PictureFormat::Gif};
  const base::PictureCheck check = base::CheckPicture(bytes, kFormats, std::numeric_limits<uint16_t>::max());
  if (!check.picture) return {};
  const uint32_t width = check.picture->width, height = check.picture->height;
  if (pixels == Pixels::Own) return {width, height};
  const uint32_t side = std::min(width, height);
  return {side, side, -int64_t{(width - side) / 2}, -int64_t{(height - side) / 2}};
}

// The reader's pixels of the picture's area, or none where it gave another size or the area lies outside them.
std::vector<uint8_t> Cut(const ReadPicture& read, Area area, Place place) {
  const int64_t left = place.left + area.left, top = place.top + area.top;
  if (read.width != place.width || read.pixels.size() != size_t{place.width} * place.height * 4 || left < 0 ||
      top < 0 || left + area.width > place.width || top + area.height > place.height) {
    return {};
  }
  std::vector<uint8_t> cut;
  for (int64_t y = top; y < top + area.height; ++y) {
    const auto row = read.pixels.begin() + (y * place.width + left) * 4;
    cut.insert(cut.end(), row, row + area.width * 4);
  }
  return cut;
}

// ImageMagick's pixels of a JPEG at every kSampleStep-th pixel of every kSampleStep-th row from the top left, 8-bit
// RGB, as a binary PPM: samples/NAME.ppm, which scripts/picture-pixels writes.
constexpr uint32_t kSampleStep = 7;
struct Sample {
  uint32_t columns = 0, rows = 0;
  std::string rgb;
};
Sample ReadSample(const std::string& file) {
  std::istringstream ppm(ReadFile(PicturesFolder() / "samples" / (file + ".ppm")));
  std::string magic;
  uint32_t depth = 0;
  Sample sample;
  ppm >> magic >> sample.columns >> sample.rows >> depth;
  ppm.get();  // the one white space before the pixels
  sample.rgb.assign(std::istreambuf_iterator<char>(ppm), {});
  if (magic != "P6" || depth != 255 || sample.rgb.size() != size_t{sample.columns} * sample.rows * 3) return {};
  return sample;
}

// A JPEG's pixels, opaque, within `near` of ImageMagick's at its samples.
void ExpectNearSample(const std::string& file, const ReadPicture& read, Place place, Nearness near) {
  const Sample sample = ReadSample(file);
  ASSERT_NE(sample.columns, 0u) << file << ": no sample in samples/";
  ASSERT_TRUE(read.width == place.width && read.pixels.size() == size_t{place.width} * place.height * 4)
      << file << ": " << read.width << " pixels wide in " << read.pixels.size() << " bytes, not " << place.width << "x"
      << place.height;
  int largest = 0;
  uint64_t total = 0, channels = 0, translucent = 0;
  for (uint32_t row = 0; row < sample.rows; ++row) {
    for (uint32_t column = 0; column < sample.columns; ++column) {
      const int64_t x = place.left + int64_t{column} * kSampleStep, y = place.top + int64_t{row} * kSampleStep;
      if (x < 0 || y < 0 || x >= place.width || y >= place.height) continue;
      const uint8_t* pixel = &read.pixels[(y * place.width + x) * 4];
      const auto* expected = reinterpret_cast<const uint8_t*>(&sample.rgb[(size_t{row} * sample.columns + column) * 3]);
      for (int channel = 0; channel < 3; ++channel) {
        const int difference = std::abs(int{pixel[channel]} - int{expected[channel]});
        largest = std::max(largest, difference);
        total += difference;
      }
      channels += 3;
      translucent += pixel[3] != 255;
    }
  }
  ASSERT_NE(channels, 0u) << file;
  const double mean = static_cast<double>(total) / static_cast<double>(channels);
  EXPECT_LE(largest, near.largest) << file << ": a channel this far from ImageMagick's";
  EXPECT_LE(mean, near.mean) << file << ": channels this far from ImageMagick's on average";
  EXPECT_EQ(translucent, 0u) << file;
}

[[gnu::noinline]] void FillStack(uint8_t pattern) {
  volatile uint8_t bytes[256 << 10];
  for (volatile uint8_t& byte : bytes) byte = pattern;
}

// Decodes with `pattern` left in the heap blocks that were freed last and on the stack below the caller, so that a
// pixel that the decoder does not write shows as what that memory held.
ReadPicture DecodeOverMemoryOf(uint8_t pattern, base::ByteSpan bytes, const PictureDecoder& decode) {
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  for (size_t size = 16; size <= (8 << 20); size *= 2) {
    for (int i = 0; i < 4; ++i) std::fill_n(blocks.emplace_back(new uint8_t[size]).get(), size, pattern);
  }
  blocks.clear();
  FillStack(pattern);
  return decode(bytes);
}

// A JPEG of one grey component of 64 x 64 pixels, whose scans restart every block or never, and the bytes after its
// first scan's header.
base::Bytes UnwrittenJpeg(uint8_t frame, bool restarts, std::initializer_list<uint8_t> afterScan) {
  base::Bytes file = JpegStart({64, 64}, frame);
  if (restarts) file.insert(file.end(), {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01});
  base::Append(file, frame == kProgressive ? base::ByteSpan(kDcScan) : base::ByteSpan(kSequentialScan));
  file.insert(file.end(), afterScan);
  base::Append(file, kJpegEnd);
  return file;
}

// Pixels that name each of the 256 colours, in 16 rows of 16, where the palette holds 2.
base::Bytes PalettePng() {
  base::Bytes png = PngStart({16, 16}, 3);
  AppendPngChunk(png, "PLTE", {255, 0, 0, 0, 0, 255});
  base::Bytes rows;
  for (uint32_t i = 0; i < 256; ++i) {
    if (i % 16 == 0) rows.push_back(0);  // not filtered
    rows.push_back(static_cast<uint8_t>(i));
  }
  AppendPngChunk(png, "IDAT", Stored(rows));
  AppendPngChunk(png, "IEND", {});
  return png;
}

// The same, with the 12-byte header and 3 bytes a colour, or the 40-byte one and 4.
base::Bytes PaletteBmp(bool core) {
  const uint32_t headers = 14 + (core ? 12 : 40), palette = 2 * (core ? 3 : 4);
  base::Bytes file{'B', 'M'};
  for (const uint32_t field : {headers + palette + 256, 0u, headers + palette, headers - 14}) {
    base::AppendLittle(file, field);
  }
  if (core) {
    for (const uint16_t field : {16, 16, 1, 8}) base::AppendLittle(file, field);  // sides, planes, bits a pixel
  } else {
    for (const uint32_t field : {16u, 16u}) base::AppendLittle(file, field);
    base::AppendLittle<uint16_t>(file, 1);
    base::AppendLittle<uint16_t>(file, 8);
    for (const uint32_t field : {0u, 256u, 2835u, 2835u, 2u, 0u}) base::AppendLittle(file, field);
  }
  for (const uint8_t colour : {0, 0, 255, 255, 0, 0}) {
    file.push_back(colour);
    if (!core && (file.size() - headers) % 4 == 3) file.push_back(0);
  }
  for (uint32_t i = 0; i < 256; ++i) file.push_back(static_cast<uint8_t>(i));
  return file;
}

// Of 4 x 1 pixels naming colours 0 to 3 of a table of 2.
base::Bytes PaletteGif() {
  base::Bytes gif = GifPicture({4, 1}, GifCodes(4, 4));
  gif[10] = 0x80;
  gif.erase(gif.begin() + 19, gif.begin() + 25);
  return gif;
}

// Of 5 x 1 pixels, top down, naming colours 0 to 4 of a colour map that holds colours 2 and 3, blue and red.
base::Bytes PaletteTga() {
  base::Bytes tga{0, 1, 1};                                                  // no identifier; colour-mapped, in rows
  for (const uint16_t field : {2, 2}) base::AppendLittle(tga, field);        // the map's first entry, and its entries
  tga.push_back(24);                                                         // bits an entry
  for (const uint16_t field : {0, 0, 5, 1}) base::AppendLittle(tga, field);  // origin, sides
  tga.insert(tga.end(), {8, 0x20, 255, 0, 0, 0, 0, 255});                    // bits an index, top down; the map
  for (uint8_t i = 0; i < 5; ++i) tga.push_back(i);
  return tga;
}

std::vector<std::pair<std::string, base::Bytes>> GreedyPictures() {
  std::vector<std::pair<std::string, base::Bytes>> pictures;
  for (const uint32_t width : {1u, 2u}) {
    // RGBA, each row a filter byte and its pixels; then a chunk that claims 2^30 bytes and ends.
    base::Bytes png = PngStart({width, 1}, 6);
    base::Bytes row(1 + 4 * width, 0x80);
    row[0] = 0;  // not filtered
    AppendPngChunk(png, "IDAT", Stored(row));
    base::AppendBig<uint32_t>(png, 1u << 30);
    base::Append(png, base::AsBytes(std::string_view("IDAT")));
    png.insert(png.end(), {0, 0, 0, 0});
    pictures.emplace_back(std::to_string(width) + " pixels and a chunk of 2^30 bytes", std::move(png));
  }
  base::Bytes png = PngStart({1, 1}, 0);
  AppendPngChunk(png, "IDAT", Inflating((32u << 20) / 258));
  AppendPngChunk(png, "IEND", {});
  pictures.emplace_back("a pixel of data inflating to 32 MiB", std::move(png));
  return pictures;
}

}  // namespace

void CutAndCorrupt(base::ByteSpan sample, const OutsideReader& read) {
  ASSERT_TRUE(read(sample)) << "the valid sample was refused";
  const std::vector<size_t> places = PlacesOutsidePadding(sample);
  std::mt19937 random(1);

  std::vector<size_t> cuts = {0, sample.size() - 1};
  std::ranges::sample(places, std::back_inserter(cuts), kCuts, random);
  for (const size_t length : cuts) {
    // A copy of exactly this length, so that the sanitizer sees a read past its end.
    read(base::Bytes(sample.begin(), sample.begin() + length));
  }

  for (size_t round = 0; round < kOverwrites; ++round) {
    base::Bytes damaged(sample.begin(), sample.end());
    const size_t place = places[random() % places.size()];
    const size_t length = std::min(size_t{1} << random() % 4, damaged.size() - place);
    const uint8_t value = round % 4 == 0 ? random() : kHostileBytes[random() % std::size(kHostileBytes)];
    std::fill_n(&damaged[place], length, value);
    read(damaged);
  }
}

void RefuseOversizedHeaders(const std::vector<PictureFormat>& formats, uint32_t longestSide,
                            const PictureReader& read) {
  for (const PictureFormat format : formats) {
    for (const Claim claim : ClaimsOver(format, longestSide)) {
      const std::string size = std::to_string(claim.width) + "x" + std::to_string(std::abs(int64_t{claim.height}));
      EXPECT_THAT(read(HeaderOf(format, claim)), testing::Optional(testing::HasSubstr(size)))
          << NameOf(format) << " of " << size;
    }
  }
}

void RefuseThinPictures(const std::vector<PictureFormat>& formats, uint32_t longestSide, const PictureReader& read) {
  const uint32_t side = longestSide;
  for (const PictureFormat format : formats) {
    for (const Thin& thin : ThinPictures(format, side)) {
      const uint64_t given = base::PictureBytesGiven();
      const std::string size = std::to_string(thin.claim.width) + "x" + std::to_string(thin.claim.height);
      EXPECT_THAT(read(thin.bytes), testing::Optional(testing::HasSubstr(size + " pixels, which")))
          << NameOf(format) << " " << thin.what << " of " << size << " in " << thin.bytes.size() << " bytes";
      EXPECT_EQ(base::PictureBytesGiven(), given) << NameOf(format) << " " << thin.what;
    }
    for (const Claim claim : {Claim{side, 1}, Claim{1, static_cast<int32_t>(side)}}) {
      EXPECT_EQ(read(Encoded(format, claim)), std::nullopt)
          << NameOf(format) << " of " << claim.width << "x" << claim.height;
    }
  }

  constexpr PictureFormat kAll[] = {PictureFormat::Png, PictureFormat::Jpeg, PictureFormat::Bmp, PictureFormat::Tga,
                                    PictureFormat::Gif};
  std::vector<std::pair<std::string, base::Bytes>> others = OtherFormats();
  for (const PictureFormat format : kAll) {
    if (std::ranges::count(formats, format) == 0) others.emplace_back(NameOf(format), Encoded(format, {2, 2}));
  }
  for (const auto& [name, bytes] : others) {
    const uint64_t given = base::PictureBytesGiven();
    EXPECT_EQ(read(bytes), "unknown image type") << name;
    EXPECT_EQ(base::PictureBytesGiven(), given) << name;
  }
}

void RefuseRepeatedScans(const std::vector<PictureFormat>& formats, uint32_t longestSide, const PictureReader& read) {
  if (std::ranges::count(formats, PictureFormat::Jpeg) == 0) return;
  const Claim claim{longestSide, static_cast<int32_t>(longestSide)};
  const uint64_t data = Densest(PictureFormat::Jpeg, longestSide, longestSide);
  for (const bool progressive : {false, true}) {
    for (const uint64_t scans : progressive ? std::vector<uint64_t>{101, 5000} : std::vector<uint64_t>{2, 1001}) {
      const uint64_t given = base::PictureBytesGiven();
      EXPECT_THAT(read(JpegOfScans(claim, progressive, data, scans)),
                  testing::Optional(testing::StartsWith(std::to_string(scans) + " scans, where")))
          << (progressive ? "progressive" : "sequential") << ", of " << scans << " scans";
      EXPECT_EQ(base::PictureBytesGiven(), given) << scans << " scans";
    }
  }
  // The decoder reports these decoded with pixels that nothing wrote: a component without a scan (its bytes in
  // comments), and a progressive picture stopped before its last pass at a marker that the decoder does not read, or
  // at a second restart after a scan's data.
  const auto withoutScan = [&](uint8_t frame) {
    base::Bytes file = JpegStart(claim, frame);
    for (uint64_t comments = 0; comments < data; comments += 0xFFFF) {
      file.insert(file.end(), {0xFF, 0xFE, 0xFF, 0xFF});
      file.resize(file.size() + 0xFFFD, 0);
    }
    base::Append(file, kJpegEnd);
    return file;
  };
  base::Bytes unread = JpegStart(claim, kProgressive);
  base::Append(unread, kDcScan);
  unread.resize(unread.size() + data, 0);
  unread.insert(unread.end(), {0xFF, 0xF0, 0x00, 0x02});
  base::Append(unread, kJpegEnd);
  base::Bytes restarted(unread.begin(), unread.end() - 6);  // after its one restart there, another
  restarted.insert(restarted.end(), {0xFF, 0xD0, 0xFF, 0xD1});
  base::Append(restarted, kJpegEnd);
  const std::pair<base::Bytes, std::string> unwritten[] = {
      {withoutScan(kBaseline), "component 1 without a scan"},
      {withoutScan(kProgressive), "component 1 without the first bits of its DC coefficients"},
      {unread, "marker 0xF0, where the decoder stops"},
      {restarted, "marker 0xD1, where the decoder stops"},
  };
  for (const auto& [file, refusal] : unwritten) {
    const uint64_t given = base::PictureBytesGiven();
    EXPECT_THAT(read(file), testing::Optional(testing::StartsWith(refusal))) << refusal;
    EXPECT_EQ(base::PictureBytesGiven(), given) << refusal;
  }
}

void TakeOrdinaryPictures(const std::vector<PictureFormat>& formats, uint32_t longestSide, const PictureDecoder& decode,
                          Pixels pixels, JpegDecoder jpegs) {
  const std::map<std::string, Reference> references = ReferencePixels();
  for (const Ordinary& picture : kOrdinaryPictures) {
    if (std::ranges::count(formats, picture.format) == 0 || picture.side > longestSide) continue;
    const std::string bytes = ReadFile(PicturesFolder() / picture.file);
    ASSERT_FALSE(bytes.empty()) << picture.file;
    const ReadPicture read = DecodeOverMemoryOf(0x5A, base::AsBytes(bytes), decode);
    if (platform::kWindows && !picture.everyReader && read.refusal == "no decoder of the Imaging Component reads it") {
      continue;
    }
    EXPECT_EQ(read.refusal, std::nullopt) << picture.file;
    if (read.refusal) continue;
    if (picture.format == PictureFormat::Jpeg) {
      ExpectNearSample(picture.file, read, PlaceIn(base::AsBytes(bytes), pixels),
                       jpegs == JpegDecoder::Own ? picture.own : picture.imaging);
      continue;
    }
    const auto reference = references.find(picture.file);
    ASSERT_NE(reference, references.end()) << picture.file << ": no line in pixels.txt";
    if (picture.frame.width != 0) {
      // The Imaging Component gives the first frame alone, whose centred square the photo reader then scales to the
      // screen's shorter side, at which ImageMagick's pixels are not to be had.
      if (platform::kWindows && pixels == Pixels::Square) continue;
      const Area frame = picture.frame;
      const Place place = platform::kWindows
                              ? Place{frame.width, frame.height, -int64_t{frame.left}, -int64_t{frame.top}}
                              : PlaceIn(base::AsBytes(bytes), pixels);
      EXPECT_EQ(base::Crc32(Cut(read, frame, place)), reference->second.pixels)
          << picture.file << ": not the pixels of its first frame that ImageMagick reads";
    } else {
      EXPECT_EQ(base::Crc32(read.pixels), pixels == Pixels::Own ? reference->second.pixels : reference->second.square)
          << picture.file << ": not the pixels ImageMagick reads";
    }
  }
}

// JPEGs whose restart interval ends before the decoder's reading of the data has reached its marker, past bytes that
// are no data of the interval: the decoder ends the scan there, passes over the bytes to the marker as its one restart
// after a scan, and stops at what follows, which the check can't tell from a scan that goes on without decoding it.
namespace {
std::vector<std::pair<std::string, base::Bytes>> JunkBeforeRestarts() {
  const std::initializer_list<uint8_t> junk = {0, 0, 0, 0, 0, 0xFF, 0xD0, 0, 0xFF, 0xD1};
  return {
      {"bytes before a restart, progressive", UnwrittenJpeg(kProgressive, true, junk)},
      {"bytes before a restart, progressive, with more restarts after it",
       UnwrittenJpeg(kProgressive, true, {0, 0, 0, 0, 0, 0xFF, 0xD0, 0, 0xFF, 0xD1, 0, 0xFF, 0xD2, 0, 0xFF, 0xD3})},
      {"bytes before a restart, sequential", UnwrittenJpeg(kBaseline, true, junk)},
  };
}
}  // namespace

void WriteEveryPixel(const std::vector<PictureFormat>& formats, const PictureDecoder& decode) {
  // Data for 64 blocks, at 2 bits each in a sequential scan, and 1 in a progressive scan of the DC coefficients.
  const std::initializer_list<uint8_t> blocks = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::tuple<PictureFormat, std::string, base::Bytes> cases[] = {
      {PictureFormat::Jpeg, "a restart interval without its markers", UnwrittenJpeg(kBaseline, true, blocks)},
      {PictureFormat::Jpeg, "a restart interval without its markers, progressive",
       UnwrittenJpeg(kProgressive, true, blocks)},
      {PictureFormat::Jpeg, "two restarts after a progressive scan",
       UnwrittenJpeg(kProgressive, false, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD0, 0xFF, 0xD1})},
      {PictureFormat::Png, "colours past its palette", PalettePng()},
      {PictureFormat::Bmp, "colours past its palette of 3 bytes a colour", PaletteBmp(/*core=*/true)},
      {PictureFormat::Bmp, "colours past its palette of 4 bytes a colour", PaletteBmp(/*core=*/false)},
      {PictureFormat::Gif, "colours past its table", PaletteGif()},
      {PictureFormat::Tga, "colours before and past its colour map", PaletteTga()},
  };
  for (const auto& [format, what, bytes] : cases) {
    if (std::ranges::count(formats, format) == 0) continue;
    const ReadPicture first = DecodeOverMemoryOf(0x5A, bytes, decode), second = DecodeOverMemoryOf(0xA5, bytes, decode);
    EXPECT_EQ(first.refusal.has_value(), second.refusal.has_value()) << NameOf(format) << " of " << what;
    EXPECT_TRUE(first.pixels == second.pixels) << NameOf(format) << " of " << what << ": pixels that nothing wrote";
  }
  for (const auto& [what, bytes] : JunkBeforeRestarts()) {
    if (std::ranges::count(formats, PictureFormat::Jpeg) == 0) continue;
    const ReadPicture first = DecodeOverMemoryOf(0x5A, bytes, decode), second = DecodeOverMemoryOf(0xA5, bytes, decode);
    EXPECT_EQ(first.refusal.has_value(), second.refusal.has_value()) << "JPEG of " << what;
    EXPECT_TRUE(first.pixels == second.pixels) << "JPEG of " << what << ": pixels that nothing wrote";
  }
}

base::Bytes EncodedPicture(PictureFormat format, uint32_t width, uint32_t height) {
  return Encoded(format, {width, static_cast<int32_t>(height)});
}

void RefuseGreedyPictures(const PictureReader& read) {
  constexpr uint64_t kFewMiB = 4 << 20;
  for (const auto& [what, bytes] : GreedyPictures()) {
    const uint64_t given = base::PictureBytesGiven();
    EXPECT_THAT(read(bytes), testing::Optional(testing::HasSubstr("pixels"))) << what;
    EXPECT_LT(base::PictureBytesGiven() - given, kFewMiB) << what;
  }
}

}  // namespace test
