// Direct3D as the guest's own code uses it. Each method puts its arguments where the console's would be and calls the
// library through the function map, so that the renderer's hooks see what they would see of the game.
//
//   Device device(ctx, base, CreateDevice());
//   device.SetRenderTarget(0, CreateRenderTarget({.width = 1280, .height = 720}));
//   device.Clear({.color = {0, 0, 0.2f, 1}});
//   device.SetShaders(vertexShader, pixelShader);
//   device.SetState<reg::RB_DEPTHCONTROL>(reg::DepthControl{.depthEnable = 1, ...});
//   device.DrawUserVertices(xenos::PrimitiveType::TriangleList, vertices);
//   device.Resolve({.destination = frontBuffer});
//   device.Present(frontBuffer);
//
// Vertices are structs of 32-bit fields. A vertex shader reads stream n through fetch constant 95 - n, and user or
// inline vertices through 95 ("vf95"), with the stride that its own fetch instructions give.
#pragma once

#include <rex/ppc/context.h>

#include <cstdint>
#include <optional>
#include <ranges>
#include <span>
#include <vector>

#include "standin/guest/d3d/call.h"
#include "standin/guest/d3d/resources.h"

namespace guest::d3d {

// In pixels; x2 and y2 are exclusive.
struct Rect {
  int32_t x1, y1, x2, y2;
};

struct Point {
  int32_t x, y;
};

struct Viewport {
  uint32_t x, y, width, height;
  float minZ = 0, maxZ = 1;
};

struct ClearOptions {
  uint32_t flags = kClearAll;
  Float4 color = {};
  double z = 1;
  uint8_t stencil = 0;
  std::optional<Rect> rect = {};
};

struct ResolveOptions {
  Texture destination = {};
  uint32_t source = 0;  // A colour target's number, or kResolveDepthStencil.
  std::optional<Rect> sourceRect = {};
  std::optional<Point> destinationPoint = {};
  uint32_t level = 0;
  uint32_t slice = 0;
  std::optional<uint32_t> sample = {};  // Without one the samples are averaged.
  int32_t exponentBias = 0;

  // What is cleared after the copy.
  std::optional<Float4> clearColor = {};
  std::optional<double> clearDepth = {};
  uint8_t clearStencil = 0;

  // The guest address that the call returns to, by which the title profile tells its resolves apart. The one a frame
  // further up is the context's link register.
  uint32_t callSite = 0;
};

// Holds nothing but addresses, so any guest function may make one for its context.
class Device {
 public:
  Device(PPCContext& ctx, uint8_t* base, uint32_t address) : ctx_(ctx), base_(base), address_(address) {}

  [[nodiscard]] uint32_t Address() const { return address_; }
  [[nodiscard]] DeviceObject& Object() const { return *rex::GuestPointer<DeviceObject>(base_, address_); }

  // Binding the first colour target, or a depth surface alone, sets the viewport and the scissor to all of it.
  void SetRenderTarget(uint32_t index, Surface surface);
  void SetDepthStencilSurface(Surface surface);
  void SetViewport(const Viewport& viewport);
  void SetScissorRect(const Rect& rect);

  // Without a pixel shader only depth is drawn.
  void SetShaders(Shader vertex, Shader pixel);
  void SetVertexConstants(uint32_t first, std::span<const Float4> values);
  void SetPixelConstants(uint32_t first, std::span<const Float4> values);
  void SetVertexConstant(uint32_t number, const Float4& value) { SetVertexConstants(number, {&value, 1}); }
  void SetPixelConstant(uint32_t number, const Float4& value) { SetPixelConstants(number, {&value, 1}); }
  void SetBoolConstant(uint32_t number, bool value);
  void SetTexture(uint32_t slot, Texture texture);
  void SetStreamSource(uint32_t stream, VertexBuffer buffer, uint32_t offset = 0);
  void SetIndices(IndexBuffer buffer);

  // Render states are no calls on the console: the game writes them into the device. Any register of kRegisterBlocks.
  template <reg::Register kNumber>
  void SetState(typename reg::Contents<kNumber>::Type contents) {
    Object().Set<kNumber>(contents);
  }
  template <reg::Register kNumber>
  [[nodiscard]] auto State() const {
    return reg::FromWord<typename reg::Contents<kNumber>::Type>(Object().Register(kNumber));
  }
  // For the first colour target, colour and alpha alike. One and Zero turn blending off.
  void SetBlend(xenos::BlendFactor source, xenos::BlendFactor destination);
  void SetDepth(bool test, bool write, xenos::CompareFunction function = xenos::CompareFunction::LessEqual);

  void DrawVertices(xenos::PrimitiveType primitive, uint32_t firstVertex, uint32_t count);
  void DrawIndexedVertices(xenos::PrimitiveType primitive, uint32_t baseVertex, uint32_t firstIndex, uint32_t count);
  // These two put up to 60 KB of data into the command buffer: through DrawVerticesUP, and in place after
  // BeginVertices or BeginIndexedVertices.
  template <std::ranges::contiguous_range Vertices>
  void DrawUserVertices(xenos::PrimitiveType primitive, const Vertices& vertices) {
    DrawUserBytes(primitive, std::as_bytes(std::span(vertices)), sizeof(vertices[0]));
  }
  template <std::ranges::contiguous_range Vertices>
  void DrawInline(xenos::PrimitiveType primitive, const Vertices& vertices, std::span<const uint16_t> indices = {}) {
    DrawInlineBytes(primitive, std::as_bytes(std::span(vertices)), sizeof(vertices[0]), indices);
  }

  void Clear(const ClearOptions& options);
  void Resolve(const ResolveOptions& options);
  // Between the two, the bound surfaces stand for one tile each. Beginning clears them and spreads the viewport over
  // all the tiles; ending takes the options but for the rectangle, the point, the level and the slice.
  void BeginTiling(std::span<const Rect> tiles, const Float4& clearColor, double z = 1, uint8_t stencil = 0);
  void EndTiling(const ResolveOptions& options);
  void Present(Texture frontBuffer);

  void BeginQuery(Query query);
  void EndQuery(Query query);
  // The samples that passed, once the GPU has got that far.
  [[nodiscard]] std::optional<uint32_t> QueryResult(Query query);

  // Hands the GPU what has been written so far.
  void Kick();
  // Also waits until the GPU has executed it.
  void Finish();

  // Each of these locks its object, and so waits for the GPU. Texels are the blocks of one level and array slice, row
  // by row without padding, and are not byte-swapped.
  void WriteTexture(Texture texture, std::span<const std::byte> texels, uint32_t level = 0, uint32_t slice = 0);
  [[nodiscard]] std::vector<uint8_t> ReadTexture(Texture texture, uint32_t level = 0, uint32_t slice = 0);
  void WriteVertices(VertexBuffer buffer, std::span<const std::byte> vertices, uint32_t offset = 0);

  // Any function of the library, with its arguments spelled out.
  uint32_t Invoke(Function function, const Arguments& arguments);

 private:
  void DrawUserBytes(xenos::PrimitiveType primitive, std::span<const std::byte> vertices, uint32_t stride);
  void DrawInlineBytes(xenos::PrimitiveType primitive, std::span<const std::byte> vertices, uint32_t stride,
                       std::span<const uint16_t> indices);
  void SetConstants(Function function, uint32_t first, std::span<const Float4> values);
  template <typename Visitor>
  void ForEachLockedBlock(Texture texture, uint32_t level, uint32_t slice, Visitor visit);

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t address_;
};

}  // namespace guest::d3d
