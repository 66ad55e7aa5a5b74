/*
 * Connects the renderer to the FidelityFX library for two users, upscaling and frame generation. A
 * session loads the library through the installed provider, checks its entry points and finds the
 * Vulkan lookup function, then owns one context at a time. The free functions translate Diligent's
 * textures, formats and view data into the library's terms and prepare a command buffer for a
 * dispatch. The provider and the lookup function are shared by all sessions, so Load must succeed
 * before a context is created.
 */
#include "lumabridge/src/post/temporal/fidelity_fx.h"

#include <Diligent/interfaces_vk.h>
#include <rex/logging.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "platform/system.h"
#include "platform/vulkan.h"

namespace lumabridge {

using namespace Diligent;

namespace {

using User = FfxSession::User;

constexpr const char* kLibraryFile = "amd_fidelityfx_vk.dll";
constexpr uint32_t kMostMessages = 32;

// A local static is built on first use, so SetProvider works however early it is called. Nothing
// locks it, so it must not be replaced while a session loads.
ffx::Provider& InstalledProvider() {
  static ffx::Provider provider;
  return provider;
}

constexpr const char* NameOf(User user) { return user == User::kUpscaling ? "FSR 3.1" : "frame generation"; }

// Global because the library calls DeviceProcAddr as a plain function, with no pointer to a
// session. Load fills it before BackEnd hands that function out.
std::atomic<PFN_vkGetDeviceProcAddr> loaderDeviceProcAddr = nullptr;

// The library asks for some procedures under an extension's name, which a driver may know only as the core's.
PFN_vkVoidFunction VKAPI_CALL DeviceProcAddr(VkDevice device, const char* name) {
  const PFN_vkGetDeviceProcAddr lookUp = loaderDeviceProcAddr;
  // The exact name goes first, and the suffix is cut only when that fails:
  // vkGetBufferMemoryRequirements2KHR is then looked up as vkGetBufferMemoryRequirements2.
  if (const PFN_vkVoidFunction procedure = lookUp(device, name)) return procedure;
  const std::string_view text = name;
  for (const std::string_view suffix : {"KHR", "EXT"}) {
    if (text.size() > suffix.size() && text.ends_with(suffix)) {
      return lookUp(device, std::string(text.substr(0, text.size() - suffix.size())).c_str());
    }
  }
  return nullptr;
}

bool FindDeviceProcAddr(IRenderDevice* device) {
  const auto* vulkan = QueryInterface<IRenderDeviceVk>(device);
  const PFN_vkGetInstanceProcAddr loader = platform::VulkanEntryPoint();
  if (!vulkan || !loader) return false;
  const auto found = reinterpret_cast<PFN_vkGetDeviceProcAddr>(loader(vulkan->GetVkInstance(), "vkGetDeviceProcAddr"));
  // Stored only when found, so a failed search leaves an earlier result in use.
  if (found) loaderDeviceProcAddr = found;
  return found != nullptr;
}

// The callback receives no user data, so the user is a template argument. Each user thereby has a
// function of its own, with its own counter.
template <User user>
void Message(uint32_t type, const char16_t* text) {
  static std::atomic<uint64_t> taken = 0;
  // The atomic count lets several threads report at once. It runs for the whole process: a new
  // context does not start another 32 messages.
  if (taken++ >= kMostMessages) return;
  std::string ascii;
  // Units beyond ASCII become '?', so a character made of a surrogate pair shows as two. A null
  // text logs an empty message.
  for (const char16_t unit : std::u16string_view(text ? text : u""))
    ascii += unit > 127 ? '?' : static_cast<char>(unit);
  if (type == ffx::kMessageError) {
    rex::LogError("[lumabridge] {}: {}", NameOf(user), ascii);
  } else {
    rex::LogWarning("[lumabridge] {}: {}", NameOf(user), ascii);
  }
}

bool HasEntryPoints(const ffx::Library& library, User user) {
  constexpr std::string_view kCommon[] = {"ffxCreateContext", "ffxDestroyContext", "ffxDispatch", "ffxQuery"};
  // Only frame generation requires ffxConfigure; an upscaling session loads without it and so
  // cannot count on Configure.
  return std::ranges::all_of(kCommon, [&](std::string_view name) { return library.HasEntryPoint(name); }) &&
         (user == User::kUpscaling || library.HasEntryPoint("ffxConfigure"));
}

}  // namespace

void ffx::SetProvider(Provider provider) { InstalledProvider() = std::move(provider); }

bool FfxSession::Load(IRenderDevice* device) {
  // Stored even when the library is already loaded, since BackEnd and DestroyContext use the
  // device of the latest call.
  device_ = device;
  if (library_) return true;

  const std::filesystem::path file = platform::ExecutableFolder() / kLibraryFile;
  const ffx::Provider& provider = InstalledProvider();
  std::shared_ptr<ffx::Library> library = provider ? provider(file) : nullptr;
  if (!provider && platform::Exists(file)) {
    rex::LogWarning("[lumabridge] {}: this build of the game cannot call {}", NameOf(user_), kLibraryFile);
  } else if (!library) {
    rex::LogWarning("[lumabridge] {}: {} is not next to the game's executable", NameOf(user_), kLibraryFile);
  } else if (!HasEntryPoints(*library, user_) || !FindDeviceProcAddr(device)) {
    rex::LogWarning("[lumabridge] {}: {} or the Vulkan loader lacks an entry point", NameOf(user_), kLibraryFile);
  } else {
    // Kept only after every check has passed. Until then the local pointer holds the library, so a
    // failed Load releases it, leaves Loaded() false and can be tried again.
    library_ = std::move(library);
  }
  return Loaded();
}

std::optional<ffx::VulkanBackEnd> FfxSession::BackEnd() const {
  const auto* vulkan = QueryInterface<IRenderDeviceVk>(device_);
  if (!vulkan) return std::nullopt;
  return ffx::VulkanBackEnd{vulkan->GetVkDevice(), vulkan->GetVkPhysicalDevice(), DeviceProcAddr};
}

bool FfxSession::Adopt(ffx::ReturnCode code, ffx::Context context) {
  // Success needs both the code and a handle. CreateContext has already destroyed the old context,
  // so a failure here leaves the session with none.
  if (code != ffx::kOk || !context) {
    rex::LogError("[lumabridge] {}: the context could not be created (FidelityFX error {})", NameOf(user_), code);
    return false;
  }
  context_ = context;
  return true;
}

void FfxSession::DestroyContext() {
  if (!context_) return;
  // Submitted work may still use the context's resources, so the GPU has to finish before they go.
  // The destructor comes through here too, which is why the device must outlive the session.
  device_->IdleGPU();
  // The exchange clears the member, so a second call returns early instead of destroying the
  // context twice.
  library_->DestroyContext(std::exchange(context_, nullptr));
}

const char* FfxSession::VersionName() {
  const char* name = library_->QueryVersionName(context_);
  return name ? name : "?";
}

ffx::MessageCallback FfxSession::MessageCallback() const {
  return user_ == User::kUpscaling ? Message<User::kUpscaling> : Message<User::kFrameGeneration>;
}

float FfxFrameClock::NextMs(Clock::time_point now) {
  constexpr float kFirstMs = 16.7f, kShortestMs = 1, kLongestMs = 100;
  // The new time is stored whatever the result, so time cut off by the clamp is not carried into
  // the next frame.
  const std::optional<Clock::time_point> last = std::exchange(last_, now);
  if (!last) return kFirstMs;
  // A gap of 0.4 ms gives 1, one of 8.3 ms stays as it is, and a pause of 2.5 s gives 100.
  return std::clamp(std::chrono::duration<float, std::milli>(now - *last).count(), kShortestMs, kLongestMs);
}

ffx::SurfaceFormat FfxSurfaceFormat(User user, TEXTURE_FORMAT format) {
  using enum ffx::SurfaceFormat;
  struct Row {
    TEXTURE_FORMAT engine;
    ffx::SurfaceFormat surface;
    bool generatesFrames;  // Frame generation takes only the formats of its own images.
  };
  constexpr Row kFormats[] = {
      {TEX_FORMAT_RGBA32_FLOAT, kRgba32Float, false},   {TEX_FORMAT_RGBA16_FLOAT, kRgba16Float, false},
      {TEX_FORMAT_RGB10A2_UNORM, kRgb10A2Unorm, false}, {TEX_FORMAT_R11G11B10_FLOAT, kR11G11B10Float, false},
      {TEX_FORMAT_RGBA8_UNORM, kRgba8Unorm, true},      {TEX_FORMAT_RGBA8_UNORM_SRGB, kRgba8Srgb, false},
      {TEX_FORMAT_RG16_FLOAT, kRg16Float, true},        {TEX_FORMAT_R32_FLOAT, kR32Float, true},
      {TEX_FORMAT_BGRA8_UNORM, kBgra8Unorm, true},      {TEX_FORMAT_BGRA8_UNORM_SRGB, kBgra8Srgb, false},
  };
  for (const auto& [engine, surface, generatesFrames] : kFormats) {
    // The condition is the whole "or": RGBA16_FLOAT gives kRgba16Float for upscaling but kUnknown
    // for frame generation, while RGBA8_UNORM serves both.
    if (engine == format) return user == User::kUpscaling || generatesFrames ? surface : kUnknown;
  }
  return kUnknown;
}

ffx::Size FfxSize(const ITexture* texture) { return {texture->GetDesc().Width, texture->GetDesc().Height}; }

// The state is only declared here, not brought about: BeginFfxDispatch does the transition. Usage
// follows from it, so an output has to be passed as kUnorderedAccess.
ffx::Resource FfxResource(User user, ITexture* texture, ffx::ResourceState state) {
  if (!texture) return {};
  const auto* vulkan = QueryInterface<ITextureVk>(texture);
  const bool written = state == ffx::ResourceState::kUnorderedAccess;
  return {.image = vulkan ? vulkan->GetVkImage() : VK_NULL_HANDLE,
          .format = FfxSurfaceFormat(user, texture->GetDesc().Format),
          .size = FfxSize(texture),
          .usage = written ? ffx::ResourceUsage::kUnorderedAccess : ffx::ResourceUsage::kReadOnly,
          .state = state};
}

// The depth must not be null, because its size becomes the render size; null motion vectors give
// an empty resource. The scales for motion vectors and metres keep their defaults of 1.
ffx::View FfxView(User user, const ViewInputs& view, float frameTimeMs) {
  return {.depth = FfxResource(user, view.depth),
          .motionVectors = FfxResource(user, view.motionVectors),
          .renderSize = FfxSize(view.depth),
          .jitter = view.jitter,
          .frameTimeMs = frameTimeMs,
          .cameraNear = view.camera.nearPlane,
          .cameraFar = view.camera.farPlane,
          .verticalFov = view.camera.verticalFov};
}

VkCommandBuffer BeginFfxDispatch(IDeviceContext* context, std::initializer_list<ITexture*> inputs, ITexture* output) {
  const auto transition = [&](ITexture* texture, RESOURCE_STATE state) {
    const StateTransitionDesc desc{texture, state};
    if (texture) context->TransitionResourceStates(1, &desc);
  };
  // These states match kComputeRead for inputs and kUnorderedAccess for the output. The command
  // buffer is fetched after the transitions, so that they come before whatever the library records
  // into it.
  for (ITexture* input : inputs) transition(input, RESOURCE_STATE_SHADER_RESOURCE);
  transition(output, RESOURCE_STATE_UNORDERED_ACCESS);
  auto* vulkan = QueryInterface<IDeviceContextVk>(context);
  return vulkan ? vulkan->GetVkCommandBuffer() : VK_NULL_HANDLE;
}

}  // namespace lumabridge
