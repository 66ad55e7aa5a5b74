/*
 * Smooths the edges of an image by copying it aside and drawing a filtered version back over it.
 * Apply drives it: it fetches the final pass for the image's format, sizes the working textures,
 * writes the metrics, and then draws once for FXAA or three times for SMAA (edges, weights,
 * blending). Initialize has to come first, since the passes are built from the device, mode and
 * constant buffer that it stores. Final passes are made on first use and kept by format, because
 * the format of the image is known only in Apply.
 */
#include "lumabridge/src/post/antialiasing.h"

#include <Diligent/map_helper.h>
#include <rex/logging.h>

#include "lumabridge/published_shaders.h"
#include "lumabridge/shaders.h"
#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/post/published_tables.h"

namespace lumabridge {

using namespace Diligent;

namespace {

// Two channels are enough here, as SMAA marks an edge on the left and on the top of a pixel. The
// weights need four.
constexpr TEXTURE_FORMAT kEdgesFormat = TEX_FORMAT_RG8_UNORM;
constexpr TEXTURE_FORMAT kWeightsFormat = TEX_FORMAT_RGBA8_UNORM;
constexpr ShaderPass::Texture kColorInput{"colorTex", &kLinearClampSampler};

// The order is the one SMAA expects of its metrics vector: for 1920x1080 it holds 1/1920, 1/1080,
// 1920, 1080.
struct Metrics {
  float texelWidth, texelHeight, width, height;
};

Metrics MetricsOf(Extent size) {
  const auto width = static_cast<float>(size.width);
  const auto height = static_cast<float>(size.height);
  return {1 / width, 1 / height, width, height};
}

std::string_view FullScreenFunction(GlslStage stage) {
  return stage == GlslStage::kVertex ? shaders::kAntialiasingFullScreenGlsl : "";
}

// The order matters: GLSL wants the version first, SMAA's header reads the defines as it is
// preprocessed, and its functions use rt_metrics, which the constants must have declared by then.
// The vertex stage leaves out the pixel functions, which use features that only a fragment shader
// has.
std::string SmaaText(GlslStage stage, std::string_view main) {
  return JoinShaderText({"#version 450", "#define SMAA_GLSL_4", "#define SMAA_PRESET_HIGH",
                         "#define SMAA_RT_METRICS rt_metrics",
                         stage == GlslStage::kVertex ? "#define SMAA_INCLUDE_PS 0" : "#define SMAA_INCLUDE_VS 0",
                         shaders::kAntialiasingConstantsGlsl, published::kSmaaH, FullScreenFunction(stage), main});
}

std::string FxaaText(GlslStage stage, std::string_view main) {
  return JoinShaderText({"#version 450", shaders::kAntialiasingConstantsGlsl, FullScreenFunction(stage), main});
}

// SMAA's passes skip the pixels without an edge, which would keep the last frame's.
void ClearAndDraw(IDeviceContext* context, const ShaderPass& pass, ShaderPass::Views inputs, ITexture* output) {
  constexpr float kZero[4] = {};
  // Bound before the clear, as Diligent expects of a view that it clears.
  ITextureView* target = RenderTargetView(output);
  context->SetRenderTargets(1, &target, nullptr, RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
  context->ClearRenderTarget(target, kZero, RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
  pass.Draw(context, inputs, target);
}

}  // namespace

// The match is exact and case-sensitive, so "FXAA" in capitals ends as SMAA too.
Antialiasing::Mode Antialiasing::ParseMode(std::string_view word) {
  if (word == "off") return Mode::kOff;
  if (word == "fxaa") return Mode::kFxaa;
  if (word != "smaa") rex::LogWarning("[lumabridge] antialiasing \"{}\" unknown: SMAA", word);
  return Mode::kSmaa;
}

std::string_view Antialiasing::ModeName(Mode mode) {
  return mode == Mode::kFxaa ? "FXAA" : mode == Mode::kSmaa ? "SMAA" : "off";
}

bool Antialiasing::Initialize(IRenderDevice* device, Mode mode) {
  device_ = device;
  // Set before SetUpSmaa, because CreatePass picks the shader text by mode_.
  mode_ = mode;
  if (!On()) return true;

  constants_ = MakeConstantBuffer(device, "Lumabridge antialiasing constants", sizeof(Metrics));
  if (!constants_ || (mode == Mode::kSmaa && !SetUpSmaa())) {
    rex::LogError("[lumabridge] antialiasing ({}) could not be set up: the image is not antialiased", ModeName(mode));
    mode_ = Mode::kOff;
    return false;
  }
  // For FXAA this says only that the constants exist. Its one pass is compiled in the first Apply
  // for a format.
  rex::LogInfo("[lumabridge] antialiasing: {}", ModeName(mode));
  return true;
}

bool Antialiasing::SetUpSmaa() {
  area_ = published::MakeLookupTexture(device_, "Lumabridge SMAA area", published::SmaaArea());
  search_ = published::MakeLookupTexture(device_, "Lumabridge SMAA search", published::SmaaSearch());
  edgePass_ = CreatePass("Lumabridge SMAA edges", shaders::kSmaaEdgesVert, shaders::kSmaaEdgesFrag, {kColorInput},
                         kEdgesFormat);
  // Views carry no names when drawn, so this order must stay that of FindSmaaWeights: edges, area,
  // search.
  weightPass_ = CreatePass(
      "Lumabridge SMAA weights", shaders::kSmaaWeightsVert, shaders::kSmaaWeightsFrag,
      {{"edgesTex", &kLinearClampSampler}, {"areaTex", &kLinearClampSampler}, {"searchTex", &kPointClampSampler}},
      kWeightsFormat);
  return area_ && search_ && edgePass_ && weightPass_;
}

ShaderPass Antialiasing::CreatePass(const std::string& name, std::string_view vertexMain, std::string_view pixelMain,
                                    std::vector<ShaderPass::Texture> inputs, TEXTURE_FORMAT format) const {
  const auto compile = [&](GlslStage stage, std::string_view main, const char* suffix) {
    const std::string text = mode_ == Mode::kSmaa ? SmaaText(stage, main) : FxaaText(stage, main);
    return MakeShader(device_, stage, text, (name + suffix).c_str());
  };
  // The constant buffer is handed over here, so constants_ must exist before a pass is created.
  return ReportIfMissing(ShaderPass::Graphics(device_, name.c_str(), compile(GlslStage::kVertex, vertexMain, " VS"),
                                              compile(GlslStage::kFragment, pixelMain, " PS"),
                                              {"AAConstants", constants_, std::move(inputs)}, {.format = format}),
                         name);
}

const ShaderPass& Antialiasing::FinalPass(TEXTURE_FORMAT format) {
  // A failed pass keeps its place in the map, so later frames skip it instead of compiling it
  // again.
  const auto [place, isNew] = finalPasses_.try_emplace(format);
  if (isNew) {
    place->second = mode_ == Mode::kSmaa
                        ? CreatePass("Lumabridge SMAA blending", shaders::kSmaaBlendingVert, shaders::kSmaaBlendingFrag,
                                     {kColorInput, {"blendTex", &kLinearClampSampler}}, format)
                        : CreatePass("Lumabridge FXAA", shaders::kFxaaVert, shaders::kFxaaFrag, {kColorInput}, format);
  }
  return place->second;
}

bool Antialiasing::EnsureTargets(Extent size, TEXTURE_FORMAT format) {
  // The copy takes the image's own size and format, as CopyTexture needs the two to match. It is
  // never drawn to, hence no render-target flag.
  if (!EnsureTexture(input_, device_, "Lumabridge antialiasing input", size, format, BIND_SHADER_RESOURCE))
    return false;
  constexpr BIND_FLAGS kDrawnAndRead = BIND_RENDER_TARGET | BIND_SHADER_RESOURCE;
  return mode_ != Mode::kSmaa ||
         (EnsureTexture(edges_, device_, "Lumabridge SMAA edges", size, kEdgesFormat, kDrawnAndRead) &&
          EnsureTexture(weights_, device_, "Lumabridge SMAA weights", size, kWeightsFormat, kDrawnAndRead));
}

void Antialiasing::Apply(IDeviceContext* context, ITextureView* target) {
  if (!target || !On()) return;
  ITexture* image = target->GetTexture();
  const ShaderPass& finalPass = FinalPass(image->GetDesc().Format);
  // Checked before any command is recorded, so a failure leaves the image as it was and is not
  // counted.
  if (!finalPass || !EnsureTargets(SizeOf(image), image->GetDesc().Format)) return;

  WriteDynamicBuffer(context, constants_, MetricsOf(SizeOf(image)));
  // The image may still be bound as a target, and the copy is about to read it.
  UnbindRenderTargets(context);
  // The final pass writes to the image, and a texture cannot be sampled while it is the target, so
  // the passes read this copy.
  context->CopyTexture({.pSrcTexture = image, .pDstTexture = input_});
  if (mode_ == Mode::kSmaa) {
    FindSmaaWeights(context);
    finalPass.Draw(context, {ShaderResourceView(input_), ShaderResourceView(weights_)}, target);
  } else {
    finalPass.Draw(context, {ShaderResourceView(input_)}, target);
  }
  UnbindRenderTargets(context);
  ++applications_;
}

void Antialiasing::FindSmaaWeights(IDeviceContext* context) {
  // The edges come first, since the weight pass reads them.
  ClearAndDraw(context, edgePass_, {ShaderResourceView(input_)}, edges_);
  ClearAndDraw(context, weightPass_,
               {ShaderResourceView(edges_), ShaderResourceView(area_), ShaderResourceView(search_)}, weights_);
}

}  // namespace lumabridge
