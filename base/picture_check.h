#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// Pictures from outside: what a header declares, whether the bytes after it can hold that, and the memory that the
// picture decoder may take for it. Every reader of picture files asks here before it decodes.
namespace base {

enum class PictureFormat : std::uint8_t { Png, Jpeg, Bmp, Tga, Gif, WebP, Heic };

// A picture that its bytes can hold, as its header declares it.
struct DeclaredPicture {
  PictureFormat format = PictureFormat::Png;
  // Both 0 for a HEIC, whose size lies in boxes that the check does not read: the decoder's frame, before any pixel
  // of it is asked for, then tells the size.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The most that the picture decoder holds at once to decode it to 8-bit RGBA, with a small margin.
  std::uint64_t decodeBytes = 0;
};

struct PictureCheck {
  enum class Outcome : std::uint8_t {
    Taken,
    Unknown,       // no header of the reader's formats
    Damaged,       // a header of one of them, which declares no size that can be read, or a side of 0
    TooLarge,      // a side longer than the longest
    TooThin,       // fewer bytes than the declared size needs at its format's densest
    TooManyScans,  // a JPEG whose scans would have the decoder pass over its blocks more often than its kind needs
    Unfinished,    // a JPEG whose scans would leave pixels unwritten, or name a component that the frame lacks
  };
  Outcome outcome = Outcome::Unknown;
  std::optional<DeclaredPicture> picture;  // when taken
  std::string refusal;                     // else why; it names the size, when one was read, as "<width>x<height>"
};

// Reads the header alone, never a pixel. The format is told by the content, as the picture decoder tells it, and
// content of any format outside `formats` is unknown. A WebP or a HEIC may code a pixel in next to no bits, so that
// its bytes can hold any size: only the memory that its decode takes bounds it.
[[nodiscard]] PictureCheck CheckPicture(std::span<const std::uint8_t> bytes, std::span<const PictureFormat> formats,
                                        std::uint32_t longestSide);

struct FreePicturePixels {
  void operator()(std::uint8_t* pixels) const;
};

// A picture decoded to 8-bit RGBA, rows top to bottom without gaps.
struct LoadedPicture {
  std::unique_ptr<std::uint8_t[], FreePicturePixels> pixels;  // none when refused
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PictureCheck::Outcome outcome = PictureCheck::Outcome::Unknown;  // Taken, though refused by the decoder itself
  std::string refusal;                                             // the check's reason, else the decoder's
};

// Checks the picture, then decodes it within the memory it needs. A damaged header is refused with the decoder's own
// reason, which it finds there before it takes memory for pixels.
[[nodiscard]] LoadedPicture LoadPicture(std::span<const std::uint8_t> bytes, std::span<const PictureFormat> formats,
                                        std::uint32_t longestSide);

// The picture decoder takes its memory through these (its build names them), so that each decode is held to what its
// picture needs, and every byte it is given starts as 0. Blocks may be freed on any thread.
void* PictureAllocate(std::size_t size);
void* PictureReallocate(void* block, std::size_t size);
void PictureFree(void* block);

// While it lives, the picture decoder's allocations on this thread beyond `bytes` more than it held at the start are
// refused, and the decoder fails as out of memory.
class PictureMemoryLimit {
 public:
  explicit PictureMemoryLimit(std::uint64_t bytes);
  ~PictureMemoryLimit();
  PictureMemoryLimit(const PictureMemoryLimit&) = delete;
  PictureMemoryLimit& operator=(const PictureMemoryLimit&) = delete;

  // Whether the decoder asked for more than the limit.
  [[nodiscard]] bool Exceeded() const;

  struct Account;

 private:
  std::uint64_t bytes_;
  std::int64_t heldBefore_;
  bool exceeded_ = false;
  PictureMemoryLimit* outer_;
};

// What the picture decoder has been given on this thread since it began, in all; tests count with it.
[[nodiscard]] std::uint64_t PictureBytesGiven();

}  // namespace base
