/*
 * Plays frames through the guest's Direct3D library and checks the verifier's report of how the
 * tracked state compares with what the command processor executed. The fixture makes four draw
 * calls a frame. A key press takes effect on the next frame, and the report follows eight frames
 * after the last captured one, so the tests go on playing before they read the log. Mismatches
 * come from packets written straight into the command buffer. The last tests use the verification
 * and the register names directly, with made-up addresses.
 */
#include "lumabridge/src/tools/observer.h"

#include <gmock/gmock.h>
#include <rex/graphics/pm4.h>
#include <rex/graphics/shader_assembler.h>
#include <rex/ui/keybinds.h>

#include "lumabridge/src/capture/hooks.h"
#include "lumabridge/src/lumabridge.h"
#include "lumabridge/src/tools/register_names.h"
#include "lumabridge/src/tools/verification.h"
#include "lumabridge/src/tools/verification_report.h"
#include "src/title_profile.h"
#include "tests/support/guest_machine.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_flag.h"

namespace lumabridge::observer {
namespace {

namespace gd = guest::d3d;
namespace pm4 = rex::graphics::pm4;
namespace reg = rex::graphics::reg;
using gd::xenos::PrimitiveType;
using gd::xenos::ShaderType;
using testing::HasSubstr;

constexpr std::string_view kVertexShader = R"(
  vfetch r1.xyz1, r0.x, vf95, float3, stride=3
  mul oPos, r1, c2
)";
constexpr std::string_view kPixelShader = R"(
  mov oC0, c0
  if b3
  add oC0, c1, c1
  endif
)";

// The verifier between the guest's Direct3D library and the real command processor.
class VerifierTest : public testing::Test {
 protected:
  // The body runs before the members are destroyed, so the graphics system is shut down and the
  // hooks are started afresh while the machine still exists.
  ~VerifierTest() override {
    machine.graphics->Shutdown();
    StartHooks(sl2::GetTitleProfile(), {});
  }

  void Start() {
    Initialize(sl2::GetTitleProfile(), machine.graphics.get(), nullptr, {});
    device.SetShaders(gd::CreateShader(rex::graphics::Assemble(ShaderType::Vertex, kVertexShader)),
                      gd::CreateShader(rex::graphics::Assemble(ShaderType::Pixel, kPixelShader), {.immediate = true}));
    device.SetRenderTarget(0, gd::CreateRenderTarget({.width = 1280, .height = 720}));
    device.SetStreamSource(0, gd::CreateVertexBuffer(triangle));
  }

  // `afterFirstDraw` runs between two draws that change nothing.
  void Play(
      int frames, const std::function<void()>& afterFirstDraw = [] {}) {
    for (int i = 0; i < frames; ++i) {
      device.Clear({});
      // `frame` runs on across calls, so c2 changes with every frame and b3 is true in the even
      // ones. The bool case below relies on that.
      device.SetVertexConstant(2, {static_cast<float>(++frame), 1, 1, 1});
      device.SetBoolConstant(3, frame % 2 == 0);
      device.DrawVertices(PrimitiveType::TriangleList, 0, 3);
      afterFirstDraw();
      device.DrawVertices(PrimitiveType::TriangleList, 0, 3);
      device.DrawUserVertices(PrimitiveType::TriangleList, triangle);
      device.DrawInline(PrimitiveType::TriangleList, triangle);
      device.Present(texture);
    }
  }

  // A packet that the game writes itself, between two calls: the tracker never sees it.
  void WriteUnseen(std::initializer_list<uint32_t> words) {
    // `lastWritten` is the address of the last word in the buffer, so it moves on by 4 before each
    // store. Leaving it on the new last word makes the library carry on behind these words instead
    // of overwriting them.
    for (const uint32_t word : words) rex::StoreGuest(machine.base, device.Object().commands.lastWritten += 4, word);
  }

  // Declared first, so the flag is set before the machine is built and restored after the machine
  // is gone.
  const test::ScopedFlag on{"lumabridge_verify", "true"};
  test::GuestMachine machine;
  gd::Device& device = machine.device;
  const gd::Texture texture = gd::CreateTexture({});
  const std::array<std::array<float, 3>, 3> triangle{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
  int frame = 0;
  test::LogCapture log;
};

TEST_F(VerifierTest, TheFlagsVerifyAFaithfulGameInFull) {
  const test::ScopedFlag at("lumabridge_verify_at", "3");
  const test::ScopedFlag frames("lumabridge_verify_frames", "2");
  Start();
  EXPECT_TRUE(log.Contains("verify on: F10 (bind_lumabridge_verify) verifies 2 frame(s), automatically from frame 3"));
  // Frame 4 is the last one captured, so eleven frames are still one short of the report, which
  // comes with frame 12.
  Play(11);
  EXPECT_TRUE(log.Contains("[lumabridge] verify: capturing frames 3..4"));
  log.Clear();
  Play(1);

  // Two frames of four draws give 8 calls, and the two clears are the 2 packets without a draw
  // call. The vertex shader reads one float constant (c2) and the pixel shader two (c0 and c1),
  // hence 8 and 16 compared.
  const std::string report = log.Text();
  for (const char* text : {
           "verify: frames 3..4: CPU draw calls 8: DrawVertices=4 DrawVerticesUP=2 EndVertices=2; executions per call: "
           "1x:8\n",
           "verify: GPU draw packets of the verified frames 10 (the GPU finished them; before: ",
           "): 8 matched to a D3D draw call; 8 of 8 draw calls fully match the rebuilt state (100.0 %); 2 packets not "
           "matched; shaders without analysis: 0\n",
           "verify: packets read: 14 calls (0 not fully), 0 indirect buffers, 0 literal vec4 loads\n",
           "by the call that wrote them:\n    ClearF (prim 8 count 3 surface 0x500 color 0x0 depth 0x0 mode 4) x2\n",
           "verify: VS float constant mismatches (8 compared): none\n",
           "verify: PS float constant mismatches (16 compared): none\n",
           "verify: SQ_VS_CONST / SQ_PS_CONST seen: (VS 0xff000, PS 0xff100)\n",
       }) {
    EXPECT_THAT(report, HasSubstr(text));
  }
  EXPECT_EQ(log.Count(": none"), 11) << report;

  log.Clear();
  // The frame number in the flag starts a verification once, so 20 further frames log nothing.
  Play(20);
  EXPECT_EQ(log.Text(), "");
}

TEST_F(VerifierTest, TheKeyFindsWhatWasChangedBehindTheTrackersBack) {
  // `firstMismatch` is null where no shader reads the changed register: the draws then still match
  // in full.
  struct Case {
    uint32_t reg, value;
    const char* tally;
    const char* firstMismatch;
  };
  // Float constants take four registers each, from 0x4000 for the vertex shader and 0x4400 for the
  // pixel shader, so 0x4009 is c2.y and 0x4407 is c1.w. Vertex fetches take two each from 0x4800,
  // so 0x48BF is dword 1 of fetch 95. The write lands after the first of four draws and leaves
  // three wrong. Fetch 95 is wrong for one only, as the last two draws bring their own vertices.
  // The value 0x10 has bit 3 clear, so b3 reads as 0.
  const Case cases[] = {
      {reg::RB_ALPHA_REF, 7, "render state mismatches:\n    RB_ALPHA_REF(210E) x3 (e.g. #1 cpu=0x0 gpu=0x7)\n",
       ": RB_ALPHA_REF(210E) cpu=0x0 gpu=0x7\n"},
      {0x4009, 7, "VS float constant mismatches (4 compared):\n    c2 x3 (e.g. #1 cpu=0x3f800000 gpu=0x7)\n",
       ": VS c2.y cpu=0x3f800000 gpu=0x7\n"},
      {0x4407, 7, "PS float constant mismatches (8 compared):\n    c1 x3 (e.g. #1 cpu=0x0 gpu=0x7)\n",
       ": PS c1.w cpu=0x0 gpu=0x7\n"},
      {0x48BF, 7, "(constants the VS reads):\n    vfetch95 x1 (e.g. #1 cpu=0x26 gpu=0x7)\n",
       ": vertex fetch 95 dword 1 cpu=0x26 gpu=0x7\n"},
      {0x4900, 0x10, "bool constant mismatches:\n    b3 x3 (e.g. #1 cpu=0x1 gpu=0x0)\n", ": bool 3 cpu=1 gpu=0\n"},
      // No shader reads these.
      {0x4807, 7, "(all slots, read or not):\n    tfetch1 x3 (e.g. #1 cpu=0x0 gpu=0x7)\n", nullptr},
      {0x4100, 7, "VS float constant mismatches (4 compared): none\n", nullptr},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tally);
    log.Clear();
    // Of the ten frames in a case, the second is captured and the tenth brings the report. Ten is
    // even, so the captured frame is even in each case and b3 is true in it.
    EXPECT_TRUE(rex::ui::DispatchKey("F10"));
    Play(1);
    Play(1, [&] { WriteUnseen({pm4::RegisterRunHeader(c.reg, 1), c.value}); });
    // Sets the register back to 0 once the captured frame is over, so that the value does not
    // carry over into the next case.
    WriteUnseen({pm4::RegisterRunHeader(c.reg, 1), 0});
    Play(8);

    EXPECT_THAT(log.Text(), HasSubstr(c.tally));
    EXPECT_EQ(log.Contains("(100.0 %)"), !c.firstMismatch);
    if (!c.firstMismatch) continue;
    EXPECT_TRUE(log.Contains(fmt::format("verify:   first mismatch of #1 DrawVertices (frame {}) vs=", frame - 8)));
    EXPECT_THAT(log.Text(), HasSubstr(c.firstMismatch));
  }
}

TEST_F(VerifierTest, ReportsDrawsAndProgramsThatNoCallWrote) {
  Start();
  rex::ui::DispatchKey("F10");
  Play(1);
  uint32_t address = 0;
  Play(1, [&] {
    // The first word written below goes behind the last one so far, so this is the address of the
    // draw packet that the report must name.
    address = gd::ToPhysical(device.Object().commands.lastWritten + 4);
    WriteUnseen({pm4::CommandHeader(pm4::Opcode::DrawIndexed2, 1), 0x30084});
    // Replaces the pixel program unseen by the tracker. The three draws behind it then disagree,
    // which leaves 1 of 4 matching.
    WriteUnseen({pm4::CommandHeader(pm4::Opcode::LoadShaderImmediate, 3), 1, 1, 0});
  });
  // Pressed while the first verification still waits for its report. That comes with frame 10, and
  // the waiting request then captures frame 12.
  rex::ui::DispatchKey("F10");
  Play(9);

  EXPECT_THAT(log.Text(), HasSubstr("\n    written outside any hooked call x1\n"));
  EXPECT_TRUE(log.Contains(fmt::format("written outside any hooked call, first addresses: {:#x}", address)));
  EXPECT_TRUE(
      log.Contains("pixel program mismatches (tracker's microcode vs the command processor's): 3 draws, 3 with"));
  EXPECT_TRUE(log.Contains("1 of 4 draw calls fully match the rebuilt state (25.0 %)"));
  EXPECT_TRUE(log.Contains("capturing frames 12..12")) << "a key pressed meanwhile starts the next verification";
}

TEST_F(VerifierTest, SaysWhyItCannotWork) {
  const Profile& profile = sl2::GetTitleProfile();
  rex::system::IGraphicsSystem withoutObserver;
  EXPECT_FALSE(Initialize(profile, nullptr));
  EXPECT_FALSE(Initialize(Profile{}, &withoutObserver));
  EXPECT_TRUE(log.Contains("verify: needs the graphics system; off"));
  EXPECT_TRUE(log.Contains("verify: the profile's device layout lacks command_buffer_write"));

  // Initialization succeeds without an observer. Each of the two requests then gets one message,
  // and the 20 frames bring no report.
  ASSERT_TRUE(Initialize(profile, &withoutObserver));
  for (uint32_t ended = 1; ended <= 20; ++ended) {
    if (ended <= 2) rex::ui::DispatchKey("F10");
    OnFrameEnd(ended);
  }
  EXPECT_EQ(log.Count("verify: the graphics system has no draw observer (SDK patch missing?)"), 2);
  EXPECT_FALSE(log.Contains("CPU draw calls"));
}

// What the stand-in's library never does: replay a packet for each tile, and draw from other buffers.
TEST(Verification, FollowsPacketsThatRepeatWrapOrComeFromElsewhere) {
  constexpr uint32_t kRing = 0x1000000;
  const Profile& profile = sl2::GetTitleProfile();
  const StateTracker tracker(profile);
  ParsedPackets packets;
  packets.indirectBuffers = {{kRing + 0x50000, kRing + 0x50100}};
  Verification verification(profile, 1, 1);
  verification.AddCall({D3DCall::DrawVertices, true, 0, kRing + 0x90000, kRing + 0x90040, &packets}, tracker, 1);
  // This call's packets run over the end of the ring: they start at offset 0x90040 and end at
  // 0x40, so its end lies below its start.
  verification.AddCall({D3DCall::DrawVertices, true, 0, kRing + 0x90040, kRing + 0x40, &packets}, tracker, 1);
  verification.AddCall({D3DCall::DrawVertices, true, 0, kRing + 0x40, kRing + 0x80, &packets}, tracker, 1);

  rex::graphics::RegisterFile gpu;
  const auto execute = [&](uint32_t address) {
    verification.AddPacket(
        {.packetAddress = address, .registers = gpu.values.data(), .vertexShader = {}, .pixelShader = {}});
  };
  // Offset 0x90010 belongs to the first call and 0x10 to the one that wraps. 0x50010 lies in the
  // indirect buffer, so it is reported apart and matched to no call.
  for (const uint32_t address : {0x10u, kRing + 0x80000, kRing + 0x90010, kRing + 0x50010, kRing + 0x10})
    execute(address);
  // Offset 0x10 now runs a second time with 33 registers changed. As a repeat of a matched packet,
  // it lists them as tile differences, and the call still counts as a full match. The list stops
  // after 32 entries, at 0x209F (0x2080 + 31), and sums up the rest as 1 more.
  for (uint32_t i = 0; i < 33; ++i) gpu[0x2080 + i] = 1;
  // Offset 0x100 is past the end of the last call, and from then on packets count as after the
  // verified frames. So 0x50 is not matched, although its address lies in the third call, and that
  // call stays at 0 executions.
  for (const uint32_t address : {kRing + 0x10, kRing + 0x100, kRing + 0x50}) execute(address);

  const test::LogCapture log;
  Report(verification.Findings());
  for (const char* text : {
           "executions per call: 0x:1 1x:1 2x:1\n",
           "verified frames 3 (the GPU finished them; before: 1, after: 2): 3 matched to a D3D draw call; 2 of 2 draw "
           "calls fully match the rebuilt state (100.0 %); 0 packets not matched; shaders without analysis: 3\n",
           "outside the command buffer ring: 1\n    after DrawVertices: at 0x1050000.. prim 0 count 0 surface 0x0 "
           "color "
           "0x0 depth 0x0 mode 0 vs 0000000000000000 ps 0000000000000000 x1\n",
           "(tiles):\n    PA_SC_WINDOW_OFFSET(2080) x1 (e.g. #1 cpu=0x0 gpu=0x1)\n",
           "\n    209F x1 (e.g. #1 cpu=0x0 gpu=0x1)\n    ... 1 more\n",
       }) {
    EXPECT_THAT(log.Text(), HasSubstr(text));
  }
}

TEST(RegisterName, FollowsTheConstantsRules) {
  // A float constant takes four registers: 0x47FF is 0x7FF past 0x4000, which gives constant 511
  // and component W. A fetch constant takes six: 0x4807 is 7 past 0x4800, which gives constant 1
  // and word 1. The 32 fetch constants end at 0x48BF, so 0x48C0 has no name and appears as bare
  // hex.
  EXPECT_EQ(RegisterName(0x47FF), "SHADER_CONSTANT_511_W(47FF)");
  EXPECT_EQ(RegisterName(0x4807), "SHADER_CONSTANT_FETCH_01_1(4807)");
  EXPECT_EQ(RegisterName(0x4901), "SHADER_CONSTANT_BOOL_032_063(4901)");
  EXPECT_EQ(RegisterName(0x4927), "SHADER_CONSTANT_LOOP_31(4927)");
  EXPECT_EQ(RegisterName(0x5002), "SHADER_CONSTANT_FLUSH_FETCH_2(5002)");
  EXPECT_EQ(RegisterName(0x48C0), "48C0");
}

}  // namespace
}  // namespace lumabridge::observer
