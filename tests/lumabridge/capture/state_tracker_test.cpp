/*
 * Checks that GPU registers rebuilt from captured device calls equal those the command processor
 * holds at a draw. A scripted game makes thousands of random calls on a rig; one callback copies
 * the rebuilt registers, another copies those of the emulated GPU, and the two lists are compared
 * draw by draw. Shorter tests pin down single rules with hand-written calls or raw packets: who
 * wins a register, when a delta is empty, when an inline draw counts. TrackerAlone drives the
 * tracker without a rig, with packets written between OnCall and OnCallDone.
 */
#include "lumabridge/src/capture/state_tracker.h"

#include <gmock/gmock.h>
#include <xxhash.h>

#include <random>

#include "tests/lumabridge/capture/capture_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_flag.h"

namespace lumabridge {
namespace {

using pm4::Opcode;
using testing::ElementsAre;
using xenos::PrimitiveType;

// Plays a game that does everything the library offers, in an order that a seed decides.
class ScriptedGame {
 public:
  // The six shaders get 0, 2, 4, 0, 2 and 4 literals from constant 250 up, and the last two are
  // immediate. Both shaders are set here, so that a draw in the first step already has its
  // programs.
  explicit ScriptedGame(gd::Device& device) : device_(device) {
    for (uint32_t i = 0; i < 6; ++i) {
      const auto literals = Floats(i % 3 * 2);
      shaders_.push_back(
          gd::CreateShader(Words(3 + 30 * i), {.immediate = i >= 4, .firstLiteral = 250, .literals = literals}));
      textures_.push_back(gd::CreateTexture({.width = 32 + i, .height = 32}));
      targets_.push_back(gd::CreateRenderTarget({.width = 320 * (1 + i), .height = 180, .edramBase = i}));
      buffers_.push_back(gd::CreateVertexBuffer(Words(64 + i)));
    }
    device_.SetIndices(gd::CreateIndexBuffer(Words(64)));
    device_.SetShaders(shaders_[0], shaders_[1]);
  }

  // Cases 13 to 16 and the default, which takes 17 to 19, are draws: 7 numbers in 20, or some 1400
  // of the test's 4000 steps. Compilers may evaluate call arguments in different orders, so one
  // seed can play different games; the test compares two views of the same run and does not mind.
  void Step() {
    const auto triangles = PrimitiveType::TriangleList;
    switch (Below(20)) {
      case 0: return device_.SetShaders(Any(shaders_), Any(shaders_));
      case 1: return device_.SetVertexConstants(Below(156), Floats(1 + Below(100)));
      // Starts at 248 to 251 and reaches 254 at most, which overlaps the literals that some
      // shaders bring from 250 on.
      case 2: return device_.SetPixelConstants(248 + Below(4), Floats(1 + Below(4)));
      case 3: return device_.SetBoolConstant(Below(256), Below(2));
      case 4: return device_.SetTexture(Below(32), Any(textures_));
      case 5: return device_.SetStreamSource(Below(4), Any(buffers_), 4 * Below(8));
      case 6: return device_.SetRenderTarget(Below(4), Any(targets_));
      case 7: return device_.SetScissorRect({0, 0, static_cast<int32_t>(Below(1280)), 720});
      case 8: {
        const gd::RegisterBlock& block = gd::kRegisterBlocks[Below(gd::kRegisterBlocks.size())];
        return device_.Object().SetRegister(block.first + Below(block.count), random_());
      }
      case 9: return device_.Clear({.z = 0.25, .stencil = static_cast<uint8_t>(Below(256))});
      case 10: return device_.Resolve({.destination = Any(textures_), .clearDepth = 0.5});
      case 11: return (void)device_.Invoke(gd::Function::SetPredication, {{device_.Address(), Below(2)}});
      case 12: return Below(8) == 0 ? device_.Present(Any(textures_)) : device_.Kick();
      case 13: return device_.DrawIndexedVertices(triangles, Below(9), Below(9), 3 * Below(9));
      case 14: return device_.DrawUserVertices(triangles, InlineData());
      case 15: return device_.DrawInline(triangles, InlineData());
      case 16: return device_.DrawInline(triangles, InlineData(), std::array<uint16_t, 3>{2, 1, 0});
      default: return device_.DrawVertices(triangles, Below(9), 3 * Below(9));
    }
  }

  std::vector<uint32_t> firstInlineWords;

 private:
  uint32_t Below(size_t limit) { return random_() % limit; }
  template <typename T>
  T Any(const std::vector<T>& items) {
    return items[Below(items.size())];
  }
  std::vector<uint32_t> Words(size_t count) {
    std::vector<uint32_t> words(count);
    std::ranges::generate(words, std::ref(random_));
    return words;
  }
  std::vector<gd::Float4> Floats(size_t count) {
    std::vector<gd::Float4> values(count);
    for (gd::Float4& value : values) value[Below(4)] = static_cast<float>(Below(3));
    return values;
  }
  // Large enough to take the command buffer around its ring, and to change segments in the middle of draws.
  std::vector<uint32_t> InlineData() {
    // A batch is 3 to 6002 copies of one random word, noted here in call order. The test compares
    // this list with the first words of the captured draws, which shows a lost, doubled or
    // reordered one.
    firstInlineWords.push_back(random_());
    return std::vector<uint32_t>(3 + Below(6000), firstInlineWords.back());
  }

  gd::Device& device_;
  std::mt19937 random_{7};
  std::vector<gd::Shader> shaders_;
  std::vector<gd::Texture> textures_;
  std::vector<gd::Surface> targets_;
  std::vector<gd::VertexBuffer> buffers_;
};

// Every register that a draw depends on, and its programs.
struct DrawState {
  // Keeps the register number beside its value, so that a mismatch can name the register. Any two
  // states cover the same ranges in the same order and can be compared entry by entry.
  DrawState(const uint32_t* registers, uint64_t vs, uint64_t ps) : programs{vs, ps} {
    const auto take = [&](uint32_t first, uint32_t last) {
      for (uint32_t number = first; number <= last; ++number) values.push_back({number, registers[number]});
    };
    take(reg::RB_SURFACE_INFO, reg::RB_COPY_CONTROL - 1);
    take(reg::PA_SU_POLY_OFFSET_FRONT_SCALE, reg::PA_CL_POINT_CULL_RAD);
    take(reg::SHADER_CONSTANT_000_X, reg::SHADER_CONSTANT_LOOP_31);
  }
  std::array<uint64_t, 2> programs;
  std::vector<RegisterWrite> values;
};

class RebuiltState : public testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(RebuiltState, EqualsTheCommandProcessorsAtEveryDraw) {
  const auto [threaded, lean] = GetParam();
  const test::ScopedFlag leanSetters("lumabridge_lean_setters", lean ? "true" : "false");
  struct Observed {
    CaptureRig* rig;
    std::vector<DrawState> draws;
    uint32_t wraps = 0;
    uint32_t lastAddress = 0;
  };
  std::vector<DrawState> rebuilt;
  std::vector<uint32_t> firstInlineWords;
  CaptureRig rig({.threaded = threaded});
  Observed observed{&rig, {}};

  rig.execute = [&](const Command& command) {
    if (command.kind != CommandKind::Draw) return;
    // The registers are copied at once because later commands go on changing them. Both programs
    // can be dereferenced: the game sets two shaders at the start and replaces them only with
    // others from its list.
    rebuilt.emplace_back(rig.registers.values.data(), command.vs->hash, command.ps->hash);
    if (command.copyCount != 0) firstInlineWords.push_back(rex::LoadBigEndian<uint32_t>(command.data.data()));
  };
  rig.graphics->SetDrawObserver(
      [](void* context, const rex::system::ObservedDraw& draw) {
        auto& seen = *static_cast<Observed*>(context);
        // Counts the times the packet address falls, which is the ring starting over: 0x100,
        // 0x900, 0x200 give one. The first draw adds none, as nothing is below 0. The rectangles
        // count too, since this comes before the opcode check.
        seen.wraps += draw.packetAddress < std::exchange(seen.lastAddress, draw.packetAddress);
        // Clears and resolves draw their rectangles with the other opcode.
        const pm4::Header header{*seen.rig->memory.TranslatePhysical<gd::Word>(draw.packetAddress)};
        if (header.opcode() != Opcode::DrawIndexed) return;
        seen.draws.emplace_back(draw.registers, draw.vertexShader.hash, draw.pixelShader.hash);
      },
      &observed);

  ScriptedGame game(rig.device);
  for (int step = 0; step < 4000; ++step) game.Step();
  // The lists are filled by callbacks that may lag behind the game, so both sides have to be
  // drained before the lists are read.
  rig.device.Finish();
  rig.ring.WaitIdle();

  EXPECT_GE(observed.wraps, 1u);
  EXPECT_EQ(firstInlineWords, game.firstInlineWords);
  ASSERT_EQ(rebuilt.size(), observed.draws.size());
  // Two nearly empty lists would agree too easily; about 1400 draws are to be expected.
  ASSERT_GT(rebuilt.size(), 1000u);
  for (size_t i = 0; i < rebuilt.size(); ++i) {
    ASSERT_EQ(rebuilt[i].programs, observed.draws[i].programs) << "draw " << i;
    const auto [ours, theirs] = std::ranges::mismatch(rebuilt[i].values, observed.draws[i].values);
    ASSERT_TRUE(ours == rebuilt[i].values.end())
        << "draw " << i << std::hex << ", register " << ours->reg << ": " << ours->value << " for " << theirs->value;
  }
}

INSTANTIATE_TEST_SUITE_P(ThreadedAndLean, RebuiltState, testing::Combine(testing::Bool(), testing::Bool()));

TEST(StateTracker, AtADrawTheDeviceRulesOverConstantsAndItsOwnRegisters) {
  CaptureRig rig;
  rig.device.SetState<reg::RB_COLOR_MASK>(0x7);
  rig.device.SetVertexConstant(0, {1, 0, 0, 0});
  rig.RawCall(D3DCall::SetPredication, Join({RunPacket(reg::RB_ALPHA_REF, {9}), RunPacket(0x4900, {9})}));
  rig.RawCall(D3DCall::DrawVertices, Join({RunPacket(reg::RB_COLOR_MASK, {9}), RunPacket(0x47FF, {9, 0}),
                                           RunPacket(0x4000, {9}), RunPacket(reg::SQ_PROGRAM_CNTL, {5, 6, 7, 8})}));

  EXPECT_EQ(rig.registers[reg::RB_COLOR_MASK], 0x7u);
  // 0x3F800000 is 1.0f, the x that the device gave vertex constant 0; the 9 from the draw's own
  // packets has lost.
  EXPECT_EQ(rig.registers[0x4000], 0x3F800000u);
  EXPECT_THAT((std::array{rig.registers[reg::RB_ALPHA_REF], rig.registers[0x47FF], rig.registers[0x4900]}),
              testing::Each(0));
  // The first three of this block are the packets' to set.
  EXPECT_THAT(std::span(&rig.registers[reg::SQ_PROGRAM_CNTL], 4), ElementsAre(5, 6, 7, 0));
}

TEST(StateTracker, AFetchWordFromAPacketHoldsUntilTheDeviceMarksItsConstant) {
  // Word 2 of fetch constant 5: with six words a constant, 5 * 6 + 2 = 32 words past the first.
  constexpr uint32_t kWord = reg::SHADER_CONSTANT_FETCH_00_0 + 5 * 6 + 2;
  CaptureRig rig;
  const gd::Texture texture = gd::CreateTexture({.width = 4, .height = 1});
  const auto draw = [&] {
    rig.device.DrawVertices(PrimitiveType::PointList, 0, 1);
    return rig.registers[kWord];
  };
  draw();
  rig.RawCall(D3DCall::SetPredication, RunPacket(kWord, {99}));
  EXPECT_EQ(draw(), 99u);
  rig.device.SetTexture(4, texture);
  EXPECT_EQ(draw(), 99u);
  rig.device.SetTexture(5, texture);
  // The texture's size word has replaced the 99: width 4 less one is 3, and height 1 less one adds
  // nothing.
  EXPECT_EQ(draw(), 3u);
}

TEST(StateTracker, ADrawThatChangesNothingCarriesNoDelta) {
  CaptureRig rig;
  for (int i = 0; i < 2; ++i) {
    rig.device.SetVertexConstant(7, {1, 2, 3, 4});
    rig.device.DrawVertices(PrimitiveType::PointList, 0, 1);
  }
  EXPECT_THAT(rig.commands.back().delta, testing::IsEmpty());
}

TEST(StateTracker, ConstantLoadsStopAtTheLastRegister) {
  CaptureRig rig;
  const uint32_t values = rig.memory.AllocatePhysical(0x4000);
  std::fill_n(rig.memory.TranslateVirtual(values), 0x4000, 1);
  // Asks for 0xFFF words, or 16380 bytes, which the filled 0x4000 bytes cover. The last run of the
  // delta starts at register 0x5000 and has three values, so 0x5002 is the last register.
  rig.RawCall(D3DCall::DrawVertices,
              CommandPacket(Opcode::LoadAluConstant, {gd::ToPhysical(values), 0x000306F8, 0xFFF}));
  EXPECT_THAT(std::span(rig.commands.back().delta).last(5),
              ElementsAre(0x2000003, 0x5000, 0x01010101, 0x01010101, 0x01010101));
}

TEST(StateTracker, KnowsAProgramByItsMicrocodeWhereverItLies) {
  CaptureRig rig;
  const std::array<uint32_t, 3> microcode{1, 2, 3};
  const gd::Shader first = gd::CreateShader(microcode);
  const auto drawWith = [&](gd::Shader shader) {
    rig.device.SetShaders(shader, {});
    rig.device.DrawVertices(PrimitiveType::PointList, 0, 1);
    return rig.commands.back().vs;
  };

  const CapturedProgram* program = drawWith(first);
  EXPECT_EQ(program->hash, XXH3_64bits(microcode.data(), sizeof microcode));
  EXPECT_EQ(rig.commands.back().ps, nullptr);
  EXPECT_EQ(drawWith(gd::CreateShader(microcode)), program);
  EXPECT_TRUE(drawWith(gd::CreateShader(microcode, {.immediate = true}))->immediate);

  *rig.memory.TranslateVirtual<uint32_t>(program->address) = 9;
  // The microcode was overwritten in place. The same shader now gives a new program, while the one
  // captured before keeps its own copy of the words for the commands that point to it.
  EXPECT_THAT(drawWith(first)->microcode, ElementsAre(9, 2, 3));
  EXPECT_THAT(program->microcode, ElementsAre(1, 2, 3));
}

TEST(StateTracker, AnInlineDrawCountsOnlyOnceTheGameHasCommittedIt) {
  CaptureRig rig;
  const test::LogCapture log;
  const auto begin = [&] { rig.device.Invoke(gd::Function::BeginVertices, {{rig.device.Address(), 4, 3, 16}}); };

  begin();
  rig.device.SetIndices({});
  EXPECT_THAT(rig.commands, testing::IsEmpty());
  EXPECT_EQ(log.Count("was not committed before the next device call: dropped (D77)"), 1);

  rig.device.DrawInline(PrimitiveType::TriangleList, std::array{1u, 2u, 3u});
  // Two words written behind the draw with no device call around them. The draw is held back until
  // the next call, which finds these 8 bytes; the call after that must not give the draw again.
  rig.Write({0, 0});
  EXPECT_THAT(rig.commands, testing::IsEmpty());
  rig.device.SetIndices({});
  rig.device.SetIndices({});
  ASSERT_THAT(rig.Kinds(), ElementsAre(CommandKind::Draw));
  EXPECT_EQ(rig.commands[0].call, D3DCall::EndVertices);
  EXPECT_EQ(log.Count("followed by 8 bytes of the game's own packets"), 1);
}

// The tracker by itself, with calls that write the given packets.
struct TrackerAlone {
  // Plays one device call between the tracker's two looks at the device. `lastWritten` points at
  // the last word and not at the next free one, so it moves on by 4 before each store. `jump` then
  // shifts it with nothing written.
  const StateTracker::CallResult* Call(D3DCall call, const PacketWords& words, int32_t jump = 0) {
    tracker.OnCall(call, machine.device.Address(), machine.base, false);
    gd::Word& lastWritten = machine.device.Object().commands.lastWritten;
    for (const uint32_t word : words) rex::StoreGuest(machine.base, lastWritten += 4, word);
    lastWritten += jump;
    return tracker.OnCallDone(call, machine.base, false);
  }
  test::GuestMachine machine;
  StateTracker tracker{sl2::GetTitleProfile()};
};

TEST(StateTracker, GivesAResultOnlyWhereThereIsSomethingToTell) {
  TrackerAlone alone;
  EXPECT_EQ(alone.Call(D3DCall::QueryIssue, {0}), nullptr) << "no device has been seen";
  EXPECT_NE(alone.Call(D3DCall::SetIndices, {}), nullptr) << "the first call reads the whole device";
  EXPECT_EQ(alone.Call(D3DCall::SetIndices, {}), nullptr);
  EXPECT_EQ(alone.Call(D3DCall::KickSegment, {0}), nullptr);
  EXPECT_TRUE(alone.Call(D3DCall::QueryIssue, {0})->packets->valid);
  // A write pointer that ends behind its start, or 0x400000 bytes beyond it, does not mark out
  // packets that can be read.
  EXPECT_FALSE(alone.Call(D3DCall::DrawVertices, {}, -4)->packets->valid);
  EXPECT_FALSE(alone.Call(D3DCall::DrawVertices, {}, 0x400000)->packets->valid);
  alone.tracker.SetListeners(true, false);
  EXPECT_NE(alone.Call(D3DCall::SetIndices, {}), nullptr);
}

TEST(StateTracker, KeepsTheVerifiersRegistersRightWhenCallsWriteNeighbouringOnes) {
  TrackerAlone alone;
  alone.tracker.SetListeners(true, true);
  alone.Call(D3DCall::SetScissorRect, RunPacket(0x2080, {1}));
  // Starts right behind the register of the first call, whose 1 has to survive when these two are
  // taken in.
  alone.Call(D3DCall::SetScissorRect, RunPacket(0x2081, {2, 3}));
  EXPECT_THAT(alone.tracker.Registers().subspan(0x2080, 3), ElementsAre(1, 2, 3));
  EXPECT_EQ(alone.tracker.Registers()[reg::PA_CL_VTE_CNTL], 0x43Fu);
}

TEST(DeviceLayout, NamesWhatIsMissing) {
  const test::LogCapture log;
  Profile::DeviceLayout layout = sl2::GetTitleProfile().device;
  EXPECT_TRUE(DeviceLayoutComplete(layout, "renderer"));
  layout.fetch_dirty_slot0_bit = 30;
  layout.bool_loop_constants = layout.command_buffer_write = Profile::kAbsent;
  EXPECT_FALSE(DeviceLayoutComplete(layout, "renderer"));
  // The names come in the check's own order, not that of the assignments above. An exact match
  // also shows that the complete layout logged nothing.
  EXPECT_EQ(log.Text(),
            "[lumabridge] renderer: the profile's device layout lacks command_buffer_write, fetch_dirty_slot0_bit, "
            "bool_loop_constants; off\n");
}

}  // namespace
}  // namespace lumabridge
