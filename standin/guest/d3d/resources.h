// What a guest draws with. Each is a handle, the address of an object in guest memory that lasts as long as that
// memory; an empty one unbinds. Making them needs the kernel state and no device, and throws when memory runs out.
#pragma once

#include <rex/graphics/xenos.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>

namespace guest::d3d {

namespace xenos = rex::graphics::xenos;

template <typename Kind>
struct Handle {
  uint32_t address = 0;
};

using Surface = Handle<struct SurfaceObject>;
using Texture = Handle<struct TextureObject>;
using VertexBuffer = Handle<struct VertexBufferKind>;
using IndexBuffer = Handle<struct IndexBufferKind>;
using Shader = Handle<struct ShaderObject>;
using Query = Handle<struct QueryObject>;

using Float4 = std::array<float, 4>;

struct SurfaceDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t edramBase = 0;  // In tiles of 80x16 samples. Surfaces used together must not overlap: see EdramTiles.
  xenos::MsaaSamples msaa = xenos::MsaaSamples::One;
};

// What a surface of 32 bits a sample takes of the EDRAM.
[[nodiscard]] uint32_t EdramTiles(const SurfaceDesc& desc);

[[nodiscard]] Surface CreateRenderTarget(const SurfaceDesc& desc,
                                         xenos::ColorTargetFormat format = xenos::ColorTargetFormat::k_8_8_8_8);
[[nodiscard]] Surface CreateDepthStencil(const SurfaceDesc& desc,
                                         xenos::DepthTargetFormat format = xenos::DepthTargetFormat::D24S8);

// A texture carries its sampler state with it.
struct TextureDesc {
  uint32_t width = 1;
  uint32_t height = 1;
  xenos::TextureFormat format = xenos::TextureFormat::k_8_8_8_8;
  xenos::TextureFilter filter = xenos::TextureFilter::Linear;
  xenos::ClampMode clamp = xenos::ClampMode::ClampToEdge;
  uint32_t levels = 1;
  xenos::Dimension dimension = xenos::Dimension::k2D;
  uint32_t depth = 1;  // Or the array's size; a cube has its six faces anyway.
  bool tiled = true;
  xenos::Endian endian = xenos::Endian::None;
  uint32_t swizzle = xenos::kSwizzleIdentity;
};

// Its texels start as zeros; Device::WriteTexture and resolves fill them.
[[nodiscard]] Texture CreateTexture(const TextureDesc& desc);
// Another texture over the same memory, for whatever a TextureDesc cannot say: change FetchConstant's result.
[[nodiscard]] Texture CreateTextureView(const xenos::TextureFetch& fetch);
[[nodiscard]] xenos::TextureFetch FetchConstant(Texture texture);

// Vertices are structs of 32-bit fields, in the host's byte order.
[[nodiscard]] VertexBuffer CreateVertexBuffer(std::span<const std::byte> vertices);
template <std::ranges::contiguous_range Vertices>
[[nodiscard]] VertexBuffer CreateVertexBuffer(const Vertices& vertices) {
  return CreateVertexBuffer(std::span<const std::byte>(std::as_bytes(std::span(vertices))));
}

[[nodiscard]] IndexBuffer CreateIndexBuffer(std::span<const uint16_t> indices);
[[nodiscard]] IndexBuffer CreateIndexBuffer(std::span<const uint32_t> indices);

struct ShaderOptions {
  bool immediate = false;  // Send the microcode itself through the command buffer, not its address.
  // Constants that the shader brings with it, from `firstLiteral` on.
  uint32_t firstLiteral = 0;
  std::span<const Float4> literals = {};
};

// The microcode is big-endian already, as rex::graphics::Assemble gives it.
[[nodiscard]] Shader CreateShader(std::span<const uint32_t> microcode, const ShaderOptions& options = {});

// The address of a new device in its default state: no depth test, culling or blending, pixel centres at halves, and
// clip-space depth from 0 to 1.
[[nodiscard]] uint32_t CreateDevice();
[[nodiscard]] Query CreateQuery(uint32_t device);

}  // namespace guest::d3d
