/*
 * Converts guest textures to host textures with compute shaders: dispatches read the guest memory
 * buffer and write a scratch buffer, and copies then move the result into the levels and slices of
 * the texture. Initialize fills a table of pipelines that CanLoad and LoadLevels index by shader,
 * so without it every load is refused. LoadLevels plans a load, gets the scratch buffer and the
 * views of the source, and hands it all to the record queue as one LoadWork. Successive loads
 * share the scratch buffer, so the dispatches and copies of one load have to stay together.
 */
#include "lumabridge/src/resources/texture_loader.h"

#include <Diligent/device_context.h>
#include <Diligent/render_device.h>
#include <rex/logging.h>

#include <bit>
#include <string>

#include "base/bytes.h"
#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/draw/spirv/naming.h"
#include "lumabridge/src/record_queue.h"
#include "lumabridge/src/resources/guest_memory.h"
#include "lumabridge/src/resources/texture_load_plan.h"

namespace lumabridge {

using namespace Diligent;

namespace {

// NamedSpirv writes these names into the shaders and MakePipeline looks the variables up by them,
// so both have to use the same constants.
constexpr const char* kDestinationName = "XeTextureLoadDest";
constexpr const char* kSourceName = "XeTextureLoadSource";
constexpr const char* kConstantsName = "XeTextureLoadConstants";

// A floor of 4 MiB, so that a run of small loads does not replace the buffer at each power of two.
constexpr uint64_t kSmallestScratch = 4 << 20;
constexpr uint64_t kLargestScratch = uint64_t{1} << 31;  // The shaders' offsets have 32 bits.
constexpr uint32_t kSourceAlignment = 16;                // The largest guest block.
constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;

std::vector<uint32_t> NamedSpirv(rex::graphics::LoadShader shader) {
  static const std::array<SpirvRename, 3> kNames{{{.set = 0, .binding = 0, .name = kDestinationName},
                                                  {.set = 1, .binding = 0, .name = kSourceName},
                                                  {.kind = SpirvRename::Kind::PushConstants, .name = kConstantsName}}};
  return PatchSpirv(rex::graphics::GetLoadShaderSpirv(shader), kNames);
}

}  // namespace

// One load. It holds all that it needs, because it may run after the scratch buffer was replaced or the texture freed.
struct TextureLoader::LoadWork {
  // A copy whose references keep the state and the binding alive. The binding owns the three
  // variables, so their plain pointers stay valid with it.
  LoadPipeline pipeline;
  RefCntAutoPtr<IBuffer> scratch;
  RefCntAutoPtr<IBufferView> baseView;
  RefCntAutoPtr<IBufferView> mipsView;
  RefCntAutoPtr<ITexture> texture;
  LoadPlan plan;

  void operator()(IDeviceContext* context) const {
    context->SetPipelineState(pipeline.state);
    // Loads with the same shader share one binding, and the scratch buffer may have been replaced
    // since the last of them, so the destination is set anew.
    pipeline.destination->Set(scratch->GetDefaultView(BUFFER_VIEW_UNORDERED_ACCESS));
    for (const LoadDispatch& dispatch : plan.dispatches) {
      pipeline.source->Set(dispatch.isBase ? baseView : mipsView);
      // The count is in 32-bit words, not bytes: constants of 48 bytes would count 12.
      pipeline.constants->SetInlineConstants(&dispatch.constants, 0, sizeof(dispatch.constants) / sizeof(uint32_t));
      // Has to follow the changes above and be repeated for each dispatch, because the source can
      // switch between the base level and the mips.
      context->CommitShaderResources(pipeline.binding, kTransition);
      context->DispatchCompute(dispatch.groups);
    }
    for (const LoadCopy& copy : plan.copies) {
      // With a source buffer set, UpdateTexture copies on the GPU, and the offset counts from the
      // start of the scratch buffer.
      const TextureSubResData data{.pSrcBuffer = scratch,
                                   .SrcOffset = copy.sourceOffset,
                                   .Stride = copy.rowStride,
                                   .DepthStride = copy.depthStride};
      context->UpdateTexture(texture, copy.level, copy.slice, copy.box, data, kTransition, kTransition);
    }
    // A draw whose bindings did not change commits nothing, and would find the texture still a copy's destination.
    const StateTransitionDesc readable{texture, RESOURCE_STATE_SHADER_RESOURCE};
    context->TransitionResourceStates(1, &readable);
  }
};

// The shader's enum value is the slot, so the order of the list does not matter. A shader that
// fails leaves its slot empty and the others usable.
void TextureLoader::Initialize() {
  for (const rex::graphics::LoadShaderInfo& info : rex::graphics::LoadShaders()) {
    pipelines_[static_cast<size_t>(info.shader)] = MakePipeline(info);
  }
}

// Each failure returns an empty pipeline rather than a partial one. CanLoad relies on this: it
// tests the state alone.
TextureLoader::LoadPipeline TextureLoader::MakePipeline(const rex::graphics::LoadShaderInfo& info) const {
  const std::string name(info.name);
  const auto shader =
      MakeShader(device_, GlslStage::kCompute, NamedSpirv(info.shader), name.c_str(), Samplers::kSeparate);
  if (!shader) {
    rex::LogError("[lumabridge] texture load shader {}: DiligentCore did not accept it", name);
    return {};
  }

  const std::string pipelineName = "Lumabridge " + name;
  ComputePipelineStateCreateInfo createInfo;
  createInfo.PSODesc.Name = pipelineName.c_str();
  // Dynamic variables may be set again after a commit, which LoadWork does between dispatches.
  createInfo.PSODesc.ResourceLayout.DefaultVariableType = SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC;
  createInfo.pCS = shader;
  LoadPipeline pipeline;
  device_->CreateComputePipelineState(createInfo, &pipeline.state);
  if (!pipeline.state) {
    rex::LogError("[lumabridge] texture load pipeline {}: DiligentCore did not create it", name);
    return {};
  }

  pipeline.state->CreateShaderResourceBinding(&pipeline.binding, true);
  if (pipeline.binding) {
    pipeline.destination = pipeline.binding->GetVariableByName(SHADER_TYPE_COMPUTE, kDestinationName);
    pipeline.source = pipeline.binding->GetVariableByName(SHADER_TYPE_COMPUTE, kSourceName);
    pipeline.constants = pipeline.binding->GetVariableByName(SHADER_TYPE_COMPUTE, kConstantsName);
  }
  // The lookup gives null for a name that the shader lacks, and LoadWork uses all three without a
  // check.
  if (!pipeline.destination || !pipeline.source || !pipeline.constants) {
    rex::LogError("[lumabridge] texture load pipeline {}: resources not found by name", name);
    return {};
  }
  return pipeline;
}

bool TextureLoader::CanLoad(const HostFormat& host) const {
  return host.loadShader != rex::graphics::LoadShader::None && pipelines_[static_cast<size_t>(host.loadShader)].state;
}

// Nothing is queued when this returns no value or 0; 0 means that the plan needs no scratch bytes,
// which is not a failure.
std::optional<uint64_t> TextureLoader::LoadLevels(ITexture* texture, const rex::graphics::TextureKey& key,
                                                  const rex::graphics::TextureLayout& layout, const HostFormat& host,
                                                  TextureParts parts) {
  if (!CanLoad(host)) return std::nullopt;
  LoadWork work{.pipeline = pipelines_[static_cast<size_t>(host.loadShader)],
                .texture = texture,
                .plan = PlanTextureLoad(key, layout, host, parts)};
  const uint64_t bytes = work.plan.scratchBytes;
  if (bytes == 0) return 0;

  if (!ReserveScratch(bytes)) return std::nullopt;
  work.scratch = scratch_;
  if (parts.base) work.baseView = SourceView(key.baseAddress, layout.base.dataExtentBytes);
  // A texture whose only level is the base has no mips to read, so asking for them is no error and
  // needs no view.
  const bool mips = parts.mips && layout.maxLevel > 0;
  if (mips) work.mipsView = SourceView(key.mipAddress, layout.mipsTotalExtentBytes);
  if ((parts.base && !work.baseView) || (mips && !work.mipsView)) return std::nullopt;

  guestMemory_.TransitionForDraw();
  recordQueue_.Run(std::move(work));
  return bytes;
}

// Sizes go up to the next power of two: 5 MiB gives a buffer of 8 MiB. The limit is tested before
// the rounding, so the result cannot exceed 2 GiB. Work already queued keeps its own reference to
// the buffer replaced here.
bool TextureLoader::ReserveScratch(uint64_t bytes) {
  if (scratch_ && scratch_->GetDesc().Size >= bytes) return true;
  if (bytes > kLargestScratch) return false;
  device_->CreateBuffer({.Name = "Lumabridge texture load",
                         .Size = std::max(kSmallestScratch, std::bit_ceil(bytes)),
                         .BindFlags = BIND_UNORDERED_ACCESS,
                         .Mode = BUFFER_MODE_RAW},
                        nullptr, &scratch_);
  return scratch_ != nullptr;
}

// Rounds the length up to whole blocks of 16 bytes, so 100 becomes 112, in 64 bits so that a
// length near the 32-bit limit does not wrap. An empty or outlying range gives a null view, which
// LoadLevels takes as failure.
RefCntAutoPtr<IBufferView> TextureLoader::SourceView(uint32_t address, uint32_t length) const {
  const uint64_t width = base::AlignUp<uint64_t>(length, kSourceAlignment);
  RefCntAutoPtr<IBufferView> view;
  if (width != 0 && GuestMemory::Contains(address, width)) {
    guestMemory_.Buffer()->CreateView({.ByteOffset = address, .ByteWidth = width}, &view);
  }
  return view;
}

}  // namespace lumabridge
