/*
 * Builds the objects that a guest draws with, directly in guest memory, and hands back their
 * addresses. Objects of their own come from virtual memory, while what the GPU reads or writes
 * comes from physical memory; a buffer's header lies there too, joined to its data. Textures and
 * surfaces are first described as register or fetch values and then stored as big-endian words.
 * CreateDevice fills in a device whose state is wholly dirty, so that its first draw depends on
 * nothing sent before.
 */
#include "standin/guest/d3d/resources.h"

#include <rex/graphics/texture_layout.h>
#include <rex/memory/memory.h>
#include <rex/system/kernel_state.h>

#include <algorithm>
#include <new>

#include "base/bytes.h"
#include "standin/guest/d3d/call.h"

namespace guest::d3d {
namespace {

constexpr uint32_t kEdramTileWidth = 80;
constexpr uint32_t kEdramTileHeight = 16;

rex::memory::Memory& Memory() { return *rex::system::kernel_state()->memory(); }

template <typename T>
T& At(uint32_t address) {
  return *Memory().TranslateVirtual<T>(address);
}

uint32_t Allocated(uint32_t address) {
  // Address 0 is the allocators' failure, turned into an exception here so that no caller goes on
  // to write through it.
  if (address == 0) throw std::bad_alloc();
  return address;
}

template <typename Object>
uint32_t NewObject() {
  return Allocated(Memory().AllocateVirtual(sizeof(Object)));
}

// A size of 0 is raised to one byte, so that empty contents still get an address.
uint32_t NewPhysical(size_t size) { return Allocated(Memory().AllocatePhysical(std::max<uint32_t>(size, 1))); }

Surface CreateSurface(const SurfaceDesc& desc, uint32_t targetInfo) {
  const uint32_t address = NewObject<SurfaceObject>();
  auto& surface = At<SurfaceObject>(address);
  // With four samples a pixel is two samples wide, so a tile spans only 40 pixels. A width of 100
  // gives a pitch of 120 then, and of 160 otherwise.
  const uint32_t pixelsPerTile = desc.msaa == xenos::MsaaSamples::Four ? kEdramTileWidth / 2 : kEdramTileWidth;
  surface.surfaceInfo =
      reg::ToWord(reg::SurfaceInfo{.pitch = base::AlignUp(desc.width, pixelsPerTile), .msaa = desc.msaa});
  surface.targetInfo = targetInfo;
  surface.SetSize(desc.width, desc.height);
  return {address};
}

BufferObject& NewBuffer(size_t size, uint32_t& address) {
  // Header and data are one allocation, because the object has to lie just before its data: the
  // data begins 32 bytes after the address returned.
  address = NewPhysical(sizeof(BufferObject) + size);
  auto& buffer = At<BufferObject>(address);
  buffer.data = address + sizeof(BufferObject);
  buffer.size = size;
  return buffer;
}

template <typename Index>
IndexBuffer CreateIndices(std::span<const Index> indices, xenos::IndexFormat format) {
  IndexBuffer handle;
  BufferObject& buffer = NewBuffer(indices.size_bytes(), handle.address);
  buffer.indexFormat = format;
  // Storing through the big-endian type swaps each index by its own size, two bytes or four.
  std::ranges::copy(indices, &At<rex::be<Index>>(buffer.data));
  return handle;
}

// Works through SetRegister, so each register named here must lie in one of kRegisterBlocks or the
// call throws. Registers not named keep what the allocation held.
void SetDefaultState(DeviceObject& device) {
  constexpr int32_t kLargestSurface = 8192;
  constexpr uint32_t kOnePixel = 8;  // Points are measured in eighths.
  constexpr uint32_t kHighestShaderRegister = 31;
  constexpr uint32_t kLastConstant = xenos::kFloatConstantsPerStage - 1;
  using xenos::BlendFactor;
  using xenos::CompareFunction;

  device.Set<reg::PA_SC_SCREEN_SCISSOR_BR>({.x = kLargestSurface, .y = kLargestSurface});
  device.Set<reg::VGT_MAX_VTX_INDX>(xenos::kVertexIndexMask);
  device.Set<reg::VGT_MULTI_PRIM_IB_RESET_INDX>({.index = UINT16_MAX});
  device.Set<reg::RB_COLOR_MASK>(UINT16_MAX);
  device.Set<reg::RB_STENCILREFMASK>({.readMask = UINT8_MAX, .writeMask = UINT8_MAX});
  device.Set<reg::RB_STENCILREFMASK_BF>({.readMask = UINT8_MAX, .writeMask = UINT8_MAX});
  device.Set<reg::SQ_PROGRAM_CNTL>(
      {.vsHighestRegister = kHighestShaderRegister, .psHighestRegister = kHighestShaderRegister});
  device.Set<reg::RB_DEPTHCONTROL>(reg::DepthControl{.depthFunction = CompareFunction::LessEqual});
  device.Set<reg::RB_COLORCONTROL>(reg::ColorControl{.alphaFunction = CompareFunction::Always});
  for (const reg::Register number : reg::kBlendControlRegisters) {
    device.SetRegister(
        number, reg::ToWord(reg::BlendControl{.colorSource = BlendFactor::One, .alphaSource = BlendFactor::One}));
  }
  device.Set<reg::PA_CL_CLIP_CNTL>({.depthZeroToOne = 1});
  device.Set<reg::PA_CL_VTE_CNTL>(
      {.xScale = 1, .xOffset = 1, .yScale = 1, .yOffset = 1, .zScale = 1, .zOffset = 1, .wNotReciprocal = 1});
  device.Set<reg::PA_SU_POINT_SIZE>({.height = kOnePixel, .width = kOnePixel});
  device.Set<reg::PA_SU_POINT_MINMAX>({.smallest = kOnePixel, .largest = UINT16_MAX});
  device.Set<reg::PA_SU_VTX_CNTL>({.halfPixelCenters = 1});
  // The size field takes the last index, 255, and not the count. The pixel shader's constants
  // follow the vertex shader's, from 256 on.
  device.Set<reg::SQ_VS_CONST>({.base = 0, .size = kLastConstant});
  device.Set<reg::SQ_PS_CONST>({.base = xenos::kFloatConstantsPerStage, .size = kLastConstant});
}

}  // namespace

// Two samples lie one above the other and four lie two by two, so the height doubles from two
// samples on and the width only at four. A 1280x720 surface takes 16 * 45 = 720 tiles with one
// sample, 16 * 90 = 1440 with two and 32 * 90 = 2880 with four.
uint32_t EdramTiles(const SurfaceDesc& desc) {
  const uint32_t samplesAcross = desc.width * (desc.msaa == xenos::MsaaSamples::Four ? 2 : 1);
  const uint32_t samplesDown = desc.height * (desc.msaa == xenos::MsaaSamples::One ? 1 : 2);
  return base::DivideRoundingUp(samplesAcross, kEdramTileWidth) * base::DivideRoundingUp(samplesDown, kEdramTileHeight);
}

Surface CreateRenderTarget(const SurfaceDesc& desc, xenos::ColorTargetFormat format) {
  return CreateSurface(desc, reg::ToWord(reg::ColorInfo{.edramBase = desc.edramBase, .format = format}));
}

Surface CreateDepthStencil(const SurfaceDesc& desc, xenos::DepthTargetFormat format) {
  return CreateSurface(desc, reg::ToWord(reg::DepthInfo{.edramBase = desc.edramBase, .format = format}));
}

// The fetch constant is filled in first, since the layout, and so the sizes to allocate, is worked
// out from it. The page numbers go in last.
Texture CreateTexture(const TextureDesc& desc) {
  xenos::TextureFetch fetch;
  fetch.type = xenos::FetchType::Texture;
  fetch.clampX = fetch.clampY = fetch.clampZ = desc.clamp;
  fetch.pitch = base::DivideRoundingUp(desc.width, xenos::kTexturePitchUnit);
  fetch.tiled = desc.tiled;
  fetch.format = desc.format;
  fetch.endian = desc.endian;
  fetch.swizzle = desc.swizzle;
  fetch.magFilter = fetch.minFilter = fetch.mipFilter = desc.filter;
  // A texture has at least one level; a count of 0 would wrap around here.
  fetch.mipMaxLevel = desc.levels - 1;
  fetch.dimension = desc.dimension;
  fetch.SetSize(desc.width, desc.height, desc.dimension == xenos::Dimension::Cube ? xenos::kCubeFaces : desc.depth);

  auto shape = rex::graphics::TextureShape::Of(fetch);
  // The fetch has no addresses yet when the shape is made from it, so the last level is given to
  // the shape directly, before the layout is computed.
  shape.maxLevel = desc.levels - 1;
  const rex::graphics::TextureLayout layout = rex::graphics::GetTextureLayout(shape);
  // The shift drops the low bits of the address, so the memory has to begin on a texture page.
  fetch.basePage = NewPhysical(layout.base.dataExtentBytes) >> xenos::kTexturePageShift;
  // The smaller levels have an allocation of their own; with a single level the mip page keeps its
  // default.
  if (desc.levels > 1) fetch.mipPage = NewPhysical(layout.mipsTotalExtentBytes) >> xenos::kTexturePageShift;
  return CreateTextureView(fetch);
}

// Only the fetch words go into the new object. The texels are not copied, so a write through one
// texture shows in the other.
Texture CreateTextureView(const xenos::TextureFetch& fetch) {
  const uint32_t address = NewObject<TextureObject>();
  At<TextureObject>(address).SetFetch(fetch);
  return {address};
}

xenos::TextureFetch FetchConstant(Texture texture) { return At<TextureObject>(texture.address).Fetch(); }

VertexBuffer CreateVertexBuffer(std::span<const std::byte> vertices) {
  VertexBuffer handle;
  StoreWords(&At<uint8_t>(NewBuffer(vertices.size(), handle.address).data), vertices);
  return handle;
}

IndexBuffer CreateIndexBuffer(std::span<const uint16_t> indices) {
  return CreateIndices(indices, xenos::IndexFormat::Int16);
}

IndexBuffer CreateIndexBuffer(std::span<const uint32_t> indices) {
  return CreateIndices(indices, xenos::IndexFormat::Int32);
}

// Microcode and literals share one allocation, the literals directly behind: 30 words of microcode
// put them 120 bytes in.
Shader CreateShader(std::span<const uint32_t> microcode, const ShaderOptions& options) {
  const uint32_t address = NewObject<ShaderObject>();
  auto& shader = At<ShaderObject>(address);
  shader.microcode = NewPhysical(microcode.size_bytes() + options.literals.size_bytes());
  shader.microcodeWords = microcode.size();
  shader.immediate = options.immediate;
  shader.literals = shader.microcode + microcode.size_bytes();
  shader.firstLiteral = options.firstLiteral;
  shader.literalCount = options.literals.size();
  // Copied as plain words and not as Word, which would swap bytes that are big-endian already. The
  // literals are in host order and so go through StoreWords.
  std::ranges::copy(microcode, &At<uint32_t>(shader.microcode));
  StoreWords(&At<uint8_t>(shader.literals), std::as_bytes(options.literals));
  return {address};
}

uint32_t CreateDevice() {
  const uint32_t address = NewObject<DeviceObject>();
  auto& device = At<DeviceObject>(address);
  CommandBufferState& commands = device.commands;
  commands.passedFence = NewPhysical(kWordSize);
  commands.ring = NewPhysical(CommandBufferState::kSegmentCount * CommandBufferState::kSegmentSize);
  commands.unsubmitted = commands.ring;
  // One word before the ring, so that the word after the last written one is the ring's first.
  commands.lastWritten = commands.ring - kWordSize;

  SetDefaultState(device);
  // The GPU may hold another device's state.
  device.dirtyFloats.fill(UINT64_MAX);
  // Set after the defaults, because SetRegister marks a block only when a value differs from what
  // was there.
  device.dirtyState = UINT64_MAX;
  // The 32 fetch groups use bits 31 to 0; the upper half of the field stays clear.
  device.dirtyFetches = UINT32_MAX;
  return address;
}

// The result word is allocated apart from the object, in physical memory, for the GPU to write.
Query CreateQuery(uint32_t device) {
  const uint32_t address = NewObject<QueryObject>();
  At<QueryObject>(address) = {device, NewPhysical(kWordSize)};
  return {address};
}

}  // namespace guest::d3d
