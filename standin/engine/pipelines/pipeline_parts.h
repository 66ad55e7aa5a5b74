#pragma once

#include <string>
#include <unordered_map>

#include "standin/engine/core/gpu.h"

namespace Diligent::vulkan {

// The graphics pipeline libraries made for one layout, by the state that went into each. For any thread.
class PipelineParts {
 public:
  explicit PipelineParts(Gpu& gpu) : gpu_(gpu) {}

  bool Has(const std::string& key);
  // The part, from `make` when there is none yet. Null when that fails.
  VkPipeline Get(const std::string& key, const std::function<VkPipeline()>& make);

 private:
  VkPipeline Find(const std::string& key);

  Gpu& gpu_;
  std::mutex mutex_;
  std::unordered_map<std::string, Owned<VkPipeline>> parts_;
};

}  // namespace Diligent::vulkan
