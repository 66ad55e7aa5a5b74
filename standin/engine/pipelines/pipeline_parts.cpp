#include "standin/engine/pipelines/pipeline_parts.h"

namespace Diligent::vulkan {

VkPipeline PipelineParts::Find(const std::string& key) {
  const std::scoped_lock lock(mutex_);
  const auto found = parts_.find(key);
  return found != parts_.end() ? *found->second : VK_NULL_HANDLE;
}

bool PipelineParts::Has(const std::string& key) { return Find(key) != VK_NULL_HANDLE; }

VkPipeline PipelineParts::Get(const std::string& key, const std::function<VkPipeline()>& make) {
  if (VkPipeline part = Find(key)) {
    ++gpu_.libraryStats.partsReused;
    return part;
  }
  // Outside the lock, so that parts compile side by side. Of two threads making the same one, the first is kept.
  Owned made(gpu_, make());
  if (!made) return VK_NULL_HANDLE;
  const std::scoped_lock lock(mutex_);
  const auto [entry, isNew] = parts_.try_emplace(key, std::move(made));
  ++(isNew ? gpu_.libraryStats.partsCreated : gpu_.libraryStats.partsReused);
  return *entry->second;
}

}  // namespace Diligent::vulkan
