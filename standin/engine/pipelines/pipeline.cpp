/*
 * Creates graphics and compute pipelines, at once or on a worker thread. Create checks the
 * description, settles the signature and the shaders' binding numbers, and then Start decides
 * where Compile runs. Compile does its work once, however many threads ask for it. A graphics
 * pipeline may first be linked from libraries that its signature shares out, which is quick, and a
 * background task then exchanges it for one compiled whole. Failures show as a null handle, which
 * becomes the failed status.
 */
#include "standin/engine/pipelines/pipeline.h"

#include <fmt/format.h>

#include <algorithm>

#include "standin/engine/core/messages.h"

namespace Diligent::vulkan {
namespace {

constexpr Part kParts[] = {Part::VertexInput, Part::VertexShader, Part::PixelShader, Part::Output};

bool IsOfStage(const IShader* shader, SHADER_TYPE stage) { return shader && shader->GetDesc().ShaderType == stage; }

// The default argument is evaluated at the call, so the report points to the check that refused
// the pipeline. The null converts to the empty pointer that Create returns.
std::nullptr_t Refuse(const PipelineStateCreateInfo& info, const char* fault,
                      std::source_location where = std::source_location::current()) {
  ReportError(fmt::format("pipeline '{}' is refused for {}", NameOrEmpty(info.PSODesc.Name), fault), where);
  return nullptr;
}

}  // namespace

// The shaders with the layout's binding numbers, for the length of one compilation.
class Pipeline::Modules {
 public:
  Modules(const LogicalDevice& vk, std::span<const Stage> stages) : vk_(vk) {
    for (const auto& [shader, bindings] : stages) {
      // The words need to live only until the module is made, as Vulkan does not keep the pointer.
      const std::vector<uint32_t> words = shader->Rebound(bindings);
      const VkShaderModuleCreateInfo info{.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO,
                                          .codeSize = words.size() * sizeof(uint32_t),
                                          .pCode = words.data()};
      stages_.push_back({.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                         .stage = static_cast<VkShaderStageFlagBits>(ToVkStages(shader->GetDesc().ShaderType)),
                         .module = vk.Make(vk.vkCreateShaderModule, info, "creating a shader module"),
                         .pName = shader->EntryPoint()});
    }
  }
  // A copy would destroy the same modules twice.
  Modules(const Modules&) = delete;
  ~Modules() {
    // Destroying a null module does nothing, so an incomplete set needs no special case.
    for (const auto& stage : stages_) vk_.vkDestroyShaderModule(vk_.Handle(), stage.module, nullptr);
  }

  // No stages count as complete, which the vertex input and output libraries depend on.
  bool Complete() const {
    return std::ranges::all_of(stages_, [](const auto& stage) { return stage.module != VK_NULL_HANDLE; });
  }
  const VkPipelineShaderStageCreateInfo& First() const { return stages_.front(); }
  // The info points into this object, which must therefore outlive the call that creates the
  // pipeline.
  void AddTo(VkGraphicsPipelineCreateInfo& info) const {
    info.stageCount = static_cast<uint32_t>(stages_.size());
    info.pStages = stages_.data();
  }

 private:
  const LogicalDevice& vk_;
  std::vector<VkPipelineShaderStageCreateInfo> stages_;
};

RefCntAutoPtr<Pipeline> Pipeline::Create(const Workshop& workshop, const GraphicsPipelineStateCreateInfo& info) {
  const LogicalDevice& vk = workshop.gpu->vk;
  if (!IsOfStage(info.pVS, SHADER_TYPE_VERTEX)) return Refuse(info, "its vertex shader");
  if (info.pPS && !IsOfStage(info.pPS, SHADER_TYPE_PIXEL)) return Refuse(info, "its pixel shader");
  // This has to precede the GraphicsState below, which takes the description as already checked.
  if (const char* fault = FindGraphicsFault(vk, info.GraphicsPipeline)) return Refuse(info, fault);

  RefCntAutoPtr<Pipeline> pipeline = new Pipeline(workshop.gpu, info);
  pipeline->graphics_.emplace(vk, info.GraphicsPipeline, info.pPS != nullptr);
  pipeline->usesScissor_ = info.GraphicsPipeline.RasterizerDesc.ScissorEnable;
  if (info.Flags & PSO_CREATE_FLAG_LINK_FROM_PARTS) {
    // Linking needs the device's support, a signature given by the caller, since the parts are
    // kept in it, and threads for the later replacement. A request that lacks one of these is
    // compiled whole and counted as such.
    pipeline->linksFromParts_ = vk.Caps().pipelineLibraries && info.ResourceSignaturesCount != 0 && workshop.threads;
    if (!pipeline->linksFromParts_) ++workshop.gpu->libraryStats.madeWhole;
  }
  // The second entry is null without a pixel shader, and the span then leaves it out.
  const RefCntAutoPtr<Shader> shaders[] = {static_cast<Shader*>(info.pVS), static_cast<Shader*>(info.pPS)};
  if (!pipeline->ChooseLayout(workshop, info, std::span(shaders, info.pPS ? 2 : 1))) return Refuse(info, "its layout");
  return pipeline->Start(workshop.threads, info.Flags) ? pipeline : nullptr;
}

RefCntAutoPtr<Pipeline> Pipeline::Create(const Workshop& workshop, const ComputePipelineStateCreateInfo& info) {
  if (!IsOfStage(info.pCS, SHADER_TYPE_COMPUTE)) return Refuse(info, "its compute shader");
  // A compute pipeline never gets a graphics_ state, and MakeWhole tells the two kinds apart by
  // that.
  RefCntAutoPtr<Pipeline> pipeline = new Pipeline(workshop.gpu, info);
  const RefCntAutoPtr<Shader> shaders[] = {static_cast<Shader*>(info.pCS)};
  if (!pipeline->ChooseLayout(workshop, info, shaders)) return Refuse(info, "its layout");
  return pipeline->Start(workshop.threads, info.Flags) ? pipeline : nullptr;
}

Pipeline::Pipeline(std::shared_ptr<Gpu> gpu, const PipelineStateCreateInfo& info)
    : gpu_(std::move(gpu)),
      name_(NameOrEmpty(info.PSODesc.Name)),
      desc_{.Name = name_.c_str()},
      cache_(static_cast<PipelineCache*>(info.pPSOCache)) {}

Pipeline::~Pipeline() {
  if (VkPipeline handle = Handle()) gpu_->Retire(handle);
}

bool Pipeline::ChooseLayout(const Workshop& workshop, const PipelineStateCreateInfo& info,
                            std::span<const RefCntAutoPtr<Shader>> shaders) {
  // With two or more signatures none is chosen, signature_ stays null and the pipeline is refused.
  if (info.ResourceSignaturesCount == 0) {
    signature_ = Signature::FromShaders(gpu_, workshop.placeholders, info, shaders);
  } else if (info.ResourceSignaturesCount == 1) {
    signature_ = static_cast<Signature*>(info.ppResourceSignatures[0]);
  }
  if (!signature_) return false;
  for (const RefCntAutoPtr<Shader>& shader : shaders) {
    std::optional<std::vector<uint32_t>> bindings = signature_->BindingsFor(*shader);
    if (!bindings) return false;
    // Stages keep the order of the shaders, vertex before pixel, and StagesOf counts on it.
    stages_.push_back({shader, std::move(*bindings)});
  }
  return true;
}

bool Pipeline::Start(ThreadPool* threads, PSO_CREATE_FLAGS flags) {
  // The queued tasks hold this reference, so the pipeline lives until they have run, even if the
  // caller lets go of it.
  const RefCntAutoPtr<Pipeline> self = this;
  // Copied before compilation begins, because Compile may clear the member on another thread.
  const bool links = linksFromParts_;
  // Linking alone takes microseconds, and spares a new pipeline's first draws the wait.
  const bool onlyLinks =
      links && signature_->Parts().Has(KeyOf(Part::VertexShader)) && signature_->Parts().Has(KeyOf(Part::PixelShader));
  const bool asynchronous = threads && (flags & PSO_CREATE_FLAG_ASYNCHRONOUS);
  if (asynchronous && !onlyLinks) {
    threads->Enqueue(ThreadPool::Priority::Urgent, [self] { self->Compile(); });
  } else {
    Compile();
  }
  // Create allows linking only with a thread pool, so the pointer is not null here.
  if (links) threads->Enqueue(ThreadPool::Priority::Background, [self] { self->ReplaceLinked(); });
  // An asynchronous pipeline is returned even if it fails, and its status tells the outcome. A
  // synchronous failure makes Create return null.
  return asynchronous || status_ == PIPELINE_STATE_STATUS_READY;
}

void Pipeline::Compile() {
  // A second caller waits here until the first has finished, so the handle and status are settled
  // for both.
  std::call_once(compiled_, [this] {
    VkPipeline handle = linksFromParts_ ? Link() : VK_NULL_HANDLE;
    if (linksFromParts_) ++(handle ? gpu_->libraryStats.linked : gpu_->libraryStats.madeWhole);
    if (!handle) {
      // If linking failed, the pipeline below is already whole, and clearing this keeps
      // ReplaceLinked from compiling it again.
      linksFromParts_ = false;
      handle = MakeWhole();
    }
    // The handle goes in before the status, so that a pipeline is not reported ready ahead of its
    // handle.
    handle_ = handle;
    status_ = handle ? PIPELINE_STATE_STATUS_READY : PIPELINE_STATE_STATUS_FAILED;
  });
}

VkPipeline Pipeline::MakeWhole() const {
  const LogicalDevice& vk = gpu_->vk;
  // The modules are destroyed on return, which Vulkan permits once the pipeline has been created.
  const Modules modules(vk, stages_);
  if (!modules.Complete()) return VK_NULL_HANDLE;

  if (!graphics_) {
    const VkComputePipelineCreateInfo info{.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO,
                                           .stage = modules.First(),
                                           .layout = signature_->Layout()};
    VkPipeline handle = VK_NULL_HANDLE;
    Succeeded(vk.vkCreateComputePipelines(vk.Handle(), cache_ ? cache_->Handle() : VK_NULL_HANDLE, 1, &info, nullptr,
                                          &handle),
              fmt::format("compiling '{}'", name_).c_str());
    return handle;
  }

  VkGraphicsPipelineCreateInfo info = graphics_->CreateInfo();
  modules.AddTo(info);
  info.layout = signature_->Layout();
  // The attachment formats come either from the rendering structure or from a render pass made for
  // them, never both.
  if (vk.Caps().DynamicRendering()) {
    info.pNext = &graphics_->Rendering();
  } else {
    info.renderPass = gpu_->renderPasses.Get(Formats());
    if (!info.renderPass) return VK_NULL_HANDLE;
  }
  return MakeGraphics(info);
}

VkPipeline Pipeline::MakeGraphics(const VkGraphicsPipelineCreateInfo& info) const {
  const LogicalDevice& vk = gpu_->vk;
  VkPipeline handle = VK_NULL_HANDLE;
  Succeeded(
      vk.vkCreateGraphicsPipelines(vk.Handle(), cache_ ? cache_->Handle() : VK_NULL_HANDLE, 1, &info, nullptr, &handle),
      fmt::format("compiling '{}'", name_).c_str());
  return handle;
}

std::span<const Pipeline::Stage> Pipeline::StagesOf(Part part) const {
  if (part == Part::VertexShader) return std::span(stages_).first(1);
  // Without a pixel shader this is empty, so KeyOf uses 0 for the shader and MakePart adds no
  // stage.
  if (part == Part::PixelShader) return std::span(stages_).subspan(1);
  return {};
}

std::string Pipeline::KeyOf(Part part) const {
  const std::span<const Stage> stages = StagesOf(part);
  return graphics_->Key(part, stages.empty() ? 0 : stages.front().shader->Id());
}

// Each library is given the whole state, and reads its own share.
VkPipeline Pipeline::MakePart(Part part) const {
  const Modules modules(gpu_->vk, StagesOf(part));
  if (!modules.Complete()) return VK_NULL_HANDLE;
  VkPipelineRenderingCreateInfo rendering = graphics_->Rendering();
  // Only the output library depends on the colour formats. Clearing the count for the others
  // matches Key, which leaves those formats out of their keys.
  if (part != Part::Output) rendering.colorAttachmentCount = 0;
  if (part == Part::VertexInput || part == Part::VertexShader) {
    // They serve any depth format, and the validation layer takes one for a sign of fragment state.
    rendering.depthAttachmentFormat = rendering.stencilAttachmentFormat = VK_FORMAT_UNDEFINED;
  }
  // The chain runs from the pipeline info to this structure and on to the rendering formats, all
  // locals that last until MakeGraphics returns.
  const VkGraphicsPipelineLibraryCreateInfoEXT library{
      .sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_LIBRARY_CREATE_INFO_EXT,
      .pNext = &rendering,
      .flags = static_cast<VkGraphicsPipelineLibraryFlagsEXT>(part)};
  VkGraphicsPipelineCreateInfo info = graphics_->CreateInfo();
  modules.AddTo(info);
  info.pNext = &library;
  info.flags = VK_PIPELINE_CREATE_LIBRARY_BIT_KHR;
  if (part == Part::VertexShader || part == Part::PixelShader) info.layout = signature_->Layout();
  return MakeGraphics(info);
}

VkPipeline Pipeline::Link() {
  std::vector<VkPipeline> libraries;
  for (const Part part : kParts) {
    libraries.push_back(signature_->Parts().Get(KeyOf(part), [&] { return MakePart(part); }));
    // One missing part ends the attempt, and Compile then falls back to MakeWhole.
    if (!libraries.back()) return VK_NULL_HANDLE;
  }
  const VkPipelineLibraryCreateInfoKHR parts{.sType = VK_STRUCTURE_TYPE_PIPELINE_LIBRARY_CREATE_INFO_KHR,
                                             .libraryCount = static_cast<uint32_t>(libraries.size()),
                                             .pLibraries = libraries.data()};
  // No flag asks for optimization at link time, which keeps this step short; the whole pipeline
  // made later brings that gain.
  return MakeGraphics(
      {.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, .pNext = &parts, .layout = signature_->Layout()});
}

void Pipeline::ReplaceLinked() {
  // This compiles the pipeline or waits for the thread doing so, after which linksFromParts_ no
  // longer changes.
  Compile();
  if (!linksFromParts_) return;
  // If the whole pipeline cannot be made, the linked one stays in use.
  if (VkPipeline whole = MakeWhole()) {
    // The exchange comes first, so new users get the whole pipeline while the linked one is handed
    // over for retirement.
    gpu_->Retire(handle_.exchange(whole));
    ++gpu_->libraryStats.replaced;
  }
}

PIPELINE_STATE_STATUS Pipeline::GetStatus(bool waitForCompletion) {
  // If the queued task has not begun, the work is done on the calling thread, and the task later
  // finds nothing left to do.
  if (waitForCompletion) Compile();
  return status_;
}

IShaderResourceVariable* Pipeline::GetStaticVariableByName(SHADER_TYPE stage, const char* name) {
  // Static variables belong to the signature, so pipelines given the same signature share their
  // values.
  return signature_->GetStaticVariableByName(stage, name);
}

void Pipeline::CreateShaderResourceBinding(IShaderResourceBinding** binding, bool initStaticResources) {
  signature_->CreateShaderResourceBinding(binding, initStaticResources);
}

}  // namespace Diligent::vulkan
