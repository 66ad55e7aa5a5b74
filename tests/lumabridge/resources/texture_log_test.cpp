/*
 * Loads guest textures with logging and dumping turned on, then checks the log's lines and the DDS
 * files written beside the executable. A dump's name begins with the hash of the base level's
 * guest bytes, so Describe and StoreLevel must come before TakeDump, which works that name out
 * again. One test skips the loading and gives TextureLog a shortened layout; another lets
 * ImageMagick judge the result.
 */
#include <gmock/gmock.h>
#include <rex/filesystem.h>
#include <xxhash.h>

#include <cstdlib>

#include "platform/file_system.h"
#include "tests/lumabridge/resources/texture_fixture.h"
#include "tests/support/files.h"

namespace lumabridge {
namespace {

using namespace rex::graphics;
using xenos::Dimension;
using xenos::TextureFormat;

class TextureLogTest : public test::TexturesTest {
 protected:
  // Hashes the bytes as the guest holds them, still tiled and swapped, over the extent of whatever
  // slot 0 describes now.
  std::string BaseHash() {
    const uint32_t extent = GetTextureLayout(TextureShape::Of(registers.TextureFetch(0))).base.dataExtentBytes;
    return fmt::format("{:016X}", XXH3_64bits(mirror->GuestBytes(kBase), extent));
  }

  // Loads the texture described, and takes its dump away; empty when there is none.
  std::string TakeDump(std::string_view formatAndSize) {
    // Only the side effect counts: loading the texture is what writes the dump.
    Bind();
    const auto path =
        rex::filesystem::GetExecutableFolder() / "texture_dump" / fmt::format("{} {}.dds", BaseHash(), formatAndSize);
    std::string contents = test::ReadFile(path);
    (void)platform::Remove(path);
    return contents;
  }

  // Members, so both flags are set while the fixture is constructed, before SetUp runs.
  test::ScopedFlag logged{"lumabridge_texture_log", "true"};
  test::ScopedFlag dumped{"lumabridge_texture_dump", "true"};
};

TEST_F(TextureLogTest, ADumpHoldsTheTexelsUntiledAndInHostOrder) {
  Describe({.width = 3, .height = 2, .tiled = true}, Endian::Swap8In32);
  // 24 characters, four for each of the 3x2 texels. StoreLevel tiles and swaps them, so they come
  // back readable only if the dump undoes both.
  const std::string_view texels = "RGBArgba1234abcdefghijkl";
  StoreLevel(0, base::AsBytes(texels));

  // 32 words make the 128 bytes before the texels. The height, 2, stands before the width, 3, and
  // 12 is a row's 3 * 4 bytes. Words not given are zero.
  std::array<uint32_t, 32> header{0x20534444, 124, 0x100F, 2, 3, 12, 0, 1};
  // Fills words 19 to 27. The masks put red in the lowest byte, so the texels need no reordering.
  std::ranges::copy(std::array{32u, 0x41u, 0u, 32u, 0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u, 0x1000u}, &header[19]);
  EXPECT_EQ(TakeDump("k_8_8_8_8 3x2"), std::string(reinterpret_cast<const char*>(header.data()), 128).append(texels));
}

TEST_F(TextureLogTest, EachContentIsLoggedOnceAndOnlyPlainTexturesAreDumped) {
  const struct {
    TextureShape shape;
    const char* file;
    const char* line;
  } kCases[] = {
      {{.dimension = Dimension::Cube, .width = 4, .height = 4, .format = TextureFormat::k_DXT1},
       "k_DXT1 4x4",
       "k_DXT1 4x4x6, 1 levels, cube"},
      {{.dimension = Dimension::k3D, .width = 2, .depthOrArraySize = 4, .maxLevel = 2},
       "k_8_8_8_8 2x1",
       "k_8_8_8_8 2x1x4, 3 levels, 3D"},
      {{.width = 8, .height = 4, .format = TextureFormat::k_DXT1_AS_16_16_16_16},
       "k_DXT1_AS_16_16_16_16 8x4",
       "k_DXT1_AS_16_16_16_16 8x4, 1 levels"},
  };
  for (const auto& row : kCases) {
    Describe(row.shape);
    EXPECT_EQ(TakeDump(row.file), "");
    // Another byte order makes another texture of the same guest bytes. The hash stays the same,
    // so the line must still be there just once.
    Describe(row.shape, Endian::Swap8In16);
    Bind();
    EXPECT_EQ(log.Count(fmt::format("[lumabridge] texture {}: {}", BaseHash(), row.line)), 1) << log.Text();
  }
}

// A block that would end past the base level's extent is not read: it stays zero.
TEST_F(TextureLogTest, ADumpStopsAtTheBaseExtent) {
  const TextureKey key{{.width = 64, .height = 32}};
  TextureLayout layout = GetTextureLayout(key);
  const uint32_t pitch = layout.base.rowPitchBytes;
  ASSERT_EQ(pitch, 64u * 4);
  const base::Bytes guest(size_t{pitch} * 32, 0xAB);
  // 256 * 16 + 6 = 4102 bytes: the six hold one block of four bytes and half of the next, which
  // must not be read.
  layout.base.dataExtentBytes = pitch * 16 + 6;  // 16 rows and one block of the next

  TextureLog().LogAndDumpTexture(key, layout, guest.data(), 0x1234);
  const auto path = rex::filesystem::GetExecutableFolder() / "texture_dump" / "0000000000001234 k_8_8_8_8 64x32.dds";
  const std::string dump = test::ReadFile(path);
  (void)platform::Remove(path);
  // 1025 texels are filled, and the other 1023 stay zero.
  std::string texels((64 * 16 + 1) * 4, '\xAB');
  texels.resize(64 * 32 * 4, '\0');
  ASSERT_EQ(dump.size(), 128 + texels.size());
  EXPECT_TRUE(dump.substr(128) == texels);
}

// ImageMagick is a program of the build machine, which a Windows test program cannot start.
TEST_F(TextureLogTest, ImageMagickReadsADxtDumpAsThePictureItWasMadeFrom) {
  if (std::filesystem::path::preferred_separator != '/') GTEST_SKIP();
  const test::TempFolder folder;
  const auto convert = [&](std::string_view arguments) {
    return std::system(fmt::format("cd '{}' && convert {}", platform::ToUtf8(folder.Path()), arguments).c_str());
  };
  for (const auto& [format, compression] :
       {std::pair{TextureFormat::k_DXT1, "dxt1"}, {TextureFormat::k_DXT4_5, "dxt5"}}) {
    // 150x46 is not made of whole 4x4 blocks, so the cut blocks at the right and bottom edges are
    // tested too. Without mips, the file is just a header and the base level.
    ASSERT_EQ(convert(fmt::format(
                  "rose: -resize 150x46! -alpha set -define dds:compression={} -define dds:mipmaps=0 source.dds",
                  compression)),
              0);
    Describe({.width = 150, .height = 46, .tiled = true, .format = format}, Endian::Swap8In16);
    // The blocks follow the 128 bytes of header. The file's contents live until the call ends, so
    // the span stays valid.
    StoreLevel(0, base::AsBytes(test::ReadFile(folder / "source.dds")).subspan(128));
    test::WriteFile(folder / "dump.dds", TakeDump(fmt::format("{} 150x46", GetFormatInfo(format).name)));

    ASSERT_EQ(convert("source.dds rgba:source.raw") + convert("dump.dds rgba:dump.raw"), 0);
    // Without this, two empty files would pass as equal.
    EXPECT_EQ(test::ReadFile(folder / "dump.raw").size(), 150u * 46 * 4);
    EXPECT_TRUE(test::ReadFile(folder / "dump.raw") == test::ReadFile(folder / "source.raw"));
  }
}

}  // namespace
}  // namespace lumabridge
