#include "base/picture_check.h"

#include <fmt/core.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/jpeg_walk.h"
#include "base/picture_decoder.h"

namespace base {
namespace {

using Outcome = PictureCheck::Outcome;

// Room for the decoder's own structures (a JPEG's tables, a GIF's code table) and the rounding of its buffers.
constexpr std::uint64_t kMargin = std::uint64_t{1} << 20;
constexpr std::uint64_t kRgba = 4;
// Deflate at its densest: a match of 258 bytes in two bits, a length code of one bit and a distance code of one.
constexpr std::uint64_t kMostInflatedPerByte = 258 * 8 / 2;
// A TGA's run: a byte of count and one pixel, for up to 128 pixels. A BMP's: two bytes for up to 255.
constexpr std::uint64_t kPixelsPerTgaRun = 128;
constexpr std::uint64_t kPixelsPerBmpRun = 255;
constexpr std::uint64_t kBmpRunBytes = 2;
// A GIF's code has at most 12 bits and stands for at most 4096 pixels.
constexpr std::uint64_t kGifCodeBits = 12;
constexpr std::uint64_t kGifPixelsPerCode = 4096;
// The decoder's first buffer for a PNG's gathered data chunks, which it doubles as they come.
constexpr std::uint64_t kFirstDataBuffer = 4096;
// A JPEG gives each 8 x 8 block one bit at least.
constexpr std::uint64_t kJpegBlock = 8;

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";
constexpr std::uint8_t kJpegMarker = 0xFF, kJpegStart = 0xD8;
// The JPEG segments that may come before the frame: tables, a restart interval, application data and a comment.
constexpr std::uint8_t kJpegHuffmanTables = 0xC4, kJpegQuantizationTables = 0xDB, kJpegRestartInterval = 0xDD,
                       kJpegFirstApplication = 0xE0, kJpegLastApplication = 0xEF, kJpegComment = 0xFE;
// The frames that the decoder reads: baseline, extended and progressive.
constexpr std::uint8_t kJpegFrames[] = {0xC0, 0xC1, 0xC2}, kJpegProgressive = 0xC2;
// The decoder passes over every block of a scan's components for each scan, however few bytes the scan holds, so
// that a picture of many empty scans holds it for minutes. A sequential picture codes each component in one scan. A
// progressive one sends its coefficients in stages: encoders write 6 scans for grey, 10 for YCbCr and 18 for CMYK,
// and the reference encoder's scan scripts hold at most 100. Each scan of a coefficient sends the next bit down and
// none twice (JpegScanOrder), so that it is in 14 scans at most. A costly picture so left has four components, each
// in 14 DC scans and in 14 of all its AC coefficients, 70 scans of next to no data, whose first AC scans give every
// coefficient a 16-bit Huffman code and a 15-bit magnitude, which the decoder reads the slow way: 1024 x 1024 of them
// (3 KB) decode in 187 to 246 ms and 8192 x 8192 (132 KB) in 12.3 to 16.6 s, some 7 to 10 times an ordinary
// progressive photo of its size, which takes 21 to 24 ms at 1024 x 1024 (CMYK, up to 51 ms) and 1.7 to 2.2 s for
// 10 MB at 8192 x 8192.
constexpr std::uint64_t kMostProgressiveScans = 100;
// A frame's components, a block's coefficients, and the most that a scan may shift its coefficients down (Al).
constexpr std::uint8_t kMostJpegComponents = 4, kJpegCoefficients = 64, kMostJpegShift = 13;
// What the decoder adds to each JPEG component's buffers: 15 bytes to align each of two, and 3 to its line.
constexpr std::uint64_t kJpegAlignment = 15, kJpegLineSlack = 3;

std::uint64_t DivideUp(std::uint64_t value, std::uint64_t by) { return (value + by - 1) / by; }

std::string SizeText(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Reads as the decoder does: past the end every byte is 0.
class Header {
 public:
  explicit Header(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Size() const { return bytes_.size(); }
  std::span<const std::uint8_t> All() const { return bytes_; }
  std::uint8_t U8(std::uint64_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
  std::uint16_t Little16(std::uint64_t at) const { return static_cast<std::uint16_t>(U8(at) | U8(at + 1) << 8); }
  std::uint32_t Little32(std::uint64_t at) const { return Little16(at) | std::uint32_t{Little16(at + 2)} << 16; }
  std::uint16_t Big16(std::uint64_t at) const { return static_cast<std::uint16_t>(U8(at) << 8 | U8(at + 1)); }
  std::uint32_t Big32(std::uint64_t at) const { return std::uint32_t{Big16(at)} << 16 | Big16(at + 2); }
  bool Holds(std::uint64_t at, std::string_view text) const {
    return at + text.size() <= bytes_.size() && std::memcmp(bytes_.data() + at, text.data(), text.size()) == 0;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A header read: its sides, and once they are within the limit, the bytes its pixels need and have.
struct Reading {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t leastBytes = 0;  // at the format's densest
  std::uint64_t heldBytes = 0;
  std::uint64_t decodeBytes = 0;  // without the margin
  bool sized = true;              // false when the header declares no size
  std::string excessScans;        // why a JPEG's scans are more than its kind has, when they are
  std::string unfinishedScans;    // why they would leave pixels unwritten, when they would
  std::string overdrawn;          // why a GIF's codes would draw past its frame, when they would
};

bool Within(const Reading& reading, std::uint32_t longestSide) {
  return std::min(reading.width, reading.height) >= 1 && std::max(reading.width, reading.height) <= longestSide;
}

std::optional<Reading> ReadPng(const Header& header, std::uint32_t longestSide) {
  constexpr std::uint64_t kFirstChunk = 8, kChunkFrame = 12, kHeaderLength = 13;
  // Some phone tools write a chunk of their own first, and then data in raw deflate, without zlib's header, which the
  // decoder reads as well; the densest data is the same.
  std::uint64_t at = kFirstChunk;
  if (header.Holds(at + 4, "CgBI")) at += kChunkFrame + header.Big32(at);
  if (header.Big32(at) != kHeaderLength || !header.Holds(at + 4, "IHDR")) return std::nullopt;
  Reading reading{header.Big32(at + 8), header.Big32(at + 12)};
  const std::uint8_t depth = header.U8(at + 16), color = header.U8(at + 17), interlaced = header.U8(at + 20);
  constexpr std::uint8_t kChannelsOfColor[] = {1, 0, 3, 1, 2, 0, 4};  // grey, -, RGB, palette, grey and alpha, -, RGBA
  constexpr std::uint8_t kPalette = 3;
  const std::uint64_t channels = color < std::size(kChannelsOfColor) ? kChannelsOfColor[color] : 0;
  const bool depthFits = depth == 8 || depth == 16 ? color != kPalette || depth == 8
                                                   : (depth == 1 || depth == 2 || depth == 4) && channels == 1;
  if (channels == 0 || !depthFits || header.U8(at + 18) != 0 || header.U8(at + 19) != 0 || interlaced > 1) {
    return std::nullopt;
  }
  if (!Within(reading, longestSide)) return reading;

  while (at + kChunkFrame <= header.Size()) {
    const std::uint64_t length = header.Big32(at);
    if (header.Holds(at + 4, "IDAT")) reading.heldBytes += std::min(length, header.Size() - at - kChunkFrame);
    if (header.Holds(at + 4, "IEND")) break;
    at += kChunkFrame + length;
  }
  const std::uint64_t width = reading.width, height = reading.height;
  const std::uint64_t rowBytes = DivideUp(width * channels * depth, 8);
  reading.leastBytes = DivideUp((rowBytes + 1) * height, kMostInflatedPerByte);

  // The decoder gathers the data, inflates it into a buffer of its own first guess (which it doubles as needed),
  // unfilters it into pixels of one sample more at most, and converts those to 8-bit RGBA.
  const std::uint64_t gathered = std::max(kFirstDataBuffer, 2 * reading.heldBytes);
  const std::uint64_t inflated = 2 * (DivideUp(width * depth, 8) * height * channels + height);
  const std::uint64_t sampleBytes = depth == 16 ? 2 : 1;
  const std::uint64_t pixels = width * height * (color == kPalette ? 1 : std::min(channels + 1, kRgba)) * sampleBytes;
  const std::uint64_t rgba = width * height * kRgba;
  reading.decodeBytes = std::max({gathered + inflated, inflated + pixels * (interlaced ? 2 : 1) + 2 * rowBytes,
                                  inflated + pixels + rgba, pixels + rgba * sampleBytes + rgba});
  return reading;
}

// The decoder's markers: 0xFF, any number of 0xFF more, then the code.
std::optional<std::uint8_t> JpegMarker(const Header& header, std::uint64_t& at) {
  if (header.U8(at) != kJpegMarker) return std::nullopt;
  while (at < header.Size() && header.U8(at) == kJpegMarker) ++at;
  if (at >= header.Size()) return std::nullopt;
  return header.U8(at++);
}

bool IsJpeg(const Header& header) {
  std::uint64_t at = 0;
  return JpegMarker(header, at) == kJpegStart;
}

std::optional<Reading> ReadJpegFrame(const Header& header, std::uint64_t at, bool progressive,
                                     std::uint32_t longestSide) {
  const std::uint64_t length = header.Big16(at), components = header.U8(at + 7);
  if (header.U8(at + 2) != 8 || (components != 1 && components != 3 && components != 4) ||
      length != 8 + 3 * components || at + length > header.Size()) {
    return std::nullopt;
  }
  std::uint64_t widest = 1, tallest = 1;
  for (std::uint64_t i = 0; i < components; ++i) {
    const std::uint8_t sampling = header.U8(at + 9 + 3 * i), across = sampling >> 4, down = sampling & 0xF;
    if (across < 1 || across > 4 || down < 1 || down > 4 || header.U8(at + 10 + 3 * i) > 3) return std::nullopt;
    widest = std::max<std::uint64_t>(widest, across);
    tallest = std::max<std::uint64_t>(tallest, down);
  }
  Reading reading{header.Big16(at + 5), header.Big16(at + 3)};
  for (std::uint64_t i = 0; i < components; ++i) {
    const std::uint8_t sampling = header.U8(at + 9 + 3 * i);
    if (widest % (sampling >> 4) != 0 || tallest % (sampling & 0xF) != 0) return std::nullopt;
  }
  if (!Within(reading, longestSide)) return reading;

  const std::uint64_t width = reading.width, height = reading.height;
  reading.leastBytes = DivideUp(DivideUp(width, kJpegBlock) * DivideUp(height, kJpegBlock), 8);
  reading.heldBytes = header.Size() - at;
  // Each component's samples, padded to whole units (and their coefficients, for a progressive picture), a line of
  // each, and the RGBA result.
  const std::uint64_t unitsAcross = DivideUp(width, kJpegBlock * widest),
                      unitsDown = DivideUp(height, kJpegBlock * tallest);
  for (std::uint64_t i = 0; i < components; ++i) {
    const std::uint8_t sampling = header.U8(at + 9 + 3 * i);
    const std::uint64_t samples =
        unitsAcross * (sampling >> 4) * kJpegBlock * unitsDown * (sampling & 0xF) * kJpegBlock;
    reading.decodeBytes += samples * (progressive ? 3 : 1) + 2 * kJpegAlignment + width + kJpegLineSlack;
  }
  reading.decodeBytes += width * height * kRgba + 1;
  return reading;
}

// The segments, besides the frame and the scans, whose length the decoders read and pass over.
bool IsSkippedJpegSegment(std::uint8_t marker) {
  return marker == kJpegHuffmanTables || marker == kJpegQuantizationTables || marker == kJpegRestartInterval ||
         (marker >= kJpegFirstApplication && marker <= kJpegLastApplication) || marker == kJpegComment;
}

// What a picture's scans have coded so far: for a sequential picture, its components; for a progressive one, the bit
// of each coefficient of each component that was sent last.
class JpegScanOrder {
 public:
  explicit JpegScanOrder(bool progressive) : progressive_(progressive) {
    for (auto& coefficients : sent_) coefficients.fill(kUnsent);
  }

  // Why the format forbids the scan after those so far; empty when it allows it. A sequential picture codes each
  // component in one scan. A progressive one sends a coefficient's high bits, down to bit Al, in its first scan, and
  // each later scan of it sends the next bit down, so that no bit is sent twice.
  std::string_view Fault(const JpegScan& scan) {
    if (!progressive_) {
      for (std::uint8_t i = 0; i < scan.count; ++i) {
        if (coded_[scan.components[i]]) return "codes a component in a second scan";
        coded_[scan.components[i]] = true;
      }
      return {};
    }
    if (scan.bandStart > scan.bandEnd || scan.bandEnd >= kJpegCoefficients) return "codes a band out of order";
    if (scan.bandStart == 0 && scan.bandEnd != 0) return "codes the DC and AC coefficients together";
    if (scan.bandStart != 0 && scan.count != 1) return "codes the AC coefficients of more than one component";
    if (scan.low > kMostJpegShift) return "sends a bit finer than the coefficients have";
    if (scan.high != 0 && scan.low + 1 != scan.high) return "refines by other than one bit";
    for (std::uint8_t i = 0; i < scan.count; ++i) {
      std::array<std::int8_t, kJpegCoefficients>& coefficients = sent_[scan.components[i]];
      for (std::uint8_t k = scan.bandStart; k <= scan.bandEnd; ++k) {
        if (scan.high == 0 && coefficients[k] != kUnsent) return "sends a coefficient's first bits again";
        if (scan.high != 0 && coefficients[k] == kUnsent) return "refines a coefficient before its first bits";
        if (scan.high != 0 && coefficients[k] != scan.high) return "sends a coefficient's bit again";
        coefficients[k] = static_cast<std::int8_t>(scan.low);
      }
    }
    return {};
  }

 private:
  static constexpr std::int8_t kUnsent = -1;
  bool progressive_;
  std::bitset<kMostJpegComponents> coded_;
  std::array<std::array<std::int8_t, kJpegCoefficients>, kMostJpegComponents> sent_;
};

// Reads the scans after the frame whose length is at `frame`, as the decoder's loop does, for what they cost and
// whether they write every pixel. Once a scan is forbidden, the headers after it are counted and no more.
//
// The decoder writes a sequential picture's component in its scan, and a progressive picture's pixels in a last pass
// at the end of the picture, from the coefficients of every scan; it reports success when it stops earlier, at a
// segment that it does not read or at the file's end. So a component without a scan before such a stop (a
// progressive one, without the first bits of its DC coefficients) would be left as the decoder's memory held it, and
// so would every pixel of a progressive picture that stops: these are refused, with the place of the stop. Blocks
// that a scan's coded data leaves out are the decoder's to leave as zeros.
void ReadJpegScans(const Header& header, std::uint64_t frame, bool progressive, std::uint16_t restartInterval,
                   Reading& reading) {
  std::string fault;
  JpegScanOrder order(progressive);
  std::bitset<kMostJpegComponents> written;
  std::uint64_t scans = 0;
  bool faulty = false;
  auto each = [&](const JpegScan& scan) {
    ++scans;
    if (faulty) return;
    if (const std::string_view found = order.Fault(scan); !found.empty()) {
      fault = "scan " + std::to_string(scans) + " " + std::string(found);
      faulty = true;
    }
    for (std::uint8_t i = 0; i < scan.count; ++i) {
      if (!progressive || (scan.bandStart == 0 && scan.high == 0)) written.set(scan.components[i]);
    }
  };
  const JpegWalkEnd end = WalkJpeg(header.All(), frame, progressive, restartInterval, each);

  if (progressive && end.scans > kMostProgressiveScans) {
    reading.excessScans = std::to_string(end.scans) + " scans, where a progressive picture has at most " +
                          std::to_string(kMostProgressiveScans);
  } else if (!progressive && !fault.empty()) {
    reading.excessScans = std::to_string(end.scans) + " scans, where a sequential picture codes each component in one";
  } else {
    reading.excessScans = fault;
  }
  if (end.kind == JpegWalkEnd::Kind::Refusal) return;
  if (end.kind == JpegWalkEnd::Kind::Unframed) {
    reading.unfinishedScans = "scan " + std::to_string(end.scans) + " names a component that the frame lacks";
    return;
  }
  const bool stops = end.kind == JpegWalkEnd::Kind::Stop;
  const std::uint8_t components = header.U8(frame + 7);
  for (std::uint8_t place = 0; place < components; ++place) {
    if (written[place]) continue;
    reading.unfinishedScans = "component " + std::to_string(header.U8(frame + 8 + 3 * place)) +
                              (progressive ? " without the first bits of its DC coefficients" : " without a scan") +
                              (stops ? " before " + end.stop + ", where the decoder stops" : std::string());
    return;
  }
  if (progressive && stops) reading.unfinishedScans = end.stop + ", where the decoder stops before its last pass";
}

std::optional<Reading> ReadJpeg(const Header& header, std::uint32_t longestSide) {
  std::uint64_t at = 0;
  std::uint16_t restartInterval = 0;
  JpegMarker(header, at);
  while (true) {
    // Like the decoder, this passes over bytes between segments.
    while (at < header.Size() && header.U8(at) != kJpegMarker) ++at;
    const std::optional<std::uint8_t> marker = JpegMarker(header, at);
    if (!marker) return std::nullopt;
    if (std::ranges::count(kJpegFrames, *marker) != 0) {
      const bool progressive = *marker == kJpegProgressive;
      std::optional<Reading> reading = ReadJpegFrame(header, at, progressive, longestSide);
      if (reading && Within(*reading, longestSide)) {
        ReadJpegScans(header, at, progressive, restartInterval, *reading);
      }
      return reading;
    }
    if (!IsSkippedJpegSegment(*marker) || header.Big16(at) < 2) return std::nullopt;
    if (*marker == kJpegRestartInterval && header.Big16(at) == 4) restartInterval = header.Big16(at + 2);
    at += header.Big16(at);
  }
}

constexpr std::uint32_t kBmpHeaderSizes[] = {12, 40, 56, 108, 124};

bool IsBmp(const Header& header) {
  return header.Holds(0, "BM") && std::ranges::count(kBmpHeaderSizes, header.Little32(14)) != 0;
}

std::optional<Reading> ReadBmp(const Header& header, std::uint32_t longestSide) {
  enum Compression : std::uint32_t { kRows = 0, kRuns8 = 1, kRuns4 = 2, kBitFields = 3 };
  const bool old = header.Little32(14) == 12;
  Reading reading;
  std::uint32_t bits = 0, compression = kRows;
  if (old) {
    reading = {header.Little16(18), header.Little16(20)};
    if (header.Little16(22) != 1) return std::nullopt;
    bits = header.Little16(24);
  } else {
    // The width as the decoder takes it, unsigned; the height signed, negative for a picture stored top down.
    const auto height = static_cast<std::int32_t>(header.Little32(22));
    reading = {header.Little32(18), static_cast<std::uint64_t>(std::abs(std::int64_t{height}))};
    if (header.Little16(26) != 1) return std::nullopt;
    bits = header.Little16(28);
    compression = header.Little32(30);
  }
  constexpr std::uint32_t kBits[] = {1, 4, 8, 16, 24, 32};
  const bool runs = (compression == kRuns8 && bits == 8) || (compression == kRuns4 && bits == 4);
  const bool rows = compression == kRows || (compression == kBitFields && (bits == 16 || bits == 32));
  if (std::ranges::count(kBits, bits) == 0 || !(runs || rows)) return std::nullopt;
  if (!Within(reading, longestSide)) return reading;

  const std::uint64_t width = reading.width, height = reading.height, offset = header.Little32(10);
  reading.heldBytes = header.Size() > offset ? header.Size() - offset : 0;
  const std::uint64_t stride = DivideUp(width * bits, 32) * 4;
  reading.leastBytes = runs ? DivideUp(width * height, kPixelsPerBmpRun) * kBmpRunBytes
                            : stride * (height - 1) + DivideUp(width * bits, 8);
  reading.decodeBytes = width * height * kRgba;
  return reading;
}

bool IsGif(const Header& header) { return header.Holds(0, "GIF87a") || header.Holds(0, "GIF89a"); }

// The decoder's LZW decoding of a frame's codes, whose data begins at `at`, without their pixels: it follows each
// code's string length, by the decoder's rules for its table (the clear code, the growth of codes by a bit as the
// table fills, a code that is the next free one, and the table's end, which it fills no further), and tells whether a
// code begins past the frame's `pixels`. The decoder walks each string of such a code again to draw nothing, so that
// codes of the longest strings past a frame of a pixel hold it for seconds; encoders write just the frame's pixels.
bool GifCodesPastFrame(const Header& header, std::uint64_t at, std::uint64_t pixels) {
  constexpr std::uint8_t kMostRootBits = 12;
  constexpr std::uint32_t kTable = 8192, kLastGrowth = 0xFFF;
  const std::uint8_t rootBits = header.U8(at++);
  if (rootBits > kMostRootBits) return false;  // the decoder refuses it
  const std::uint32_t clear = 1u << rootBits, rootCodeBits = rootBits + 1u;
  // Clear codes one after another, as the bits hold them: a clear after a clear changes nothing, and a run of them is
  // passed over at once, so that codes of a bit or two cost the check no more a byte than others.
  std::uint64_t clears = 0;
  for (std::uint32_t shift = 0; shift < 64; shift += rootCodeBits) clears |= std::uint64_t{clear} << shift;
  std::array<std::uint16_t, kTable> lengths;
  lengths.fill(1);
  const std::span<const std::uint8_t> bytes = header.All();
  std::uint64_t bits = 0;
  std::uint32_t codeBits = rootCodeBits, mask = (1u << codeBits) - 1, next = clear + 2, held = 0, block = 0;
  std::int64_t previous = -1;
  bool cleared = false;
  std::uint64_t drawn = 0;
  while (true) {
    if (held < codeBits) {
      if (block == 0) {
        block = header.U8(at++);
        if (block == 0) return false;
      }
      // As many of the sub-block's bytes as the bits hold, straight from the file while it lasts; past it, 0s.
      do {
        bits |= std::uint64_t{at < bytes.size() ? bytes[at] : std::uint8_t{0}} << held;
        ++at;
        held += 8;
      } while (--block != 0 && held <= 48);
      continue;
    }
    const auto code = static_cast<std::uint32_t>(bits & mask);
    bits >>= codeBits;
    held -= codeBits;
    if (code == clear) {
      codeBits = rootCodeBits;
      mask = (1u << codeBits) - 1;
      next = clear + 2;
      previous = -1;
      cleared = true;
      const std::uint32_t run = std::min<std::uint32_t>(std::countr_zero(bits ^ clears), held) / codeBits * codeBits;
      bits >>= run;
      held -= run;
    } else if (code == clear + 1) {
      return false;
    } else if (code <= next) {
      if (!cleared) return false;  // the decoder refuses codes before the first clear
      if (previous >= 0) {
        const std::uint32_t added = next++;
        if (next > kTable) return false;
        lengths[added] = static_cast<std::uint16_t>(lengths[static_cast<std::size_t>(previous)] + 1);
      } else if (code == next) {
        return false;
      }
      if (drawn >= pixels) return true;
      drawn += lengths[code];
      if ((next & mask) == 0 && next <= kLastGrowth) {
        ++codeBits;
        mask = (1u << codeBits) - 1;
      }
      previous = code;
    } else {
      return false;
    }
  }
}

// The decoder reads the first frame alone: it passes over the extensions before it, and decodes its codes.
std::string GifOverdraw(const Header& header) {
  constexpr std::uint8_t kExtension = 0x21, kFrame = 0x2C, kGraphicControl = 0xF9, kColorTable = 0x80;
  constexpr std::uint64_t kScreenEnd = 13, kGraphicControlLength = 4;
  const auto tableBytes = [](std::uint8_t flags) { return flags & kColorTable ? 3 * (2u << (flags & 7)) : 0u; };
  const std::uint8_t screenFlags = header.U8(10);
  std::uint64_t at = kScreenEnd + tableBytes(screenFlags);
  while (header.U8(at) == kExtension) {
    at += 2;
    if (header.U8(at - 1) == kGraphicControl) {
      const std::uint8_t length = header.U8(at++);
      at += length;
      if (length != kGraphicControlLength) continue;
    }
    for (std::uint8_t length = 0; (length = header.U8(at++)) != 0;) at += length;
  }
  if (header.U8(at) != kFrame) return {};
  const std::uint64_t left = header.Little16(at + 1), top = header.Little16(at + 3), width = header.Little16(at + 5),
                      height = header.Little16(at + 7);
  const std::uint8_t flags = header.U8(at + 9);
  if (left + width > header.Little16(6) || top + height > header.Little16(8)) return {};
  if ((flags & kColorTable) == 0 && (screenFlags & kColorTable) == 0) return {};
  if (!GifCodesPastFrame(header, at + 10 + tableBytes(flags), width * height)) return {};
  return "codes past the end of its first frame of " + SizeText(width, height) + " pixels";
}

std::optional<Reading> ReadGif(const Header& header, std::uint32_t longestSide) {
  Reading reading{header.Little16(6), header.Little16(8)};
  if (!Within(reading, longestSide)) return reading;
  const std::uint64_t pixels = reading.width * reading.height;
  reading.leastBytes = DivideUp(DivideUp(pixels, kGifPixelsPerCode) * kGifCodeBits, 8);
  reading.heldBytes = header.Size();
  reading.decodeBytes = pixels * (2 * kRgba + 1);  // the canvas, its background and which pixels were drawn
  reading.overdrawn = GifOverdraw(header);
  return reading;
}

// A RIFF file whose first chunk is a lossy frame, a lossless one or the extended header.
bool IsWebP(const Header& header) {
  return header.Holds(0, "RIFF") && header.Holds(8, "WEBP") &&
         (header.Holds(12, "VP8 ") || header.Holds(12, "VP8L") || header.Holds(12, "VP8X"));
}

std::optional<Reading> ReadWebP(const Header& header, std::uint32_t longestSide) {
  constexpr std::uint64_t kChunk = 12, kData = 20;
  constexpr std::uint64_t kLossyHeader = 10, kLosslessHeader = 5, kExtendedHeader = 10;
  constexpr std::string_view kLossyStartCode = "\x9D\x01\x2A";
  constexpr std::uint8_t kLosslessSignature = 0x2F;
  const std::uint64_t riff = header.Little32(4), length = header.Little32(kChunk + 4);
  const std::uint64_t least = header.Holds(kChunk, "VP8 ")   ? kLossyHeader
                              : header.Holds(kChunk, "VP8L") ? kLosslessHeader
                                                             : kExtendedHeader;
  // The chunk lies in the RIFF, and its header in the file.
  if (riff < kData - 8 + length || length < least || kData + least > header.Size()) return std::nullopt;
  Reading reading;
  if (header.Holds(kChunk, "VP8 ")) {
    // A key frame (bit 0 clear), shown, whose first partition fits in the chunk; the start code; 14 bits a side.
    const std::uint32_t tag = header.U8(kData) | header.U8(kData + 1) << 8 | std::uint32_t{header.U8(kData + 2)} << 16;
    if ((tag & 1) != 0 || (tag >> 1 & 7) > 3 || (tag >> 4 & 1) == 0 || (tag >> 5) > length - kLossyHeader ||
        !header.Holds(kData + 3, kLossyStartCode)) {
      return std::nullopt;
    }
    reading = {header.Little16(kData + 6) & 0x3FFFu, header.Little16(kData + 8) & 0x3FFFu};
  } else if (header.Holds(kChunk, "VP8L")) {
    // The signature, then each side less one in 14 bits, a bit of alpha and a version of 0 in 3.
    const std::uint32_t sides = header.Little32(kData + 1);
    if (header.U8(kData) != kLosslessSignature || (sides >> 29) != 0) return std::nullopt;
    reading = {(sides & 0x3FFF) + 1, (sides >> 14 & 0x3FFF) + 1};
  } else {
    // Flags and reserved bytes, then the canvas's sides less one in 24 bits each.
    const auto side = [&](std::uint64_t at) { return header.Little32(at) & 0xFFFFFF; };
    if (length != kExtendedHeader) return std::nullopt;
    reading = {std::uint64_t{side(kData + 4)} + 1, std::uint64_t{side(kData + 7)} + 1};
  }
  if (!Within(reading, longestSide)) return reading;
  reading.decodeBytes = reading.width * reading.height * kRgba;
  return reading;
}

// An ISO base media file whose first box, its file type, names a HEIF brand, major or compatible.
bool IsHeic(const Header& header) {
  constexpr std::string_view kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
  const std::uint64_t size = header.Big32(0);
  if (!header.Holds(4, "ftyp") || size < 16 || size > header.Size() || size % 4 != 0) return false;
  for (std::uint64_t at = 8; at < size; at += at == 8 ? 8 : 4) {
    if (std::ranges::any_of(kBrands, [&](std::string_view brand) { return header.Holds(at, brand); })) return true;
  }
  return false;
}

// The size lies in the item properties, boxes deep: the decoder tells it.
std::optional<Reading> ReadHeic(const Header&, std::uint32_t) { return Reading{.sized = false}; }

// A TGA has no signature: the decoder takes what no other format claims and whose header fields are all possible.
bool IsTga(const Header& header) {
  constexpr std::uint8_t kBits[] = {8, 15, 16, 24, 32}, kPlainTypes[] = {2, 3, 10, 11}, kMappedTypes[] = {1, 9};
  const std::uint8_t mapped = header.U8(1), type = header.U8(2), bits = header.U8(16);
  if (mapped > 1 || header.Little16(12) < 1 || header.Little16(14) < 1 || std::ranges::count(kBits, bits) == 0) {
    return false;
  }
  if (mapped == 0) return std::ranges::count(kPlainTypes, type) != 0;
  return std::ranges::count(kMappedTypes, type) != 0 && std::ranges::count(kBits, header.U8(7)) != 0 &&
         (bits == 8 || bits == 16);
}

std::optional<Reading> ReadTga(const Header& header, std::uint32_t longestSide) {
  constexpr std::uint64_t kHeader = 18;
  constexpr std::uint8_t kFirstRunType = 9;
  Reading reading{header.Little16(12), header.Little16(14)};
  if (!Within(reading, longestSide)) return reading;
  const bool mapped = header.U8(1) == 1;
  const std::uint64_t pixels = reading.width * reading.height, pixelBytes = DivideUp(header.U8(16), 8);
  const std::uint64_t colors = mapped ? header.Little16(5) : 0;
  // The colour map follows the identifier: its first index names the first entry that it holds, no bytes before it.
  const std::uint64_t before = kHeader + header.U8(0) + colors * DivideUp(header.U8(7), 8);
  const bool runs = header.U8(2) >= kFirstRunType;
  reading.leastBytes = before + (runs ? DivideUp(pixels, kPixelsPerTgaRun) * (1 + pixelBytes) : pixels * pixelBytes);
  reading.heldBytes = header.Size();
  reading.decodeBytes = 2 * pixels * kRgba + colors * kRgba;  // as stored, then converted
  return reading;
}

struct Format {
  PictureFormat format;
  bool (*is)(const Header&);
  std::optional<Reading> (*read)(const Header&, std::uint32_t longestSide);
};

bool IsPng(const Header& header) { return header.Holds(0, kPngSignature); }

// Each told by its signature, which no two share, but a TGA, which has none: like the decoder, which tries PNG, BMP,
// GIF and JPEG before it, this tries it last.
constexpr Format kFormats[] = {{PictureFormat::Jpeg, IsJpeg, ReadJpeg}, {PictureFormat::Png, IsPng, ReadPng},
                               {PictureFormat::Bmp, IsBmp, ReadBmp},    {PictureFormat::Gif, IsGif, ReadGif},
                               {PictureFormat::WebP, IsWebP, ReadWebP}, {PictureFormat::Heic, IsHeic, ReadHeic},
                               {PictureFormat::Tga, IsTga, ReadTga}};

// The bytes of the picture decoder, held on this thread, and what it was given in all.
thread_local std::int64_t held = 0;
thread_local std::uint64_t given = 0;
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);  // each block's size, before it

std::size_t SizeOf(const std::byte* block) {
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  return size;
}

// The format that the content has, as the check tells it; a header that no format claims is taken for a WebP, which
// the decoder does not read.
PictureFormat FormatOf(const Header& header) {
  const auto format = std::ranges::find_if(kFormats, [&](const Format& each) { return each.is(header); });
  return format == std::end(kFormats) ? PictureFormat::WebP : format->format;
}

}  // namespace

PictureCheck CheckPicture(std::span<const std::uint8_t> bytes, std::span<const PictureFormat> formats,
                          std::uint32_t longestSide) {
  const Header header(bytes);
  const auto format = std::ranges::find_if(kFormats, [&](const Format& each) { return each.is(header); });
  if (format == std::end(kFormats) || std::ranges::count(formats, format->format) == 0) {
    return {Outcome::Unknown, std::nullopt, "unknown image type"};
  }
  const std::optional<Reading> reading = format->read(header, longestSide);
  if (!reading) return {Outcome::Damaged, std::nullopt, "a damaged header"};
  if (!reading->sized) return {Outcome::Taken, DeclaredPicture{format->format}, {}};
  // The decoder refuses a side of 0 from the header, and says why.
  if (std::min(reading->width, reading->height) == 0) return {Outcome::Damaged, std::nullopt, "a damaged header"};
  if (!Within(*reading, longestSide)) {
    return {
        Outcome::TooLarge, std::nullopt,
        SizeText(reading->width, reading->height) + " pixels, where a side may be 1 to " + std::to_string(longestSide)};
  }
  if (reading->heldBytes < reading->leastBytes) {
    return {Outcome::TooThin, std::nullopt,
            SizeText(reading->width, reading->height) + " pixels, which " + std::to_string(reading->heldBytes) +
                " bytes cannot hold"};
  }
  if (!reading->excessScans.empty()) return {Outcome::TooManyScans, std::nullopt, reading->excessScans};
  if (!reading->unfinishedScans.empty()) return {Outcome::Unfinished, std::nullopt, reading->unfinishedScans};
  if (!reading->overdrawn.empty()) return {Outcome::Overdrawn, std::nullopt, reading->overdrawn};
  return {Outcome::Taken,
          DeclaredPicture{format->format, static_cast<std::uint32_t>(reading->width),
                          static_cast<std::uint32_t>(reading->height), reading->decodeBytes + kMargin},
          {}};
}

void FreePicturePixels::operator()(std::uint8_t* pixels) const { PictureFree(pixels); }

LoadedPicture LoadPicture(std::span<const std::uint8_t> bytes, std::span<const PictureFormat> formats,
                          std::uint32_t longestSide) {
  PictureCheck check = CheckPicture(bytes, formats, longestSide);
  LoadedPicture loaded{.outcome = check.outcome, .refusal = std::move(check.refusal)};
  if (check.outcome != Outcome::Taken && check.outcome != Outcome::Damaged) return loaded;
  if (bytes.size() > INT_MAX) {
    loaded.refusal = "a file too large";
    return loaded;
  }
  if (!check.picture) {
    // The decoder's reading of the header alone, within the margin, which no picture needs, gives its reason.
    const PictureMemoryLimit memory(kMargin);
    std::string reason = PictureHeaderRefusal(bytes, FormatOf(Header(bytes)));
    if (!memory.Exceeded() && !reason.empty()) loaded.refusal = std::move(reason);
    return loaded;
  }
  int width = 0, height = 0;

  const PictureMemoryLimit memory(check.picture->decodeBytes);
  decltype(loaded.pixels) pixels(stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                                       nullptr, static_cast<int>(kRgba)));
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    if (memory.Exceeded()) {
      loaded.refusal = "data for more than " + SizeText(check.picture->width, check.picture->height) + " pixels";
    } else if (reason && *reason != '\0') {
      loaded.refusal = reason;
    }
    // The decoder refuses a GIF without a frame in no words.
    if (loaded.refusal.empty()) loaded.refusal = "data that the decoder could not read";
    return loaded;
  }
  if (static_cast<std::uint32_t>(width) != check.picture->width ||
      static_cast<std::uint32_t>(height) != check.picture->height) {
    loaded.refusal = "a header read two ways";
    return loaded;
  }
  loaded.pixels = std::move(pixels);
  loaded.width = check.picture->width;
  loaded.height = check.picture->height;
  return loaded;
}

// The limit of this thread's decode, if any.
struct PictureMemoryLimit::Account {
  static thread_local PictureMemoryLimit* current;

  static bool Permits(std::size_t more) {
    if (more > SIZE_MAX - kBlockHeader) return false;
    PictureMemoryLimit* limit = current;
    if (!limit) return true;
    const auto taken = static_cast<std::uint64_t>(std::max<std::int64_t>(0, held - limit->heldBefore_));
    if (more <= limit->bytes_ && taken <= limit->bytes_ - more) return true;
    limit->exceeded_ = true;
    return false;
  }
};

thread_local PictureMemoryLimit* PictureMemoryLimit::Account::current = nullptr;

PictureMemoryLimit::PictureMemoryLimit(std::uint64_t bytes)
    : bytes_(bytes), heldBefore_(held), outer_(std::exchange(Account::current, this)) {}

PictureMemoryLimit::~PictureMemoryLimit() { Account::current = outer_; }

bool PictureMemoryLimit::Exceeded() const { return exceeded_; }

// Every byte given starts as 0, a grown block's new bytes too: what the decoder leaves unwritten of a picture is
// never what the memory held before.
void* PictureAllocate(std::size_t size) {
  if (!PictureMemoryLimit::Account::Permits(size)) return nullptr;
  auto* block = static_cast<std::byte*>(std::calloc(1, kBlockHeader + size));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  held += static_cast<std::int64_t>(size);
  given += size;
  return block + kBlockHeader;
}

void* PictureReallocate(void* pixels, std::size_t size) {
  if (!pixels) return PictureAllocate(size);
  std::byte* block = static_cast<std::byte*>(pixels) - kBlockHeader;
  const std::size_t old = SizeOf(block);
  if (size > old && !PictureMemoryLimit::Account::Permits(size - old)) return nullptr;
  auto* moved = static_cast<std::byte*>(std::realloc(block, kBlockHeader + size));
  if (!moved) return nullptr;
  if (size > old) std::memset(moved + kBlockHeader + old, 0, size - old);
  std::memcpy(moved, &size, sizeof size);
  held += static_cast<std::int64_t>(size) - static_cast<std::int64_t>(old);
  given += size > old ? size - old : 0;
  return moved + kBlockHeader;
}

void PictureFree(void* pixels) {
  if (!pixels) return;
  std::byte* block = static_cast<std::byte*>(pixels) - kBlockHeader;
  held -= static_cast<std::int64_t>(SizeOf(block));
  std::free(block);
}

std::uint64_t PictureBytesGiven() { return given; }

}  // namespace base
