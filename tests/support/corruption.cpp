#include "tests/support/corruption.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string_view>

#include "base/crc32.h"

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

// Grey, so that a decoder's own limit of bytes does not refuse it first; its one data chunk is empty.
base::Bytes PngHeader(Claim claim) {
  base::Bytes header{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  base::Bytes size;
  base::AppendBig(size, claim.width);
  base::AppendBig(size, claim.height);
  size.insert(size.end(), {8, 0, 0, 0, 0});  // 8 bits, grey
  AppendPngChunk(header, "IHDR", size);
  AppendPngChunk(header, "IDAT", {});
  AppendPngChunk(header, "IEND", {});
  return header;
}

// Grey, with the tables that a scan needs, and a scan without data.
base::Bytes JpegHeader(Claim claim) {
  base::Bytes header{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  header.insert(header.end(), 64, 1);
  header.insert(header.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08});
  base::AppendBig(header, static_cast<uint16_t>(claim.height));
  base::AppendBig(header, static_cast<uint16_t>(claim.width));
  header.insert(header.end(), {0x01, 0x01, 0x11, 0x00});
  for (const uint8_t table : {0x00, 0x10}) {  // DC, then AC: one code of one bit
    header.insert(header.end(), {0xFF, 0xC4, 0x00, 0x14, table, 0x01});
    header.insert(header.end(), 16, 0);
  }
  header.insert(header.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0xFF, 0xD9});
  return header;
}

base::Bytes BmpHeader(Claim claim) {
  constexpr uint32_t kHeaders = 14 + 40;
  base::Bytes header{'B', 'M'};
  for (const uint32_t field : {kHeaders, 0u, kHeaders, 40u}) base::AppendLittle(header, field);
  base::AppendLittle(header, claim.width);
  base::AppendLittle(header, claim.height);
  base::AppendLittle<uint16_t>(header, 1);   // planes
  base::AppendLittle<uint16_t>(header, 24);  // bits a pixel
  for (const uint32_t field : {0u, 0u, 2835u, 2835u, 0u, 0u}) base::AppendLittle(header, field);
  return header;
}

base::Bytes TgaHeader(Claim claim) {
  base::Bytes header{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // true colour, not compressed
  base::AppendLittle(header, static_cast<uint16_t>(claim.width));
  base::AppendLittle(header, static_cast<uint16_t>(claim.height));
  header.insert(header.end(), {32, 8});
  return header;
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
  constexpr const char* kNames[] = {"PNG", "JPEG", "BMP", "TGA"};
  for (const PictureFormat format : formats) {
    for (const Claim claim : ClaimsOver(format, longestSide)) {
      const base::Bytes header = format == PictureFormat::Png    ? PngHeader(claim)
                                 : format == PictureFormat::Jpeg ? JpegHeader(claim)
                                 : format == PictureFormat::Bmp  ? BmpHeader(claim)
                                                                 : TgaHeader(claim);
      const std::string size = std::to_string(claim.width) + "x" + std::to_string(std::abs(int64_t{claim.height}));
      EXPECT_THAT(read(header), testing::Optional(testing::HasSubstr(size)))
          << kNames[static_cast<size_t>(format)] << " of " << size;
    }
  }
}

}  // namespace test
