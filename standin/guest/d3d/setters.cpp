/*
 * Carries out the library's state-setting calls on the device object in guest memory. Most setters
 * store their arguments and mark what they touched, which leaves the sending to the next draw; the
 * scissor, the predication and the register allocation are written as packets at once. Binding the
 * main surface also resets the viewport and the scissor, so a caller that wants its own must set
 * them afterwards. Unbinding a buffer stamps it with a fence, by which its last use by the GPU can
 * be told.
 */
#include <algorithm>
#include <stdexcept>

#include "src/hooks.h"
#include "standin/guest/d3d/library.h"
#include "standin/guest/game/cpu.h"

namespace guest::d3d::library {
namespace {

constexpr uint32_t kGprManagementRegister = 0x0D00;
constexpr uint32_t kWordsPerConstant = 4;

// The first colour target, or else the depth surface, decides the pitch; the viewport and the scissor cover it.
void AdoptMainSurface(const Call& call) {
  DeviceObject& device = call.Device();
  const uint32_t main = device.renderTargets[0] != 0 ? device.renderTargets[0] : device.depthStencil;
  // With neither surface bound, the pitch, viewport and scissor stay as they were.
  if (main == 0) return;
  const auto& surface = call.At<SurfaceObject>(main);
  device.SetRegister(reg::RB_SURFACE_INFO, surface.surfaceInfo);

  const uint32_t width = surface.Width();
  const uint32_t height = surface.Height();
  // Both setters take the guest address of a structure, so the structures are built on the guest's
  // stack; the frame has to outlive the two calls.
  StackFrame frame = call.NewFrame();
  const uint32_t viewport = frame.Allocate(sizeof(ViewportObject));
  call.At<ViewportObject>(viewport) = {0, 0, width, height, 0.0f, 1.0f};
  call.Invoke(Function::SetViewport, {{call.DeviceAddress(), viewport}});
  call.Invoke(Function::SetScissorRect, {{call.DeviceAddress(), frame.Push(std::array{0u, 0u, width, height})}});
}

void SetShader(const Call& call, xenos::ShaderType type) {
  const auto [self, shader] = call.Words<2>();
  DeviceObject& device = call.Device();
  // The former shader's literals took the place of the device's constants, so that range must be
  // sent again. Literals 250 to 255 mark groups 62 and 63; a shader without literals marks none.
  if (const uint32_t former = device.Shader(type)) {
    const auto& object = call.At<ShaderObject>(former);
    device.MarkFloatsDirty(type, object.firstLiteral, object.literalCount);
  }
  device.Shader(type) = shader;
  // Bits 0 to 6 are the register blocks and bit 7 the bools and loops, so the vertex shader has
  // bit 8 and the pixel shader bit 9.
  device.dirtyState |= DeviceObject::kDirtyVertexShader << static_cast<uint32_t>(type);
}

void SetFloatConstants(const Call& call, xenos::ShaderType type) {
  const auto [self, first, data, count] = call.Words<4>();
  if (first + count > xenos::kFloatConstantsPerStage) throw std::out_of_range("there are 256 float constants");
  DeviceObject& device = call.Device();
  // Offsets count words, four to a constant: constant 10 starts at word 40 of its stage.
  std::copy_n(&call.At<Word>(data), count * kWordsPerConstant,
              device.floatConstants[static_cast<size_t>(type)].begin() + first * kWordsPerConstant);
  device.MarkFloatsDirty(type, first, count);
}

// A buffer that is unbound is in use until the next fence.
void StampFence(const Call& call, uint32_t buffer, PPCRegister& header, bool (*hook)(PPCRegister&, PPCRegister&)) {
  if (buffer == 0) return;
  // The hook takes its operands in guest registers, so the fence and the buffer's address are put
  // there first. The fence is stored here only when the hook returns false. With 41 as the last
  // fence the buffer gets 42, and is free once the GPU has passed that.
  PPCRegister& fence = call.Context().r11;
  fence.u64 = call.Device().commands.lastFence + 1;
  header.u64 = buffer;
  if (!game::Hook(hook, fence, header)) call.At<BufferObject>(buffer).fence = fence.u32;
}

template <size_t kCount>
void SetFetchWords(DeviceObject& device, uint32_t firstWord, const std::array<uint32_t, kCount>& words) {
  // The checked access throws std::out_of_range when the first word lies past the array.
  std::ranges::copy(words, &device.fetchConstants.at(firstWord));
  // One dirty bit covers six words, a whole texture fetch, so a vertex fetch marks the group that
  // it shares with its neighbours.
  device.MarkFetchDirty(firstWord / xenos::kTextureFetchWords);
}

}  // namespace

void SetRenderTarget(const Call& call) {
  const auto [self, index, surface] = call.Words<3>();
  DeviceObject& device = call.Device();
  // The checked access comes first because the index is used unchecked on the next line. Unbinding
  // leaves the target's register as it was.
  device.renderTargets.at(index) = surface;
  if (surface != 0) device.SetRegister(reg::kColorInfoRegisters[index], call.At<SurfaceObject>(surface).targetInfo);
  if (index == 0) AdoptMainSurface(call);
}

void SetDepthStencilSurface(const Call& call) {
  const auto [self, surface] = call.Words<2>();
  DeviceObject& device = call.Device();
  device.depthStencil = surface;
  if (surface != 0) device.SetRegister(reg::RB_DEPTH_INFO, call.At<SurfaceObject>(surface).targetInfo);
  // While a first colour target is bound it decides the pitch, and a new depth surface changes
  // neither viewport nor scissor.
  if (device.renderTargets[0] == 0) AdoptMainSurface(call);
}

void SetViewport(const Call& call) {
  const auto& viewport = call.At<ViewportObject>(call.Words<2>()[1]);
  // Clip space runs from -1 to 1, so the scale is half the size and the offset is the centre. Y is
  // negated because it points up in clip space and down on the surface: for a height of 720 at 0,
  // y = 1 lands on -360 + 360 = 0 and y = -1 on 720.
  const float halfWidth = static_cast<float>(viewport.width) / 2;
  const float halfHeight = static_cast<float>(viewport.height) / 2;
  DeviceObject& device = call.Device();
  device.Set<reg::PA_CL_VPORT_XSCALE>(halfWidth);
  device.Set<reg::PA_CL_VPORT_XOFFSET>(static_cast<float>(viewport.x) + halfWidth);
  device.Set<reg::PA_CL_VPORT_YSCALE>(-halfHeight);
  device.Set<reg::PA_CL_VPORT_YOFFSET>(static_cast<float>(viewport.y) + halfHeight);
  device.Set<reg::PA_CL_VPORT_ZSCALE>(viewport.maxZ - viewport.minZ);
  device.Set<reg::PA_CL_VPORT_ZOFFSET>(viewport.minZ);
}

// The device keeps no copy of these registers, so they are sent at once.
void SetScissorRect(const Call& call) {
  const auto& rect = call.At<RectObject>(call.Words<2>()[1]);
  // The fields are unsigned, so a negative coordinate is raised to 0; the cast alone would make it
  // huge.
  const auto corner = [](int32_t x, int32_t y) {
    return reg::ToWord(reg::WindowScissorCorner{.x = static_cast<uint32_t>(std::max(x, 0)),
                                                .y = static_cast<uint32_t>(std::max(y, 0))});
  };
  PacketWriter(call).Registers(reg::PA_SC_WINDOW_SCISSOR_TL, {corner(rect.x1, rect.y1), corner(rect.x2, rect.y2)});
}

void SetVertexShader(const Call& call) { SetShader(call, xenos::ShaderType::Vertex); }

void SetPixelShader(const Call& call) { SetShader(call, xenos::ShaderType::Pixel); }

// The demo's vertex shaders have their layouts built in, so a declaration is only remembered.
void SetVertexDeclaration(const Call& call) { call.Device().vertexDeclaration = call.Words<2>()[1]; }

void SetStreamSource(const Call& call) {
  const auto [self, stream, buffer, offset] = call.Words<4>();
  DeviceObject& device = call.Device();
  // Binding the same buffer again stamps nothing, as it stays in use. The fetch below is still
  // rewritten, because the offset may differ.
  if (device.streams.at(stream) != buffer) {
    StampFence(call, device.streams[stream], call.Context().r28, sl2::StampVertexFenceUnwatched);
  }
  device.streams[stream] = buffer;

  xenos::VertexFetch fetch;
  if (buffer != 0) {
    const auto& object = call.At<BufferObject>(buffer);
    fetch.type = xenos::FetchType::Vertex;
    // Address and size are counted in words from the offset on: 64 bytes with an offset of 16
    // leave 12 words.
    fetch.addressWords = ToPhysical(object.data + offset) / kWordSize;
    fetch.endian = xenos::Endian::Swap8In32;
    fetch.sizeWords = (object.size - offset) / kWordSize;
  }
  // Streams take the vertex fetches from the last one down, while textures fill the same array
  // from the front, so low numbers of each do not collide.
  SetFetchWords(device, (xenos::kVertexFetchCount - 1 - stream) * xenos::kVertexFetchWords, fetch.Words());
}

void SetIndices(const Call& call) {
  const auto [self, buffer] = call.Words<2>();
  DeviceObject& device = call.Device();
  if (device.indexBuffer != buffer)
    StampFence(call, device.indexBuffer, call.Context().r30, sl2::StampIndexFenceUnwatched);
  device.indexBuffer = buffer;
}

void SetTexture(const Call& call) {
  const auto [self, slot, texture] = call.Words<3>();
  xenos::TextureFetch fetch;
  if (texture != 0) {
    fetch = call.At<TextureObject>(texture).Fetch();
    // Only this copy gets physical addresses; the texture object keeps its guest ones.
    fetch.basePage = ToPhysical(fetch.BaseAddress()) >> xenos::kTexturePageShift;
    fetch.mipPage = ToPhysical(fetch.MipAddress()) >> xenos::kTexturePageShift;
  }
  SetFetchWords(call.Device(), slot * xenos::kTextureFetchWords, fetch.Words());
}

void SetVertexShaderConstantF(const Call& call) { SetFloatConstants(call, xenos::ShaderType::Vertex); }

void SetPixelShaderConstantF(const Call& call) { SetFloatConstants(call, xenos::ShaderType::Pixel); }

// The mask names the tiles that the next draws touch; 0 stands for all of them.
void SetPredication(const Call& call) {
  const auto [self, mask] = call.Words<2>();
  call.Device().predication = mask;
  PacketWriter(call).Command(pm4::Opcode::SetBinMask, {mask != 0 ? mask : UINT32_MAX});
}

void SetShaderGPRAllocation(const Call& call) {
  const auto [self, flags, vertexRegisters, pixelRegisters] = call.Words<4>();
  // The vertex count starts at bit 12 and the pixel count at bit 4: 64 of each give 0x40400.
  PacketWriter(call).Registers(kGprManagementRegister, {vertexRegisters << 12 | pixelRegisters << 4});
}

}  // namespace guest::d3d::library
