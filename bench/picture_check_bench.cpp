// The picture check's cost, and the decoder's on the costliest pictures that the check lets through.
//
// Refusing a JPEG of the costliest scan headers that the check reads, headers of a scan each that the decoder takes, of
// no data, to the end of the file, may cost at most a few times loading an ordinary JPEG of as many bytes, which is
// what a user waits for the one as for the other. The check's pass over a scan's coded data is no yardstick: it is a
// search for one byte value, and a faster search would fail the row with no change to the headers' cost.
//
// Loading the costliest GIF and PNG of 1024 x 1024 that a reader can build within the limits may cost at most a few
// times an ordinary picture of that size, of some 1 MiB: for a GIF, a MiB of clear codes of a bit each before the
// codes of its pixels; for a PNG, a MiB of empty deflate blocks of each kind (those of codes of their own refused
// past the decoder's bound), or of empty data chunks, before its data, or its data in the most blocks of codes of
// their own that the decoder takes. Checking an ordinary GIF, whose codes the check follows, may cost at most half of
// decoding it. A GIF of a frame of a pixel after 8 MiB of clear codes of a bit may cost at most a few times a GIF of
// noise of as many bytes.
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/bytes.h"
#include "base/crc32.h"
#include "base/picture_check.h"
#include "bench/report.h"

namespace {

using Microseconds = std::chrono::duration<double, std::micro>;

constexpr double kLimit = 4;
constexpr double kPictureLimit = 4;
constexpr double kGifCheckLimit = 0.5;
// A picture of tiny rows stored as it is costs little more than a copy, and an encoder that flushes a block of codes of
// its own after each row of some 30 bytes costs as much for each as the empty ones the decoder takes.
constexpr double kTallStoredLimit = 12;
constexpr size_t kPrefix = 1 << 20;
constexpr size_t kClears = 8 << 20;
constexpr uint32_t kSide = 1024;
constexpr int kRounds = 5;
constexpr base::PictureFormat kJpeg[] = {base::PictureFormat::Jpeg};
constexpr base::PictureFormat kPictures[] = {base::PictureFormat::Png, base::PictureFormat::Gif};

// A grey 16 x 16 baseline frame, `scans` after it, and the end of the picture.
std::string Jpeg(const std::string& scans) {
  return std::string("\xFF\xD8\xFF\xC0\0\x0B\x08\0\x10\0\x10\x01\x01\x11\0", 15) + scans + "\xFF\xD9";
}

// The best of `rounds` runs of `work`, which must give true.
bool Time(const std::function<bool()>& work, Microseconds& best) {
  const auto start = std::chrono::steady_clock::now();
  const bool done = work();
  best = std::min<Microseconds>(best, std::chrono::steady_clock::now() - start);
  return done;
}

bool Loads(const std::string& file, std::span<const base::PictureFormat> formats = kPictures) {
  return base::LoadPicture(base::AsBytes(file), formats, 8192).pixels != nullptr;
}

// A JPEG of RGB noise of 2048 x 2048 at the writer's best quality, which codes each colour at full size: the fewest
// pixels, and so the least decoding, for its bytes.
std::string NoiseJpeg() {
  constexpr int kJpegSide = 2048, kBestQuality = 100;
  std::mt19937 random(1);
  std::vector<uint8_t> pixels(size_t{kJpegSide} * kJpegSide * 3);
  for (uint8_t& sample : pixels) sample = static_cast<uint8_t>(random());
  std::string jpeg;
  stbi_write_jpg_to_func([](void* target, void* data,
                            int size) { static_cast<std::string*>(target)->append(static_cast<char*>(data), size); },
                         &jpeg, kJpegSide, kJpegSide, 3, pixels.data(), kBestQuality);
  return jpeg;
}

// Bits as deflate and LZW pack them: from the lowest bit of each byte up.
class Bits {
 public:
  void Put(uint32_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Bit(value >> i & 1);
  }
  // A Huffman code, highest bit first.
  void Code(uint32_t code, uint32_t count) {
    for (uint32_t i = count; i > 0; --i) Bit(code >> (i - 1) & 1);
  }
  void Align() {
    while (used_ != 0) Bit(0);
  }
  size_t Size() const { return bytes_.size(); }
  bool Aligned() const { return used_ == 0; }
  std::string Take() {
    Align();
    return std::move(bytes_);
  }

 private:
  void Bit(uint32_t bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<char>(bytes_.back() | bit << used_);
    used_ = (used_ + 1) % 8;
  }
  std::string bytes_;
  uint32_t used_ = 0;
};

void Chunk(std::string& png, const char* type, const std::string& data) {
  std::string chunk(4, '\0');
  base::StoreBig(chunk.data(), static_cast<uint32_t>(data.size()));
  chunk.append(type, 4).append(data);
  const std::string typed = chunk.substr(4);
  std::string crc(4, '\0');
  base::StoreBig(crc.data(), base::Crc32(base::AsBytes(typed)));
  png += chunk + crc;
}

// A PNG whose data chunks are `chunks`, of RGBA at 1024 x 1024 or of the shape given.
std::string Png(const std::vector<std::string>& chunks, uint32_t width = kSide, uint32_t height = kSide,
                char colours = 6, char interlace = 0) {
  std::string png("\x89PNG\r\n\x1A\n", 8), header(13, '\0');
  base::StoreBig(&header[0], width);
  base::StoreBig(&header[4], height);
  header[8] = 8;
  header[9] = colours;
  header[12] = interlace;
  Chunk(png, "IHDR", header);
  for (const std::string& data : chunks) Chunk(png, "IDAT", data);
  Chunk(png, "IEND", {});
  return png;
}

// The data of the PNG that the writer makes of these pixels, as its one chunk holds it.
std::string WrittenData(const std::vector<uint8_t>& pixels, uint32_t side = kSide) {
  std::string png;
  stbi_write_png_to_func([](void* target, void* data,
                            int size) { static_cast<std::string*>(target)->append(static_cast<char*>(data), size); },
                         &png, static_cast<int>(side), static_cast<int>(side), 4, pixels.data(),
                         static_cast<int>(side * 4));
  const size_t type = png.find("IDAT");
  uint32_t length = 0;
  for (size_t i = type - 4; i < type; ++i) length = length << 8 | static_cast<uint8_t>(png[i]);
  return png.substr(type + 4, length);
}

// Empty deflate blocks before the picture's own, after a zlib header and up to a stored block that ends on a byte.
std::string EmptyBlocksBefore(const std::string& data, const std::function<void(Bits&)>& block) {
  Bits bits;
  bits.Put(0x78, 8);
  bits.Put(0x01, 8);
  while (bits.Size() < kPrefix) block(bits);
  bits.Put(0, 3);
  bits.Align();
  bits.Put(0xFFFF0000, 32);
  return bits.Take() + data.substr(2);
}

void EmptyFixed(Bits& bits) {
  bits.Put(0, 1);
  bits.Put(1, 2);
  bits.Code(0, 7);  // the end of the block
}

void EmptyStored(Bits& bits) {
  bits.Put(0, 3);
  bits.Align();
  bits.Put(0xFFFF0000, 32);
}

// The smallest dynamic block: 257 lengths and a distance, coded with lengths for 18 (a run of zeros), 0 and 8; then
// 256 zeros, 8 for the end of the block, and no distance code.
void EmptyDynamic(Bits& bits) {
  bits.Put(0, 1);
  bits.Put(2, 2);
  bits.Put(0, 5);
  bits.Put(0, 5);
  bits.Put(1, 4);  // 5 code lengths: 16, 17, 18, 0, 8
  for (const uint32_t length : {0, 0, 1, 2, 2}) bits.Put(length, 3);
  bits.Code(0, 1);
  bits.Put(127, 7);  // 138 zeros
  bits.Code(0, 1);
  bits.Put(107, 7);  // 118 zeros
  bits.Code(3, 2);   // 8, for the end of the block
  bits.Code(2, 2);   // 0, for the one distance
  bits.Code(0, 8);   // the end of the block
}

// A grey interlaced picture of 1 x `height`, its data `raw` (a filter byte and a pixel a row, in the passes' order) in
// stored blocks: after as many empty dynamic blocks as the decoder takes, one a row for every 32 bytes of the stream
// and one for every 128 bytes of data, when `most` is set; else alone, as an encoder that does not compress stores it.
std::string TallPng(uint32_t height, const std::string& raw, bool most) {
  Bits bits;
  bits.Put(0x78, 8);
  bits.Put(0x01, 8);
  const auto size = [&](size_t blocks) { return blocks * 15 / 2 + raw.size() + raw.size() / 65535 * 5 + 16; };
  const size_t bound = 16 + raw.size() / 128;
  size_t blocks = 0;
  while (most && blocks + 1 <= bound + std::min<size_t>(2 * height, size(blocks + 1) / 32)) {
    EmptyDynamic(bits);
    ++blocks;
  }
  for (size_t at = 0; at < raw.size(); at += 65535) {
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(65535, raw.size() - at));
    bits.Put(at + length == raw.size() ? 1 : 0, 1);
    bits.Put(0, 2);
    bits.Align();
    bits.Put(length, 16);
    bits.Put(~length & 0xFFFF, 16);
    for (size_t i = at; i < at + length; ++i) bits.Put(static_cast<uint8_t>(raw[i]), 8);
  }
  uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  std::string data = bits.Take(), adler(4, '\0');
  base::StoreBig(adler.data(), b << 16 | a);
  return Png({data + adler}, 1, height, 0, 1);
}

// The most dynamic blocks that the decoder takes, each of its own codes for a zero and a copy of 127 bytes from one
// back, so that it holds 128 bytes of data: 281 lengths (1 for the copy, 2 for the zero and the end of the block) and
// a distance of 1, coded with lengths for 18 (a run of zeros), 1 and 2.
std::string DynamicBlocks(uint64_t bytes) {
  Bits bits;
  bits.Put(0x78, 8);
  bits.Put(0x01, 8);
  for (uint64_t block = 0; block < bytes / 128; ++block) {
    bits.Put(block + 1 == bytes / 128 ? 1 : 0, 1);
    bits.Put(2, 2);
    bits.Put(24, 5);
    bits.Put(0, 5);
    bits.Put(14, 4);  // 18 code lengths, to 1
    for (uint32_t i = 0; i < 18; ++i) bits.Put(i == 2 ? 1 : i == 15 || i == 17 ? 2 : 0, 3);
    const auto zeros = [&](uint32_t count) {
      bits.Code(0, 1);
      bits.Put(count - 11, 7);
    };
    bits.Code(3, 2);  // the zero: 2
    zeros(138);
    zeros(117);
    bits.Code(3, 2);  // the end of the block: 2
    zeros(23);
    bits.Code(2, 2);  // 280, a copy of 115 to 130 bytes: 1
    bits.Code(2, 2);  // the distance of 1: 1
    bits.Code(2, 2);  // the zero
    bits.Code(0, 1);  // a copy of 127
    bits.Put(12, 4);
    bits.Code(0, 1);  // from 1 back
    bits.Code(3, 2);  // the end of the block
  }
  return bits.Take();
}

// A square GIF of 1024 x 1024 (or the side given) in 2 colours (or 256), of the codes given, each followed as the
// decoder follows it: its string's length, the table's new entry (none for the first code after a clear), and the
// growth of codes by a bit.
class GifCodes {
 public:
  explicit GifCodes(uint32_t rootBits, uint32_t side = kSide)
      : rootBits_(rootBits), codeBits_(rootBits + 1), side_(side), lengths_(4096, 1) {
    Clear();
  }

  void Clear() {
    bits_.Put(1u << rootBits_, codeBits_);
    codeBits_ = rootBits_ + 1;
    next_ = (1u << rootBits_) + 2;
    previous_ = -1;
  }
  // The pixels that the code draws.
  uint32_t Draw(uint32_t code) {
    bits_.Put(code, codeBits_);
    if (previous_ >= 0 && next_ < 4096) lengths_[next_++] = lengths_[static_cast<size_t>(previous_)] + 1;
    previous_ = code;
    if ((next_ & ((1u << codeBits_) - 1)) == 0 && next_ < 4096) ++codeBits_;
    return lengths_[code];
  }
  // The code of the longest string that the codes' width can name now: the next free one, a pixel longer than the
  // last code's string.
  uint32_t Longest() const { return previous_ >= 0 && next_ < (1u << codeBits_) ? next_ : 0; }
  bool Full() const { return next_ >= 4095; }
  uint32_t Next() const { return next_; }
  size_t Size() const { return bits_.Size(); }

  // The codes, ended by the end code; or, while codes of a bit cannot name it (a root of no bits, before the table's
  // second entry), by the end of the data, the last byte filled with clear codes, as its 0s would be codes of pixels.
  std::string File() {
    const uint32_t end = (1u << rootBits_) + 1;
    if (end >> codeBits_ == 0) {
      bits_.Put(end, codeBits_);
    } else {
      while (!bits_.Aligned()) Clear();
    }
    const std::string data = bits_.Take();
    const uint8_t flags = static_cast<uint8_t>(0x80 | (rootBits_ <= 1 ? 0 : rootBits_ - 1));
    const char low = static_cast<char>(side_ & 0xFF), high = static_cast<char>(side_ >> 8);
    std::string file("GIF89a", 6);
    file += {low, high, low, high, static_cast<char>(flags), 0, 0};
    file.append(3 * (2u << (flags & 7)), '\x40');
    file += {0x2C, 0, 0, 0, 0, low, high, low, high, 0, static_cast<char>(rootBits_)};
    for (size_t at = 0; at < data.size(); at += 255) {
      const std::string block = data.substr(at, 255);
      file += static_cast<char>(block.size()) + block;
    }
    return file + std::string("\0;", 2);
  }

 private:
  Bits bits_;
  uint32_t rootBits_, codeBits_, side_, next_ = 0;
  int64_t previous_ = -1;
  std::vector<uint32_t> lengths_;
};

}  // namespace

int main() {
  bench::Report report;
  // `costly` gives whether it was taken, which must be `taken`: a row names what it times.
  const auto compare = [&](const char* what, const char* against, const std::function<bool()>& costly,
                           const std::function<bool()>& ordinary, double goal, bool taken = true) {
    // The two are timed in turns, and the best round of each counts, so that other load on the machine falls out.
    Microseconds costlyTime = Microseconds::max(), ordinaryTime = Microseconds::max();
    for (int round = 0; round < kRounds; ++round) {
      if (Time(costly, costlyTime) != taken) {
        std::fprintf(stderr, "%s was %s, so it is not what its row times\n", what, taken ? "refused" : "taken");
        std::exit(EXIT_FAILURE);
      }
      if (!Time(ordinary, ordinaryTime)) {
        std::fprintf(stderr, "%s was not taken, so it was not timed\n", against);
        std::exit(EXIT_FAILURE);
      }
    }
    report.AtMost(what, against, costlyTime / ordinaryTime, goal);
  };

  // The headers of scans of the one component, each of no data, which the walk reads to the end, and after which the
  // check refuses the picture's scans as more than a sequential picture has; as many bytes as an ordinary JPEG.
  const std::string ordinaryJpeg = NoiseJpeg();
  std::string headers;
  while (headers.size() + 10 < ordinaryJpeg.size()) headers.append("\xFF\xDA\0\x08\x01\x01\0\0\x3F\0", 10);
  const std::string empty = Jpeg(headers);
  const auto checks = [](const std::string& file, std::span<const base::PictureFormat> formats) {
    return [&file, formats] {
      return base::CheckPicture(base::AsBytes(file), formats, 8192).outcome == base::PictureCheck::Outcome::Taken;
    };
  };
  compare(("refusing " + std::to_string(empty.size() >> 20) + " MiB of the headers of scans of no data").c_str(),
          ("a 2048 x 2048 JPEG of noise, of " + std::to_string(ordinaryJpeg.size() >> 20) + " MiB").c_str(),
          [&] { return Loads(empty, kJpeg); }, [&] { return Loads(ordinaryJpeg, kJpeg); }, kPictureLimit, false);

  // Ordinary pictures of 1024 x 1024 of some 1 MiB: a PNG of noise of 2 levels in two channels, as its writer
  // compresses it, and a GIF of noise of 256 colours, a code a pixel.
  std::mt19937 random(1);
  std::vector<uint8_t> noise(size_t{kSide} * kSide * 4);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i % 4 < 2 ? random() % 2 * 255 : 0x80);
  const std::string ordinaryPng = Png({WrittenData(noise)});
  const auto noiseGif = [&random](uint32_t side) {
    GifCodes codes(8, side);
    for (uint64_t pixel = 0; pixel < uint64_t{side} * side; ++pixel) {
      if (codes.Next() == 510) codes.Clear();
      codes.Draw(random() % 256);
    }
    return codes.File();
  };
  const std::string ordinaryGif = noiseGif(kSide);

  const std::string flat = WrittenData(std::vector<uint8_t>(size_t{kSide} * kSide * 4, 0x40));
  std::vector<std::string> manyChunks(kPrefix / 12);
  manyChunks.push_back(flat);
  const std::tuple<const char*, std::string, bool> pngs[] = {
      {"refusing a 1024 x 1024 PNG after 1 MiB of empty dynamic blocks", Png({EmptyBlocksBefore(flat, EmptyDynamic)}),
       false},
      {"a 1024 x 1024 PNG of a dynamic block every 128 bytes", Png({DynamicBlocks((1 + 4 * kSide) * kSide)}), true},
      {"a 1024 x 1024 PNG after 1 MiB of empty fixed blocks", Png({EmptyBlocksBefore(flat, EmptyFixed)}), true},
      {"a 1024 x 1024 PNG after 1 MiB of empty stored blocks", Png({EmptyBlocksBefore(flat, EmptyStored)}), true},
      {"a 1024 x 1024 PNG after 1 MiB of empty data chunks", Png(manyChunks), true},
  };
  const std::string againstPng = "a PNG of noise, of " + std::to_string(ordinaryPng.size() >> 10) + " KiB";
  for (const auto& [what, png, taken] : pngs) {
    compare(
        what, againstPng.c_str(), [&png] { return Loads(png); }, [&] { return Loads(ordinaryPng); }, kPictureLimit,
        taken);
  }
  // A picture of 1 x 8192, the tallest, as many rows as a side may have, after the most empty dynamic blocks that the
  // decoder takes, against a square PNG of noise of as many bytes, and against the same picture stored as it is.
  std::string tallRaw;
  for (uint32_t row = 0; row < 8192; ++row) tallRaw += {'\0', static_cast<char>(random())};
  const std::string tall = TallPng(8192, tallRaw, true), tallStored = TallPng(8192, tallRaw, false);
  uint32_t side = 8;
  std::string squarePng;
  while (squarePng.size() < tall.size()) {
    squarePng =
        Png({WrittenData(std::vector<uint8_t>(noise.begin(), noise.begin() + side * side * 4), side)}, side, side);
    ++side;
  }
  const std::string tallWhat =
      "a 1 x 8192 PNG of " + std::to_string(tall.size() >> 10) + " KiB after the most empty dynamic blocks taken";
  compare(
      tallWhat.c_str(), ("a PNG of noise, of " + std::to_string(squarePng.size() >> 10) + " KiB").c_str(),
      [&] { return Loads(tall); }, [&] { return Loads(squarePng); }, kPictureLimit);
  compare(
      tallWhat.c_str(), "the same stored", [&] { return Loads(tall); }, [&] { return Loads(tallStored); },
      kTallStoredLimit);

  // A bit a clear code, of a table of one colour, then the frame's pixels in the longest strings that can be named.
  GifCodes clears(0);
  while (clears.Size() < kPrefix) clears.Clear();
  for (uint64_t drawn = 0; drawn < uint64_t{kSide} * kSide;) {
    if (clears.Full()) clears.Clear();
    drawn += clears.Draw(clears.Longest());
  }
  const std::string costlyGif = clears.File();
  const std::string againstGif = "a GIF of noise, of " + std::to_string(ordinaryGif.size() >> 10) + " KiB";
  compare(
      "a 1024 x 1024 GIF after 1 MiB of clear codes of a bit", againstGif.c_str(), [&] { return Loads(costlyGif); },
      [&] { return Loads(ordinaryGif); }, kPictureLimit);
  compare(
      "checking an ordinary GIF", ("loading " + againstGif).c_str(), checks(ordinaryGif, kPictures),
      [&] { return Loads(ordinaryGif); }, kGifCheckLimit);

  // Clear codes of a bit before the one pixel of the frame, against a square GIF of noise of 9 bits a pixel, of a side
  // that gives at least as many bytes.
  GifCodes smallClears(0, 1);
  while (smallClears.Size() < kClears) smallClears.Clear();
  smallClears.Draw(0);
  const std::string smallGif = smallClears.File();
  std::string largeGif;
  for (auto side = static_cast<uint32_t>(std::sqrt(smallGif.size() * 8 / 9.0)); largeGif.size() < smallGif.size();
       ++side) {
    largeGif = noiseGif(side);
  }
  compare(
      "a 1 x 1 GIF of 8 MiB of clear codes of a bit",
      ("a GIF of noise, of " + std::to_string(largeGif.size() >> 10) + " KiB").c_str(), [&] { return Loads(smallGif); },
      [&] { return Loads(largeGif); }, kLimit);
  return report.ExitCode();
}
