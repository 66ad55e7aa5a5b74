// The compute shaders that turn a guest texture's bytes into rows that can be copied into a host texture.
//
// Each has its destination at descriptor set 0, binding 0, its source at set 1, binding 0 (raw buffers), and
// TextureLoadConstants as its push constants. The modules carry no names.
#pragma once

#include <rex/graphics/xenos.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace rex::graphics {

enum class LoadShader : uint32_t {
  Copy8 = 0,
  Copy16 = 1,
  Copy32 = 2,
  Copy64 = 3,
  Copy128 = 4,
  R5G5B5A1ToB5G5R5A1 = 5,
  R5G6B5ToRgba8 = 7,
  R5G5B6ToB5G6R5 = 8,
  R4G4B4A4ToRgba8 = 11,
  Gbgr8ToRgb8 = 13,
  Bgrg8ToRgb8 = 15,
  R10G11B11ToRgba16 = 16,
  R11G11B10ToRgba16 = 18,
  Dxt1ToRgba8 = 26,
  Dxt3ToRgba8 = 27,
  Dxt5ToRgba8 = 28,
  DxnToRg8 = 29,
  Dxt3a = 30,
  Dxt5aToR8 = 33,
  Ctx1 = 34,
  DepthUnorm = 35,
  DepthFloat = 36,
  None = 37,
};

inline constexpr uint32_t kLoadShaderSlots = static_cast<uint32_t>(LoadShader::None);
/// The threads of a group. Each takes a run of guest blocks in one row.
inline constexpr uint32_t kLoadGroupWidth = 4;
inline constexpr uint32_t kLoadGroupHeight = 32;

struct LoadShaderInfo {
  LoadShader shader;
  std::string_view name;
  uint32_t sourceElementLog2;  ///< Of the bytes of a guest block.
  uint32_t bytesPerHostBlock;
  uint32_t guestBlocksPerThreadLog2;
};

struct TextureLoadFlags {
  uint32_t tiled : 1 = 0;
  uint32_t threeDimensional : 1 = 0;
  xenos::Endian endian : 2 = {};
  uint32_t scaleX : 3 = 1;
  uint32_t scaleY : 3 = 1;
  uint32_t unused : 22 = 0;
};

struct TextureLoadConstants {
  TextureLoadFlags flags;
  uint32_t guestOffset = 0;   ///< Bytes into the source.
  uint32_t guestPitch = 0;    ///< In blocks when tiled, else in bytes.
  uint32_t guestZStride = 0;  ///< In block rows.
  uint32_t sizeX = 0;         ///< In guest blocks.
  uint32_t sizeY = 0;
  uint32_t sizeZ = 0;
  uint32_t hostOffset = 0;  ///< Bytes into the destination.
  uint32_t hostPitch = 0;   ///< In bytes; holds whole runs.
  uint32_t height = 0;      ///< In texels.
};
static_assert(sizeof(TextureLoadConstants) == 10 * sizeof(uint32_t));

/// All the shaders, by ascending index.
[[nodiscard]] std::span<const LoadShaderInfo> LoadShaders();
/// `shader` is not None.
[[nodiscard]] const LoadShaderInfo& GetLoadShaderInfo(LoadShader shader);
/// The SPIR-V module, with the entry point "main"; compiled at the first call. Any thread.
[[nodiscard]] const std::vector<uint32_t>& GetLoadShaderSpirv(LoadShader shader);

}  // namespace rex::graphics
