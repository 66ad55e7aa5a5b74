/*
 * Loads the player's images from a folder and offers them as textures, found by the hash of the
 * game texture they replace. Initialize lists the folder on the calling thread and starts a second
 * thread, which decodes each image and builds its mip levels. Finished images pass through a list
 * under a mutex to BeginFrame, which makes GPU textures of them, so the device is used only on the
 * caller's side. Find then looks them up; until an image has come all this way, its hash finds
 * nothing.
 */
#include "lumabridge/src/resources/texture_replacements.h"

#include <Diligent/render_device.h>
#include <rex/filesystem.h>
#include <rex/graphics/texture_layout.h>
#include <rex/logging.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <memory>

#include "base/picture_check.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "lumabridge/src/flags.h"
#include "platform/file_system.h"

REX_DEFINE_FLAG(std::string, lumabridge_texture_replacements, "", lumabridge::kFlagCategory,
                "A folder of images that replace the game's textures (D176): each named by the hash "
                "lumabridge_texture_log gives (16 hexadecimal digits, then anything), .png, .jpg, .jpeg, .bmp or .tga, "
                "subfolders too; relative to the game's executable. Empty: none");
REX_DEFINE_FLAG(bool, lumabridge_texture_log, false, lumabridge::kFlagCategory,
                "Log each texture the first time it loads: the hash of its base level that names a replacement image "
                "(D176), its format, size and levels");
REX_DEFINE_FLAG(bool, lumabridge_texture_dump, false, lumabridge::kFlagCategory,
                "Write each 2D DXT1, DXT3, DXT5 or 8_8_8_8 texture's base level the first time it loads, as a DDS file "
                "named by its hash in texture_dump next to the executable (D176)");

namespace lumabridge {
namespace {

using namespace Diligent;
using platform::ToUtf8;
using rex::graphics::LevelSize;

// In lower case, because HashOfImage lowers a file's extension before it compares.
constexpr std::array<std::string_view, 5> kImageExtensions{".png", ".jpg", ".jpeg", ".bmp", ".tga"};
constexpr size_t kHashDigits = 16;
constexpr uint32_t kLongestSide = 16384;
constexpr base::PictureFormat kFormats[] = {base::PictureFormat::Png, base::PictureFormat::Jpeg,
                                            base::PictureFormat::Bmp, base::PictureFormat::Tga};
constexpr uint32_t kChannels = 4;

// The hash that an image file is named by; none for any other file.
std::optional<uint64_t> HashOfImage(const std::filesystem::path& file) {
  if (std::ranges::count(kImageExtensions, base::AsciiLower(ToUtf8(file.extension()))) == 0) return std::nullopt;
  const std::string stem = ToUtf8(file.stem());
  uint64_t hash = 0;
  // Parsing stops at the first character that is no hexadecimal digit, and exactly 16 must have
  // been read. "0123456789ABCDEF wood" is accepted; a stem with 15 digits, with 17 in a row or
  // with a leading "0x" is not.
  const char* digitsEnd = std::from_chars(stem.data(), stem.data() + stem.size(), hash, 16).ptr;
  if (digitsEnd != stem.data() + kHashDigits) return std::nullopt;
  return hash;
}

// Does not enter links, and passes over folders that cannot be listed.
void ListFiles(const std::filesystem::path& folder, std::vector<std::filesystem::path>& files) {
  for (platform::FolderEntry& entry : platform::ListFolder(folder).entries) {
    if (entry.type == platform::FileType::Folder) {
      ListFiles(entry.path, files);
    } else if (entry.type == platform::FileType::File || platform::IsFile(entry.path)) {
      // An entry that is not itself listed as a file is still taken when its path proves to be
      // one.
      files.push_back(std::move(entry.path));
    }
  }
}

// Each pixel is the mean of four; an odd last column or row is averaged with itself.
base::Bytes HalfSize(const base::Bytes& pixels, uint32_t width, uint32_t height) {
  base::Bytes half;
  half.reserve(size_t{LevelSize(width, 1)} * LevelSize(height, 1) * kChannels);
  // The clamp keeps the reads inside the image. With a width of 1, column 2 * 0 + 1 lies past the
  // end and gives column 0 again, so 8x1 still shrinks to 4x1.
  const auto pixel = [&](uint32_t x, uint32_t y) {
    return &pixels[(size_t{std::min(y, height - 1)} * width + std::min(x, width - 1)) * kChannels];
  };
  for (uint32_t y = 0; y < LevelSize(height, 1); ++y) {
    for (uint32_t x = 0; x < LevelSize(width, 1); ++x) {
      const uint8_t* four[] = {pixel(2 * x, 2 * y), pixel(2 * x + 1, 2 * y), pixel(2 * x, 2 * y + 1),
                               pixel(2 * x + 1, 2 * y + 1)};
      for (uint32_t c = 0; c < kChannels; ++c) {
        // Adding 2 rounds to the nearest value: 1, 2, 2 and 2 give 9 / 4 = 2, where plain division
        // would give 1 and darken each further level. The sum is an int, so four bytes cannot
        // overflow it.
        half.push_back(static_cast<uint8_t>((four[0][c] + four[1][c] + four[2][c] + four[3][c] + 2) / 4));
      }
    }
  }
  return half;
}

}  // namespace

// False means that no thread was started and Find will have nothing to give: no setting, no such
// folder, or no image with a usable name.
bool TextureReplacements::Initialize(IRenderDevice* device) {
  device_ = device;
  const std::string& setting = REX_FLAG(lumabridge_texture_replacements);
  if (setting.empty()) return false;
  std::filesystem::path folder = platform::ToPath(setting);
  // The library does not take a network path for an absolute one on every system.
  if (!folder.is_absolute() && !setting.starts_with("\\\\")) folder = rex::filesystem::GetExecutableFolder() / folder;
  if (!platform::IsFolder(folder)) {
    rex::LogInfo("[lumabridge] texture replacements: no folder {}", ToUtf8(folder));
    return false;
  }

  std::vector<Found> images = FindImages(folder);
  if (images.empty()) {
    rex::LogInfo("[lumabridge] texture replacements: no image named by a texture's hash in {}", ToUtf8(folder));
    return false;
  }
  rex::LogInfo("[lumabridge] texture replacements: {} images in {}, decoding", images.size(), ToUtf8(folder));
  // The thread owns its list of images but works on this object. It is given no stop token, so
  // joining it on destruction takes until the last image is decoded.
  decodeThread_ = std::jthread([this, images = std::move(images)] { DecodeFolder(images); });
  return true;
}

std::vector<TextureReplacements::Found> TextureReplacements::FindImages(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  ListFiles(folder, files);
  // Sorting makes the choice between two files with the same hash independent of the order in
  // which the system lists them.
  std::sort(files.begin(), files.end());

  std::vector<Found> images;
  // Points into `files`, which must not change from here on.
  std::unordered_map<uint64_t, const std::filesystem::path*> firstByHash;
  for (const std::filesystem::path& file : files) {
    const std::optional<uint64_t> hash = HashOfImage(file);
    if (!hash) continue;
    // For a hash already present, emplace changes nothing and gives the earlier entry, whose path
    // the warning needs.
    if (const auto [first, added] = firstByHash.emplace(*hash, &file); added) {
      images.push_back({*hash, file});
    } else {
      rex::LogWarning("[lumabridge] texture replacements: {} and {} name the same texture; the first is used",
                      ToUtf8(*first->second), ToUtf8(file));
    }
  }
  return images;
}

// Runs on the decode thread. Each image is handed over as soon as it is done, so the first can be
// drawn while the rest are still decoding. The lock covers only the handover, not the slow
// decoding, and a bad file costs only itself.
void TextureReplacements::DecodeFolder(const std::vector<Found>& images) {
  const auto start = std::chrono::steady_clock::now();
  for (const Found& image : images) {
    std::optional<Decoded> decoded = DecodeImage(image);
    if (!decoded) continue;
    const std::scoped_lock lock(readyMutex_);
    ready_.push_back(std::move(*decoded));
    // Set under the lock, as BeginFrame clears it under the lock; otherwise a clear could fall
    // between the push and the set and the flag would not match the list.
    anyReady_ = true;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  rex::LogInfo("[lumabridge] texture replacements: decoded in {} ms", elapsed.count());
}

std::optional<TextureReplacements::Decoded> TextureReplacements::DecodeImage(const Found& image) {
  Refusal refusal;
  // A file that cannot be read becomes empty bytes, which Decode turns down without a reason; the
  // warning then ends after the path.
  std::optional<Decoded> decoded = Decode(base::ReadWholeFile(image.path).ValueOr({}), refusal);
  if (!decoded) {
    rex::LogWarning("[lumabridge] texture replacements: {} could not be read{}{}", ToUtf8(image.path),
                    refusal.decoder.empty() ? "" : ": ", refusal.decoder);
    return std::nullopt;
  }
  decoded->hash = image.hash;
  decoded->name = ToUtf8(image.path.filename());
  return decoded;
}

std::optional<TextureReplacements::Decoded> TextureReplacements::Decode(base::ByteSpan file, Refusal& refusal) {
  if (file.empty()) return std::nullopt;
  base::LoadedPicture picture = base::LoadPicture(file, kFormats, kLongestSide);
  if (!picture.pixels) {
    (picture.outcome == base::PictureCheck::Outcome::TooLarge ? refusal.size : refusal.decoder) =
        std::move(picture.refusal);
    return std::nullopt;
  }

  Decoded decoded{.width = picture.width, .height = picture.height};
  decoded.levels.emplace_back(picture.pixels.get(),
                              picture.pixels.get() + size_t{decoded.width} * decoded.height * kChannels);
  // The pixels now exist twice, and at 16384x16384 each copy takes 1 GiB, so the decoder's is
  // freed before the smaller levels are built.
  picture.pixels.reset();
  // Each level is made from the one before, until a single pixel of 4 bytes is left. `level` is
  // the index of the source, so its size comes from the full size: 256x64 passes through 128x32
  // down to 1x1, 9 levels in all.
  for (uint32_t level = 0; decoded.levels.back().size() > kChannels; ++level) {
    decoded.levels.push_back(
        HalfSize(decoded.levels.back(), LevelSize(decoded.width, level), LevelSize(decoded.height, level)));
  }
  return decoded;
}

void TextureReplacements::BeginFrame() {
  // Spares the lock in frames without new images. An image that arrives just after this test waits
  // for the next call.
  if (!anyReady_) return;
  std::vector<Decoded> images;
  {
    const std::scoped_lock lock(readyMutex_);
    // Takes the whole list at once, so that the decode thread is not held up while textures are
    // made.
    images.swap(ready_);
    anyReady_ = false;
  }
  for (const Decoded& image : images) {
    RefCntAutoPtr<ITexture> texture = Make(image);
    if (!texture) {
      rex::LogWarning("[lumabridge] texture replacements: {} ({}x{}) could not be made a texture", image.name,
                      image.width, image.height);
      continue;
    }
    rex::LogInfo("[lumabridge] texture {:016X}: {} ready ({}x{}, {} levels)", image.hash, image.name, image.width,
                 image.height, image.levels.size());
    // FindImages keeps one image for each hash, so the images of one Initialize do not displace
    // each other's textures, whose views Find may have given out.
    entries_[image.hash] = {image.name, std::move(texture)};
  }
}

// The level data, the array that points to it and the name need to last only until CreateTexture
// returns. Stride is the bytes in a row of that level: 1024 for a width of 256, then 512.
RefCntAutoPtr<ITexture> TextureReplacements::Make(const Decoded& image) const {
  const auto levelCount = static_cast<uint32_t>(image.levels.size());
  std::vector<TextureSubResData> levels;
  for (uint32_t level = 0; level < levelCount; ++level) {
    levels.push_back({.pData = image.levels[level].data(), .Stride = kChannels * LevelSize(image.width, level)});
  }
  const std::string name = fmt::format("Lumabridge replacement {:016X}", image.hash);
  const TextureData data{levels.data(), levelCount};
  RefCntAutoPtr<ITexture> texture;
  device_->CreateTexture({.Name = name.c_str(),
                          .Type = RESOURCE_DIM_TEX_2D_ARRAY,
                          .Width = image.width,
                          .Height = image.height,
                          .Format = TEX_FORMAT_RGBA8_UNORM,
                          .MipLevels = levelCount,
                          .BindFlags = BIND_SHADER_RESOURCE,
                          .Usage = USAGE_IMMUTABLE},
                         &data, &texture);
  return texture;
}

// Null covers an image still being decoded, one that failed and a hash without an image alike, so
// a caller may ask again later.
ITextureView* TextureReplacements::Find(uint64_t hash) {
  const auto found = entries_.find(hash);
  if (found == entries_.end()) return nullptr;
  Entry& entry = found->second;
  // The exchange lets only the first successful lookup of each entry write the line.
  if (!std::exchange(entry.drawnLogged, true))
    rex::LogInfo("[lumabridge] texture {:016X}: drawn with {}", hash, entry.name);
  return entry.texture->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE);
}

}  // namespace lumabridge
