/*
 * Reports the textures that a game loads, as log lines, DDS files or both. LogAndDumpTexture is
 * the gate: it remembers the hashes it has seen and passes on only new ones, up to a fixed number.
 * For a dump, the base level is read block by block from its guest layout, byte-swapped and
 * written out row by row behind a DDS header. Formats and shapes that this header cannot describe
 * are logged but not dumped.
 */
#include "lumabridge/src/resources/texture_log.h"

#include <rex/filesystem.h>
#include <rex/logging.h>

#include <array>
#include <optional>

#include "base/bytes.h"
#include "base/whole_file.h"
#include "lumabridge/src/resources/texture_replacements.h"
#include "platform/file_system.h"

namespace lumabridge {
namespace {

using namespace rex::graphics;
using xenos::Dimension;
using xenos::TextureFormat;

// A video makes a new hash every frame.
constexpr size_t kMostHashes = 100'000;

using FourCc = std::array<char, 4>;

// Written to the file byte for byte, as is DdsHeader, so the order and width of the fields are the
// file format and must not change.
struct DdsPixelFormat {
  static constexpr uint32_t kHasAlpha = 0x1, kHasFourCc = 0x4, kHasRgb = 0x40;

  uint32_t size = sizeof(DdsPixelFormat);
  uint32_t flags = 0;
  FourCc fourCc{};
  uint32_t bitCount = 0;
  std::array<uint32_t, 4> masks{};  // Red, green, blue, alpha.
};

struct DdsHeader {
  static constexpr uint32_t kHasRequiredFields = 0x1007, kHasPitch = 0x8, kHasLinearSize = 0x80000;
  static constexpr uint32_t kIsTexture = 0x1000;

  FourCc magic{'D', 'D', 'S', ' '};
  // The format counts the header without its magic: 128 - 4 = 124.
  uint32_t size = sizeof(DdsHeader) - sizeof(FourCc);
  uint32_t flags = 0;
  uint32_t height = 0;
  uint32_t width = 0;
  uint32_t pitchOrLinearSize = 0;
  uint32_t depth = 0;
  uint32_t mipCount = 1;
  std::array<uint32_t, 11> reserved{};
  DdsPixelFormat pixelFormat;
  std::array<uint32_t, 5> caps{kIsTexture};
};
static_assert(sizeof(DdsHeader) == 128);

std::optional<DdsPixelFormat> DdsFormatOf(TextureFormat format) {
  const auto dxt = [](char digit) {
    return DdsPixelFormat{.flags = DdsPixelFormat::kHasFourCc, .fourCc = {'D', 'X', 'T', digit}};
  };
  switch (format) {
    case TextureFormat::k_8_8_8_8:
      // Red is the lowest byte of each little-endian word, so the bytes in the file run red,
      // green, blue, alpha.
      return DdsPixelFormat{.flags = DdsPixelFormat::kHasRgb | DdsPixelFormat::kHasAlpha,
                            .bitCount = 32,
                            .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}};
    case TextureFormat::k_DXT1: return dxt('1');
    // DXT2 and DXT3 store blocks alike and differ only in whether the colour is premultiplied by
    // alpha, so one code serves for both.
    case TextureFormat::k_DXT2_3: return dxt('3');
    case TextureFormat::k_DXT4_5: return dxt('5');
    default: return std::nullopt;
  }
}

// Reads only the first slice of level 0. A 64x64 DXT1 texture has 16 by 16 blocks of 8 bytes: 128
// bytes a row and 2048 in all. For an uncompressed format a block is one pixel.
base::Bytes MakeDds(const TextureKey& key, const TextureLayout& layout, const uint8_t* baseBytes,
                    const DdsPixelFormat& pixelFormat) {
  const FormatInfo& format = GetFormatInfo(key.format);
  const uint32_t blocksAcross = format.BlocksAcross(key.width);
  const uint32_t blocksDown = format.BlocksDown(key.height);
  const uint32_t rowBytes = blocksAcross * format.BytesPerBlock();
  const bool compressed = format.blockHeight > 1;

  base::Bytes file;
  file.reserve(sizeof(DdsHeader) + size_t{rowBytes} * blocksDown);
  // The same field holds the size of the whole level for a compressed format and of one row for
  // others; the flag says which.
  base::AppendLittle(file, DdsHeader{.flags = DdsHeader::kHasRequiredFields |
                                              (compressed ? DdsHeader::kHasLinearSize : DdsHeader::kHasPitch),
                                     .height = key.height,
                                     .width = key.width,
                                     .pitchOrLinearSize = compressed ? rowBytes * blocksDown : rowBytes,
                                     .pixelFormat = pixelFormat});
  for (uint32_t y = 0; y < blocksDown; ++y) {
    for (uint32_t x = 0; x < blocksAcross; ++x) {
      // The file needs its blocks in plain row order, wherever the guest layout has put them.
      const uint64_t offset = GetBlockOffset(key, layout, 0, 0, {x, y});
      // Past the base level's extent the bytes are not the texture's; the block stays zero.
      if (offset + format.BytesPerBlock() > layout.base.dataExtentBytes) {
        // Zeros still take the block's place, or all later blocks would shift.
        file.resize(file.size() + format.BytesPerBlock());
        continue;
      }
      // The swap works on 32-bit words. The formats that DdsFormatOf admits have blocks of 4, 8 or
      // 16 bytes, so no word is cut.
      for (uint32_t word = 0; word < format.BytesPerBlock(); word += sizeof(uint32_t)) {
        base::AppendLittle(file, GpuSwap(base::LoadLittle<uint32_t>(baseBytes + offset + word), key.endian));
      }
    }
  }
  return file;
}

// A dump that cannot be written is not worth a message.
void WriteDdsDump(const TextureKey& key, const TextureLayout& layout, const uint8_t* baseBytes, uint64_t hash) {
  const std::optional<DdsPixelFormat> pixelFormat = DdsFormatOf(key.format);
  if (!pixelFormat || key.dimension != Dimension::k2D || key.depthOrArraySize != 1) return;
  const std::filesystem::path folder = rex::filesystem::GetExecutableFolder() / "texture_dump";
  // The hash leads with all 16 digits, so an edited image saved as .png under the same stem is one
  // that HashOfImage accepts; the space after the digits ends the number.
  const std::string name =
      fmt::format("{:016X} {} {}x{}.dds", hash, GetFormatInfo(key.format).name, key.width, key.height);
  (void)platform::CreateFolders(folder);
  (void)base::WriteWholeFile(folder / name, MakeDds(key, layout, baseBytes, *pixelFormat));
}

// maxLevel is the index of the last level, so 0 is logged as 1 level.
void LogTexture(const TextureKey& key, uint64_t hash) {
  const std::string_view name = GetFormatInfo(key.format).name;
  const char* kind = key.dimension == Dimension::k3D ? ", 3D" : key.dimension == Dimension::Cube ? ", cube" : "";
  rex::LogInfo("[lumabridge] texture {:016X}: {} {}x{}{}, {} levels{}", hash, name.empty() ? "?" : name, key.width,
               key.height, key.depthOrArraySize > 1 ? fmt::format("x{}", key.depthOrArraySize) : "", key.maxLevel + 1,
               kind);
}

}  // namespace

// Reads the flags once; a later change has no effect on this object.
TextureLog::TextureLog() : log_(REX_FLAG(lumabridge_texture_log)), dump_(REX_FLAG(lumabridge_texture_dump)) {}

void TextureLog::LogAndDumpTexture(const TextureKey& key, const TextureLayout& layout, const uint8_t* baseBytes,
                                   uint64_t hash) {
  // The order matters: with both flags off no hash is stored, and the limit is tested before the
  // insertion, so the set stops growing there. From then on new textures go unreported too.
  if ((!log_ && !dump_) || seen_.size() >= kMostHashes || !seen_.insert(hash).second) return;
  if (dump_) WriteDdsDump(key, layout, baseBytes, hash);
  if (log_) LogTexture(key, hash);
}

}  // namespace lumabridge
