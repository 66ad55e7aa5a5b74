#pragma once

#include <Diligent/graphics_types.h>
#include <Diligent/object.h>
#include <Diligent/texture_format.h>

namespace Diligent {

enum RESOURCE_DIMENSION : uint8_t {
  RESOURCE_DIM_UNDEFINED,
  RESOURCE_DIM_TEX_2D,
  RESOURCE_DIM_TEX_2D_ARRAY,
  RESOURCE_DIM_TEX_3D,
  RESOURCE_DIM_TEX_CUBE,
};

struct TextureDesc {
  const char* Name = nullptr;
  RESOURCE_DIMENSION Type = RESOURCE_DIM_TEX_2D;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t Depth = 1;      // Of a 3D texture.
  uint32_t ArraySize = 1;  // Of an array; 6 for a cube.
  TEXTURE_FORMAT Format = TEX_FORMAT_UNKNOWN;
  uint32_t MipLevels = 1;
  uint32_t SampleCount = 1;
  BIND_FLAGS BindFlags = BIND_NONE;
  USAGE Usage = USAGE_DEFAULT;
  CPU_ACCESS_FLAGS CPUAccessFlags = CPU_ACCESS_NONE;  // Read for a staging texture.
};

// The texels of one level of one slice, in memory or (for an update) in a buffer. Strides are in bytes.
struct TextureSubResData {
  const void* pData = nullptr;
  IBuffer* pSrcBuffer = nullptr;
  uint64_t SrcOffset = 0;
  uint64_t Stride = 0;
  uint64_t DepthStride = 0;
};

// Every level of slice 0, then every level of slice 1, and so on.
struct TextureData {
  const TextureSubResData* pSubResources = nullptr;
  uint32_t NumSubresources = 0;
};

struct MappedTextureSubresource {
  void* pData = nullptr;
  uint64_t Stride = 0;
  uint64_t DepthStride = 0;
};

// In texels; the maxima are outside.
struct Box {
  uint32_t MinX = 0, MaxX = 0;
  uint32_t MinY = 0, MaxY = 0;
  uint32_t MinZ = 0, MaxZ = 1;
};

struct MipLevelProperties {
  uint32_t LogicalWidth = 0;
  uint32_t LogicalHeight = 0;
  uint32_t Depth = 1;
  uint64_t RowSize = 0;  // Bytes of a row of texels or blocks.
  uint64_t DepthSliceSize = 0;
  uint64_t MipSize = 0;  // Bytes of the level in one array slice and one sample.
};

MipLevelProperties GetMipLevelProperties(const TextureDesc& desc, uint32_t level);

enum TEXTURE_VIEW_TYPE : uint8_t {
  TEXTURE_VIEW_SHADER_RESOURCE,
  TEXTURE_VIEW_RENDER_TARGET,
  TEXTURE_VIEW_DEPTH_STENCIL,
  TEXTURE_VIEW_UNORDERED_ACCESS,
};

// What is left at its default follows the texture, and is filled in in the view's own description.
struct TextureViewDesc {
  TEXTURE_VIEW_TYPE ViewType = TEXTURE_VIEW_SHADER_RESOURCE;
  RESOURCE_DIMENSION TextureDim = RESOURCE_DIM_UNDEFINED;
  TEXTURE_FORMAT Format = TEX_FORMAT_UNKNOWN;
  uint32_t MostDetailedMip = 0;
  uint32_t NumMipLevels = 0;  // 0: all the rest for a shader resource, else one.
  uint32_t FirstArraySlice = 0;
  uint32_t NumArraySlices = 0;  // 0: all the rest.
};

// A view keeps its texture alive.
class ITextureView : public IDeviceObject {
 public:
  virtual const TextureViewDesc& GetDesc() const = 0;
  virtual ITexture* GetTexture() const = 0;
};

class ITexture : public IDeviceObject {
 public:
  virtual const TextureDesc& GetDesc() const = 0;
  // Null without the matching bind flag.
  virtual ITextureView* GetDefaultView(TEXTURE_VIEW_TYPE type) = 0;
  virtual void CreateView(const TextureViewDesc& desc, ITextureView** view) = 0;
  // As of the last call on the context; for the thread that is using the context.
  virtual RESOURCE_STATE GetState() const = 0;
};

}  // namespace Diligent
