#pragma once

#include <Diligent/buffer.h>
#include <Diligent/pipeline_state.h>
#include <Diligent/texture.h>
#include <rex/cvar.h>
#include <rex/graphics/shader.h>

#include <array>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumabridge/src/draw/draw_statistics.h"
#include "lumabridge/src/draw/pipelines/description.h"

REX_DECLARE_FLAG(bool, lumabridge_binding_cache);

namespace lumabridge {

// The host pipelines of the game's draws, found by their description. They compile on the graphics engine's threads, so
// no call waits. What has failed is never tried again. One thread at a time uses the cache.
class PipelineCache {
 public:
  using Shader = rex::graphics::SpirvShader;

  enum class Kind { kDraw, kMotion };

  // What every pipeline reads. They must outlive the cache; a cache that only compiles needs none of them.
  struct Buffers {
    Diligent::IBufferView* guestMemory = nullptr;
    Diligent::IBuffer* systemConstants = nullptr;
    Diligent::IBuffer* boolLoopConstants = nullptr;
    Diligent::IBuffer* fetchConstants = nullptr;
    Diligent::IBuffer* motionConstants = nullptr;
  };

  // A pipeline's binding for one list of textures and samplers, written once (D111).
  struct BindingSet {
    Diligent::RefCntAutoPtr<Diligent::IShaderResourceBinding> binding;
    std::vector<Diligent::IDeviceObject*> resources;
    std::vector<Diligent::ITextureView*> textures;  // Those that the binding holds.
    uint64_t lastUsedFrame = 0;
  };

  // A pipeline with its pixel shader specialized (D146). It takes the bindings of the generic one.
  struct Variant {
    Diligent::RefCntAutoPtr<Diligent::IPipelineState> pipeline;
    bool ready = false;
    bool failed = false;
  };

  // Kept here for the draws, which choose among a pipeline's variants.
  struct Specialization {
    enum class State { kUnprepared, kNone, kPrepared };

    State state = State::kUnprepared;
    std::span<const uint32_t> table;  // The shader cache's.
    std::vector<uint32_t> masks;      // One for each word of the table, as are the values.
    std::vector<uint32_t> values;
    std::unordered_map<uint64_t, Variant> variants;
    uint64_t lastKey = 0;
    Variant* lastVariant = nullptr;
  };

  // One texture or sampler binding of a shader.
  template <typename Object>
  struct Slot {
    Diligent::IShaderResourceVariable* variable = nullptr;  // Of the entry's own binding; null when there is none.
    uint32_t index = 0;                                     // Of the same variable in every binding set.
    Object* current = nullptr;                              // What a draw last set it to, without binding sets.
  };

  struct Stage {
    const Shader* shader = nullptr;  // Null: the pipeline has no guest shader in this stage.
    Diligent::RefCntAutoPtr<Diligent::IBuffer> floatConstants;
    // In the order of the shader's analysis, once the pipeline is ready.
    std::vector<Slot<Diligent::ITextureView>> textures;
    std::vector<Slot<Diligent::ISampler>> samplers;
  };

  struct Entry {
    Diligent::RefCntAutoPtr<Diligent::IPipelineState> pipeline;
    bool ready = false;
    bool failed = false;
    Kind kind = Kind::kDraw;
    bool usesSignature = false;
    bool usesBindingSets = false;  // Else draws set the variables of `binding`.

    std::array<Stage, 2> stages;                                        // Vertex, then pixel.
    Diligent::RefCntAutoPtr<Diligent::IBuffer> previousFloatConstants;  // Of a motion pipeline's vertex stage.
    Diligent::RefCntAutoPtr<Diligent::IShaderResourceBinding> binding;

    // Written by the draws.
    uint64_t lastDrawnFrame = 0;
    bool holdsTextures = false;  // In the variables of `binding`.
    Specialization specialization;

    std::unordered_multimap<uint64_t, BindingSet> bindingSets;  // By the hash of their resources.
    BindingSet* lastBindingSet = nullptr;

    [[nodiscard]] Stage& Vertex() { return stages[0]; }
    [[nodiscard]] Stage& Pixel() { return stages[1]; }
  };

  struct Released {
    uint32_t pipelines = 0;
    uint32_t bindingSets = 0;
    uint32_t textures = 0;  // That nothing else held.
    uint64_t bytes = 0;
  };

  void Initialize(Diligent::IRenderDevice* device, const Buffers& buffers, bool linkFromParts);
  // Pipelines are made through it from now on; null for none.
  void SetDriverCache(Diligent::IPipelineStateCache* cache) { driverCache_ = cache; }

  // Starts compiling the pipeline on first use, which sets `created`. Null when it could not be created.
  Entry* Get(const PipelineDescription& description, const Shader& vertexShader, const Shader* pixelShader,
             bool* created = nullptr, Kind kind = Kind::kDraw);
  // Whether it can be drawn with now.
  [[nodiscard]] bool Ready(Entry& entry) { return entry.ready || PollEntry(entry); }

  // Null unless both shaders fit the resource signature.
  [[nodiscard]] Diligent::RefCntAutoPtr<Diligent::IPipelineState> CreateSpecialized(
      const PipelineDescription& description, Diligent::IShader* pixelShader);
  [[nodiscard]] bool VariantReady(Variant& variant);

  // `resources` has an element for each slot of the ready entry: the vertex stage's texture views, its samplers, then
  // the pixel stage's. Null when no binding could be made.
  BindingSet* BindingSetFor(Entry& entry, std::span<Diligent::IDeviceObject* const> resources, uint64_t frame,
                            bool* created = nullptr);
  // Both destroy the binding sets not used for `age` frames. The second also unbinds the textures of pipelines not
  // drawn for as long.
  uint32_t DropUnusedBindings(uint64_t frame, uint64_t age);
  Released ReleaseTextures(uint64_t frame, uint64_t age);

  [[nodiscard]] size_t PipelineCount() const { return pipelines_.size(); }
  [[nodiscard]] uint32_t SpecializedCount() const { return specializedCount_; }
  [[nodiscard]] uint32_t OnSignatureCount() const { return onSignatureCount_; }
  [[nodiscard]] uint32_t OwnLayoutCount() const { return ownLayoutCount_; }
  [[nodiscard]] uint32_t BindingSetCount() const { return bindingSetCount_; }
  [[nodiscard]] uint32_t TakeVariablesSet() { return std::exchange(variablesSet_, 0); }
  [[nodiscard]] TimedCount TakeCreationTiming() { return std::exchange(creations_, {}); }

 private:
  bool SignatureServes(const PipelineDescription& description) const;
  Diligent::RefCntAutoPtr<Diligent::IPipelineState> CreatePipeline(const PipelineDescription& description,
                                                                   const std::string& name, Kind kind,
                                                                   bool usesSignature) const;
  std::unique_ptr<Entry> CreateEntry(const PipelineDescription& description, const Shader& vertexShader,
                                     const Shader* pixelShader, Kind kind);
  void CountLayout(const Entry& entry);

  bool PollEntry(Entry& entry);
  void SetStaticVariables(Entry& entry) const;
  Diligent::RefCntAutoPtr<Diligent::IShaderResourceBinding> CreateBinding(const Entry& entry) const;
  BindingSet* CreateBindingSet(Entry& entry, std::span<Diligent::IDeviceObject* const> resources, uint64_t hash);

  Diligent::IRenderDevice* device_ = nullptr;
  Diligent::IPipelineStateCache* driverCache_ = nullptr;
  Buffers buffers_;
  Diligent::RefCntAutoPtr<Diligent::IPipelineResourceSignature> signature_;  // Null: every pipeline has its own layout.
  bool bindingSets_ = false;
  bool linkFromParts_ = false;

  uint32_t bindingSetCount_ = 0;
  uint32_t variablesSet_ = 0;
  uint32_t onSignatureCount_ = 0;
  uint32_t ownLayoutCount_ = 0;
  uint32_t specializedCount_ = 0;
  bool variantFailureLogged_ = false;
  TimedCount creations_;

  std::unordered_map<PipelineDescription, std::unique_ptr<Entry>, PipelineDescription::Hash> pipelines_;
};

}  // namespace lumabridge
