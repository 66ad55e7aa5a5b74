/*
 * Creates host pipelines on demand and brings each to the point where a draw can use it.
 * Initialize comes first and sets up the device, the shared buffers and, if enabled, one resource
 * signature for the game's pipelines. Get then finds an entry by its description or starts
 * compiling one, and Ready polls it through PollEntry until compilation ends, when the binding and
 * its texture and sampler slots are filled in. Pipelines that the signature does not serve carry a
 * layout of their own, so most steps here have two forms. Specialized variants follow a shorter
 * path and are kept by the caller.
 */
#include "lumabridge/src/draw/pipelines/pipeline_cache.h"

#include <Diligent/render_device.h>
#include <rex/logging.h>

#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/draw/pipelines/resource_signature.h"
#include "lumabridge/src/draw/stopwatch.h"
#include "lumabridge/src/flags.h"

REX_DEFINE_FLAG(bool, lumabridge_binding_cache, true, lumabridge::kFlagCategory,
                "Each set of textures and samplers a pipeline draws with keeps a shader resource binding of its own, "
                "written once, instead of a descriptor set written at every commit (read at startup, D111)");

namespace lumabridge {
namespace {

using namespace Diligent;
using Entry = PipelineCache::Entry;
using Kind = PipelineCache::Kind;

constexpr uint64_t kFloatConstantBytes = 4 * sizeof(float);

// Zero stands in the log for a stage without a guest shader.
uint64_t HashOf(const PipelineCache::Shader* shader) { return shader ? shader->Hash() : 0; }

// A shader need not use every block, and a cache that only compiles is given no buffers, so either
// side may be null and is then skipped.
void Set(IShaderResourceVariable* variable, IDeviceObject* object) {
  if (variable && object) variable->Set(object);
}

// `owner` is the signature, or a pipeline with a layout of its own.
template <typename Owner>
void SetSharedBuffers(Owner& owner, SHADER_TYPE stage, const PipelineCache::Buffers& buffers) {
  Set(owner.GetStaticVariableByName(stage, shader_block::kSharedMemory), buffers.guestMemory);
  Set(owner.GetStaticVariableByName(stage, shader_block::kSystemConstants), buffers.systemConstants);
  Set(owner.GetStaticVariableByName(stage, shader_block::kBoolLoopConstants), buffers.boolLoopConstants);
  Set(owner.GetStaticVariableByName(stage, shader_block::kFetchConstants), buffers.fetchConstants);
}

// Lists what is set once on the pipeline itself; a resource not named here, such as a texture,
// takes the layout's default type. A motion pipeline's pixel stage reads only the motion
// constants. A draw with both stages thus lists 10 variables, one without a pixel shader 5, and a
// motion pipeline 7.
std::vector<ShaderResourceVariableDesc> StaticVariablesOfOwnLayout(Kind kind, bool hasPixelShader) {
  using namespace shader_block;
  std::vector<ShaderResourceVariableDesc> variables;
  for (const char* name : {kSharedMemory, kSystemConstants, kFloatConstants, kBoolLoopConstants, kFetchConstants}) {
    variables.push_back({SHADER_TYPE_VERTEX, name});
    if (hasPixelShader && kind == Kind::kDraw) variables.push_back({SHADER_TYPE_PIXEL, name});
  }
  if (kind == Kind::kMotion) {
    variables.push_back({SHADER_TYPE_VERTEX, kPreviousFloatConstants});
    variables.push_back({SHADER_TYPE_PIXEL, kMotionConstants});
  }
  return variables;
}

// A mutable variable is meant to be set once in a binding, which suits sets that are written once.
// Without them, draws keep changing the variables of one binding, which calls for dynamic ones.
SHADER_RESOURCE_VARIABLE_TYPE TextureVariableType(bool bindingSets) {
  return bindingSets ? SHADER_RESOURCE_VARIABLE_TYPE_MUTABLE : SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC;
}

RefCntAutoPtr<IBuffer> MakeFloatConstants(IRenderDevice* device, const char* name,
                                          const PipelineCache::Shader* shader) {
  const uint32_t count = shader ? shader->Analysis().floatConstantCount : 0;
  // A buffer cannot be empty, so a shader with no float constants, or no shader at all, still gets
  // room for one: 16 bytes. Three constants take 48.
  return MakeConstantBuffer(device, name, kFloatConstantBytes * std::max(count, 1u));
}

// Each shader is renamed by itself, so a pipeline with a layout of its own can have a stage of either kind.
template <typename Object>
PipelineCache::Slot<Object> FindSlot(IShaderResourceBinding& binding, SHADER_TYPE stage, const std::string& placeName,
                                     const std::string& translatorName) {
  IShaderResourceVariable* variable = binding.GetVariableByName(stage, placeName.c_str());
  // The place name of the signature is tried first, then the name that the translator gave.
  if (!variable) variable = binding.GetVariableByName(stage, translatorName.c_str());
  // Index 0 is also a real index, so only a null variable tells that the shader's binding was not
  // found.
  return {.variable = variable, .index = variable ? variable->GetIndex() : 0};
}

// Appends to the lists, so it may run only once for a stage. The list's size before each addition
// is the place number: the first texture gets place 0. A binding that is not found still takes its
// slot, which keeps slot and analysis order in step.
void FindSlots(IShaderResourceBinding& binding, PipelineCache::Stage& stage) {
  const SignatureStage& names = SignatureStageOf(stage.shader->Type());
  for (const auto& texture : stage.shader->Analysis().textureBindings) {
    stage.textures.push_back(
        FindSlot<ITextureView>(binding, names.type, names.TextureName(stage.textures.size()), texture.Name()));
  }
  for (const auto& sampler : stage.shader->Analysis().samplerBindings) {
    stage.samplers.push_back(
        FindSlot<ISampler>(binding, names.type, names.SamplerName(stage.samplers.size()), sampler.Name()));
  }
}

}  // namespace

void PipelineCache::Initialize(IRenderDevice* device, const Buffers& buffers, bool linkFromParts) {
  device_ = device;
  buffers_ = buffers;
  // Copied once, because the variable types chosen from it are fixed in the signature and in every
  // pipeline made later.
  bindingSets_ = REX_FLAG(lumabridge_binding_cache);
  linkFromParts_ = linkFromParts;
  // Without a signature, from here or after the failure below, SignatureServes is false for
  // everything. Pipelines then get their own layouts and no specialized ones are made.
  if (!REX_FLAG(lumabridge_resource_signature)) return;

  signature_ = CreateGameSignature(device, TextureVariableType(bindingSets_));
  if (!signature_) {
    rex::LogError(
        "[lumabridge] could not create the game pipelines' resource signature (D131); each pipeline gets its own "
        "layout");
    return;
  }
  // The shared buffers must be in place before CreateBinding makes a binding, since a binding
  // takes over the static variables as they are at that moment.
  for (const SignatureStage& stage : kSignatureStages) SetSharedBuffers(*signature_, stage.type, buffers_);
  const auto& [vertex, pixel] = kSignatureStages;
  rex::LogInfo(
      "[lumabridge] game pipelines: one resource signature, {} textures and {} samplers per pixel shader, {} and {} "
      "per vertex shader (D131)",
      pixel.textureCount, pixel.samplerCount, vertex.textureCount, vertex.samplerCount);
}

// The shaders and `kind` are not looked at when the description is already known, so a description
// must come with the same ones each time. The entry keeps pointers to both shaders, which must
// outlive it. Entries are held by pointer and stay where they are as the map grows.
Entry* PipelineCache::Get(const PipelineDescription& description, const Shader& vertexShader, const Shader* pixelShader,
                          bool* created, Kind kind) {
  // The place is taken before the entry exists. If creation fails, the null stays there, and later
  // calls return it without trying again.
  const auto [place, isNew] = pipelines_.try_emplace(description);
  std::unique_ptr<Entry>& entry = place->second;
  if (isNew) {
    const Stopwatch stopwatch;
    entry = CreateEntry(description, vertexShader, pixelShader, kind);
    creations_.Add(stopwatch.Milliseconds());
  }
  if (created) *created = isNew && entry;
  return entry.get();
}

// The pipeline is not entered in the map. It has to use the signature, because only then does it
// accept the bindings made for the generic pipeline.
RefCntAutoPtr<IPipelineState> PipelineCache::CreateSpecialized(const PipelineDescription& description,
                                                               IShader* pixelShader) {
  PipelineDescription specialized = description;
  specialized.pixelShader = pixelShader;
  if (!SignatureServes(specialized)) return nullptr;

  const Stopwatch stopwatch;
  auto pipeline = CreatePipeline(specialized, fmt::format("Lumabridge specialized pipeline {}", specializedCount_ + 1),
                                 Kind::kDraw, true);
  // Only successes are counted, so a failed attempt's number is used again in the next name, while
  // its time is still added below.
  if (pipeline) ++specializedCount_;
  creations_.Add(stopwatch.Milliseconds());
  return pipeline;
}

bool PipelineCache::VariantReady(Variant& variant) {
  // A settled variant is not polled again. One that failed or has no pipeline answers false here.
  if (variant.ready || variant.failed || !variant.pipeline) return variant.ready;
  const PIPELINE_STATE_STATUS status = variant.pipeline->GetStatus();
  if (status == PIPELINE_STATE_STATUS_COMPILING) return false;
  variant.ready = status == PIPELINE_STATE_STATUS_READY;
  // Whatever is neither compiling nor ready counts as failed, for good.
  variant.failed = !variant.ready;
  if (variant.failed && !std::exchange(variantFailureLogged_, true)) {
    rex::LogWarning("[lumabridge] {} failed to compile; its draws keep the generic pipeline (D146; not logged again)",
                    variant.pipeline->GetDesc().Name);
  }
  return variant.ready;
}

bool PipelineCache::SignatureServes(const PipelineDescription& description) const {
  return signature_ && FitsGameSignature(description.vertexShader) && FitsGameSignature(description.pixelShader);
}

RefCntAutoPtr<IPipelineState> PipelineCache::CreatePipeline(const PipelineDescription& description,
                                                            const std::string& name, Kind kind,
                                                            bool usesSignature) const {
  GraphicsPipelineStateCreateInfo info;
  info.PSODesc.Name = name.c_str();
  // The layout names blocks that a shader may not use, and missing ones must not count as errors.
  // Compilation goes on after the call returns, which is why PollEntry and VariantReady ask for
  // the status.
  info.Flags = PSO_CREATE_FLAG_IGNORE_MISSING_VARIABLES | PSO_CREATE_FLAG_ASYNCHRONOUS;
  info.pPSOCache = driverCache_;
  info.GraphicsPipeline = ToGraphicsPipelineDesc(description);
  info.pVS = description.vertexShader;
  info.pPS = description.pixelShader;

  // The create call reads these through pointers, so both are declared outside the branches to
  // live until then.
  IPipelineResourceSignature* const signature = signature_;
  std::vector<ShaderResourceVariableDesc> variables;
  if (usesSignature) {
    info.ppResourceSignatures = &signature;
    info.ResourceSignaturesCount = 1;
    // Linking from parts is asked for only with the shared signature.
    if (linkFromParts_) info.Flags |= PSO_CREATE_FLAG_LINK_FROM_PARTS;
  } else {
    variables = StaticVariablesOfOwnLayout(kind, description.pixelShader != nullptr);
    // Motion pipelines have no binding sets, so their textures stay dynamic even when the draws'
    // are mutable.
    info.PSODesc.ResourceLayout = {.DefaultVariableType = TextureVariableType(bindingSets_ && kind == Kind::kDraw),
                                   .Variables = variables.data(),
                                   .NumVariables = static_cast<uint32_t>(variables.size())};
  }

  RefCntAutoPtr<IPipelineState> pipeline;
  device_->CreateGraphicsPipelineState(info, &pipeline);
  return pipeline;
}

std::unique_ptr<Entry> PipelineCache::CreateEntry(const PipelineDescription& description, const Shader& vertexShader,
                                                  const Shader* pixelShader, Kind kind) {
  const bool isDraw = kind == Kind::kDraw;
  // Get has already taken the new place in the map, so the first pipeline is number 1.
  const std::string name = fmt::format("Lumabridge {} pipeline {}", isDraw ? "draw" : "motion", pipelines_.size());
  auto entry = std::make_unique<Entry>();
  entry->kind = kind;
  entry->usesSignature = isDraw && SignatureServes(description);
  entry->usesBindingSets = isDraw && bindingSets_;
  entry->pipeline = CreatePipeline(description, name, kind, entry->usesSignature);
  entry->Vertex() = {&vertexShader, MakeFloatConstants(device_, "Lumabridge VS float constants", &vertexShader)};
  // Without a pixel shader this still makes a 16-byte buffer, so the check below needs no special
  // case for it.
  entry->Pixel() = {pixelShader, MakeFloatConstants(device_, "Lumabridge PS float constants", pixelShader)};
  if (!isDraw)
    entry->previousFloatConstants =
        MakeFloatConstants(device_, "Lumabridge VS float constants, last frame", &vertexShader);

  const bool hasBuffers =
      entry->Vertex().floatConstants && entry->Pixel().floatConstants && (isDraw || entry->previousFloatConstants);
  // This catches only what fails at once. A compile error shows up later, in PollEntry.
  if (!entry->pipeline || !hasBuffers) {
    rex::LogError("[lumabridge] could not create {} (VS {:016X}, PS {:016X})", name, vertexShader.Hash(),
                  HashOf(pixelShader));
    return nullptr;
  }
  if (isDraw) CountLayout(*entry);
  return entry;
}

// Called for draw pipelines only. Own layouts are counted only while there is a signature they
// could have used, and just the first is logged.
void PipelineCache::CountLayout(const Entry& entry) {
  if (entry.usesSignature) {
    ++onSignatureCount_;
  } else if (signature_ && ++ownLayoutCount_ == 1) {
    const auto& [vertex, pixel] = entry.stages;
    rex::LogWarning(
        "[lumabridge] {} has a layout of its own: VS {:016X} or PS {:016X} has more textures or samplers than the game "
        "pipelines' resource signature (D131)",
        entry.pipeline->GetDesc().Name, HashOf(vertex.shader), HashOf(pixel.shader));
  }
}

// Runs until the entry is ready or has failed; after that, Ready answers without any work. The
// order matters: static variables, then the binding that takes them over, then the slots that
// point into the binding. `ready` comes last, so a ready entry has all three.
bool PipelineCache::PollEntry(Entry& entry) {
  if (entry.failed) return false;
  const PIPELINE_STATE_STATUS status = entry.pipeline->GetStatus();
  if (status == PIPELINE_STATE_STATUS_COMPILING) return false;

  const char* name = entry.pipeline->GetDesc().Name;
  if (status != PIPELINE_STATE_STATUS_READY) {
    rex::LogError("[lumabridge] {} failed to compile (VS {:016X}, PS {:016X})", name, HashOf(entry.Vertex().shader),
                  HashOf(entry.Pixel().shader));
    entry.failed = true;
    return false;
  }
  // On the signature these were set once in Initialize.
  if (!entry.usesSignature) SetStaticVariables(entry);
  entry.binding = CreateBinding(entry);
  if (!entry.binding) {
    rex::LogError("[lumabridge] {}: no shader resource binding", name);
    entry.failed = true;
    return false;
  }
  for (Stage& stage : entry.stages) {
    if (stage.shader) FindSlots(*entry.binding, stage);
  }
  entry.ready = true;
  return true;
}

void PipelineCache::SetStaticVariables(Entry& entry) const {
  IPipelineState& pipeline = *entry.pipeline;
  for (const Stage& stage : entry.stages) {
    // A motion pipeline's pixel stage can have no guest shader; its one block is set after the
    // loop.
    if (!stage.shader) continue;
    const SHADER_TYPE type = SignatureStageOf(stage.shader->Type()).type;
    SetSharedBuffers(pipeline, type, buffers_);
    Set(pipeline.GetStaticVariableByName(type, shader_block::kFloatConstants), stage.floatConstants);
  }
  if (entry.kind == Kind::kMotion) {
    Set(pipeline.GetStaticVariableByName(SHADER_TYPE_VERTEX, shader_block::kPreviousFloatConstants),
        entry.previousFloatConstants);
    Set(pipeline.GetStaticVariableByName(SHADER_TYPE_PIXEL, shader_block::kMotionConstants), buffers_.motionConstants);
  }
}

// Float constants differ for each pipeline. With a layout of its own they are static variables of
// the pipeline and come along with the rest, but the signature is shared, so there they are set in
// each binding. Null when the engine makes no binding, which PollEntry turns into a failed entry.
RefCntAutoPtr<IShaderResourceBinding> PipelineCache::CreateBinding(const Entry& entry) const {
  RefCntAutoPtr<IShaderResourceBinding> binding;
  if (!entry.usesSignature) {
    // The second argument copies the static variables into the binding.
    entry.pipeline->CreateShaderResourceBinding(&binding, true);
    return binding;
  }
  signature_->CreateShaderResourceBinding(&binding, true);
  for (const Stage& stage : entry.stages) {
    if (!binding || !stage.shader) continue;
    Set(binding->GetVariableByName(SignatureStageOf(stage.shader->Type()).type, shader_block::kFloatConstants),
        stage.floatConstants);
  }
  return binding;
}

}  // namespace lumabridge
