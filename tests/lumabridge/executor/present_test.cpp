/*
 * Exercises presenting with a real window and device, from a renderer that refuses to start to the
 * overlay drawn on top. The fixtures stack: WindowTest opens the window, and PresentTest adds the
 * device, host and executor and feeds them one frame of commands at a time through RunFrame.
 * Results are read either from the device queue's count of ended frames or from pixels copied
 * back. Tests change settings and profile after the executor exists and count on it seeing the
 * change. Window events are handled only when a test calls ProcessEvents.
 */
#include <Diligent/swap_chain.h>
#include <imgui.h>
#include <rex/memory/memory.h>
#include <rex/runtime.h>
#include <rex/system/graphics_system.h>
#include <rex/system/kernel_state.h>
#include <rex/ui/imgui_drawer.h>
#include <rex/ui/presenter.h>
#include <rex/ui/window.h>
#include <rex/ui/windowed_app_context.h>

#include "lumabridge/src/executor/executor.h"
#include "lumabridge/src/post/overlay.h"
#include "lumabridge/src/renderer.h"
#include "tests/lumabridge/executor/stage_test.h"
#include "tests/support/scoped_flag.h"
#include "tests/support/upscalers/fake_fidelity_fx.h"
#include "tests/support/wait.h"

namespace lumabridge::renderer {
namespace {

class WindowTest : public testing::Test {
 protected:
  // A fatal failure in SetUp makes the test framework skip the test body, so the tests use the
  // window without checking it.
  void SetUp() override { ASSERT_NE(window, nullptr); }

  test::LogCapture log;
  test::GpuValidation validation;
  // Must stay declared before the window, which is opened on it and has to be destroyed first.
  const std::unique_ptr<rex::ui::WindowedAppContext> app = rex::ui::WindowedAppContext::Create();
  const std::unique_ptr<rex::ui::Window> window = rex::ui::Window::Open(*app, {.width = 320, .height = 200});
};

// Each refusal must return false and leave the window's presenter and the camera widening as they
// were. With the flag off the refusal is silent; with it on, each cause has its own message.
TEST_F(WindowTest, ARendererThatCannotStartLeavesTheWindowToTheSdk) {
  struct PluginThatKeepsDrawing : rex::system::IGraphicsSystem {
    rex::ui::Presenter* presenter() override { return &own; }
    rex::ui::Presenter own;
  } graphics;
  window->SetPresenter(graphics.presenter());
  Profile profile{.device = {0, 0, 0, 31, 0, 0, 0, 0, 0}, .objects = {0, 0, 0, 0, 0, 14, 14, 14}};
  EXPECT_FALSE(Initialize(profile, &graphics, window.get(), {}));
  EXPECT_EQ(log.Text(), "");

  const test::ScopedFlag on("lumabridge", "true");
  EXPECT_FALSE(Initialize(profile, &graphics, window.get(), {}));
  EXPECT_TRUE(log.Contains("cannot turn host rendering off (SDK patch missing?); the Xenos path draws"));
  EXPECT_FALSE(Initialize(profile, &graphics, nullptr, {}));
  EXPECT_TRUE(log.Contains("needs the graphics system and the game's window; off"));
  profile.objects.height_bits = 0;
  EXPECT_FALSE(Initialize(profile, &graphics, window.get(), {}));
  EXPECT_TRUE(log.Contains("the profile's object layout lacks"));

  EXPECT_EQ(window->presenter(), graphics.presenter());
  EXPECT_EQ(CameraWidening(), 1.0);
  // The presenter lives inside the local graphics object, which is gone before the fixture closes
  // the window.
  window->SetPresenter(nullptr);
}

class PresentTest : public WindowTest {
 protected:
  void SetUp() override {
    // A fatal failure returns only from the function it occurs in, so without this wrapper the
    // set-up would go on with a null window.
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    ASSERT_TRUE(device.Create(window->GetNativeHandle(), false, 0));
    ASSERT_TRUE(host.emplace(device).post.blitter.Initialize(device.renderDevice));
    host->Start(settings);
    executor.emplace(settings, *host, ring, Display{window.get(), &overlay});
  }

  // Clears to green, resolves that as the scene, presents the texture and ends the frame. The
  // sequence number matters to the test that sets presentWithSwaps; the others leave it at 0.
  void RunFrame(uint64_t presentSequence = 0) {
    Command resolve = Resolve(ColorSurface());
    resolve.sceneResolve = true;
    Command present = MakeCommand(CommandKind::Present, Texture());
    present.presentSequence = presentSequence;
    for (const Command& command :
         {ColorClear(ColorSurface(), kGreen), resolve, present, MakeCommand(CommandKind::FrameEnd)}) {
      executor->ExecuteCommand(command);
    }
  }
  uint64_t FramesPresented() { return device.QueueState().framesEnded; }

  // Declaration order matters here: settings points at the profile, and the executor, which is
  // given the host, ring, window and overlay, is destroyed before them.
  Profile profile{.output_width = kOutput.width, .output_height = kOutput.height};
  Settings settings{.profile = &profile};
  test::FakeFidelityFx fidelityFx;
  Device device;
  Overlay overlay;
  CommandRing ring;
  std::optional<Host> host;
  std::optional<Executor> executor;
};

TEST_F(PresentTest, EveryWayOfPresentingEndsEachFrameOnceAndFollowsTheWindowsSize) {
  uint32_t width = 320;
  // Runs four frames at the old size and four at the new one, so both counters must grow by
  // exactly 8 and the swap chain must end up as wide as the window.
  const auto runAndResize = [&] {
    const uint64_t before = FramesPresented();
    for (int frame = 0; frame < 4; ++frame) RunFrame();
    window->SetSize(width += 16, 200);
    // The new size arrives through window events, so they are pumped until the physical width
    // matches; frames run earlier could still see the old width.
    ASSERT_TRUE(test::WaitUntil([&] {
      app->ProcessEvents();
      return window->GetActualPhysicalWidth() == width;
    }));
    for (int frame = 0; frame < 4; ++frame) RunFrame();
    EXPECT_EQ(FramesPresented(), before + 8);
    EXPECT_EQ(device.displayFrameCounter, before + 8);
    EXPECT_EQ(device.swapChain->GetDesc().Width, width);
  };

  runAndResize();
  // Stays in force to the end of the test, so the last round combines the record thread with frame
  // generation. The widths of the three rounds are 336, 352 and 368.
  const test::ScopedFlag recordThread("lumabridge_record_thread", "true");
  runAndResize();
  settings.frameGeneration = true;
  runAndResize();
}

// Notes a texel at the left edge of every image that is presented.
class WatchedSwapChain : public Diligent::ISwapChain {
 public:
  // Takes its own reference to the real swap chain, which keeps it alive once the test puts this
  // object in its place in the device.
  explicit WatchedSwapChain(Device& device) : device_(device), real_(device.swapChain) {}

  const Diligent::SwapChainDesc& GetDesc() const override { return real_->GetDesc(); }
  Diligent::ITextureView* GetCurrentBackBufferRTV() override { return real_->GetCurrentBackBufferRTV(); }
  void Resize(uint32_t width, uint32_t height) override { real_->Resize(width, height); }
  void Present(uint32_t syncInterval) override {
    // Has to come before the real present, after which the current back buffer may be another
    // image.
    const auto image = test::ReadTextureBytes(device_, GetCurrentBackBufferRTV()->GetTexture());
    // Half of the bytes is the start of the middle row: row 100 of 200, which lies inside the
    // picture and not in the bars above and below it.
    std::memcpy(&shown.emplace_back(), &image.texels[image.texels.size() / 2], sizeof(uint32_t));
    real_->Present(syncInterval);
  }

  std::vector<uint32_t> shown;

 private:
  Device& device_;
  Diligent::RefCntAutoPtr<Diligent::ISwapChain> real_;
};

TEST_F(PresentTest, GeneratedFramesAlternateWithTheGamesWhileItsFramesHaveAView) {
  settings.frameGeneration = host->post.frameGeneration.Load(device.renderDevice);
  auto* const swapChain = new WatchedSwapChain(device);
  device.swapChain = swapChain;
  const auto input = [&](Diligent::TEXTURE_FORMAT format) {
    return MakeTexture(device.renderDevice, "Input", 16, 9, format,
                       Diligent::BIND_SHADER_RESOURCE | Diligent::BIND_RENDER_TARGET);
  };
  const auto depth = input(kDepthCopyFormat), motion = input(kMotionVectorFormat);
  // Static so that the lambda below can append to it without a capture. It outlives the test,
  // hence the clear, which matters when the test is repeated in one process.
  static std::string layerMatches;
  layerMatches.clear();
  profile.overlay_motion = true;
  profile.overlay_motion_callback = [](OverlayDraw* draws, size_t) { layerMatches += draws->matched ? 'M' : '-'; };

  for (const bool hasView : {true, true, true, false, true, true}) {
    // Set anew for each frame that has a view; the fourth frame goes without, which interrupts the
    // generation.
    if (hasView) host->post.frameGenerationInputs = ViewInputs{depth, motion};
    host->post.overlayMotion.Record(1, 1, static_cast<uint32_t>(xenos::PrimitiveType::TriangleList),
                                    std::vector<OverlayPoint>{{0, 0}, {80, 0}, {0, 80}});
    RunFrame();
  }
  constexpr uint32_t kGenerated = test::FakeFidelityFx::kMarker;
  // A generated image comes before the game's own when this frame and the one before it both had a
  // view. Frames 2, 3 and 6 therefore show two images, and frames 1, 4 and 5 show one: 9 in all.
  EXPECT_EQ(swapChain->shown,
            (std::vector{kGreen, kGenerated, kGreen, kGenerated, kGreen, kGreen, kGreen, kGenerated, kGreen}));
  // One character per frame with a view, so five for six frames. The layer has nothing to match in
  // frame 1, nor in frame 5 after the gap.
  EXPECT_EQ(layerMatches, "-MM-M");
  // A 16:9 picture 320 wide is 180 high, which leaves bars of (200 - 180) / 2 = 10 rows.
  EXPECT_EQ(fidelityFx.generations.back().generationRect, (ffx::Rectangle{0, 10, 320, 180}));
  EXPECT_EQ(fidelityFx.configurations.back().hudLessColor.image, nullptr);

  // A title whose 2D layer has no motion gives the scene without it instead.
  profile.overlay_motion = false;
  host->post.frameGenerationInputs = ViewInputs{depth, motion};
  RunFrame();
  EXPECT_NE(fidelityFx.configurations.back().hudLessColor.image, nullptr);
  EXPECT_EQ(log.Text(rex::LogLevel::Warning), "");
}

// Frame 1 is held until its swap is counted, and the next command, whatever it is, then lets it
// out.
TEST_F(PresentTest, AFrameWaitsForItsSwapButNotForEver) {
  settings.presentWithSwaps = true;
  RunFrame(1);
  EXPECT_EQ(FramesPresented(), 0u);
  executor->OnSwapCount(1);
  executor->ExecuteCommand(ColorClear(ColorSurface(), kRed));
  EXPECT_EQ(FramesPresented(), 1u);

  // No swap is reported for these four, yet at most two of the five frames may still be held back
  // afterwards.
  for (const uint64_t sequence : {2, 3, 4, 5}) RunFrame(sequence);
  EXPECT_GE(FramesPresented(), 3u);
  // With no more commands coming, the idle calls of the ring have to release the rest.
  EXPECT_TRUE(test::WaitUntil([&] {
    executor->OnRingIdle();
    return FramesPresented() == 5;
  }));
}

struct ColorDialog : rex::ui::ImGuiDialog {
  explicit ColorDialog(rex::ui::ImGuiDrawer& drawer) : ImGuiDialog(&drawer) {}
  // Reads the color at the time of drawing, so a change shows only after the dialogs are drawn
  // again. The counter tells how often that happened.
  void OnDraw(ImGuiIO& io) override {
    ImGui::GetForegroundDrawList()->AddRectFilled({0, 0}, io.DisplaySize, color);
    ++frames;
  }

  uint32_t color = kRed;
  int frames = 0;
};

TEST_F(PresentTest, TheOverlayReplaysTheNewestFrameOfTheDialogsWhileThereAreAny) {
  ASSERT_TRUE(overlay.Initialize(device.renderDevice, Diligent::TEX_FORMAT_RGBA8_UNORM));
  // Draws the overlay onto a fresh black image, so black in the result means that the overlay
  // added nothing.
  const auto present = [&] {
    const auto image = MakeTexture(device.renderDevice, "Window", 8, 8, Diligent::TEX_FORMAT_RGBA8_UNORM,
                                   Diligent::BIND_RENDER_TARGET);
    host->post.blitter.FillColor(device.context, test::TargetView(image), {0, 0, 8, 8}, {0, 0, 0, 1});
    overlay.Present(device.context, test::TargetView(image), 8, 8, window.get());
    uint32_t texel = 0;
    std::memcpy(&texel, test::ReadTextureBytes(device, image).texels.data(), sizeof(texel));
    return texel;
  };
  EXPECT_EQ(present(), kBlack) << "there is no runtime yet";

  rex::ui::ImGuiDrawer drawer;
  rex::Runtime runtime({});
  constexpr rex::GuestFunctionEntry kNoFunctions{};
  const rex::PPCImageInfo image{.imageBase = 0x82000000, .imageSize = 0x1000, .functionMap = &kNoFunctions};
  ASSERT_FALSE(rex::Failed(runtime.Setup(image, {.imguiDrawer = &drawer})));
  std::optional<ColorDialog> dialog(drawer);
  // Two presents ask for the dialogs, but these are drawn in ProcessEvents. Both images stay
  // black, and the two requests lead to a single drawing.
  present();
  EXPECT_EQ(present(), kBlack);
  app->ProcessEvents();
  EXPECT_EQ(dialog->frames, 1) << "one request at a time";

  dialog->color = kBlue;
  // The recorded red frame is replayed although the color is already blue; blue appears after the
  // next ProcessEvents.
  EXPECT_EQ(present(), kRed);
  EXPECT_EQ(present(), kRed);
  app->ProcessEvents();
  EXPECT_EQ(present(), kBlue);
  // Once the last dialog is gone, its recorded frame must not be replayed any more.
  dialog.reset();
  app->ProcessEvents();
  EXPECT_EQ(present(), kBlack);
}

}  // namespace
}  // namespace lumabridge::renderer
