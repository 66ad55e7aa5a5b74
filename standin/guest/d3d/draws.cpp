/*
 * Turns the guest library's draw calls into packets in the device's command buffer. A draw first
 * sends the state marked dirty since it was last sent, clearing those marks, and then the packet
 * that starts it. DrawVertices and DrawIndexedVertices read buffers bound beforehand, while the
 * two Begin functions reserve room for the data inside the command buffer and return before the
 * draw counts as written. Their caller must fill that room and then call EndVertices, with no
 * other packet written in between; DrawVerticesUP goes through these steps itself.
 */
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

#include "base/bytes.h"
#include "standin/guest/d3d/library.h"

namespace guest::d3d::library {
namespace {

using pm4::ConstantKind;
using pm4::Opcode;

constexpr uint32_t kWordsPerConstant = 4;
// Its last two words are vertex fetch constant 95: a texture constant has six words and a vertex
// constant two, and 31 * 6 + 4 = 95 * 2.
constexpr uint32_t kInlineFetchSlot = xenos::kTextureFetchCount - 1;

struct Indices {
  uint32_t address;
  // Counted from `address` to the end of the buffer, so it may exceed what the draw uses.
  uint32_t capacity;
  xenos::IndexFormat format;
};

struct Draw {
  uint32_t primitive;
  uint32_t firstVertex;  // Added to every index.
  uint32_t count;
  std::optional<Indices> indices;
};

// Sends one packet for each stretch of dirty groups of `groupWords` constants, counted from the mask's top bit.
void SendDirtyConstants(PacketWriter& writer, uint64_t dirty, ConstantKind kind, uint32_t firstIndex,
                        std::span<const Word> words, uint32_t groupWords) {
  // `dirty` is kept shifted so that its top bit stands for `group`. A mask that starts with 0110
  // skips group 0 and sends groups 1 and 2 in one packet.
  for (uint32_t group = 0; dirty != 0;) {
    const uint32_t clean = std::countl_zero(dirty);
    group += clean;
    dirty <<= clean;
    const uint32_t count = std::countl_one(dirty);
    writer.Command(Opcode::SetConstant, {pm4::ConstantAddress(kind, firstIndex + group * groupWords)},
                   words.subspan(group * groupWords, count * groupWords));
    group += count;
    // Shifts in two steps because `count` is 64 when the whole mask is set, and shifting a 64-bit
    // value by 64 is undefined.
    dirty = dirty << (count - 1) << 1;
  }
}

void SendShader(const Call& call, PacketWriter& writer, const ShaderObject& shader, uint32_t stage) {
  if (shader.immediate != 0) {
    writer.Command(Opcode::LoadShaderImmediate, {stage, shader.microcodeWords},
                   {&call.At<Word>(shader.microcode), shader.microcodeWords.get()});
  } else {
    // The stage shares a word with the address, so the microcode must be aligned enough to leave
    // those low bits clear.
    writer.Command(Opcode::LoadShader, {ToPhysical(shader.microcode) | stage, shader.microcodeWords});
  }
}

void SendStage(const Call& call, PacketWriter& writer, xenos::ShaderType type, uint64_t dirtyState) {
  DeviceObject& device = call.Device();
  const auto stage = static_cast<uint32_t>(type);
  const uint32_t firstWord = stage * reg::kFloatConstantWordsPerStage;
  const uint64_t dirtyFloats = std::exchange(device.dirtyFloats[stage], 0);
  SendDirtyConstants(writer, dirtyFloats, ConstantKind::Alu, firstWord, device.floatConstants[stage],
                     DeviceObject::kConstantsPerDirtyBit * kWordsPerConstant);

  if (device.Shader(type) == 0) return;
  const auto& shader = call.At<ShaderObject>(device.Shader(type));
  const bool changed = (dirtyState & (DeviceObject::kDirtyVertexShader << stage)) != 0;
  if (changed) SendShader(call, writer, shader, stage);
  // Literals occupy constant registers of the same stage, so they go out after the constants
  // above, and again whenever some of those were sent, which may have overwritten them.
  if (shader.literalCount != 0 && (changed || dirtyFloats != 0)) {
    writer.Command(Opcode::LoadAluConstant,
                   {ToPhysical(shader.literals),
                    pm4::ConstantAddress(ConstantKind::Alu, firstWord + shader.firstLiteral * kWordsPerConstant),
                    shader.literalCount * kWordsPerConstant});
  }
}

void SendDirtyState(const Call& call, PacketWriter& writer) {
  DeviceObject& device = call.Device();
  // Chosen anew for each draw and stored before the registers are copied below, because clears and
  // resolves leave the GPU in a mode of their own.
  const auto mode = device.pixelShader != 0 ? xenos::EdramMode::ColorDepth : xenos::EdramMode::DepthOnly;
  device.Set<reg::RB_MODECONTROL>(reg::ModeControl{.edramMode = mode});

  const uint64_t dirty = std::exchange(device.dirtyState, 0);
  for (size_t index = 0; index < kRegisterBlocks.size(); ++index) {
    const RegisterBlock& block = kRegisterBlocks[index];
    // Bit n of the mask stands for block n, so reordering kRegisterBlocks changes what the dirty
    // bits mean. A block goes out whole even if one register changed.
    if (dirty >> index & 1) writer.Registers(block.first, std::span(device.Registers(block), block.count));
  }
  if (dirty & DeviceObject::kDirtyBoolsAndLoops) {
    writer.Registers(reg::SHADER_CONSTANT_BOOL_000_031, device.boolLoopConstants);
  }
  SendStage(call, writer, xenos::ShaderType::Vertex, dirty);
  SendStage(call, writer, xenos::ShaderType::Pixel, dirty);
  // The shift brings the first slot's bit to the top of the 64-bit mask, where SendDirtyConstants
  // begins counting.
  SendDirtyConstants(writer, std::exchange(device.dirtyFetches, 0) << xenos::kTextureFetchCount, ConstantKind::Fetch, 0,
                     device.fetchConstants, xenos::kTextureFetchWords);
}

void SendDraw(const Call& call, PacketWriter& writer, const Draw& draw) {
  writer.Registers(reg::VGT_INDX_OFFSET, {draw.firstVertex});
  const bool predicated = call.Device().predication != 0;
  reg::DrawInitiator initiator{.primitiveType = static_cast<xenos::PrimitiveType>(draw.primitive),
                               .indexSource = xenos::IndexSource::Automatic,
                               .indexCount = draw.count};
  if (!draw.indices) return writer.Command(Opcode::DrawIndexed, {0, reg::ToWord(initiator)}, {}, predicated);

  initiator.indexSource = xenos::IndexSource::Memory;
  initiator.indexFormat = draw.indices->format;
  const bool wide = draw.indices->format == xenos::IndexFormat::Int32;
  // This count bounds what may be fetched from the address on, while the initiator's is what is
  // drawn. The byte swap has to match the index width.
  const reg::DmaSize size{.indexCount = draw.indices->capacity,
                          .endian = wide ? xenos::Endian::Swap8In32 : xenos::Endian::Swap8In16};
  writer.Command(Opcode::DrawIndexed, {0, reg::ToWord(initiator), ToPhysical(draw.indices->address), reg::ToWord(size)},
                 {}, predicated);
}

// Writes a whole draw around room for its data, and leaves the write position before it until the game has filled
// that in. Gives the vertices' address; the indices, if any, follow them.
uint32_t BeginInlineDraw(const Call& call, Draw& draw, uint32_t vertexBytes) {
  // With their headers, the fetch constant takes three words, the index offset two and an indexed
  // draw five, which leaves room for the header of the data.
  constexpr uint32_t kPacketWords = 16;  // Enough for all but the data.
  const uint32_t vertexWords = base::DivideRoundingUp(vertexBytes, kWordSize);
  const uint32_t indexWords =
      draw.indices ? base::DivideRoundingUp(draw.count * xenos::IndexBytes(draw.indices->format), kWordSize) : 0;

  PacketWriter writer(call);
  SendDirtyState(call, writer);
  // Reserved after the state has been sent, so that the stretch holds this draw alone and the
  // write position can return to its start.
  const uint32_t start = writer.Reserve(vertexWords + indexWords + kPacketWords);
  const uint32_t vertices = writer.EmbeddedData(vertexWords + indexWords);
  // Must precede SendDraw, which puts the address into the packet. BeginIndexedVertices reads it
  // from `draw` afterwards.
  if (draw.indices) draw.indices->address = vertices + vertexWords * kWordSize;

  const auto [address, size] = xenos::VertexFetch{.type = xenos::FetchType::Vertex,
                                                  .addressWords = ToPhysical(vertices) / kWordSize,
                                                  .endian = xenos::Endian::Swap8In32,
                                                  .sizeWords = vertexWords}
                                   .Words();
  writer.Registers(reg::SHADER_CONSTANT_FETCH_31_4, {address, size});
  SendDraw(call, writer, draw);

  DeviceObject& device = call.Device();
  // The fetch constant written above bypasses the device's copy, so the next draw has to send the
  // device's own again.
  device.MarkFetchDirty(kInlineFetchSlot);
  // Saves the draw's end for EndVertices to commit, and moves the last written word back to the
  // one before the reserved stretch.
  device.inlineDrawEnd = std::exchange(device.commands.lastWritten, start - kWordSize);
  return vertices;
}

}  // namespace

void DrawVertices(const Call& call) {
  const auto [self, primitive, firstVertex, count] = call.Words<4>();
  PacketWriter writer(call);
  SendDirtyState(call, writer);
  SendDraw(call, writer, {primitive, firstVertex, count, std::nullopt});
}

void DrawIndexedVertices(const Call& call) {
  const auto [self, primitive, baseVertex, firstIndex, count] = call.Words<5>();
  const auto& buffer = call.At<BufferObject>(call.Device().indexBuffer);
  const uint32_t indexSize = xenos::IndexBytes(buffer.indexFormat);
  // `firstIndex` must not lie past the buffer's end, or the remaining count wraps around. In a
  // 600-byte buffer of 16-bit indices, a first index of 100 gives an address 200 bytes in and a
  // capacity of 200.
  const Indices indices{buffer.data + firstIndex * indexSize, buffer.size / indexSize - firstIndex, buffer.indexFormat};
  PacketWriter writer(call);
  SendDirtyState(call, writer);
  SendDraw(call, writer, {primitive, baseVertex, count, indices});
}

void DrawVerticesUP(const Call& call) {
  const auto [device, primitive, count, data, stride] = call.Words<5>();
  const uint32_t vertices = call.Invoke(Function::BeginVertices, {{device, primitive, count, stride}});
  std::memcpy(&call.At<uint8_t>(vertices), &call.At<uint8_t>(data), count * stride);
  EndVertices(call.Device());
}

uint32_t BeginVertices(const Call& call) {
  const auto [self, primitive, count, stride] = call.Words<4>();
  Draw draw{primitive, 0, count, std::nullopt};
  return BeginInlineDraw(call, draw, count * stride);
}

// The indices' address goes to the word that the eighth argument points at.
uint32_t BeginIndexedVertices(const Call& call) {
  const auto [self, primitive, baseVertex, vertexCount, indexCount, format, stride, indices] = call.Words<8>();
  // The address is 0 until BeginInlineDraw fills it in. The vertex count only sizes the room; what
  // is drawn is the number of indices.
  Draw draw{primitive, baseVertex, indexCount, Indices{0, indexCount, static_cast<xenos::IndexFormat>(format)}};
  const uint32_t vertices = BeginInlineDraw(call, draw, vertexCount * stride);
  call.At<Word>(indices) = draw.indices->address;
  return vertices;
}

}  // namespace guest::d3d::library
