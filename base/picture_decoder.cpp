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
