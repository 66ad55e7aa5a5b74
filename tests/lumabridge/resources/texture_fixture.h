#pragma once

#include <optional>

#include "lumabridge/src/resources/guest_textures.h"
#include "lumabridge/src/resources/resolved_textures.h"
#include "tests/lumabridge/resources/mirror_fixture.h"
#include "tests/lumabridge/resources/texel_decoding.h"

namespace test {

// Guest textures, and what it takes to write one as the game would and to read one as a shader would.
class TexturesTest : public MirrorTest {
 protected:
  using TextureShape = rex::graphics::TextureShape;
  using Endian = rex::graphics::xenos::Endian;

  static constexpr uint32_t kBase = 0x100000;
  static constexpr uint32_t kMips = 0x200000;

  void SetUp() override;
  void TearDown() override;
  void OpenTextures(Diligent::IRenderDevice* device);
  void NextFrame();

  // Points fetch slot 0 at a texture.
  void Describe(const TextureShape& shape, Endian endian = Endian::None, uint32_t base = kBase);
  // Stores one level of the texture described, from its blocks in host order: row by row, plane by plane.
  void StoreLevel(uint32_t level, base::ByteSpan blocks);
  // Requests slot 0 and gives the view that a draw would bind.
  Diligent::ITextureView* Bind(bool isSigned = false);
  // One level of a view, in the order of StoreLevel, through the swizzle of slot 0.
  std::vector<Color> Sample(Diligent::ITextureView* view, uint32_t level = 0);

  rex::graphics::RegisterFile registers;
  lumabridge::ResolvedTextures resolves;
  std::optional<lumabridge::GuestTextures> textures;

 private:
  uint64_t frame_ = 0;
  std::array<Diligent::RefCntAutoPtr<Diligent::IPipelineState>, 2> readers_;  // Of arrays, and of volumes.
};

}  // namespace test
