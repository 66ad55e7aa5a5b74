#pragma once

#include <array>
#include <span>

#include <rex/cvar.h>
#include <rex/graphics/shader.h>

#include "lumabridge/src/log_quota.h"
#include "lumabridge/src/profile.h"

REX_DECLARE_FLAG(bool, lumabridge_texel_offset_constants);

namespace lumabridge {

class DrawBindings;
struct ResolvedTexture;

using FloatConstant = std::array<float, 4>;

// Adapts the float constants that describe a resolved texture to its size on the host, where the title profile names
// them: the size itself (D93), and sample offsets in its texels (D143). The first record that fits applies, of each.
class ConstantRewrites {
 public:
  ConstantRewrites(const Profile& profile, const rex::graphics::RegisterFile& registers, DrawBindings& bindings);

  // `packed` holds the constants that the shader uses, in the order of their registers.
  void Apply(const rex::graphics::SpirvShader& shader, std::span<FloatConstant> packed);

 private:
  struct Stage;

  [[nodiscard]] const ResolvedTexture* ResolveReadBy(const Stage& stage, Profile::ShaderType type, uint32_t slot);
  [[nodiscard]] bool RewriteSize(const Stage& stage, const Profile::TextureSizeConstant& record);
  [[nodiscard]] bool RewriteOffsets(const Stage& stage, const Profile::SampleOffsetConstants& record);

  const std::span<const Profile::TextureSizeConstant> sizes_;
  const std::span<const Profile::SampleOffsetConstants> offsets_;
  const rex::graphics::RegisterFile& registers_;
  DrawBindings& bindings_;
  LogQuota sizeLog_;
  LogQuota offsetsLog_;
  LogQuota notOffsetsLog_;
};

// The stage's constants as the register file holds them.
[[nodiscard]] const uint32_t* FloatConstantWords(const rex::graphics::RegisterFile& registers,
                                                 rex::graphics::xenos::ShaderType type);

}  // namespace lumabridge
