/*
 * Runs Device on a Vulkan driver, first without a window and then with one. The windowless tests
 * reopen it under different flags and read its log to see which adapter and way of drawing it
 * takes, and give it heavy frames to see how far it lets the CPU run ahead. The window tests
 * resize or minimise an SDL window, or make it cover its display, and check the swap chain's size
 * and present mode. Window changes arrive through events, so these tests poll for them before they
 * check.
 */
#include "lumabridge/src/draw/device.h"

#include <Diligent/interfaces_vk.h>
#include <SDL3/SDL.h>
#include <gmock/gmock.h>
#include <rex/ui/window.h>
#include <rex/ui/windowed_app_context.h>

#include <regex>

#include "base/scope_exit.h"
#include "platform/system.h"
#include "tests/support/gpu/gpu_test.h"
#include "tests/support/gpu/window_errors.h"
#include "tests/support/scoped_flag.h"
#include "tests/support/wait.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using test::ScopedFlag;

using WindowlessDevice = test::GpuTest;

// The pattern has to match the whole log, so an extra, missing or reordered line fails as well.
TEST_F(WindowlessDevice, DescribesItself) {
  const std::regex lines(
      R"(\[lumabridge\] game pipelines linked from parts \(graphics pipeline libraries, D132\): [^\n]+\n)"
      R"(\[lumabridge\] drawing with dynamic rendering \(D130\)\n)"
      R"(\[lumabridge\] viewports up to \d+x\d+ host pixels \(D134\)\n)"
      R"(\[lumabridge\] machine \(D181\): [^\n]+\n)"
      R"(\[lumabridge\] GPU \(D181\): [^\n]+ \([0-9A-F]{4,}:[0-9A-F]{4}\), Vulkan 1\.\d\.\d+, driver [^\n]+ \(0x[0-9a-f]+\); )"
      R"(memory heaps: \d+ MB device-local[^;]*; a storage buffer up to \d+ MB, \d+ sampled images a stage, )"
      R"(\d+ dynamic uniform buffers a set; sparse residency of buffers (yes|no); render targets of R16G16_SNORM )"
      R"((no|yes, (not )?blended), of R16G16B16A16_SNORM (no|yes, (not )?blended)\n)"
      R"(\[lumabridge\] Vulkan device on [^\n]+, without a window\n)");
  EXPECT_TRUE(std::regex_match(log.Text(), lines)) << log.Text();
  EXPECT_TRUE(std::regex_match(device().DriverKey(), std::regex("[0-9a-f]{4,} [0-9a-f]{4} [0-9a-f]{8} [0-9a-f]{32}")));
  EXPECT_TRUE(HasSampleRateShading(renderDevice()));
  EXPECT_FALSE(HasSampleRateShading(nullptr));
  EXPECT_FALSE(device().swapChain);
  // Without a window the answer is yes, so the exception for windows that leave part of their
  // display free does not apply.
  EXPECT_TRUE(device().WindowCoversDisplay());
}

TEST_F(WindowlessDevice, FlagsChooseHowItDraws) {
  if (renderDevice()->GetAdapterInfo().Vendor != ADAPTER_VENDOR_UNKNOWN) GTEST_SKIP() << "written for software Vulkan";
  struct Case {
    const char* library;
    bool dynamicRendering;
    std::string verdict;
  };
  for (const Case& each : {Case{"auto", true, "off: no NVIDIA GPU"}, Case{"on", true, "on"},
                           Case{"on", false, "off: dynamic rendering off (D130)"},
                           Case{"off", false, "off: lumabridge_pipeline_library off"}}) {
    const ScopedFlag library("lumabridge_pipeline_library", each.library);
    const ScopedFlag rendering("lumabridge_dynamic_rendering", each.dynamicRendering ? "true" : "false");
    log.Clear();
    // The flags take effect when a device is opened, and the log is cleared first so that its
    // front line is the new device's verdict.
    Reopen();
    EXPECT_TRUE(log.Lines().front().text.ends_with("D132): " + each.verdict)) << log.Text();
    EXPECT_EQ(device().pipelineLibraries, each.verdict == "on");
    EXPECT_EQ(device().hasDynamicRendering, each.dynamicRendering);
    // Unequal booleans: the line about render passes is there exactly when dynamic rendering is
    // off.
    EXPECT_NE(log.Contains("drawing with render passes (lumabridge_dynamic_rendering off)"), each.dynamicRendering);
  }
}

TEST_F(WindowlessDevice, TakesTheAdapterThatTheFlagNames) {
  const GraphicsAdapterInfo adapter = renderDevice()->GetAdapterInfo();
  const std::string ids = fmt::format("{:x}:{:x}", adapter.VendorId, adapter.DeviceId);
  // Hexadecimal digits are read in either length and logged as four capitals: "abc:1" becomes
  // 0ABC:0001. The last three values, with a stray character, without a device or with vendor 0,
  // must leave no line about the flag at all.
  const std::pair<std::string, std::string> cases[] = {
      {ids, fmt::format("gpu_adapter {:04X}:{:04X}: {}", adapter.VendorId, adapter.DeviceId, adapter.Description)},
      {"abc:1", "gpu_adapter 0ABC:0001 not found among the Vulkan devices: the default one"},
      {ids + "!", ""},
      {"10de", ""},
      {"0:1", ""}};
  for (const auto& [value, line] : cases) {
    const ScopedFlag flag("gpu_adapter", value);
    log.Clear();
    Reopen();
    EXPECT_EQ(log.Count(line.empty() ? "gpu_adapter" : line), line.empty() ? 0 : 1) << value << "\n" << log.Text();
  }
}

TEST_F(WindowlessDevice, StaysAtMostTwoFramesAheadOfTheGpu) {
  // 2048 * 2048 texels of 16 bytes are 64 MB to clear a frame, enough work for the GPU to fall
  // behind.
  const auto target = MakeTarget(2048, 2048, TEX_FORMAT_RGBA32_FLOAT);
  const float color[4] = {1, 2, 3, 4};
  device().recordQueue->SetThreaded(true);
  for (uint64_t frame = 1; frame <= 8; ++frame) {
    device().recordQueue->Run([&](IDeviceContext* context) {
      context->ClearRenderTarget(test::TargetView(target), color, RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
    });
    const double waited = frame % 2 ? device().EndFrameWithoutPresent() : device().Present(true, false);
    // Frames 1 and 2 go through without waiting. From the third on, ending frame n waits until the
    // GPU has completed frame n - 2: after frame 5 the fence stands at 3 or more. Both ways to end
    // a frame, which alternate here, keep to this.
    EXPECT_EQ(waited == 0, frame < 3);
    EXPECT_GE(device().frameFence->GetCompletedValue() + 2, frame);
  }
  // With false as its first argument the present does not wait, yet it counts as the ninth frame
  // below.
  EXPECT_EQ(device().Present(false, false), 0);
  device().displayFrameCounter = 11;
  device().WaitPresentedFrame();

  const QueueStateInfo state = device().QueueState();
  EXPECT_EQ(state.framesEnded, 9u);
  EXPECT_EQ(state.framesCompleted, 9u);
  // The next fence value is one past the last completed one, so nothing is left in the queue.
  EXPECT_EQ(state.queueCompletedFence + 1, state.queueNextFence);
}

TEST(DeviceWithoutDriver, FailsWithAClearLine) {
  if (platform::kWindows) GTEST_SKIP() << "under Wine the drivers are the host's to choose";
  const auto former = platform::GetEnvironment("VK_ICD_FILENAMES");
  platform::SetEnvironment("VK_ICD_FILENAMES", "no-such-driver.json");
  // Declared before the device, so the variable is put back after the device is gone, and also
  // when an expectation has failed.
  const base::ScopeExit restore([&] { platform::SetEnvironment("VK_ICD_FILENAMES", former); });
  const test::LogCapture log;
  Device device;
  EXPECT_FALSE(device.Create({}, false, 0));
  EXPECT_TRUE(log.Contains("no Vulkan driver is installed")) << log.Text();
  EXPECT_EQ(log.Lines().back().text, "[lumabridge] could not create the Vulkan device");
  EXPECT_EQ(device.DriverKey(), "");
}

class WindowDevice : public testing::Test {
 protected:
  void SetUp() override {
    test::IgnoreErrorsOfGoneWindows();
    ASSERT_TRUE(ui);
    window = rex::ui::Window::Open(*ui, {.title = "device test", .width = 320, .height = 200});
    ASSERT_TRUE(window) << log.Text();
    ASSERT_TRUE(Await([&] { return platform::ClientArea(window->GetNativeHandle())->Width() == 320; }));
    ASSERT_TRUE(device.Create(window->GetNativeHandle(), true, 0)) << log.Text();
  }

  // Handles the window's events before each look at the condition, since the state that it asks
  // about changes only as they are processed.
  bool Await(const std::function<bool()>& condition) {
    return test::WaitUntil([&] { return ui->ProcessEvents(), condition(); });
  }

  // SDL hands over the array but not the windows in it, so the array alone is freed, after the
  // return value has been read. The fixture opens one window, which makes the first the right one.
  static SDL_Window* SystemWindow() {
    SDL_Window** windows = SDL_GetWindows(nullptr);
    const base::ScopeExit release([&] { SDL_free(windows); });
    return windows[0];
  }

  void ClearBackBuffer() {
    const float orange[4] = {1, 0.4f, 0, 1};
    device.context->ClearRenderTarget(device.swapChain->GetCurrentBackBufferRTV(), orange,
                                      RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
  }

  void ShowFrames(int count) {
    for (int i = 0; i < count; ++i) {
      ui->ProcessEvents();
      ClearBackBuffer();
      device.Present(true, true);
    }
  }

  VkPresentModeKHR PresentMode() { return QueryInterface<ISwapChainVk>(device.swapChain)->GetPresentMode(); }

  // Members are destroyed from the last to the first: the device goes before the window that its
  // swap chain presents to, and the log outlives them all.
  test::LogCapture log;
  test::GpuValidation validation;
  std::unique_ptr<rex::ui::WindowedAppContext> ui = rex::ui::WindowedAppContext::Create();
  std::unique_ptr<rex::ui::Window> window;
  Device device;
};

TEST_F(WindowDevice, FollowsTheWindowsSize) {
  EXPECT_EQ(log.Count("; swap chain 320x200"), 1);
  ShowFrames(5);
  device.Present(true, false);
  device.Present(true, true);  // Of an image that nothing was drawn into.

  window->SetSize(500, 300);
  ASSERT_TRUE(Await([&] { return !device.WindowMatchesSwapChain(); }));
  // The system may pass through other sizes on the way, so the fitting is repeated until the width
  // is 500.
  ASSERT_TRUE(Await([&] { return device.FitSwapChainToWindow() && device.swapChain->GetDesc().Width == 500; }));
  EXPECT_TRUE(device.WindowMatchesSwapChain());
  ShowFrames(5);
  ClearBackBuffer();
  const auto image = test::ReadTextureBytes(device, device.swapChain->GetCurrentBackBufferRTV()->GetTexture());
  ASSERT_EQ(image.texels.size(), 500u * 300 * 4);
  // The second byte of the last texel is green, whether red or blue comes first: 0.4 * 255 = 102.
  // Being the last, it shows that the clear reached the far corner of the new size.
  EXPECT_EQ(image.texels[image.texels.size() - 3], std::byte{102});

  // A present that finds the window changed must cope by itself.
  window->SetSize(200, 400);
  ASSERT_TRUE(Await([&] { return !device.WindowMatchesSwapChain(); }));
  ShowFrames(5);
}

TEST_F(WindowDevice, LeavesTheSwapChainOfAMinimisedWindowAlone) {
  ShowFrames(2);
  SDL_MinimizeWindow(SystemWindow());
  ASSERT_TRUE(Await([&] { return SDL_GetWindowFlags(SystemWindow()) & SDL_WINDOW_MINIMIZED; }));
  // Fitting reports false while there is no area to fit to; the old 320 wide swap chain stays and
  // must still take presents.
  ASSERT_TRUE(Await([&] { return !device.FitSwapChainToWindow(); }));
  EXPECT_FALSE(device.WindowMatchesSwapChain());
  EXPECT_EQ(device.swapChain->GetDesc().Width, 320u);
  ShowFrames(4);

  // Window managers may not let a program bring its own window back, but they show a new one.
  SDL_HideWindow(SystemWindow());
  SDL_RestoreWindow(SystemWindow());
  SDL_ShowWindow(SystemWindow());
  ASSERT_TRUE(Await([&] { return device.FitSwapChainToWindow() && device.swapChain->GetDesc().Width == 320; }));
  ShowFrames(4);
}

TEST_F(WindowDevice, TakesEachPresentModeOnce) {
  struct Case {
    const char* word;
    const char* label;
    VkPresentModeKHR mode;
  };
  for (const Case& each : {Case{"", "default (MAILBOX, else IMMEDIATE)", VK_PRESENT_MODE_MAILBOX_KHR},
                           Case{"vsync", "vsync (FIFO)", VK_PRESENT_MODE_FIFO_KHR},
                           Case{"mailbox", "mailbox (MAILBOX, else FIFO)", VK_PRESENT_MODE_MAILBOX_KHR},
                           Case{"immediate", "immediate (IMMEDIATE, else MAILBOX)", VK_PRESENT_MODE_IMMEDIATE_KHR},
                           Case{"VSYNC", "default (MAILBOX, else IMMEDIATE)", VK_PRESENT_MODE_MAILBOX_KHR}}) {
    const ScopedFlag flag("lumabridge_present_mode", each.word);
    log.Clear();
    ShowFrames(4);
    // Four frames are shown under each flag value, but the mode is announced at its first use
    // alone. Words are case-sensitive, so "VSYNC" gets a complaint and the default.
    EXPECT_EQ(log.Count(fmt::format("[lumabridge] present mode: {}", each.label)), 1) << log.Text();
    EXPECT_EQ(log.Contains("lumabridge_present_mode \"VSYNC\" is not one: the default"), each.word[0] == 'V');
    EXPECT_EQ(PresentMode(), each.mode) << each.word;
  }
  device.forceVsync = true;
  ShowFrames(2);
  EXPECT_EQ(PresentMode(), VK_PRESENT_MODE_FIFO_KHR);
}

TEST_F(WindowDevice, VsyncGivesWayOnlyInAWindowThatDoesNotCoverItsDisplay) {
  const ScopedFlag mode("lumabridge_present_mode", "vsync");
  const ScopedFlag inWindow("lumabridge_window_present_mode", "mailbox");
  ShowFrames(2);
  EXPECT_EQ(log.Count("does not cover its display (D182): presented with mailbox"), 1);
  EXPECT_EQ(PresentMode(), VK_PRESENT_MODE_MAILBOX_KHR);

  SDL_SetWindowFullscreen(SystemWindow(), true);
  ASSERT_TRUE(Await([&] { return device.WindowCoversDisplay(); }));
  // The two frames above and these 28 make 30 presents, through which the mode stays mailbox
  // although the window now covers its display. The next one, after the swap chain has been
  // fitted, brings FIFO.
  for (int present = 3; present <= 30; ++present) device.Present(true, false);
  EXPECT_EQ(device.appliedPresentMode, "mailbox");
  ASSERT_TRUE(device.FitSwapChainToWindow());
  ShowFrames(1);
  EXPECT_EQ(PresentMode(), VK_PRESENT_MODE_FIFO_KHR);
}

}  // namespace
}  // namespace lumabridge
