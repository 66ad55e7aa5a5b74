#pragma once

#include "standin/engine/core/thread_pool.h"
#include "standin/engine/pipelines/graphics_state.h"
#include "standin/engine/pipelines/pipeline_cache.h"
#include "standin/engine/pipelines/signature.h"

namespace Diligent::vulkan {

class Pipeline final : public IPipelineState {
 public:
  // What a device lends to the making of its pipelines.
  struct Workshop {
    std::shared_ptr<Gpu> gpu;
    Placeholders& placeholders;
    ThreadPool* threads;  // Null without asynchronous compilation.
  };

  static RefCntAutoPtr<Pipeline> Create(const Workshop& workshop, const GraphicsPipelineStateCreateInfo& info);
  static RefCntAutoPtr<Pipeline> Create(const Workshop& workshop, const ComputePipelineStateCreateInfo& info);

  const PipelineStateDesc& GetDesc() const override { return desc_; }
  PIPELINE_STATE_STATUS GetStatus(bool waitForCompletion) override;
  IShaderResourceVariable* GetStaticVariableByName(SHADER_TYPE stage, const char* name) override;
  void CreateShaderResourceBinding(IShaderResourceBinding** binding, bool initStaticResources) override;

  // Null unless ready. It changes when the whole pipeline replaces the linked one.
  VkPipeline Handle() const { return handle_.load(std::memory_order_acquire); }
  const Signature& GetSignature() const { return *signature_; }
  bool IsGraphics() const { return graphics_.has_value(); }
  const PassFormats& Formats() const { return graphics_->Formats(); }
  bool UsesScissor() const { return usesScissor_; }

 private:
  struct Stage {
    RefCntAutoPtr<Shader> shader;
    std::vector<uint32_t> bindings;
  };
  class Modules;

  Pipeline(std::shared_ptr<Gpu> gpu, const PipelineStateCreateInfo& info);
  ~Pipeline() override;
  bool ChooseLayout(const Workshop& workshop, const PipelineStateCreateInfo& info,
                    std::span<const RefCntAutoPtr<Shader>> shaders);
  bool Start(ThreadPool* threads, PSO_CREATE_FLAGS flags);

  // Runs once, on the first thread to ask; others wait for it.
  void Compile();
  VkPipeline MakeWhole() const;
  VkPipeline MakeGraphics(const VkGraphicsPipelineCreateInfo& info) const;

  std::span<const Stage> StagesOf(Part part) const;
  std::string KeyOf(Part part) const;
  VkPipeline MakePart(Part part) const;
  VkPipeline Link();
  void ReplaceLinked();

  std::shared_ptr<Gpu> gpu_;
  std::string name_;
  PipelineStateDesc desc_;
  RefCntAutoPtr<PipelineCache> cache_;
  RefCntAutoPtr<Signature> signature_;
  std::vector<Stage> stages_;  // The vertex or compute shader first.
  std::optional<GraphicsState> graphics_;
  bool usesScissor_ = false;
  bool linksFromParts_ = false;  // Cleared by Compile when that fails.

  std::once_flag compiled_;
  std::atomic<VkPipeline> handle_ = VK_NULL_HANDLE;
  std::atomic<PIPELINE_STATE_STATUS> status_ = PIPELINE_STATE_STATUS_COMPILING;
};

}  // namespace Diligent::vulkan
