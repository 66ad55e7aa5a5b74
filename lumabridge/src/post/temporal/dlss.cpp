/*
 * Finds DLSS among the variants of Diligent's super-resolution factory, creates an instance of it
 * and runs it on a frame's textures. Load has to succeed before InputSize or Create, which use its
 * factory and variant, and Create before an evaluation. An evaluation runs at once, or is kept in
 * a single slot until EvaluateKept runs it. The model setting is parsed apart from this, into a
 * name and a preset number.
 */
#include "lumabridge/src/post/temporal/dlss.h"

#include <Diligent/device_context.h>
#include <rex/logging.h>

#include <algorithm>
#include <vector>

#include "base/text.h"

namespace lumabridge {

using namespace Diligent;

namespace {

// Takes a lower-case letter only: 'a' gives 1, 'f' gives 6 and 'z' gives 26.
constexpr uint8_t PresetOf(char letter) { return static_cast<uint8_t>(letter - 'a' + 1); }

bool IsDlss(const SuperResolutionInfo& variant) {
  return variant.Type == SUPER_RESOLUTION_TYPE_TEMPORAL && variant.Name.find("DLSS") != std::string::npos;
}

}  // namespace

DlssModel DlssModel::Parse(std::string_view text) {
  const std::string word = base::AsciiLower(text);
  // The name is emptied so that Description shows the preset alone: "K" gives preset 11 and reads
  // "render preset K". A single character that is no letter falls through to the warning.
  if (word.size() == 1 && word[0] >= 'a' && word[0] <= 'z') return {.name = "", .preset = PresetOf(word[0])};
  if (word == "cnn") return {.name = "CNN", .preset = PresetOf('f')};
  // An empty text and "transformer" both mean the default, so neither is warned about.
  if (!word.empty() && word != "transformer") {
    rex::LogWarning("[lumabridge] lumabridge_dlss_model \"{}\" is not one: Transformer, NVIDIA's default", text);
  }
  return {};
}

std::string DlssModel::Description() const {
  // Turns the number back into its letter: for "cnn", preset 6 gives 'A' + 5, and the whole reads
  // "model CNN (render preset F)".
  const std::string presetText = preset == 0 ? "render preset 0: NVIDIA's default for the mode"
                                             : fmt::format("render preset {}", static_cast<char>('A' + preset - 1));
  return name.empty() ? presetText : fmt::format("model {} ({})", name, presetText);
}

bool Dlss::Load(IRenderDevice* device, bool verboseLog) {
  CreateSuperResolutionFactory({.pDevice = device, .VerboseLog = verboseLog}, &factory_);
  if (!factory_) {
    rex::LogWarning("[lumabridge] DLSS: DiligentCore's super resolution factory could not be created");
    return false;
  }
  if (verboseLog) {
    rex::LogInfo(
        "[lumabridge] DLSS: NGX's log at its verbose level, in this log as \"DiligentCore: NGX: \" "
        "(lumabridge_dlss_log, D156)");
  }

  uint32_t count = 0;
  // The first call only asks for the count, which sizes the vector that the second call fills.
  factory_->EnumerateVariants(count, nullptr);
  std::vector<SuperResolutionInfo> variants(count);
  factory_->EnumerateVariants(count, variants.data());
  // Searches from the back, so the last match wins when several variants are DLSS.
  const auto last = std::find_if(variants.rbegin(), variants.rend(), IsDlss);
  if (last == variants.rend()) {
    rex::LogInfo("[lumabridge] DLSS: not available on this GPU or driver ({} other upscalers)", count);
    return false;
  }
  variant_ = *last;
  return true;
}

SuperResolutionSourceSettings Dlss::InputSize(uint32_t outputWidth, uint32_t outputHeight,
                                              SUPER_RESOLUTION_OPTIMIZATION_TYPE mode) const {
  SuperResolutionSourceSettings settings;
  factory_->GetSourceSettings({variant_.VariantId, outputWidth, outputHeight, mode}, settings);
  return settings;
}

bool Dlss::Create(SuperResolutionDesc desc) {
  // A kept evaluation was meant for the former instance and its sizes, so it must not run on the
  // new one.
  kept_.reset();
  evaluated_ = false;
  desc.VariantId = variant_.VariantId;
  factory_->CreateSuperResolution(desc, &instance_);
  return instance_ != nullptr;
}

void Dlss::Evaluate(IDeviceContext* context, const Evaluation& evaluation) {
  // The colour, motion vector and output textures must not be null, since their default views are
  // taken here. CameraNear carries only the direction of the depth, not a distance: 1 when
  // reversed, 0 when not.
  instance_->Execute({.pContext = context,
                      .pColorTextureSRV = evaluation.color->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE),
                      .pDepthTextureSRV = evaluation.depth,
                      .pMotionVectorsSRV = evaluation.motionVectors->GetDefaultView(TEXTURE_VIEW_SHADER_RESOURCE),
                      .pOutputTextureView = evaluation.output->GetDefaultView(TEXTURE_VIEW_UNORDERED_ACCESS),
                      .JitterX = evaluation.jitter[0],
                      .JitterY = evaluation.jitter[1],
                      .CameraNear = evaluation.reversedDepth ? 1.0f : 0.0f,
                      .ResetHistory = evaluation.reset});
  evaluated_ = true;
}

bool Dlss::EvaluateKept(IDeviceContext* context) {
  if (!kept_) return false;
  Evaluate(context, *kept_);
  // Submits the recorded commands before the reset below drops the references to the colour and
  // depth. The reset also makes a kept evaluation run once at most.
  context->Flush();
  kept_.reset();
  return true;
}

}  // namespace lumabridge
