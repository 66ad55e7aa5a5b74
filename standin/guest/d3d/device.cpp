/*
 * Lets host code drive the guest's graphics library as the game would. Most methods turn their
 * arguments into guest words, copy structures into a StackFrame and call the library function by
 * way of the function map; a few change the device object directly. Access to textures and vertex
 * buffers submits pending commands first, then locks, copies and unlocks. Pointers into a frame
 * hold only while that frame lives, so methods that pass them keep a named one.
 */
#include "standin/guest/d3d/device.h"

#include <rex/graphics/texture_layout.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "standin/guest/d3d/library.h"

namespace guest::d3d {
namespace {

// Where calls return to when their place in the game does not matter.
constexpr uint32_t kReturnIntoGame = 0x821D0004;
constexpr uint32_t kBoolsPerWord = 32;

template <typename T>
uint32_t PushOptional(StackFrame& frame, const std::optional<T>& value) {
  // An absent value becomes a null guest pointer.
  return value ? frame.Push(*value) : 0;
}

uint32_t ToWord(xenos::PrimitiveType primitive) { return static_cast<uint32_t>(primitive); }

// A sample is a single bit counted from the shift, so sample 0 sets a bit too and differs from no
// sample at all. The shift of the exponent bias binds tighter than the ors around it.
uint32_t ResolveFlags(const ResolveOptions& options) {
  return options.source | (options.sample ? 1u << (kResolveSampleShift + *options.sample) : 0) |
         (options.clearColor ? kResolveClearColor : 0) | (options.clearDepth ? kResolveClearDepthStencil : 0) |
         static_cast<uint32_t>(options.exponentBias) << kResolveExponentBiasShift;
}

// The return address ends up in lr, where the called function or its replacement can see it. A
// call site of 0 means that the caller named none.
uint32_t ReturnAddress(const ResolveOptions& options) {
  return options.callSite != 0 ? options.callSite : kReturnIntoGame;
}

}  // namespace

// The frame is gone when this returns, so it suits calls whose arguments are plain words.
uint32_t Device::Invoke(Function function, const Arguments& arguments) {
  return StackFrame(ctx_, base_).Invoke(function, arguments, kReturnIntoGame);
}

void Device::SetRenderTarget(uint32_t index, Surface surface) {
  Invoke(Function::SetRenderTarget, {{address_, index, surface.address}});
}

void Device::SetDepthStencilSurface(Surface surface) {
  Invoke(Function::SetDepthStencilSurface, {{address_, surface.address}});
}

void Device::SetViewport(const Viewport& viewport) {
  StackFrame frame(ctx_, base_);
  // The push happens while the argument list is built, before Invoke loads the registers, and the
  // rectangle of numbers stays in the frame during the call.
  frame.Invoke(Function::SetViewport, {{address_, frame.Push(viewport)}}, kReturnIntoGame);
}

void Device::SetScissorRect(const Rect& rect) {
  StackFrame frame(ctx_, base_);
  frame.Invoke(Function::SetScissorRect, {{address_, frame.Push(rect)}}, kReturnIntoGame);
}

void Device::SetShaders(Shader vertex, Shader pixel) {
  Invoke(Function::SetVertexShader, {{address_, vertex.address}});
  Invoke(Function::SetPixelShader, {{address_, pixel.address}});
}

void Device::SetVertexConstants(uint32_t first, std::span<const Float4> values) {
  SetConstants(Function::SetVertexShaderConstantF, first, values);
}

void Device::SetPixelConstants(uint32_t first, std::span<const Float4> values) {
  SetConstants(Function::SetPixelShaderConstantF, first, values);
}

void Device::SetConstants(Function function, uint32_t first, std::span<const Float4> values) {
  StackFrame frame(ctx_, base_);
  const uint32_t data = frame.PushWords(std::as_bytes(values));
  // The count is in vectors of four floats, not in bytes.
  frame.Invoke(function, {{address_, first, data, static_cast<uint32_t>(values.size())}}, kReturnIntoGame);
}

void Device::SetBoolConstant(uint32_t number, bool value) {
  // Number 37 is bit 5 of word 1. A number past the last word makes at() throw.
  Word& word = Object().boolLoopConstants.at(number / kBoolsPerWord);
  const uint32_t bit = 1u << number % kBoolsPerWord;
  word = value ? word | bit : word & ~bit;
  // No library function is called for this, so the change has to be flagged here.
  Object().dirtyState |= DeviceObject::kDirtyBoolsAndLoops;
}

void Device::SetTexture(uint32_t slot, Texture texture) {
  Invoke(Function::SetTexture, {{address_, slot, texture.address}});
}

void Device::SetStreamSource(uint32_t stream, VertexBuffer buffer, uint32_t offset) {
  Invoke(Function::SetStreamSource, {{address_, stream, buffer.address, offset, 0}});
}

void Device::SetIndices(IndexBuffer buffer) { Invoke(Function::SetIndices, {{address_, buffer.address}}); }

// Colour and alpha share the two factors, and the remaining fields take their defaults, whatever
// was set before.
void Device::SetBlend(xenos::BlendFactor source, xenos::BlendFactor destination) {
  SetState<reg::RB_BLENDCONTROL0>(reg::BlendControl{
      .colorSource = source, .colorDestination = destination, .alphaSource = source, .alphaDestination = destination});
}

void Device::SetDepth(bool test, bool write, xenos::CompareFunction function) {
  // Starts from the current value, so that the fields not named here, such as those for stencil,
  // keep their settings.
  reg::DepthControl control = State<reg::RB_DEPTHCONTROL>();
  control.depthEnable = test;
  control.depthWrite = write;
  control.depthFunction = function;
  SetState<reg::RB_DEPTHCONTROL>(control);
}

void Device::DrawVertices(xenos::PrimitiveType primitive, uint32_t firstVertex, uint32_t count) {
  Invoke(Function::DrawVertices, {{address_, ToWord(primitive), firstVertex, count}});
}

void Device::DrawIndexedVertices(xenos::PrimitiveType primitive, uint32_t baseVertex, uint32_t firstIndex,
                                 uint32_t count) {
  Invoke(Function::DrawIndexedVertices, {{address_, ToWord(primitive), baseVertex, firstIndex, count}});
}

// The stride must not be 0, and the vertices must consist of 32-bit fields, because PushWords
// swaps them word by word. A partial vertex at the end isn't counted: 50 bytes with a stride of 20
// draw 2.
void Device::DrawUserBytes(xenos::PrimitiveType primitive, std::span<const std::byte> vertices, uint32_t stride) {
  if (vertices.empty()) return;
  StackFrame frame(ctx_, base_);
  const uint32_t count = vertices.size() / stride;
  frame.Invoke(Function::DrawVerticesUP, {{address_, ToWord(primitive), count, frame.PushWords(vertices), stride}},
               kReturnIntoGame);
}

// Asks the library for room, fills it in and then ends the draw. The vertices must be in place
// before EndVertices, and as above they must consist of 32-bit fields.
void Device::DrawInlineBytes(xenos::PrimitiveType primitive, std::span<const std::byte> vertices, uint32_t stride,
                             std::span<const uint16_t> indices) {
  if (vertices.empty()) return;
  const uint32_t count = vertices.size() / stride;
  uint32_t destination = 0;
  if (indices.empty()) {
    destination = Invoke(Function::BeginVertices, {{address_, ToWord(primitive), count, stride}});
  } else {
    StackFrame frame(ctx_, base_);
    // The library writes the address for the indices here, so it must be read before the frame
    // ends.
    const uint32_t indicesPointer = frame.Allocate(kWordSize);
    destination = frame.Invoke(Function::BeginIndexedVertices,
                               {{address_, ToWord(primitive), 0, count, static_cast<uint32_t>(indices.size()),
                                 static_cast<uint32_t>(xenos::IndexFormat::Int16), stride, indicesPointer}},
                               kReturnIntoGame);
    // Indices are swapped one at a time. StoreWords would swap them in pairs, so that 1, 2 would
    // arrive as 2, 1.
    std::ranges::copy(indices, rex::GuestPointer<rex::be<uint16_t>>(base_, rex::LoadGuest(base_, indicesPointer)));
  }
  StoreWords(rex::GuestPointer(base_, destination), vertices);
  EndVertices(Object());
}

void Device::Clear(const ClearOptions& options) {
  StackFrame frame(ctx_, base_);
  // The 0 before the stencil is the gap left by z, which itself travels in f1.
  frame.Invoke(
      Function::ClearF,
      {{address_, options.flags, PushOptional(frame, options.rect), frame.Push(options.color), 0, options.stencil},
       options.z},
      kReturnIntoGame);
}

void Device::Resolve(const ResolveOptions& options) {
  StackFrame frame(ctx_, base_);
  // The stencil is the ninth word and so goes on the stack. Without a clear depth, f1 still gets 1
  // but the flag for clearing depth stays unset.
  frame.Invoke(Function::Resolve,
               {{address_, ResolveFlags(options), PushOptional(frame, options.sourceRect), options.destination.address,
                 PushOptional(frame, options.destinationPoint), options.level, options.slice,
                 PushOptional(frame, options.clearColor), options.clearStencil},
                options.clearDepth.value_or(1)},
               ReturnAddress(options));
}

// Needs at least one tile, since the maxima below have no meaning for an empty list.
void Device::BeginTiling(std::span<const Rect> tiles, const Float4& clearColor, double z, uint8_t stencil) {
  StackFrame frame(ctx_, base_);
  frame.Invoke(Function::BeginTiling,
               {{address_, 0, static_cast<uint32_t>(tiles.size()), frame.PushWords(std::as_bytes(tiles)),
                 frame.Push(clearColor), 0, stencil},
                z},
               kReturnIntoGame);

  // The viewport and scissor cover the whole picture rather than one tile: tiles of 1280 by 256 at
  // heights 0 and 256 give 1280 by 512.
  const int32_t width = std::ranges::max(tiles, {}, &Rect::x2).x2;
  const int32_t height = std::ranges::max(tiles, {}, &Rect::y2).y2;
  SetViewport({0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
  SetScissorRect({0, 0, width, height});
}

// Uses the flags, destination, clear values and call site of the options; the source rectangle,
// destination point, level and slice are not passed on.
void Device::EndTiling(const ResolveOptions& options) {
  StackFrame frame(ctx_, base_);
  frame.Invoke(Function::EndTiling,
               {{address_, ResolveFlags(options), 0, options.destination.address,
                 PushOptional(frame, options.clearColor), 0, options.clearStencil, 0},
                options.clearDepth.value_or(1)},
               ReturnAddress(options));
}

void Device::Present(Texture frontBuffer) { Invoke(Function::Present, {{address_, frontBuffer.address}}); }

void Device::BeginQuery(Query query) { Invoke(Function::QueryIssue, {{query.address, kIssueBegin}}); }

void Device::EndQuery(Query query) { Invoke(Function::QueryIssue, {{query.address, kIssueEnd}}); }

// Gives nothing while the count is pending, and doesn't submit commands itself. Kick after
// EndQuery, or the GPU may never see the end of the query.
std::optional<uint32_t> Device::QueryResult(Query query) {
  StackFrame frame(ctx_, base_);
  const uint32_t samples = frame.Allocate(kWordSize);
  if (frame.Invoke(Function::QueryGetData, {{query.address, samples, kWordSize, 0}}, kReturnIntoGame) != kQueryReady) {
    return std::nullopt;
  }
  return rex::LoadGuest(base_, samples);
}

void Device::Kick() { Invoke(Function::KickSegment, {{address_}}); }

void Device::Finish() {
  // An idle GPU may still have unsubmitted commands ahead of it, so they have to go out before the
  // wait.
  Kick();
  Gpu().WaitUntilIdle();
}

// Calls `visit(block, size)` for each block, in the order of the rows.
template <typename Visitor>
void Device::ForEachLockedBlock(Texture texture, uint32_t level, uint32_t slice, Visitor visit) {
  using namespace rex::graphics;
  const TextureShape shape = TextureShape::Of(FetchConstant(texture));
  const TextureLayout layout = GetTextureLayout(shape);
  const FormatInfo& format = GetFormatInfo(shape.format);

  // The lock waits for the GPU, but that covers submitted work alone, so pending commands that use
  // the texture must go first.
  Kick();
  uint8_t* data = rex::GuestPointer(base_, Invoke(Function::TextureLock, {{texture.address, 0, slice, level, 0}}));
  for (uint32_t z = 0; z < LevelSize(shape.Depth(), level); ++z) {
    for (uint32_t y = 0; y < format.BlocksDown(LevelSize(shape.height, level)); ++y) {
      for (uint32_t x = 0; x < format.BlocksAcross(LevelSize(shape.width, level)); ++x) {
        // The lock gives the address of the base level or of the area for the others; the offset
        // adds level, slice and position. Neighbouring blocks needn't be adjacent in memory, so
        // each is visited by itself.
        visit(data + GetBlockOffset(shape, layout, level, slice, {x, y, z}), format.BytesPerBlock());
      }
    }
  }
  Invoke(Function::TextureUnlock, {{texture.address}});
}

// Takes tightly packed blocks from the front of texels, and ignores what is left over. They are
// copied unchanged, so they must already be in the guest's byte order.
void Device::WriteTexture(Texture texture, std::span<const std::byte> texels, uint32_t level, uint32_t slice) {
  ForEachLockedBlock(texture, level, slice, [&](uint8_t* block, size_t size) {
    if (texels.size() < size) throw std::length_error("too few texels for the texture");
    std::memcpy(block, texels.data(), size);
    texels = texels.subspan(size);
  });
}

// The bytes keep the guest's order, so the result can go straight back into WriteTexture for a
// texture of the same shape.
std::vector<uint8_t> Device::ReadTexture(Texture texture, uint32_t level, uint32_t slice) {
  std::vector<uint8_t> texels;
  ForEachLockedBlock(texture, level, slice,
                     [&](const uint8_t* block, size_t size) { texels.insert(texels.end(), block, block + size); });
  return texels;
}

// The vertices must consist of 32-bit fields, as StoreWords swaps them. The offset is added by the
// lock, so the copy starts right at the address it returns.
void Device::WriteVertices(VertexBuffer buffer, std::span<const std::byte> vertices, uint32_t offset) {
  Kick();
  const uint32_t data =
      Invoke(Function::VertexBufferLock, {{buffer.address, offset, static_cast<uint32_t>(vertices.size()), 0, 0}});
  StoreWords(rex::GuestPointer(base_, data), vertices);
  Invoke(Function::VertexBufferUnlock, {{buffer.address}});
}

}  // namespace guest::d3d
