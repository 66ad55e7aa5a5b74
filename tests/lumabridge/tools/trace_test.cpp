/*
 * Lets the guest's Direct3D library make calls and compares the trace's log with the expected
 * text. There are two kinds of output: a summary of call counts at an interval, and a dump that
 * lists each call of a frame with arguments, objects and state. A dump is asked for by key or by
 * flags and starts with the following frame. The tests set flags and profile before they start the
 * trace, then end frames by presenting.
 */
#include "lumabridge/src/tools/trace.h"

#include <gmock/gmock.h>
#include <rex/ui/keybinds.h>

#include <thread>

#include "lumabridge/src/capture/hooks.h"
#include "lumabridge/src/lumabridge.h"
#include "platform/thread.h"
#include "src/title_profile.h"
#include "tests/support/guest_machine.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_flag.h"

namespace lumabridge {
namespace {

namespace gd = guest::d3d;
using testing::HasSubstr;
using testing::Not;

class TraceTest : public testing::Test {
 protected:
  ~TraceTest() override { StartHooks(profile, {}); }

  void Start() { Initialize(profile, machine.graphics.get(), nullptr, {}); }
  void EndFrames(int count = 1) {
    for (int i = 0; i < count; ++i) device.Present(texture);
  }
  // The log of one dumped frame that does this before it presents.
  std::string Dump(const std::function<void()>& calls) {
    // The request takes effect when the current frame ends. That frame is ended and its log thrown
    // away first, so the text holds only the dumped frame.
    EXPECT_TRUE(rex::ui::DispatchKey("F9"));
    EndFrames();
    log.Clear();
    calls();
    EndFrames();
    return log.Text();
  }

  const test::ScopedFlag on{"lumabridge_trace", "true"};
  // A copy, so that a test can empty it before Start. It precedes the machine and thus outlives
  // it.
  Profile profile = sl2::GetTitleProfile();
  test::GuestMachine machine;
  gd::Device& device = machine.device;
  const gd::Texture texture = gd::CreateTexture({.width = 64, .height = 32});
  const gd::Surface surface = gd::CreateRenderTarget({.width = 1280, .height = 720, .edramBase = 5});
  test::LogCapture log;
};

TEST_F(TraceTest, SummarisesOneFrameEveryInterval) {
  const test::ScopedFlag interval("lumabridge_trace_interval", "3");
  Start();
  EXPECT_EQ(log.Text(),
            "[lumabridge] profile: Stagelark 2 (5D4E0711) (XDK 2.0.7645)\n"
            "[lumabridge] trace on: summary every 3 frames, F9 (bind_lumabridge_trace) dumps 1 frame(s)\n");
  log.Clear();

  for (int frame = 1; frame <= 4; ++frame) {
    // This call makes the library set the viewport and the scissor rectangle itself, hence 0+1i
    // for the one and, with the direct call below, 1+1i for the other.
    device.SetRenderTarget(0, surface);
    device.SetScissorRect({0, 0, 1, 1});
    // The thread needs a guest context of its own and is joined before the frame ends, so its call
    // counts in this frame. The flush made inside the unlock is listed under t as well, not under
    // i.
    std::thread([&] {
      PPCContext ctx = machine.NewContext();
      gd::Device(ctx, machine.base, 0).Invoke(gd::Function::TextureUnlock, {{texture.address}});
    }).join();
    EndFrames();
  }
  EXPECT_EQ(log.Text(),
            "[lumabridge] trace frame 3 (engine+internal(i)+other threads(t)): SetRenderTarget=1 SetViewport=0+1i "
            "SetScissorRect=1+1i TextureUnlock=0+1t FlushCpuRange=0+1t KickSegment=0+1i Swap=0+1i Present=1\n");
}

TEST_F(TraceTest, DumpsTheFramesThatTheFlagsNameAndDropsARequestMeanwhile) {
  const test::ScopedFlag at("lumabridge_trace_dump_at", "3");
  const test::ScopedFlag frames("lumabridge_trace_dump_frames", "2");
  Start();
  EXPECT_TRUE(log.Contains("dumps 2 frame(s), automatic dump at frame 3"));
  // After two frames the automatic dump is under way, so the key press falls into frame 3. It is
  // dropped rather than kept, and the five frames that follow bring no second dump.
  EndFrames(2);
  rex::ui::DispatchKey("F9");
  EndFrames(5);

  EXPECT_EQ(log.Count("trace: dumping frames"), 1);
  EXPECT_TRUE(log.Contains(fmt::format("trace: dumping frames 3..4 (device {:#x}, render thread {})", device.Address(),
                                       platform::CurrentThreadId())));
  EXPECT_EQ(log.Count("trace frame "), 2);
  // Nested calls come before the call that made them and are indented further, so Present closes a
  // frame. The numbers run on over the dump: three calls a frame make the second Present #5.
  for (const char* text : {"] #0     KickSegment  -> ", "] #1   Swap frontBuffer=", "] #2 Present params=",
                           "end of dumped frame 3 (3 calls)", "] #5 Present", "end of dumped frame 4 (3 calls)"}) {
    EXPECT_EQ(log.Count(text), 1) << text << '\n' << log.Text();
  }
}

TEST_F(TraceTest, ADumpedCallShowsItsArgumentsObjectsStateAndPlace) {
  const test::ScopedFlag verifier("lumabridge_verify", "true");  // Only the state tracker finds EndVertices.
  Start();
  const gd::VertexBuffer buffer = gd::CreateVertexBuffer(std::array{1u, 2u});
  const uint32_t self = device.Address();
  uint32_t before = 0;
  uint32_t after = 0;
  const std::string text = Dump([&] {
    device.SetRenderTarget(0, surface);
    device.Clear({.flags = 1, .color = {0.5f, 0, 0.1f, 1}, .z = 0.25, .stencil = 3, .rect = {{1, 2, 3, 4}}});
    // Sets the return address that was in force before the call. The log must show the call site
    // of Resolve first and then this address, one level further out.
    machine.ctx.lr = 0x82001234;
    // Read right before and right after Resolve, as the range behind "cb" has to span just the
    // words that this call wrote.
    before = device.Object().commands.lastWritten;
    device.Resolve({.destination = texture, .callSite = 0x82005678});
    after = device.Object().commands.lastWritten;
    device.DrawInline(gd::xenos::PrimitiveType::PointList, std::array{1u});
    // Fifteen rectangles go in, but the logged line shows eight and then goes straight on to the
    // arrow.
    device.BeginTiling(std::vector<gd::Rect>(15, {0, 0, 77, 88}), {});
    device.WriteVertices(buffer, {});
  });

  EXPECT_THAT(text,
              HasSubstr(fmt::format(
                  "SetRenderTarget index=0x0 surface={:#x} [surface info=0x500 color/depth info=0x5 1280x720] -> ",
                  surface.address)));
  EXPECT_THAT(text, HasSubstr(" z=0.25 stencil=0x3 [rect 1 2 3 4] [color 0.5 0 0.1 1] -> "));
  // Width and height are stored less one, the height from bit 13 on: for 64 by 32 that is 31 << 13
  // | 63 = 0x3e03f.
  EXPECT_THAT(
      text, HasSubstr(fmt::format(
                "clearColor=0x0 [fetch1={:#x} fetch2=0x3e03f] -> {:#x} from 0x82005678 < 0x82001234 cb {:#x}..{:#x}\n",
                gd::FetchConstant(texture).Words()[1], self, before, after)));
  EXPECT_THAT(text, HasSubstr(fmt::format("EndVertices  | vs=0x0 ps=0x0 decl=0x0 ib=0x0 rt0={:#x} ds=0x0 surface=0x500 "
                                          "color=0x5 depth=0x0 pred=0x0 flags=0x00000000 -> ",
                                          surface.address)));
  std::string eightTiles = "stencil=0x0";
  for (int i = 0; i < 8; ++i) eightTiles += " [rect 0 0 77 88]";
  EXPECT_THAT(text, HasSubstr(eightTiles + " -> "));
  EXPECT_THAT(text, HasSubstr(fmt::format("VertexBufferUnlock buffer={:#x} [base={:#x} size=0x8]", buffer.address,
                                          buffer.address + 32)));
}

TEST_F(TraceTest, LeavesOutWhatTheProfileLacks) {
  // With no layout to read from, the state fields appear as 0, even rt0 after a render target was
  // set. The bracketed object details and the command buffer range are left out altogether.
  profile = {};
  Start();
  const std::string text = Dump([&] {
    device.SetRenderTarget(0, surface);
    device.SetTexture(0, texture);
    device.DrawVertices(gd::xenos::PrimitiveType::PointList, 0, 1);
  });
  EXPECT_THAT(text, HasSubstr("vertexCount=0x1 | vs=0x0 ps=0x0 decl=0x0 ib=0x0 rt0=0x0 ds=0x0 -> "));
  EXPECT_THAT(text, testing::AllOf(Not(HasSubstr(" [")), Not(HasSubstr(" cb "))));
}

TEST_F(TraceTest, WarnsOnceAFrameWhenTheDeviceChanges) {
  Start();
  gd::Device other(machine.ctx, machine.base, gd::CreateDevice());
  // The calls go to one device, then the other, and back to the first when it presents. These
  // changes within one frame give a single warning, which names the device that presents.
  device.SetIndices({});
  other.SetIndices({});
  EndFrames(3);
  EXPECT_EQ(log.Text(rex::LogLevel::Warning),
            fmt::format("[lumabridge] trace: the device pointer changed, now {:#x}\n", device.Address()));
}

}  // namespace
}  // namespace lumabridge
