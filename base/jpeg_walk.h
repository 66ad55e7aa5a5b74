#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

// The picture decoder's loop over a JPEG after its frame, step for step and in its order, without its coded data: its
// reading of markers, the segments that it reads, its pass over the bytes after a scan's data and the one restart
// that it passes over there. The picture check's rules for scans take from it where each scan's header is and where
// the decoder stops. Where the coded data ends a scan early (a restart interval that ends before its marker), the walk
// goes on as though the interval ran to it: it can't tell without decoding the data.
namespace base {

// A scan's header, as the decoder takes it: its components by their place in the frame, its spectral band and the
// bits of successive approximation that it sends.
struct JpegScan {
  std::uint8_t count = 0;
  std::array<std::uint8_t, 4> components{};
  std::uint8_t bandStart = 0, bandEnd = 0, high = 0, low = 0;
};

// Where the decoder's loop after the frame ends.
struct JpegWalkEnd {
  enum class Kind : std::uint8_t {
    LastPass,  // the end of the picture, after which a progressive picture's last pass runs
    Stop,      // a segment that it does not read, or the file's end: it reports the picture decoded as it stands
    Refusal,   // a scan's header or a count of lines that it refuses with its own reason
    Unframed,  // a scan of a component that the frame lacks, which it refuses in no words
  };
  Kind kind = Kind::LastPass;
  std::string stop;         // for a stop, its place: "marker 0xF0", "byte 41, which begins no marker", "the file's end"
  std::uint64_t scans = 0;  // the scans' headers met, a refused one included
};

// What is told of each scan's header: a callable that the caller holds for the walk, called straight, with no copy.
class JpegScanSink {
 public:
  template <typename Callable>
  JpegScanSink(Callable& callable)  // NOLINT(google-explicit-constructor): a lambda is passed as it is
      : callable_(&callable), call_([](void* held, const JpegScan& scan) { (*static_cast<Callable*>(held))(scan); }) {}
  void operator()(const JpegScan& scan) const { call_(callable_, scan); }

 private:
  void* callable_;
  void (*call_)(void*, const JpegScan&);
};

// Walks the segments after the frame whose length is at `frame` (a frame that the decoder takes), with the restart
// interval that the segments before the frame left, and tells `scan` of each scan's header that the decoder reads, in
// order, the last one too when the decoder refuses its tables, band or bits. A few steps a byte.
JpegWalkEnd WalkJpeg(std::span<const std::uint8_t> bytes, std::uint64_t frame, bool progressive,
                     std::uint16_t restartInterval, JpegScanSink scan);

}  // namespace base
