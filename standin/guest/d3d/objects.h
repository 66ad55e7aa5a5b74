// The Direct3D library's structures as they lie in guest memory. The offsets that are held by assertions are those of
// the game, which the renderer reads through the title profile.
#pragma once

#include <rex/graphics/registers.h>
#include <rex/memory/guest_access.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace guest::d3d {

namespace reg = rex::graphics::reg;
namespace xenos = rex::graphics::xenos;

using Word = rex::be<uint32_t>;
inline constexpr uint32_t kWordSize = sizeof(Word);

struct RectObject {
  rex::be<int32_t> x1, y1, x2, y2;
};

struct ViewportObject {
  Word x, y, width, height;
  rex::be<float> minZ, maxZ;
};

struct SurfaceObject {
  uint8_t header[24];
  Word surfaceInfo;  // RB_SURFACE_INFO
  Word targetInfo;   // RB_COLOR_INFO or RB_DEPTH_INFO
  Word unused;
  Word size;

  [[nodiscard]] uint32_t Width() const { return (size >> kWidthShift) + 1; }
  [[nodiscard]] uint32_t Height() const { return (size % (1u << kWidthShift) >> kHeightShift) + 1; }
  void SetSize(uint32_t width, uint32_t height) { size = (width - 1) << kWidthShift | (height - 1) << kHeightShift; }

  static constexpr uint32_t kWidthShift = 18;
  static constexpr uint32_t kHeightShift = 3;
};
static_assert(offsetof(SurfaceObject, surfaceInfo) == 24 && offsetof(SurfaceObject, size) == 36);

struct TextureObject {
  uint8_t header[28];
  std::array<Word, xenos::kTextureFetchWords> fetch;  // With guest addresses, where the GPU's has physical ones.

  [[nodiscard]] xenos::TextureFetch Fetch() const {
    return xenos::TextureFetch::FromWords({fetch[0], fetch[1], fetch[2], fetch[3], fetch[4], fetch[5]});
  }
  void SetFetch(const xenos::TextureFetch& value) {
    for (size_t i = 0; i < fetch.size(); ++i) fetch[i] = value.Words()[i];
  }
};
static_assert(offsetof(TextureObject, fetch) == 28);

// A vertex or index buffer. It lies in physical memory just before its data.
struct BufferObject {
  rex::be<xenos::IndexFormat> indexFormat;
  Word unused;
  Word fence;  // Once this has passed, the GPU no longer reads the buffer.
  uint8_t header[12];
  Word data;
  Word size;  // In bytes.
};
static_assert(offsetof(BufferObject, fence) == 8 && offsetof(BufferObject, data) == 24 && sizeof(BufferObject) == 32);

struct ShaderObject {
  Word microcode;
  Word microcodeWords;
  Word immediate;  // Not 0: the microcode travels in the command buffer.
  // Constants that the shader brings with it; they override the device's.
  Word literals;
  Word firstLiteral;
  Word literalCount;
};

struct QueryObject {
  Word device;
  Word result;  // The address of the word that the GPU writes.
};

// Registers that the device keeps a copy of, and sends in one packet when any of them has changed.
struct RegisterBlock {
  uint32_t offset;
  uint32_t first;
  uint32_t count;
};

inline constexpr std::array<RegisterBlock, 7> kRegisterBlocks{{
    {0x2880, reg::RB_SURFACE_INFO, 16},
    {0x28CC, reg::VGT_MAX_VTX_INDX, 21},
    {0x2920, reg::SQ_PROGRAM_CNTL, 5},
    {0x2934, reg::RB_DEPTHCONTROL, 12},
    {0x2964, reg::PA_SU_POINT_SIZE, 21},
    {0x29B8, reg::PA_SC_LINE_CNTL, 38},
    {0x2A50, reg::PA_SU_POLY_OFFSET_FRONT_SCALE, 8},
}};

inline constexpr uint32_t kStageCount = 2;  // Indexed by xenos::ShaderType.
inline constexpr uint32_t kStreamCount = 16;
inline constexpr uint32_t kMaxTiles = 15;

// The command buffer: a ring of segments, each reused once the GPU has passed the fence at its end.
struct CommandBufferState {
  static constexpr uint32_t kSegmentCount = 32;
  static constexpr uint32_t kSegmentSize = 0x20000;

  Word lastWritten;  // The address of the last word written.
  Word unsubmitted;  // The address of the first word that the GPU has not been given.
  Word ring;
  Word segment;
  Word passedFence;  // The address of the word that the GPU writes.
  Word lastFence;
  Word lastFrameFence;
  std::array<Word, kSegmentCount> segmentFences;
};

struct DeviceObject {
  // The bits of `dirtyState`, after one for each register block.
  static constexpr uint64_t kDirtyBoolsAndLoops = 1 << kRegisterBlocks.size();
  static constexpr uint64_t kDirtyVertexShader = kDirtyBoolsAndLoops << 1;  // The next bit is the pixel shader's.
  static constexpr uint32_t kConstantsPerDirtyBit = 4;

  // What the next draw has to send.
  std::array<rex::be<uint64_t>, kStageCount> dirtyFloats;  // From the most significant bit.
  rex::be<uint64_t> dirtyState;
  rex::be<uint64_t> dirtyFetches;  // From bit 31 down.
  uint8_t unused0[16];
  CommandBufferState commands;
  std::array<Word, kStreamCount> streams;
  Word tileCount;  // 0 outside a tiled pass.
  std::array<RectObject, kMaxTiles> tiles;
  uint8_t unused1[640];

  std::array<Word, reg::kFetchConstantWords> fetchConstants;
  std::array<std::array<Word, reg::kFloatConstantWordsPerStage>, kStageCount> floatConstants;
  std::array<Word, reg::kBoolLoopConstantWords> boolLoopConstants;
  uint8_t registerBlocks[0x2ABC - 10272];  // See kRegisterBlocks.
  Word flags;
  uint8_t unused2[0x2E2C - 0x2AC0];
  Word vertexDeclaration;
  uint8_t unused3[0x3094 - 0x2E30];
  Word indexBuffer;
  std::array<Word, xenos::kColorTargetCount> renderTargets;
  Word depthStencil;
  uint8_t unused4[0x3194 - 0x30AC];
  Word pixelShader;
  Word vertexShader;
  uint8_t unused5[8];
  Word predication;
  uint8_t unused6[0x3484 - 0x31A8];
  Word inlineDrawEnd;  // The last word that BeginVertices reserved.

  [[nodiscard]] Word& Shader(xenos::ShaderType type) {
    return type == xenos::ShaderType::Vertex ? vertexShader : pixelShader;
  }
  [[nodiscard]] Word* Registers(const RegisterBlock& block) {
    return reinterpret_cast<Word*>(reinterpret_cast<uint8_t*>(this) + block.offset);
  }

  // These throw std::out_of_range for a register outside the blocks.
  [[nodiscard]] uint32_t Register(uint32_t number);
  void SetRegister(uint32_t number, uint32_t value);
  // A packet has overwritten the register: the next draw sends the device's value again.
  void MarkRegisterDirty(uint32_t number);

  template <reg::Register kNumber>
  void Set(typename reg::Contents<kNumber>::Type contents) {
    SetRegister(kNumber, reg::ToWord(contents));
  }

  void MarkFloatsDirty(xenos::ShaderType type, uint32_t first, uint32_t count);
  void MarkFetchDirty(uint32_t slot) { dirtyFetches |= uint64_t{1} << (xenos::kTextureFetchCount - 1 - slot); }
};
static_assert(offsetof(DeviceObject, dirtyFetches) == 24 && offsetof(DeviceObject, commands) == 48);
static_assert(offsetof(DeviceObject, fetchConstants) == 1152 && offsetof(DeviceObject, floatConstants) == 1920);
static_assert(offsetof(DeviceObject, boolLoopConstants) == 10112 && offsetof(DeviceObject, flags) == 0x2ABC);
static_assert(offsetof(DeviceObject, vertexDeclaration) == 0x2E2C && offsetof(DeviceObject, indexBuffer) == 0x3094);
static_assert(offsetof(DeviceObject, depthStencil) == 0x30A8 && offsetof(DeviceObject, pixelShader) == 0x3194);
static_assert(offsetof(DeviceObject, predication) == 0x31A4 && offsetof(DeviceObject, inlineDrawEnd) == 0x3484);

// The library's memory is all in the first view of physical memory.
[[nodiscard]] constexpr uint32_t ToPhysical(uint32_t address) { return address & rex::memory::kPhysicalMask; }

}  // namespace guest::d3d
