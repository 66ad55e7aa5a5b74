// What the renderer asks of AMD's FidelityFX library, in declarations of our own. They do not have the layouts of the
// library's structures, so the library is only ever reached through a provider that translates them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

// Vulkan's handles as its header declares them on 64-bit machines: that header stays out of this one, which the whole
// executor includes.
using VkDevice = struct VkDevice_T*;
using VkPhysicalDevice = struct VkPhysicalDevice_T*;
using VkCommandBuffer = struct VkCommandBuffer_T*;
using VkImage = struct VkImage_T*;

namespace lumabridge::ffx {

// vkGetDeviceProcAddr's type.
using DeviceProcAddr = void (*(*)(VkDevice device, const char* name))();

using Context = void*;
using ReturnCode = uint32_t;
inline constexpr ReturnCode kOk = 0;

inline constexpr uint32_t kMessageError = 0;  // Every other type is a warning.
using MessageCallback = void (*)(uint32_t type, const char16_t* text);

enum class SurfaceFormat : uint32_t {
  kUnknown = 0,
  kRgba32Float = 3,
  kRgba16Float = 4,
  kRgba8Unorm = 10,
  kRgba8Srgb = 12,
  kBgra8Unorm = 14,
  kBgra8Srgb = 15,
  kR11G11B10Float = 16,
  kRgb10A2Unorm = 17,
  kRg16Float = 18,
  kR32Float = 28,
};

enum class ResourceUsage : uint32_t { kReadOnly = 0, kUnorderedAccess = 2 };
enum class ResourceState : uint32_t { kNone = 0, kUnorderedAccess = 2, kComputeRead = 4 };

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const Size&) const = default;
};

struct Rectangle {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const Rectangle&) const = default;
};

// A two-dimensional texture of one level; empty without an image.
struct Resource {
  VkImage image = nullptr;
  SurfaceFormat format = SurfaceFormat::kUnknown;
  Size size;
  ResourceUsage usage = ResourceUsage::kReadOnly;
  ResourceState state = ResourceState::kNone;
};

struct VulkanBackEnd {
  VkDevice device = nullptr;
  VkPhysicalDevice physicalDevice = nullptr;
  DeviceProcAddr deviceProcAddr = nullptr;
};

// What both kinds of dispatch know of the main view.
struct View {
  Resource depth;
  Resource motionVectors;
  Size renderSize;
  std::array<float, 2> jitter{};
  std::array<float, 2> motionVectorScale{1, 1};
  float frameTimeMs = 0;
  float cameraNear = 0;
  float cameraFar = 0;
  float verticalFov = 0;
  float viewSpaceToMetres = 1;
};

struct UpscaleContextDesc {
  static constexpr uint32_t kHighDynamicRange = 0x1;
  static constexpr uint32_t kDepthInverted = 0x8;
  static constexpr uint32_t kAutoExposure = 0x20;
  static constexpr uint32_t kNonLinearColor = 0x100;

  VulkanBackEnd backEnd;
  uint32_t flags = 0;
  Size maxRenderSize;
  Size maxUpscaleSize;
  MessageCallback message = nullptr;
};

// Without sharpening, and without exposure, reactive or transparency masks.
struct UpscaleDispatch {
  static constexpr uint32_t kNonLinearSrgb = 0x2;

  VkCommandBuffer commands = nullptr;
  Resource color;
  View view;
  Resource output;
  Size upscaleSize;
  float preExposure = 1;
  bool reset = false;
  uint32_t flags = 0;
};

struct FrameGenerationContextDesc {
  VulkanBackEnd backEnd;
  Size displaySize;
  Size maxRenderSize;
  SurfaceFormat backBufferFormat = SurfaceFormat::kUnknown;
};

struct DebugConfiguration {
  static constexpr uint32_t kWarnings = 2;

  MessageCallback message = nullptr;
  uint32_t level = 0;
};

struct PrepareDispatch {
  uint64_t frameId = 0;
  VkCommandBuffer commands = nullptr;
  View view;
};

// Without callbacks or asynchronous workloads.
struct FrameGenerationConfiguration {
  static constexpr uint32_t kCallerPresents = 0x8;  // The library has no swap chain of its own.

  bool enabled = false;
  Resource hudLessColor;
  uint32_t flags = 0;
  Rectangle generationRect;
  uint64_t frameId = 0;
};

// Generates one frame, with the back buffer's default transfer function.
struct FrameGenerationDispatch {
  VkCommandBuffer commands = nullptr;
  Resource presentColor;
  Resource output;
  bool reset = false;
  std::array<float, 2> luminanceRange{0, 1};
  Rectangle generationRect;
  uint64_t frameId = 0;
};

// The loaded library. Each group of overloads stands for the entry point named beside it.
class Library {
 public:
  virtual ~Library() = default;

  [[nodiscard]] virtual bool HasEntryPoint(std::string_view name) const = 0;

  // ffxCreateContext
  virtual ReturnCode CreateContext(Context& context, const UpscaleContextDesc& desc) = 0;
  virtual ReturnCode CreateContext(Context& context, const FrameGenerationContextDesc& desc) = 0;
  // ffxDestroyContext
  virtual void DestroyContext(Context context) = 0;
  // ffxConfigure
  virtual void Configure(Context context, const DebugConfiguration& configuration) = 0;
  virtual void Configure(Context context, const FrameGenerationConfiguration& configuration) = 0;
  // ffxDispatch
  virtual ReturnCode Dispatch(Context context, const UpscaleDispatch& dispatch) = 0;
  virtual ReturnCode Dispatch(Context context, const PrepareDispatch& dispatch) = 0;
  virtual ReturnCode Dispatch(Context context, const FrameGenerationDispatch& dispatch) = 0;
  // ffxQuery; null when the library does not tell.
  [[nodiscard]] virtual const char* QueryVersionName(Context context) = 0;
};

// Loads the library from a file; null when it cannot.
using Provider = std::function<std::shared_ptr<Library>(const std::filesystem::path& file)>;

// Before the renderer starts; an empty provider removes the last one.
void SetProvider(Provider provider);

}  // namespace lumabridge::ffx
