/*
 * Makes Vulkan pipeline caches from saved bytes and turns them back into such bytes.
 * PipelineCache::Create passes the bytes through DriverData, which lets through only data that
 * matches its hash and names the present GPU in its header; otherwise the cache starts empty.
 * GetData writes the layout that DriverData reads, so the two must change together.
 */
#include "standin/engine/pipelines/pipeline_cache.h"

#include <xxhash.h>

#include <cstddef>
#include <cstring>

#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {
namespace {

// Saved data is this hash of the driver's data, then the driver's data.
using Checksum = XXH64_hash_t;

struct DataBlob final : IDataBlob {
  const void* GetConstDataPtr() const override { return bytes.data(); }
  size_t GetSize() const override { return bytes.size(); }

  std::vector<std::byte> bytes;
};

// Empty unless it is whole and from this GPU and driver.
std::span<const std::byte> DriverData(std::span<const std::byte> saved, const VkPhysicalDeviceProperties& gpu) {
  Checksum checksum;
  VkPipelineCacheHeaderVersionOne header;
  // Bounds both copies below and sends null data of size 0 away early. The least that passes is 40
  // bytes: 8 of hash and 32 of header.
  if (saved.size() < sizeof(checksum) + sizeof(header)) return {};
  const std::span<const std::byte> data = saved.subspan(sizeof(checksum));
  // Copied rather than cast, as the caller's bytes may have no particular alignment.
  std::memcpy(&checksum, saved.data(), sizeof(checksum));
  if (checksum != XXH3_64bits(data.data(), data.size())) return {};

  std::memcpy(&header, data.data(), sizeof(header));
  // A damaged file may hold a version that the enumeration lacks, which may not be read as one.
  uint32_t version = 0;
  std::memcpy(&version, data.data() + offsetof(VkPipelineCacheHeaderVersionOne, headerVersion), sizeof(version));
  const bool ours = version == VK_PIPELINE_CACHE_HEADER_VERSION_ONE && header.vendorID == gpu.vendorID &&
                    header.deviceID == gpu.deviceID &&
                    std::memcmp(header.pipelineCacheUUID, gpu.pipelineCacheUUID, VK_UUID_SIZE) == 0;
  return ours ? data : std::span<const std::byte>();
}

}  // namespace

RefCntAutoPtr<PipelineCache> PipelineCache::Create(std::shared_ptr<Gpu> gpu, const PipelineStateCacheCreateInfo& info) {
  const LogicalDevice& vk = gpu->vk;
  const std::span<const std::byte> data =
      DriverData({static_cast<const std::byte*>(info.pCacheData), info.CacheDataSize}, vk.Caps().properties);
  // Only refused data is reported; a caller that gives none gets its empty cache without a
  // message.
  if (data.empty() && info.CacheDataSize != 0) {
    Report(DEBUG_MESSAGE_SEVERITY_INFO,
           "the saved pipeline cache is damaged or another driver's: starting an empty one", "PipelineCache::Create");
  }
  const VkPipelineCacheCreateInfo create{.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO,
                                         .initialDataSize = data.size(),
                                         .pInitialData = data.data()};
  RefCntAutoPtr<PipelineCache> cache = new PipelineCache;
  // Uses `gpu` before the next line moves it away. `vk` stays valid, as the cache then holds the
  // same Gpu.
  cache->handle_ = {*gpu, vk.Make(vk.vkCreatePipelineCache, create, "creating a pipeline cache")};
  cache->gpu_ = std::move(gpu);
  return cache->handle_ ? cache : nullptr;
}

void PipelineCache::GetData(IDataBlob** data) {
  *data = nullptr;
  const LogicalDevice& vk = gpu_->vk;
  size_t size = 0;
  if (!Succeeded(vk.vkGetPipelineCacheData(vk.Handle(), *handle_, &size, nullptr), "measuring a pipeline cache"))
    return;

  RefCntAutoPtr<DataBlob> blob = new DataBlob;
  blob->bytes.resize(sizeof(Checksum) + size);
  std::byte* driverData = blob->bytes.data() + sizeof(Checksum);
  // A cache that has grown meanwhile gives as much as fits, which is valid data too.
  if (!Succeeded(vk.vkGetPipelineCacheData(vk.Handle(), *handle_, &size, driverData), "reading a pipeline cache"))
    return;
  // The second call has set `size` to what it wrote, so the hash covers just those bytes and the
  // resize below cuts off any unused tail.
  const Checksum checksum = XXH3_64bits(driverData, size);
  std::memcpy(blob->bytes.data(), &checksum, sizeof(checksum));
  blob->bytes.resize(sizeof(checksum) + size);
  *data = blob.Detach();
}

}  // namespace Diligent::vulkan
