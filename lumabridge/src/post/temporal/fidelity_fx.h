// What FSR 3.1 and frame generation have in common as users of the FidelityFX library.
#pragma once

#include <Diligent/texture.h>

#include <chrono>
#include <initializer_list>
#include <optional>

#include "lumabridge/src/post/temporal/fidelity_fx_api.h"
#include "lumabridge/src/post/temporal/view_inputs.h"

namespace lumabridge {

// The library as one of its users has it, with that user's one context. The device outlives it.
class FfxSession {
 public:
  enum class User { kUpscaling, kFrameGeneration };

  explicit FfxSession(User user) : user_(user) {}
  ~FfxSession() { DestroyContext(); }
  FfxSession(const FfxSession&) = delete;
  FfxSession& operator=(const FfxSession&) = delete;

  // From beside the game's executable. Logs why it fails.
  [[nodiscard]] bool Load(Diligent::IRenderDevice* device);
  [[nodiscard]] bool Loaded() const { return library_ != nullptr; }
  [[nodiscard]] bool HasContext() const { return context_ != nullptr; }

  // Replaces the context, once the GPU has finished with the old one. Fills in the description's back end.
  template <typename Desc>
  [[nodiscard]] bool CreateContext(Desc desc) {
    DestroyContext();
    const std::optional<ffx::VulkanBackEnd> backEnd = BackEnd();
    if (!backEnd) return false;
    desc.backEnd = *backEnd;
    ffx::Context context = nullptr;
    const ffx::ReturnCode code = library_->CreateContext(context, desc);
    return Adopt(code, context);
  }

  // These three need a context.
  template <typename Configuration>
  void Configure(const Configuration& configuration) {
    library_->Configure(context_, configuration);
  }
  template <typename Desc>
  [[nodiscard]] ffx::ReturnCode Dispatch(const Desc& dispatch) {
    return library_->Dispatch(context_, dispatch);
  }
  [[nodiscard]] const char* VersionName();

  // Logs the library's first messages under this user's name, from any thread.
  [[nodiscard]] ffx::MessageCallback MessageCallback() const;

 private:
  [[nodiscard]] std::optional<ffx::VulkanBackEnd> BackEnd() const;
  [[nodiscard]] bool Adopt(ffx::ReturnCode code, ffx::Context context);
  void DestroyContext();

  User user_;
  Diligent::IRenderDevice* device_ = nullptr;
  std::shared_ptr<ffx::Library> library_;
  ffx::Context context_ = nullptr;
};

// The time between dispatches, within what the library takes for a frame.
class FfxFrameClock {
 public:
  using Clock = std::chrono::steady_clock;

  [[nodiscard]] float NextMs(Clock::time_point now = Clock::now());

 private:
  std::optional<Clock::time_point> last_;
};

// kUnknown for a format that the user does not take.
[[nodiscard]] ffx::SurfaceFormat FfxSurfaceFormat(FfxSession::User user, Diligent::TEXTURE_FORMAT format);
[[nodiscard]] ffx::Size FfxSize(const Diligent::ITexture* texture);
// Empty for no texture.
[[nodiscard]] ffx::Resource FfxResource(FfxSession::User user, Diligent::ITexture* texture,
                                        ffx::ResourceState state = ffx::ResourceState::kComputeRead);
[[nodiscard]] ffx::View FfxView(FfxSession::User user, const ViewInputs& view, float frameTimeMs);

// Brings a dispatch's textures, null ones aside, into the states that FfxResource names, and gives the command buffer
// for it; null when the context is not Vulkan's.
[[nodiscard]] VkCommandBuffer BeginFfxDispatch(Diligent::IDeviceContext* context,
                                               std::initializer_list<Diligent::ITexture*> inputs,
                                               Diligent::ITexture* output);

}  // namespace lumabridge
