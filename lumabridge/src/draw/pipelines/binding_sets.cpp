// The pipeline cache's binding sets, and how pipelines let go of textures that they no longer draw with.
#include <xxhash.h>

#include <algorithm>

#include "lumabridge/src/draw/pipelines/pipeline_cache.h"
#include "lumabridge/src/draw/pipelines/resource_signature.h"

namespace lumabridge {
namespace {

using namespace Diligent;
using BindingSet = PipelineCache::BindingSet;
using Entry = PipelineCache::Entry;

BindingSet* FindBindingSet(Entry& entry, std::span<IDeviceObject* const> resources, uint64_t hash) {
  const auto [first, last] = entry.bindingSets.equal_range(hash);
  const auto found =
      std::find_if(first, last, [&](const auto& set) { return std::ranges::equal(set.second.resources, resources); });
  return found == last ? nullptr : &found->second;
}

// Calls `beforeDrop` with each set that goes, and gives their number.
template <typename Callback>
uint32_t DropBindingSets(Entry& entry, uint64_t frame, uint64_t age, Callback beforeDrop) {
  return static_cast<uint32_t>(std::erase_if(entry.bindingSets, [&](const auto& element) {
    const BindingSet& set = element.second;
    if (frame < set.lastUsedFrame + age) return false;
    if (entry.lastBindingSet == &set) entry.lastBindingSet = nullptr;
    beforeDrop(set);
    return true;
  }));
}

uint64_t BytesOf(const TextureDesc& texture) {
  uint64_t bytes = 0;
  for (uint32_t level = 0; level < texture.MipLevels; ++level) bytes += GetMipLevelProperties(texture, level).MipSize;
  return bytes * texture.ArraySize * texture.SampleCount;
}

// Watches textures that are about to be let go of, to tell afterwards which of them that freed.
class TextureWatch {
 public:
  void Note(const ITextureView* view) {
    if (!view) return;
    ITexture* texture = view->GetTexture();
    watched_.try_emplace(texture, Watched{RefCntWeakPtr<ITexture>(texture), BytesOf(texture->GetDesc())});
  }

  void CountFreed(PipelineCache::Released& released) const {
    for (const auto& [address, watched] : watched_) {
      if (watched.texture.IsValid()) continue;
      ++released.textures;
      released.bytes += watched.bytes;
    }
  }

 private:
  struct Watched {
    RefCntWeakPtr<ITexture> texture;
    uint64_t bytes;
  };

  std::unordered_map<const ITexture*, Watched> watched_;
};

void UnbindTextures(Entry& entry, TextureWatch& watch) {
  for (PipelineCache::Stage& stage : entry.stages) {
    for (auto& sampler : stage.samplers) sampler.current = nullptr;
    for (auto& texture : stage.textures) {
      texture.current = nullptr;
      if (!texture.variable) continue;
      watch.Note(static_cast<ITextureView*>(texture.variable->Get()));
      texture.variable->Set(nullptr);
    }
  }
  entry.holdsTextures = false;
}

}  // namespace

BindingSet* PipelineCache::BindingSetFor(Entry& entry, std::span<IDeviceObject* const> resources, uint64_t frame,
                                         bool* created) {
  if (created) *created = false;
  BindingSet* set = entry.lastBindingSet;
  if (!set || !std::ranges::equal(set->resources, resources)) {
    const uint64_t hash = XXH3_64bits(resources.data(), resources.size_bytes());
    set = FindBindingSet(entry, resources, hash);
    if (!set) {
      set = CreateBindingSet(entry, resources, hash);
      if (!set) return nullptr;
      if (created) *created = true;
    }
    entry.lastBindingSet = set;
  }
  set->lastUsedFrame = frame;
  return set;
}

BindingSet* PipelineCache::CreateBindingSet(Entry& entry, std::span<IDeviceObject* const> resources, uint64_t hash) {
  BindingSet set{.binding = CreateBinding(entry), .resources = {resources.begin(), resources.end()}};
  if (!set.binding) return nullptr;

  size_t next = 0;
  const auto bindNext = [&](SHADER_TYPE stage, const auto& slot) -> IDeviceObject* {
    IDeviceObject* object = next < resources.size() ? resources[next++] : nullptr;
    IShaderResourceVariable* variable =
        object && slot.variable ? set.binding->GetVariableByIndex(stage, slot.index) : nullptr;
    if (!variable) return nullptr;
    variable->Set(object);
    ++variablesSet_;
    return object;
  };
  for (const Stage& stage : entry.stages) {
    if (!stage.shader) continue;
    const SHADER_TYPE type = SignatureStageOf(stage.shader->Type()).type;
    for (const auto& slot : stage.textures) {
      if (IDeviceObject* view = bindNext(type, slot)) set.textures.push_back(static_cast<ITextureView*>(view));
    }
    for (const auto& slot : stage.samplers) bindNext(type, slot);
  }
  ++bindingSetCount_;
  return &entry.bindingSets.emplace(hash, std::move(set))->second;
}

uint32_t PipelineCache::DropUnusedBindings(uint64_t frame, uint64_t age) {
  uint32_t dropped = 0;
  for (const auto& [description, entry] : pipelines_) {
    if (entry) dropped += DropBindingSets(*entry, frame, age, [](const BindingSet&) {});
  }
  bindingSetCount_ -= dropped;
  return dropped;
}

PipelineCache::Released PipelineCache::ReleaseTextures(uint64_t frame, uint64_t age) {
  Released released;
  TextureWatch watch;
  for (const auto& [description, entry] : pipelines_) {
    if (!entry) continue;
    released.bindingSets += DropBindingSets(*entry, frame, age, [&](const BindingSet& set) {
      for (const ITextureView* view : set.textures) watch.Note(view);
    });
    if (entry->holdsTextures && frame >= entry->lastDrawnFrame + age) {
      UnbindTextures(*entry, watch);
      ++released.pipelines;
    }
  }
  bindingSetCount_ -= released.bindingSets;
  watch.CountFreed(released);
  return released;
}

}  // namespace lumabridge
