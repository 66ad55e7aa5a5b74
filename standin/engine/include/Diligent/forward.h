// The engine's interfaces by name alone, for headers that only pass or keep pointers.
#pragma once

#include <cstdint>

namespace Diligent {

class IBuffer;
class IBufferView;
class IDeviceContext;
class IDeviceObject;
class IFence;
class IPipelineResourceSignature;
class IPipelineState;
class IPipelineStateCache;
class IQuery;
class IRenderDevice;
class ISampler;
class IShader;
class IShaderResourceBinding;
class IShaderResourceVariable;
class ISwapChain;
class ITexture;
class ITextureView;

enum TEXTURE_FORMAT : uint16_t;

}  // namespace Diligent
