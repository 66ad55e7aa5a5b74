/*
 * Opens the Vulkan device through DiligentCore, puts a swap chain on the game window and ends the
 * frames. Device::Create picks the adapter, probes for pipeline libraries, opens the engine and
 * then records what the device really offers. Each frame end signals frameFence with the next
 * value of frameCounter, and the waits hold the caller until the frame two before has completed.
 * The present mode flags are looked at again on every Present, so a change takes effect while the
 * game runs. Present, EndFrameWithoutPresent, FitSwapChainToWindow and QueueState sync the record
 * queue before they touch the context or the swap chain.
 */
#include "lumabridge/src/draw/device.h"

#include <fmt/ranges.h>
#include <rex/logging.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>

#include "lumabridge/src/draw/vulkan_probe.h"
#include "lumabridge/src/flags.h"
#include "lumabridge/src/machine.h"

REX_DEFINE_FLAG(std::string, lumabridge_present_mode, "", lumabridge::kFlagCategory,
                "How frames reach the display (D106, D107): empty = MAILBOX (no tearing, no wait for the display), "
                "else IMMEDIATE; vsync = FIFO, each frame shown once, never torn; mailbox = MAILBOX, else FIFO; "
                "immediate = IMMEDIATE (tearing, or a variable-refresh display following the game), else MAILBOX; "
                "FIFO where the driver offers none of them");
// Consulted only while lumabridge_present_mode is vsync and forceVsync is not set. A word other
// than mailbox or immediate keeps FIFO.
REX_DEFINE_FLAG(std::string, lumabridge_window_present_mode, "vsync", lumabridge::kFlagCategory,
                "With vsync in a window that does not cover its display (D182): vsync keeps FIFO; mailbox or "
                "immediate use that mode there, and the display queue drain (D172) does not act; such a window is on "
                "a display plane or composed by Windows, where FIFO held frames back; borderless and full screen "
                "keep FIFO");
REX_DEFINE_FLAG(bool, lumabridge_dynamic_rendering, true, lumabridge::kFlagCategory,
                "Draw with Vulkan dynamic rendering (VK_KHR_dynamic_rendering, core in 1.3) where the device has it, "
                "without render pass objects (D130): a pipeline names its targets' formats only, the first step to "
                "pipelines linked from parts; false: Diligent's render passes (read at startup)");
REX_DEFINE_FLAG(std::string, lumabridge_pipeline_library, "auto", lumabridge::kFlagCategory,
                "Game pipelines linked from parts (Vulkan graphics pipeline libraries, D132), auto, on or off: a draw "
                "whose pipeline is new gets one linked from parts in microseconds, and the whole pipeline, compiled "
                "behind it, replaces it; auto = on with an NVIDIA GPU only; needs dynamic rendering (D130) and the "
                "resource signature (D131) (read at startup)");

namespace lumabridge {

using namespace Diligent;

namespace {

// Used when the caller passes 0 threads.
constexpr uint32_t kDefaultCompileThreads = 4;
constexpr uint32_t kQueryPoolSize = 4096;
// 256 << 20 is 268,435,456 bytes, or 256 MiB, handed out in pages of 1 MiB.
constexpr uint32_t kDynamicHeapSize = 256 << 20;
constexpr uint32_t kDynamicHeapPageSize = 1 << 20;
constexpr uint32_t kSwapChainBuffers = 3;
// Vulkan guarantees at least this much, so a smaller reported size is not believed and the member
// keeps its earlier value.
constexpr uint32_t kLeastViewportLimit = 4096;
constexpr uint64_t kFramesInFlight = 2;
// At 60 presents a second, the window is compared with its display twice a second.
constexpr int32_t kPresentsPerCoverCheck = 30;

constexpr VkPresentModeKHR kVsyncModes[] = {VK_PRESENT_MODE_FIFO_KHR};
// Best first. FIFO closes each list because Vulkan requires every presentable surface to support
// it.
constexpr VkPresentModeKHR kMailboxModes[] = {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR};
constexpr VkPresentModeKHR kImmediateModes[] = {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR,
                                                VK_PRESENT_MODE_FIFO_KHR};

// Ties a flag's word to the modes to try. An empty preference list leaves the choice to the swap
// chain's own default.
struct PresentMode {
  std::string_view word;
  std::span<const VkPresentModeKHR> preferences;
  const char* label;
};

// The default must stay first: HandPresentMode falls back to the first entry for a word that it
// does not find.
constexpr PresentMode kPresentModes[] = {
    {"", {}, "default (MAILBOX, else IMMEDIATE)"},
    {"vsync", kVsyncModes, "vsync (FIFO)"},
    {"mailbox", kMailboxModes, "mailbox (MAILBOX, else FIFO)"},
    {"immediate", kImmediateModes, "immediate (IMMEDIATE, else MAILBOX)"},
};

void OnDiligentMessage(DEBUG_MESSAGE_SEVERITY severity, const char* message, const char* function, const char*, int) {
  // Null strings are replaced before they reach the formatter.
  if (!message) message = "";
  if (severity == DEBUG_MESSAGE_SEVERITY_INFO) return rex::LogInfo("[lumabridge] DiligentCore: {}", message);
  rex::Log(severity == DEBUG_MESSAGE_SEVERITY_WARNING ? rex::LogLevel::Warning : rex::LogLevel::Error,
           "[lumabridge] DiligentCore: {} ({})", message, function ? function : "");
}

// Reads two hexadecimal numbers, as in 1234:abcd. The extra %c catches anything after them:
// 1234:abcd fills two fields and passes, 1234:abcdx fills three and is refused. A vendor of 0 also
// counts as no choice.
std::optional<AdapterIds> ParseAdapterIds(const std::string& text) {
  AdapterIds ids;
  char trailing;
  const bool wellFormed = std::sscanf(text.c_str(), "%x:%x%c", &ids.vendor, &ids.device, &trailing) == 2;
  return wellFormed && ids.vendor != 0 ? std::optional(ids) : std::nullopt;
}

// Puts the adapter that `gpu_adapter` names into the create info; none leaves the choice to the engine.
std::optional<AdapterIds> ChooseAdapter(IEngineFactoryVk& factory, EngineVkCreateInfo& info) {
  const std::optional<AdapterIds> wanted = ParseAdapterIds(rex::cvar::GetFlagByName("gpu_adapter"));
  if (!wanted) return std::nullopt;
  uint32_t count = 0;
  // The first call only asks for the count, the second fills the list.
  factory.EnumerateAdapters(count, nullptr);
  std::vector<GraphicsAdapterInfo> adapters(count);
  if (count != 0) factory.EnumerateAdapters(count, adapters.data());

  for (uint32_t index = 0; index < count; ++index) {
    // Of two identical adapters the first one wins, since the ids cannot tell them apart.
    if (AdapterIds{adapters[index].VendorId, adapters[index].DeviceId} != wanted) continue;
    info.AdapterId = index;
    rex::LogInfo("[lumabridge] gpu_adapter {:04X}:{:04X}: {}", wanted->vendor, wanted->device,
                 adapters[index].Description);
    return wanted;
  }
  rex::LogWarning("[lumabridge] gpu_adapter {:04X}:{:04X} not found among the Vulkan devices: the default one",
                  wanted->vendor, wanted->device);
  // Returning none rather than the wanted ids keeps the probe from looking for an adapter that the
  // engine will not open.
  return std::nullopt;
}

// An optional feature is turned on where the device has it and stays off elsewhere, so it cannot
// make the creation fail. IndependentBlend is the exception: a device without it is refused.
EngineVkCreateInfo DescribeEngine(bool halfFloatShaders, uint32_t shaderCompileThreads) {
  const auto optionalIf = [](bool wanted) {
    return wanted ? DEVICE_FEATURE_STATE_OPTIONAL : DEVICE_FEATURE_STATE_DISABLED;
  };
  EngineVkCreateInfo info{
      .Features = {.WireframeFill = DEVICE_FEATURE_STATE_OPTIONAL,
                   .OcclusionQueries = DEVICE_FEATURE_STATE_OPTIONAL,
                   .TimestampQueries = optionalIf(REX_FLAG(lumabridge_gpu_passes)),
                   .DurationQueries = DEVICE_FEATURE_STATE_OPTIONAL,
                   .DepthBiasClamp = DEVICE_FEATURE_STATE_OPTIONAL,
                   .DepthClamp = DEVICE_FEATURE_STATE_OPTIONAL,
                   .IndependentBlend = DEVICE_FEATURE_STATE_ENABLED,
                   .TextureCompressionBC = DEVICE_FEATURE_STATE_OPTIONAL,
                   .ShaderFloat16 = optionalIf(halfFloatShaders),
                   .AsyncShaderCompilation = DEVICE_FEATURE_STATE_OPTIONAL},
      .FeaturesVk = {.DynamicRendering = optionalIf(REX_FLAG(lumabridge_dynamic_rendering))},
      .NumAsyncShaderCompilationThreads = shaderCompileThreads != 0 ? shaderCompileThreads : kDefaultCompileThreads,
      .DynamicHeapSize = kDynamicHeapSize,
      .DynamicHeapPageSize = kDynamicHeapPageSize};
  info.QueryPoolSizes[QUERY_TYPE_OCCLUSION] = kQueryPoolSize;
  // The pool is sized under the same flag that asks for the timestamp feature.
  if (REX_FLAG(lumabridge_gpu_passes)) info.QueryPoolSizes[QUERY_TYPE_TIMESTAMP] = kQueryPoolSize;
  return info;
}

// Takes the create info by value because it is given pointers to local arrays and a local struct,
// which are valid only until this returns. A failure shows in the device and context staying null,
// which Create checks.
void OpenEngine(Device& device, IEngineFactoryVk& factory, EngineVkCreateInfo info, bool withPipelineLibraries) {
  const char* extensions[] = {VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME, VK_EXT_GRAPHICS_PIPELINE_LIBRARY_EXTENSION_NAME};
  VkPhysicalDeviceGraphicsPipelineLibraryFeaturesEXT feature{
      .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GRAPHICS_PIPELINE_LIBRARY_FEATURES_EXT,
      .graphicsPipelineLibrary = VK_TRUE};
  // Added only after a positive probe: Vulkan refuses to create a device with an extension that it
  // does not support.
  if (withPipelineLibraries) {
    info.ppDeviceExtensionNames = extensions;
    info.DeviceExtensionCount = std::size(extensions);
    info.pDeviceExtensionFeatures = &feature;
  }
  factory.CreateDeviceAndContextsVk(info, &device.renderDevice, &device.context);
}

void SettleDrawingMethod(Device& device, PipelineLibraryVerdict libraries) {
  const auto* vulkan = QueryInterface<IRenderDeviceVk>(device.renderDevice);
  // The feature was only requested as optional, so what the device got is read back here.
  device.hasDynamicRendering = vulkan && vulkan->GetDeviceFeaturesVk().DynamicRendering == DEVICE_FEATURE_STATE_ENABLED;
  // Libraries need dynamic rendering, so a positive verdict from the probe is overturned here,
  // with a reason for the log.
  if (libraries.on && !device.hasDynamicRendering) libraries = {false, "the device has no dynamic rendering (D130)"};
  device.pipelineLibraries = libraries.on;
  rex::LogInfo("[lumabridge] game pipelines linked from parts (graphics pipeline libraries, D132): {}{}",
               libraries.on ? "on" : "off: ", libraries.reason);

  const char* renderPasses = REX_FLAG(lumabridge_dynamic_rendering)
                                 ? "render passes: the device has no dynamic rendering"
                                 : "render passes (lumabridge_dynamic_rendering off)";
  rex::LogInfo("[lumabridge] drawing with {} (D130)", device.hasDynamicRendering ? "dynamic rendering" : renderPasses);
}

void SettleViewportLimits(Device& device) {
  if (const auto properties = ReadGpuProperties(device.renderDevice)) {
    const auto [width, height] = properties->limits.maxViewportDimensions;
    // Width and height are judged separately, and both keep their earlier values when the
    // properties cannot be read.
    if (width >= kLeastViewportLimit) device.maxViewportWidth = width;
    if (height >= kLeastViewportLimit) device.maxViewportHeight = height;
  }
  rex::LogInfo("[lumabridge] viewports up to {}x{} host pixels (D134)", device.maxViewportWidth,
               device.maxViewportHeight);
}

void HandPresentMode(ISwapChainVk& swapChain, std::string_view word) {
  const PresentMode* mode = std::ranges::find(kPresentModes, word, &PresentMode::word);
  if (mode == std::end(kPresentModes)) {
    rex::LogWarning("[lumabridge] lumabridge_present_mode \"{}\" is not one: the default", word);
    mode = kPresentModes;
  }
  swapChain.SetPreferredPresentModes(mode->preferences.data(), static_cast<uint32_t>(mode->preferences.size()));
  rex::LogInfo("[lumabridge] present mode: {}", mode->label);
}

struct ClientSize {
  uint32_t width;
  uint32_t height;

  bool Matches(const SwapChainDesc& desc) const { return width == desc.Width && height == desc.Height; }
};

// None for a minimised window.
std::optional<ClientSize> ReadClientSize(platform::NativeWindow window) {
  const std::optional<platform::ScreenRect> area = platform::ClientArea(window);
  // Tested before the casts, since a negative width would become a huge unsigned one.
  if (!area || area->Width() <= 0 || area->Height() <= 0) return std::nullopt;
  return ClientSize{static_cast<uint32_t>(area->Width()), static_cast<uint32_t>(area->Height())};
}

}  // namespace

bool Device::Create(platform::NativeWindow gameWindow, bool halfFloatShaders, uint32_t shaderCompileThreads) {
  window = gameWindow;
  IEngineFactoryVk* factory = GetEngineFactoryVk();
  if (!factory) {
    rex::LogError("[lumabridge] no DiligentCore Vulkan factory");
    return false;
  }
  factory->SetMessageCallback(OnDiligentMessage);

  EngineVkCreateInfo info = DescribeEngine(halfFloatShaders, shaderCompileThreads);
  // The order matters: ChooseAdapter writes the adapter into `info` and gives its ids to the
  // probe, and OpenEngine then needs both the finished info and the verdict.
  const PipelineLibraryVerdict libraries = ProbePipelineLibraries(ChooseAdapter(*factory, info));
  OpenEngine(*this, *factory, info, libraries.on);
  recordQueue = std::make_unique<RecordQueue>(context);
  if (!renderDevice || !context) {
    rex::LogError("[lumabridge] could not create the Vulkan device");
    return false;
  }
  renderDevice->CreateFence({.Name = "Lumabridge frames"}, &frameFence);
  if (!frameFence) {
    rex::LogError("[lumabridge] could not create the frame fence");
    return false;
  }

  SettleDrawingMethod(*this, libraries);
  SettleViewportLimits(*this);
  LogMachine();
  if (const auto gpu = DescribeGpu(renderDevice)) rex::LogInfo("[lumabridge] GPU (D181): {}", *gpu);
  // Without a window no swap chain is made, and Present ends its frames through
  // FinishFrameUnshown.
  if (window) return CreateSwapChain();
  rex::LogInfo("[lumabridge] Vulkan device on {}, without a window", renderDevice->GetAdapterInfo().Description);
  return true;
}

bool Device::CreateSwapChain() {
  GetEngineFactoryVk()->CreateSwapChainVk(
      renderDevice, context, {.ColorBufferFormat = TEX_FORMAT_RGBA8_UNORM, .BufferCount = kSwapChainBuffers},
      {window.display, window.window}, &swapChain);
  if (!swapChain) {
    rex::LogError("[lumabridge] could not create the swap chain on the game window");
    return false;
  }
  rex::LogInfo("[lumabridge] Vulkan device on {}; swap chain {}x{}", renderDevice->GetAdapterInfo().Description,
               swapChain->GetDesc().Width, swapChain->GetDesc().Height);
  return true;
}

// Counts up before signalling, so the first frame signals 1 and a completed value of 0 means that
// no frame is done.
void Device::SignalFrameEnd() { context->EnqueueSignal(frameFence, ++frameCounter); }

// Does the end of frame work that the swap chain's Present would otherwise do. Without it the
// dynamic memory and the released resources of unshown frames would pile up.
void Device::FinishFrameUnshown() {
  context->Flush();
  context->FinishFrame();
  renderDevice->ReleaseStaleResources();
}

double Device::Present(bool waitForOldFrames, bool present) {
  recordQueue->Sync();
  // Comes before the present, so that a changed mode already holds for this frame.
  ApplyPresentMode();
  // The signal is only enqueued and goes out with the next flush, so it must precede the present
  // or the flush that ends the frame. Placed after them, it would complete with the following
  // frame's work.
  SignalFrameEnd();
  if (present && swapChain) {
    swapChain->Present(0);
  } else {
    FinishFrameUnshown();
  }
  return waitForOldFrames ? WaitForOldFrames() : 0;
}

// The same ending as an unshown Present with the wait, except that the present mode is left alone.
double Device::EndFrameWithoutPresent() {
  recordQueue->Sync();
  SignalFrameEnd();
  FinishFrameUnshown();
  return WaitForOldFrames();
}

double Device::WaitForOldFrames() { return WaitTwoFramesBefore(frameCounter); }

double Device::WaitPresentedFrame() { return WaitTwoFramesBefore(displayFrameCounter); }

// Returns the milliseconds spent waiting. For frame 10 it waits until the fence reaches 8, which
// leaves at most frames 9 and 10 in flight.
double Device::WaitTwoFramesBefore(uint64_t frame) {
  // Frames 1 and 2 have no frame to wait for, and for frame 1 the unsigned subtraction below would
  // wrap.
  if (frame <= kFramesInFlight) return 0;
  const auto start = std::chrono::steady_clock::now();
  frameFence->Wait(frame - kFramesInFlight);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Device::ApplyPresentMode() {
  std::string_view word = REX_FLAG(lumabridge_present_mode);
  bool forSmallWindow = false;
  // Overrides both flags and skips the window check.
  if (forceVsync) {
    word = "vsync";
  } else if (word == "vsync") {
    // After a check the countdown stands at 30 and the test passes again when it has come down to
    // 1, on the 30th present. Until then the last answer is reused, so a resized window may keep
    // its old mode for up to 29 presents.
    if (coverCheckCountdown-- <= 1) {
      windowCoversDisplay = WindowCoversDisplay();
      coverCheckCountdown = kPresentsPerCoverCheck;
    }
    const std::string& inWindow = REX_FLAG(lumabridge_window_present_mode);
    forSmallWindow = !windowCoversDisplay && (inWindow == "immediate" || inWindow == "mailbox");
    if (forSmallWindow) word = inWindow;
  }
  // The extra bool lets the first call through: the default mode is the empty word, which could
  // equal a word that was never applied.
  if (presentModeApplied && word == appliedPresentMode) return;

  presentModeApplied = true;
  appliedPresentMode = word;
  if (forSmallWindow) {
    rex::LogInfo(
        "[lumabridge] V-Sync in a window that does not cover its display (D182): presented with {} "
        "(lumabridge_window_present_mode); the display queue drain (D172) does not act there",
        word);
  }
  if (auto* vulkan = QueryInterface<ISwapChainVk>(swapChain)) HandPresentMode(*vulkan, word);
}

// Returns false when the window has no area, and the swap chain then keeps its size. The sync
// comes first because a resize replaces the images that recorded work may still use.
bool Device::FitSwapChainToWindow() {
  recordQueue->Sync();
  const std::optional<ClientSize> size = ReadClientSize(window);
  if (size && !size->Matches(swapChain->GetDesc())) swapChain->Resize(size->width, size->height);
  return size.has_value();
}

// Only compares, without a sync or a resize. A minimised window never matches.
bool Device::WindowMatchesSwapChain() const {
  const std::optional<ClientSize> size = ReadClientSize(window);
  return size && size->Matches(swapChain->GetDesc());
}

bool Device::WindowCoversDisplay() const {
  if (!window) return true;
  const std::optional<platform::ScreenRect> client = platform::ClientArea(window);
  const std::optional<platform::ScreenRect> monitor = platform::MonitorArea(window);
  // An area that cannot be read counts as covering, which keeps FIFO. A client area of 1920x1040
  // on a 1920x1080 display does not cover it.
  return !client || !monitor || client->Contains(*monitor);
}

QueueStateInfo Device::QueueState() {
  recordQueue->Sync();
  // The difference between the two is the number of frames the GPU still has to finish: 12 ended
  // and 10 completed leave 2.
  QueueStateInfo state{.framesEnded = frameCounter, .framesCompleted = frameFence->GetCompletedValue()};
  // The queue stays locked until UnlockCommandQueue, so only the two reads stand between. Without
  // a queue both fence fields keep their defaults.
  if (ICommandQueue* queue = context->LockCommandQueue()) {
    state.queueNextFence = queue->GetNextFenceValue();
    state.queueCompletedFence = queue->GetCompletedFenceValue();
    context->UnlockCommandQueue();
  }
  return state;
}

// Changes with the GPU, its driver version or its pipeline cache UUID. The 16 UUID bytes are
// joined without gaps into 32 hexadecimal digits. Empty when the properties cannot be read, so a
// caller must expect that.
std::string Device::DriverKey() const {
  const auto gpu = ReadGpuProperties(renderDevice);
  if (!gpu) return {};
  return fmt::format("{:04x} {:04x} {:08x} {:02x}", gpu->vendorID, gpu->deviceID, gpu->driverVersion,
                     fmt::join(gpu->pipelineCacheUUID, ""));
}

PipelineLibraryCounters Device::PipelineLibraryStatistics() const {
  const auto* vulkan = QueryInterface<IRenderDeviceVk>(renderDevice);
  if (!vulkan) return {};
  const PipelineLibraryStats stats = vulkan->GetPipelineLibraryStats();
  // Filled by position, so the order must follow the fields of PipelineLibraryCounters.
  return {stats.PartsCreated, stats.PartsReused, stats.Linked, stats.Replaced, stats.MadeWhole};
}

// Features that cannot be read count as no support.
bool HasSampleRateShading(IRenderDevice* device) {
  const auto features = ReadGpuFeatures(device);
  return features && features->sampleRateShading;
}

}  // namespace lumabridge
