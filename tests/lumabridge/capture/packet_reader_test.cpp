/*
 * Feeds hand-built GPU command packets to ReadPackets and checks what it sorts them into: register
 * writes, predicated writes, shader loads, constant loads and indirect buffers. The fixture places
 * the words in guest memory, since the reader works on guest addresses and follows further ones
 * found in the packets. The last test sends damaged packets through the whole capture instead of
 * calling the reader directly.
 */
#include "lumabridge/src/capture/packet_reader.h"

#include <gmock/gmock.h>

#include "tests/lumabridge/capture/capture_rig.h"
#include "tests/support/corruption.h"

namespace lumabridge {
namespace {

using pm4::Opcode;
using testing::ElementsAre;
using Writes = std::vector<RegisterWrite>;

// Only four bytes remain from here to the end of physical memory at 0x20000000.
constexpr uint32_t kLastWordOfMemory = 0x1FFFFFFC;

class PacketReaderTest : public testing::Test {
 protected:
  uint32_t Place(const PacketWords& words) {
    // The spare word keeps the allocation from being empty when there are no packets.
    const uint32_t address = machine.memory.AllocatePhysical(words.size() * 4 + 4);
    std::ranges::copy(words, machine.memory.TranslateVirtual<gd::Word>(address));
    return address;
  }

  ParsedPackets Read(const PacketWords& words, PacketOptions options = {}) {
    // Each call places a fresh copy, so `start` belongs to the latest Read; tests use it to work
    // out expected source addresses.
    start = Place(words);
    ParsedPackets packets;
    ReadPackets(machine.base, start, start + words.size() * 4, packets, options);
    return packets;
  }

  test::GuestMachine machine;
  uint32_t start = 0;
};

TEST_F(PacketReaderTest, SortsOutRegisterWrites) {
  struct Case {
    const char* name;
    PacketWords words;
    Writes writes;
    // Set where the option for draws drops the writes: runs that stay within the float constants
    // 0x4000 to 0x47FF, booleans and loops. A run that reaches 0x4800 is kept whole, floats
    // included.
    bool leftOutForDraws = false;
  };
  // The upper half of a run's header holds the number of values less one, and bit 15 sends them
  // all to one register: 0x0002A104 writes three values to 0x2104. In SET_CONSTANT the operand's
  // upper half picks the kind and the lower the offset, so 0x00010006 becomes 0x4800 + 6 = 0x4806.
  // A predicated draw still reports its register among the ordinary writes.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"padding and fillers", {0, 0x80000000, 0, 0x00002104, 7}, {{0x2104, 7}}},
      {"one register", {0x0002A104, 1, 2, 3}, {{0x2104, 1}, {0x2104, 2}, {0x2104, 3}}},
      {"a pair", {0x40000000 | 0x123 << 11 | 0x456, 1, 2}, {{0x456, 1}, {0x123, 2}}},
      {"a run of floats", {0x000147FE, 1, 2}, {{0x47FE, 1}, {0x47FF, 2}}, true},
      {"a run past the floats", {0x000247FE, 1, 2, 3}, {{0x47FE, 1}, {0x47FF, 2}, {0x4800, 3}}},
      {"one float twice", {0x0001C7FF, 1, 2}, {{0x47FF, 1}, {0x47FF, 2}}, true},
      {"float constants", {0xC0022D00, 0x00000004, 1, 2}, {{0x4004, 1}, {0x4005, 2}}, true},
      {"fetch constants", {0xC0012D00, 0x00010006, 1}, {{0x4806, 1}}},
      {"booleans", {0xC0012D00, 0x00020001, 1}, {{0x4901, 1}}, true},
      {"loops", {0xC0012D00, 0x0003001F, 1}, {{0x4927, 1}}, true},
      {"registers", {0xC0012D00, 0x00040325, 1}, {{0x2325, 1}}},
      {"an unknown kind", {0xC0012D00, 0x00050010, 1}, {{0x10, 1}}},
      {"SET_CONSTANT2", {0xC0015500, 0xFFFF2200, 1}, {{0x2200, 1}}},
      {"SET_SHADER_CONSTANTS", {0xC0015600, 0x4400, 1}, {{0x4400, 1}}, true},
      {"an unknown command", {0xC0017F00, 0x00002104, 7}, {}},
      {"an indexed draw", {0xC0032200, 9, 0x30004, 0x1000, 3}, {{0x21FC, 0x30004}, {0x21FA, 0x1000}, {0x21FB, 3}}},
      {"a draw without indices", {0xC0023600, 0x30084, 0x1000, 3}, {{0x21FC, 0x30084}}},
      {"a predicated draw", {0xC0003601, 0x30084}, {{0x21FC, 0x30084}}},
      {"a draw without an initiator", {0xC0002200, 9}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Read(c.words).valid);
    EXPECT_EQ(Read(c.words).writes, c.writes);
    EXPECT_EQ(Read(c.words, {.draw = true}).writes, c.leftOutForDraws ? Writes{} : c.writes);
  }
}

TEST_F(PacketReaderTest, KeepsPredicatedWritesApart) {
  const ParsedPackets packets = Read(
      Join({CommandPacket(Opcode::SetConstant, {0, 5}, true), CommandPacket(Opcode::LoadShader, {0x1000, 3}, true)}),
      {.draw = true});
  // Register 0x4000 is a float constant, yet it stays in this list although the option for draws
  // is set.
  EXPECT_EQ(packets.predicatedWrites, (Writes{{0x4000, 5}}));
  // The count covers both packets, while the predicated shader load appears in no list.
  EXPECT_EQ(packets.predicatedCount, 2u);
  EXPECT_TRUE(packets.writes.empty() && packets.shaderLoads.empty());
}

TEST_F(PacketReaderTest, ACutOffPacketEndsTheWalkAndKeepsWhatCameBefore) {
  // Each tail announces two words after its header but supplies one.
  for (const PacketWords& tail : {PacketWords{0x00012104, 1}, {0x40000001, 1}, {0xC0012D00, 0}}) {
    const ParsedPackets packets = Read(Join({RunPacket(0x2200, {7}), tail}));
    EXPECT_FALSE(packets.valid);
    EXPECT_EQ(packets.writes, (Writes{{0x2200, 7}}));
  }
}

TEST_F(PacketReaderTest, FollowsIndirectBuffersOneLevelDeep) {
  const uint32_t inner = gd::ToPhysical(Place(RunPacket(0x2202, {3})));
  const uint32_t outer =
      gd::ToPhysical(Place(Join({RunPacket(0x2200, {1}), CommandPacket(Opcode::IndirectBuffer, {inner, 2})})));
  const ParsedPackets packets = Read(Join({CommandPacket(Opcode::IndirectBuffer, {outer, 5}), RunPacket(0x2201, {2})}));
  EXPECT_EQ(packets.writes, (Writes{{0x2200, 1}, {0x2201, 2}}));
  // The inner buffer is listed and counted, but its write to 0x2202 is not read. The outer one
  // holds a run of two words and a packet of three, hence 20 bytes.
  EXPECT_THAT(packets.indirectBuffers,
              ElementsAre(IndirectBuffer{outer, outer + 20}, IndirectBuffer{inner, inner + 8}));
  EXPECT_EQ(packets.indirectCount, 2u);
}

TEST_F(PacketReaderTest, LoadsShadersAndConstantsFromMemory) {
  const uint32_t data = Place({0x11223344, 0x55667788});
  const PacketWords words = Join({CommandPacket(Opcode::LoadShader, {gd::ToPhysical(data) | 1, 2}),
                                  CommandPacket(Opcode::LoadShaderImmediate, {0, 99, 0xAABBCCDD}),
                                  CommandPacket(Opcode::LoadAluConstant, {gd::ToPhysical(data), 8, 2})});
  const ParsedPackets packets = Read(words, {.draw = true, .capture = true});
  // The low bit of the first address is the shader type and not part of the address. The immediate
  // packet begins 12 bytes in, after three words, and its data another 12 bytes on. It claims 99
  // words but holds one, so the size becomes 1. The last field is the index of the load's first
  // word in shaderData: 0, then 2.
  EXPECT_THAT(packets.shaderLoads,
              ElementsAre(ShaderLoad{1, data, 2, start, false, 0}, ShaderLoad{0, start + 24, 1, start + 12, true, 2}));
  // Shader words keep the guest's byte order, whereas constants loaded from the same memory are
  // converted to host values.
  EXPECT_THAT(packets.shaderData, ElementsAre(0x44332211, 0x88776655, 0xDDCCBBAA));
  EXPECT_EQ(packets.constantLoads, (Writes{{0x4008, 0x11223344}, {0x4009, 0x55667788}}));
  // Without the capture option, loads are listed but their words are not copied.
  EXPECT_EQ(Read(words).shaderLoads[1].dataIndex, ShaderLoad::kNotCopied);
}

TEST_F(PacketReaderTest, SkipsAPacketTooShortForItsOperands) {
  // Each packet lacks an operand, but its header gives its true length, so the walk can step over
  // it and reach the run behind it.
  for (const PacketWords& packet :
       {CommandPacket(Opcode::LoadShader, {0x1000}), CommandPacket(Opcode::LoadShaderImmediate, {0}),
        CommandPacket(Opcode::LoadAluConstant, {0x1000, 0}), CommandPacket(Opcode::IndirectBuffer, {0x1000})}) {
    const ParsedPackets packets = Read(Join({packet, RunPacket(0x2200, {7})}), {.capture = true});
    EXPECT_TRUE(packets.shaderLoads.empty() && packets.constantLoads.empty() && packets.indirectBuffers.empty());
    EXPECT_EQ(packets.writes, (Writes{{0x2200, 7}}));
  }
}

TEST_F(PacketReaderTest, NeverReadsPastTheEndOfPhysicalMemory) {
  // What follows the guest's view of the last word is its next view of the first.
  std::ranges::copy(RunPacket(0x2200, {7}), machine.memory.TranslatePhysical<gd::Word>(0));
  // A shader that does not fit is dropped whole, while the constant load is cut to the one word
  // that exists. An indirect buffer read on past the end would find the planted run and report a
  // write to 0x2200.
  const ParsedPackets packets = Read(Join({CommandPacket(Opcode::LoadShader, {kLastWordOfMemory, 2}),
                                           CommandPacket(Opcode::LoadAluConstant, {kLastWordOfMemory, 0, 0xFFF}),
                                           CommandPacket(Opcode::IndirectBuffer, {kLastWordOfMemory, 3})}),
                                     {.capture = true});
  EXPECT_TRUE(packets.shaderLoads.empty());
  EXPECT_EQ(packets.constantLoads.size(), 1u);
  EXPECT_TRUE(packets.writes.empty());
}

// Through the whole capture: reader, tracker, inline copies and the executor's register file.
TEST(Corruption, CommandBufferPackets) {
  constexpr uint32_t kNearTheEnd = 0x1FFFFFF0;
  base::Bytes sample;
  for (const uint32_t word :
       Join({RunPacket(0x4FFF, {1, 2, 3}), CommandPacket(Opcode::SetConstant, {0x00030010, 1, 2}),
             CommandPacket(Opcode::SetConstant2, {0x5001, 1, 2}), CommandPacket(Opcode::LoadShader, {kNearTheEnd, 3}),
             CommandPacket(Opcode::LoadShaderImmediate, {1, 2, 5, 6}),
             CommandPacket(Opcode::LoadAluConstant, {0x1FFFC000, 0x000307FF, 0x10}),
             CommandPacket(Opcode::IndirectBuffer, {kNearTheEnd, 4}), RunPacket(0x48BE, {kNearTheEnd | 3, 16}),
             CommandPacket(Opcode::DrawIndexed, {0, 0x00040804, kNearTheEnd, 4})})) {
    base::AppendBig(sample, word);
  }

  CaptureRig rig;
  // Fills the memory up to kNearTheEnd, since 0x1FFFC000 + 0x3FF0 = 0x1FFFFFF0, and leaves the
  // last 16 bytes as they were.
  std::fill_n(rig.memory.TranslatePhysical(0x1FFFC000), 0x3FF0, 0xC1);
  uint32_t copies = 0;
  rig.execute = [&](const Command& command) { copies = command.copyCount; };
  gd::Word& lastWritten = rig.device.Object().commands.lastWritten;
  const uint32_t first = lastWritten;
  test::CutAndCorrupt(sample, [&](base::ByteSpan bytes) {
    for (const D3DCall call : {D3DCall::SetPredication, D3DCall::DrawVerticesUP}) {
      // Goes back to the same spot for every call, so repeated inputs do not use up the guest's
      // command buffer.
      lastWritten = first;
      rig.RawCall(call, [&] {
        // `lastWritten` names the last word already in place, so new packets begin four bytes
        // after it.
        std::ranges::copy(bytes, rex::GuestPointer(rig.base, first + 4));
        lastWritten += bytes.size();
      });
    }
    return copies == 2;
  });
}

}  // namespace
}  // namespace lumabridge
