// The picture decoder's implementation, built here so that it takes its memory from the picture check, which holds
// each decode to what its picture needs, and reads only the formats that the programs take: any other content is an
// unknown image type. Its own warnings, and the undefined-behaviour sanitizer, are off for this file. The header is the
// fetched one with the mends kept in decoder_patches/.
#include "base/picture_check.h"

#define STBI_MALLOC(size) ::base::PictureAllocate(size)
#define STBI_REALLOC(block, size) ::base::PictureReallocate(block, size)
#define STBI_FREE(block) ::base::PictureFree(block)
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STB_IMAGE_IMPLEMENTATION
#include <decoder/stb_image.h>

#include "base/picture_decoder.h"

namespace base {

std::string PictureHeaderRefusal(std::span<const std::uint8_t> bytes, PictureFormat format) {
  stbi__context context;
  stbi__start_mem(&context, bytes.data(), static_cast<int>(bytes.size()));
  stbi__g_failure_reason = "";
  int width = 0, height = 0, channels = 0, read = 0;
  switch (format) {
    case PictureFormat::Png: read = stbi__png_info(&context, &width, &height, &channels); break;
    case PictureFormat::Jpeg: read = stbi__jpeg_info(&context, &width, &height, &channels); break;
    case PictureFormat::Bmp: read = stbi__bmp_info(&context, &width, &height, &channels); break;
    case PictureFormat::Tga: read = stbi__tga_info(&context, &width, &height, &channels); break;
    case PictureFormat::Gif: read = stbi__gif_info(&context, &width, &height, &channels); break;
    default: return "unknown image type";
  }
  return read || !stbi__g_failure_reason ? std::string() : std::string(stbi__g_failure_reason);
}

}  // namespace base
