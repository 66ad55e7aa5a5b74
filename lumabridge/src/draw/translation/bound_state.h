#pragma once

#include <optional>

#include "lumabridge/src/draw/translation/recorded_context.h"

namespace lumabridge {

// What the draws have left set on the immediate context, so that the next one sets only what differs.
class BoundState {
 public:
  explicit BoundState(RecordedContext& context) : context_(context) {}

  // For when something else has used the context.
  void Forget();

  void SetRenderTargets(const TargetViews& views);
  void SetPipelineState(Diligent::IPipelineState* pipeline);
  // Both say whether the resources differ from those committed last.
  bool Commit(const PipelineCache::BindingSet& set);
  bool Commit(const PipelineCache::Entry& pipeline, bool variablesChanged);
  void SetViewportAndScissor(const Diligent::Viewport& viewport, const Diligent::Rect& scissor);

 private:
  RecordedContext& context_;
  std::optional<TargetViews> targets_;
  const Diligent::IPipelineState* pipeline_ = nullptr;
  const Diligent::IShaderResourceBinding* committed_ = nullptr;
  std::optional<Diligent::Viewport> viewport_;
  std::optional<Diligent::Rect> scissor_;
};

}  // namespace lumabridge
