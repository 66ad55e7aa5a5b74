#pragma once

#include <list>
#include <string>
#include <vector>

#include "lumabridge/src/post/temporal/fidelity_fx_api.h"

namespace test {

// Stands for the FidelityFX library while it lives. It records real Vulkan commands, so the validation layer checks the
// images and their states: an upscale is a bilinear enlargement, and a generated frame is the presented one with a
// marker along its left edge. A request that does not fit its context is refused with kInvalidRequest.
class FakeFidelityFx : public lumabridge::ffx::Library {
 public:
  using Context = lumabridge::ffx::Context;
  using ReturnCode = lumabridge::ffx::ReturnCode;

  static constexpr ReturnCode kInvalidRequest = 6;
  static constexpr uint32_t kMarkerWidth = 8;
  static constexpr uint32_t kMarker = 0xFFFF00FF;  // Magenta, whatever the order of the channels.

  FakeFidelityFx();
  ~FakeFidelityFx() override;

  bool HasEntryPoint(std::string_view name) const override { return name != missingEntryPoint; }
  ReturnCode CreateContext(Context& context, const lumabridge::ffx::UpscaleContextDesc& desc) override;
  ReturnCode CreateContext(Context& context, const lumabridge::ffx::FrameGenerationContextDesc& desc) override;
  void DestroyContext(Context context) override;
  void Configure(Context, const lumabridge::ffx::DebugConfiguration& configuration) override { debug = configuration; }
  void Configure(Context, const lumabridge::ffx::FrameGenerationConfiguration& configuration) override;
  ReturnCode Dispatch(Context context, const lumabridge::ffx::UpscaleDispatch& dispatch) override;
  ReturnCode Dispatch(Context context, const lumabridge::ffx::PrepareDispatch& dispatch) override;
  ReturnCode Dispatch(Context context, const lumabridge::ffx::FrameGenerationDispatch& dispatch) override;
  const char* QueryVersionName(Context) override { return "test"; }

  [[nodiscard]] size_t LiveContexts() const { return contexts_.size(); }

  std::string missingEntryPoint;
  ReturnCode creationResult = lumabridge::ffx::kOk;
  ReturnCode dispatchResult = lumabridge::ffx::kOk;  // Of upscales and generated frames.

  // What it was handed.
  std::vector<lumabridge::ffx::UpscaleContextDesc> upscaleContexts;
  std::vector<lumabridge::ffx::UpscaleDispatch> upscales;
  std::vector<lumabridge::ffx::PrepareDispatch> prepares;
  std::vector<lumabridge::ffx::FrameGenerationConfiguration> configurations;
  std::vector<lumabridge::ffx::FrameGenerationDispatch> generations;
  lumabridge::ffx::DebugConfiguration debug;

 private:
  struct Instance {
    lumabridge::ffx::VulkanBackEnd backEnd;
    lumabridge::ffx::Size render;
    lumabridge::ffx::Size output;
  };

  ReturnCode Create(Context& context, const Instance& instance);

  std::list<Instance> contexts_;
};

}  // namespace test
