// The picture check's cost, and the decoder's on costly pictures that the check lets through.
//
// Refusing a JPEG of the costliest scan headers that the check reads, headers of a scan each that the decoder takes, of
// no data, to the end of the file, may cost at most a few times loading an ordinary JPEG of as many bytes, which is
// what a user waits for the one as for the other. The check's pass over a scan's coded data is no yardstick: it is a
// search for one byte value, and a faster search would fail the row with no change to the headers' cost.
//
// Loading the costliest GIF of 1024 x 1024 that a reader can build within the limits may cost at most a few times an
// ordinary picture of that size, of some 1 MiB: a MiB of clear codes of a bit each before the codes of its pixels. So
// may a PNG of a MiB of empty deflate blocks of each kind, or of empty data chunks, before its data. A PNG of as many
// blocks of codes of their own as the decoder takes, each of the codes of fewest bytes, or of the largest codes and
// followed by an empty block of fixed codes, at 1 x 8192 and at 1024 x 1024, may cost at most a few times a PNG of
// noise of about its bytes. Checking an ordinary GIF, whose codes the check follows, may cost at most half of decoding
// it. A GIF of a frame of a pixel after 8 MiB of clear codes of a bit may cost at most a few times a GIF of noise of as
// many bytes.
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

// The canonical codes of the code lengths, as deflate gives them.
std::vector<uint32_t> Codes(const std::vector<uint8_t>& lengths) {
  uint32_t counts[16] = {}, next[16] = {};
  for (const uint8_t length : lengths) ++counts[length];
  counts[0] = 0;
  for (uint32_t bits = 1, code = 0; bits < 16; ++bits) next[bits] = code = (code + counts[bits - 1]) << 1;
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i) codes[i] = lengths[i] ? next[lengths[i]]++ : 0;
  return codes;
}

// A block's codes of its own: the lengths of its literals and lengths, and of its distances.
struct OwnCodes {
  std::vector<uint8_t> literals, distances;
};

// The header of a block of its own codes, not the last: its code lengths sent as runs of zeros (17 and 18), runs of
// the length before (16) and lengths, each of these in a code of as few bits for each as their number needs.
void OwnCodesHeader(Bits& bits, const OwnCodes& codes) {
  std::vector<uint8_t> lengths = codes.literals;
  lengths.insert(lengths.end(), codes.distances.begin(), codes.distances.end());
  std::vector<std::pair<uint32_t, uint32_t>> sent;  // each symbol of the code-length code, and its extra bits
  for (size_t at = 0; at < lengths.size();) {
    size_t run = 1;
    while (at + run < lengths.size() && lengths[at + run] == lengths[at]) ++run;
    if (lengths[at] == 0 && run >= 11) {
      run = std::min<size_t>(run, 138);
      sent.emplace_back(18, run - 11);
    } else if (lengths[at] == 0 && run >= 3) {
      run = std::min<size_t>(run, 10);
      sent.emplace_back(17, run - 3);
    } else if (at > 0 && lengths[at] == lengths[at - 1] && run >= 3) {
      run = std::min<size_t>(run, 6);
      sent.emplace_back(16, run - 3);
    } else {
      run = 1;
      sent.emplace_back(lengths[at], 0);
    }
    at += run;
  }
  constexpr uint32_t kOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::vector<uint8_t> lengthBits(19, 0);
  uint32_t used = 0;
  for (const auto& [symbol, extra] : sent) used += lengthBits[symbol] == 0 ? (lengthBits[symbol] = 1) : 0;
  const auto width = static_cast<uint8_t>(std::max(1, static_cast<int>(std::ceil(std::log2(used)))));
  for (uint8_t& length : lengthBits) length = length ? width : 0;
  uint32_t count = 4;
  for (uint32_t i = 0; i < 19; ++i) count = lengthBits[kOrder[i]] ? std::max(count, i + 1) : count;
  bits.Put(0, 1);
  bits.Put(2, 2);
  bits.Put(static_cast<uint32_t>(codes.literals.size() - 257), 5);
  bits.Put(static_cast<uint32_t>(codes.distances.size() - 1), 5);
  bits.Put(count - 4, 4);
  for (uint32_t i = 0; i < count; ++i) bits.Put(lengthBits[kOrder[i]], 3);
  const std::vector<uint32_t> lengthCodes = Codes(lengthBits);
  constexpr uint32_t kExtraBits[] = {2, 3, 7};
  for (const auto& [symbol, extra] : sent) {
    bits.Code(lengthCodes[symbol], lengthBits[symbol]);
    if (symbol >= 16) bits.Put(extra, kExtraBits[symbol - 16]);
  }
}

// The cheapest codes in bytes that send a zero, and a copy of the length code given (none for 0) from one back: of 8
// bits each, which the code-length code sends among its first 5.
OwnCodes CheapestCodes(uint32_t copy) {
  OwnCodes codes{std::vector<uint8_t>(std::max(copy + 1, 257u), 0), {8}};
  codes.literals[0] = codes.literals[256] = 8;
  if (copy != 0) codes.literals[copy] = 8;
  return codes;
}

// The largest codes: every literal and length, of 8 and 9 bits, and every distance, of 5.
OwnCodes LargestCodes() {
  OwnCodes codes{std::vector<uint8_t>(286, 8), std::vector<uint8_t>(30, 5)};
  std::fill(codes.literals.begin() + 226, codes.literals.end(), 9);
  return codes;
}

// A picture of zeros, its rows unfiltered, of 1 (grey) or 4 (RGBA) channels, in as many blocks of the codes given as
// the decoder takes: one for each row, one for every 8 bytes of its data, and 16. Each holds as many of its bytes, a
// zero and then a copy of the rest from one back, or zeros alone while they are fewer than 4; the rest of the data
// ends it, stored. With `thenFixed` an empty block of fixed codes follows each.
std::string BlocksAtTheBound(uint32_t width, uint32_t height, uint32_t channels,
                             const std::function<OwnCodes(uint32_t copy)>& make, bool thenFixed) {
  const uint64_t bytes = uint64_t{height} * (uint64_t{width} * channels + 1), blocks = 16 + height + bytes / 8;
  const uint64_t each = bytes / blocks;
  constexpr uint32_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  uint32_t copy = 0, extra = 0, extraBits = 0;
  if (each >= 4) {
    copy = 257;
    while (copy - 257 + 1 < std::size(kLengthBase) && kLengthBase[copy - 257 + 1] <= each - 1) ++copy;
    extra = static_cast<uint32_t>(each - 1 - kLengthBase[copy - 257]);
    extraBits = copy < 265 || copy == 285 ? 0 : (copy - 261) / 4;
  }
  const OwnCodes codes = make(copy);
  const std::vector<uint32_t> literalCodes = Codes(codes.literals), distanceCodes = Codes(codes.distances);
  Bits bits;
  bits.Put(0x78, 8);
  bits.Put(0x01, 8);
  for (uint64_t block = 0; block < blocks; ++block) {
    OwnCodesHeader(bits, codes);
    bits.Code(literalCodes[0], codes.literals[0]);
    for (uint64_t zero = 1; zero < each && copy == 0; ++zero) bits.Code(literalCodes[0], codes.literals[0]);
    if (copy != 0) {
      bits.Code(literalCodes[copy], codes.literals[copy]);
      bits.Put(extra, extraBits);
      bits.Code(distanceCodes[0], codes.distances[0]);
    }
    bits.Code(literalCodes[256], codes.literals[256]);
    if (thenFixed) EmptyFixed(bits);
  }
  uint64_t rest = bytes - blocks * each;
  do {
    const auto length = static_cast<uint32_t>(std::min<uint64_t>(rest, 65535));
    rest -= length;
    bits.Put(rest == 0 ? 1 : 0, 1);
    bits.Put(0, 2);
    bits.Align();
    bits.Put(length, 16);
    bits.Put(~length & 0xFFFF, 16);
    for (uint32_t i = 0; i < length; ++i) bits.Put(0, 8);
  } while (rest > 0);
  std::string data = bits.Take(), adler(4, '\0');
  base::StoreBig(adler.data(), static_cast<uint32_t>(bytes % 65521) << 16 | 1);
  return Png({data + adler}, width, height, channels == 4 ? 6 : 0);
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
      {"a 1024 x 1024 PNG after 1 MiB of empty dynamic blocks", Png({EmptyBlocksBefore(flat, EmptyDynamic)}), true},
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
  // The most blocks of codes of their own that the decoder takes, of the fewest bytes and of the largest codes, these
  // each followed by an empty block of fixed codes, at 1 x 8192, the tallest, and at 1024 x 1024, against a square PNG
  // of noise of their bytes or a few more.
  const auto noisePng = [](uint32_t side) {
    std::mt19937 levels(2);
    std::vector<uint8_t> pixels(size_t{side} * side * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 4 < 2 ? levels() % 2 * 255 : 0x80);
    return Png({WrittenData(pixels, side)}, side, side);
  };
  const auto largest = [](uint32_t) { return LargestCodes(); };
  const std::tuple<const char*, std::string> atTheBound[] = {
      {"a 1 x 8192 PNG of the most cheapest dynamic blocks", BlocksAtTheBound(1, 8192, 1, CheapestCodes, false)},
      {"a 1 x 8192 PNG of the most largest dynamic blocks, then fixed", BlocksAtTheBound(1, 8192, 1, largest, true)},
      {"a 1024 x 1024 PNG of the most cheapest dynamic blocks",
       BlocksAtTheBound(kSide, kSide, 4, CheapestCodes, false)},
      {"a 1024 x 1024 PNG of the most largest dynamic blocks, then fixed",
       BlocksAtTheBound(kSide, kSide, 4, largest, true)},
  };
  for (const auto& [what, png] : atTheBound) {
    const double perPixel = static_cast<double>(ordinaryPng.size()) / (kSide * kSide);
    auto side = static_cast<uint32_t>(std::sqrt(static_cast<double>(png.size()) / perPixel));
    std::string noisy = noisePng(side);
    while (noisy.size() < png.size()) noisy = noisePng(side += 1 + side / 64);
    compare((what + std::string(", ") + std::to_string(png.size() >> 10) + " KiB").c_str(),
            ("a PNG of noise, of " + std::to_string(noisy.size() >> 10) + " KiB").c_str(),
            [&png] { return Loads(png); }, [&] { return Loads(noisy); }, kPictureLimit);
  }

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
