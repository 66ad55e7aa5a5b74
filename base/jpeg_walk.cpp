#include "base/jpeg_walk.h"

#include <fmt/core.h>

#include <algorithm>
#include <optional>

namespace base {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
// What the decoder's reading of markers gives when the byte that it reads is no 0xFF, which no marker's code is.
constexpr std::uint8_t kNoMarker = 0xFF;
constexpr std::uint8_t kStuffed = 0x00, kFirstRestart = 0xD0, kLastRestart = 0xD7, kEnd = 0xD9, kScan = 0xDA,
                       kHuffmanTables = 0xC4, kQuantizationTables = 0xDB, kLines = 0xDC, kRestartInterval = 0xDD,
                       kFirstApplication = 0xE0, kLastApplication = 0xEF, kComment = 0xFE;
constexpr std::uint8_t kMostComponents = 4, kCoefficients = 64, kBlock = 8;

// Room for a scan's header from its length on, which is 14 bytes at most.
using ScanBytes = std::array<std::uint8_t, 16>;

std::uint16_t Big16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]); }

// The bytes as the decoder reads them: past the end, every byte is 0.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const { return bytes_.size(); }
  std::uint8_t U8(std::uint64_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
  std::uint16_t Big16(std::uint64_t at) const { return static_cast<std::uint16_t>(U8(at) << 8 | U8(at + 1)); }
  // A scan's header from `at` on, read without a check of each byte: straight from the file where it holds the room,
  // else from `padded`, filled as the decoder reads past the end. A picture may have as many scans as its bytes allow.
  const std::uint8_t* Scan(std::uint64_t at, ScanBytes& padded) const {
    if (at < bytes_.size() && bytes_.size() - at >= padded.size()) return bytes_.data() + at;
    for (std::size_t i = 0; i < padded.size(); ++i) padded[i] = U8(at + i);
    return padded.data();
  }
  // The place of the first 0xFF from `at` on; the size when there is none.
  std::uint64_t FindMarker(std::uint64_t at) const {
    if (at >= bytes_.size()) return bytes_.size();
    if (bytes_[at] == kMarker) return at;  // a segment straight after, as after a scan of no data
    return static_cast<std::uint64_t>(
        std::find(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bytes_.end(), kMarker) - bytes_.begin());
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

bool IsRestart(std::uint8_t marker) { return marker >= kFirstRestart && marker <= kLastRestart; }

// The decoder's reading of a marker (stbi__get_marker): a byte of 0xFF, any number more, then the code; no marker when
// the first byte is another. Past the end it reads 0s.
std::uint8_t ReadMarker(const Bytes& bytes, std::uint64_t& at) {
  if (bytes.U8(at++) != kMarker) return kNoMarker;
  while (at < bytes.Size() && bytes.U8(at) == kMarker) ++at;
  return bytes.U8(at++);
}

// The place of a stop at the marker read from `at`.
std::string StopText(const Bytes& bytes, std::uint64_t at, std::uint8_t marker) {
  std::uint64_t code = at;
  while (code < bytes.Size() && bytes.U8(code) == kMarker) ++code;
  if (at >= bytes.Size() || (marker != kNoMarker && code >= bytes.Size())) return "the file's end";
  if (marker == kNoMarker) return fmt::format("byte {}, which begins no marker", at);
  return fmt::format("marker 0x{:02X}", marker);
}

// Whether the decoder reads the segment whose length is at `at` and goes on (stbi__process_marker): a restart
// interval of 4 bytes, application data and comments of 2 at least, and tables of the kinds it keeps, whole, whose
// Huffman codes are no more than their lengths hold. At any other segment it stops.
bool ReadsSegment(const Bytes& bytes, std::uint64_t at, std::uint8_t marker) {
  constexpr std::uint8_t kMostTable = 3, kMostCodeBits = 16;
  constexpr std::uint64_t kMostCodes = 256;
  const std::uint64_t length = bytes.Big16(at);
  if (marker == kRestartInterval) return length == 4;
  if ((marker >= kFirstApplication && marker <= kLastApplication) || marker == kComment) return length >= 2;
  if (marker != kQuantizationTables && marker != kHuffmanTables) return false;
  // Each table: its kind (8 or 16 bits a value; DC or AC) and its place, then its values, or the count of codes of
  // each length and their symbols.
  std::int64_t left = static_cast<std::int64_t>(length) - 2;
  for (std::uint64_t table = at + 2; left > 0;) {
    const std::uint8_t kind = bytes.U8(table) >> 4, place = bytes.U8(table) & 0xF;
    if (kind > 1 || place > kMostTable) return false;
    std::uint64_t size = 1 + kCoefficients * (kind + 1);
    if (marker == kHuffmanTables) {
      std::uint64_t codes = 0, next = 0;  // all so far, and the next code of the length
      for (std::uint8_t bits = 1; bits <= kMostCodeBits; ++bits) {
        const std::uint8_t count = bytes.U8(table + bits);
        codes += count;
        next += count;
        if (next > std::uint64_t{1} << bits) return false;
        next <<= 1;
      }
      if (codes > kMostCodes) return false;
      size = 1 + kMostCodeBits + codes;
    }
    left -= static_cast<std::int64_t>(size);
    table += size;
  }
  return left == 0;
}

// The frame's components, as the decoder sizes them, and the place of each id among them (the first, where ids repeat).
struct Frame {
  static constexpr std::uint8_t kNoPlace = kMostComponents;
  std::uint8_t count = 0;
  std::array<std::uint8_t, kMostComponents> across{}, down{};
  std::array<std::uint8_t, 256> places;
  std::uint64_t width = 0, height = 0, widest = 1, tallest = 1;

  Frame(const Bytes& bytes, std::uint64_t at)
      : count(std::min(bytes.U8(at + 7), kMostComponents)), width(bytes.Big16(at + 5)), height(bytes.Big16(at + 3)) {
    places.fill(kNoPlace);
    for (std::uint8_t i = count; i-- > 0;) places[bytes.U8(at + 8 + 3 * i)] = i;
    for (std::uint8_t i = 0; i < count; ++i) {
      across[i] = std::max<std::uint8_t>(1, bytes.U8(at + 9 + 3 * i) >> 4);
      down[i] = std::max<std::uint8_t>(1, bytes.U8(at + 9 + 3 * i) & 0xF);
      widest = std::max<std::uint64_t>(widest, across[i]);
      tallest = std::max<std::uint64_t>(tallest, down[i]);
    }
  }

  // The units that the scan codes, after each of which the decoder counts down the restart interval: a lone
  // component's blocks, else the frame's units of every component.
  std::uint64_t Units(const JpegScan& scan) const {
    const auto up = [](std::uint64_t value, std::uint64_t by) { return (value + by - 1) / by; };
    if (scan.count != 1) return up(width, kBlock * widest) * up(height, kBlock * tallest);
    const std::uint8_t n = scan.components[0];
    return up(up(width * across[n], widest), kBlock) * up(up(height * down[n], tallest), kBlock);
  }
};

// A scan's header from its length on (stbi__process_scan_header), read when it has 1 to 4 components, no more than
// the frame's, each one of the frame's, and a length that holds just these. The decoder refuses it all the
// same when it names tables past the fourth, or for a progressive picture a band past the coefficients or bits
// past 13, for a sequential one any but the whole band at once.
enum class ScanHeader : std::uint8_t { Taken, Refused, Unread, Unframed };
ScanHeader ReadScan(const std::uint8_t* bytes, const Frame& frame, bool progressive, JpegScan& scan) {
  constexpr std::uint8_t kMostTable = 3, kMostBit = 13;
  scan = JpegScan{.count = bytes[2]};
  if (scan.count == 0 || scan.count > frame.count || Big16(bytes) != 6 + 2 * scan.count) return ScanHeader::Unread;
  bool refused = false;
  for (std::uint8_t i = 0; i < scan.count; ++i) {
    const std::uint8_t place = frame.places[bytes[3 + 2 * i]], tables = bytes[4 + 2 * i];
    if (place == Frame::kNoPlace) return refused ? ScanHeader::Unread : ScanHeader::Unframed;
    refused |= (tables >> 4) > kMostTable || (tables & 0xF) > kMostTable;
    scan.components[i] = place;
  }
  const std::size_t band = 3 + 2 * std::size_t{scan.count};
  scan.bandStart = bytes[band];
  scan.bandEnd = bytes[band + 1];
  scan.high = bytes[band + 2] >> 4;
  scan.low = bytes[band + 2] & 0xF;
  if (progressive) {
    refused |= scan.bandStart >= kCoefficients || scan.bandEnd >= kCoefficients || scan.bandStart > scan.bandEnd ||
               scan.high > kMostBit || scan.low > kMostBit;
  } else {
    refused |= scan.bandStart != 0 || scan.high != 0 || scan.low != 0;
    scan.bandEnd = kCoefficients - 1;
  }
  return refused ? ScanHeader::Refused : ScanHeader::Taken;
}

// The marker after a scan's coded data from `at` on, with `at` past it and `markerAt` at it: where the decoder's
// reading of the data stops (stbi__grow_buffer_unsafe, at the first marker that is no stuffed 0), or, when the data
// ended before, where its pass over the bytes after it stops (stbi__skip_jpeg_junk_at_end, at the same marker). At the
// end of each of the scan's restart intervals, the last one included, the decoder takes a restart that it has reached
// and reads on. Here the first `restartsTaken` restarts are taken as data, wherever they lie: where the decoder's
// reading of the data has not reached a restart when its interval ends (bytes or bits that are no data of the interval
// before it), the decoder ends the scan there, passes over that restart as its one after a scan and stops at what
// follows unless it is a marker, which the walk can't see without decoding the data. What the decoder then leaves
// unwritten is 0, as the memory that it is given starts so. No marker, at the file's end.
std::uint8_t PassCodedData(const Bytes& bytes, std::uint64_t& at, std::uint64_t& markerAt,
                           std::uint64_t restartsTaken) {
  while (true) {
    markerAt = bytes.FindMarker(at);
    at = markerAt + 1;
    while (at < bytes.Size() && bytes.U8(at) == kMarker) ++at;
    if (at >= bytes.Size()) {
      markerAt = bytes.Size();
      return kNoMarker;
    }
    const std::uint8_t marker = bytes.U8(at++);
    if (marker == kStuffed) continue;
    if (IsRestart(marker) && restartsTaken > 0) {
      --restartsTaken;
      continue;
    }
    return marker;
  }
}

}  // namespace

// The decoder's loop after the frame (stbi__decode_jpeg_image), line for line.
JpegWalkEnd WalkJpeg(std::span<const std::uint8_t> span, std::uint64_t frameAt, bool progressive,
                     std::uint16_t restartInterval, JpegScanSink scan) {
  const Bytes bytes(span);
  const Frame frame(bytes, frameAt);
  JpegWalkEnd end;
  std::uint64_t at = frameAt + bytes.Big16(frameAt), markerAt = at;
  std::uint8_t marker = ReadMarker(bytes, at);
  while (marker != kEnd) {
    if (marker == kScan) {
      ++end.scans;
      JpegScan header;
      ScanBytes padded;
      const std::uint8_t* scanBytes = bytes.Scan(at, padded);
      const ScanHeader read = ReadScan(scanBytes, frame, progressive, header);
      if (read == ScanHeader::Taken || read == ScanHeader::Refused) scan(header);
      if (read != ScanHeader::Taken) {
        end.kind = read == ScanHeader::Unframed ? JpegWalkEnd::Kind::Unframed : JpegWalkEnd::Kind::Refusal;
        return end;
      }
      at += Big16(scanBytes);
      const std::uint64_t restarts = restartInterval == 0 ? 0 : frame.Units(header) / restartInterval;
      marker = PassCodedData(bytes, at, markerAt, restarts);
      if (IsRestart(marker)) {
        markerAt = at;
        marker = ReadMarker(bytes, at);
      }
    } else if (marker == kLines) {
      if (bytes.Big16(at) != 4 || bytes.Big16(at + 2) != frame.height) {
        end.kind = JpegWalkEnd::Kind::Refusal;
        return end;
      }
      at += 4;
      markerAt = at;
      marker = ReadMarker(bytes, at);
    } else {
      if (!ReadsSegment(bytes, at, marker)) {
        end.kind = JpegWalkEnd::Kind::Stop;
        end.stop = StopText(bytes, markerAt, marker);
        return end;
      }
      if (marker == kRestartInterval) restartInterval = bytes.Big16(at + 2);
      at += bytes.Big16(at);
      markerAt = at;
      marker = ReadMarker(bytes, at);
    }
  }
  return end;
}

}  // namespace base
