/*
 * Darkens an image by ambient occlusion, with XeGTAO compute passes run through Diligent.
 * Initialize keeps the settings and builds the passes, and TargetsFor supplies the working
 * textures for a view's size. KeepSurfaces can set surface color and depth aside for the last
 * denoise pass; Apply then derives view depth, searches it for occlusion, denoises the term and
 * blends it into the color target. The passes share one constant buffer, which KeepSurfaces and
 * Apply each write before they dispatch. Both do nothing unless Initialize has set up a quality
 * other than off.
 */
#include "lumabridge/src/post/ambient_occlusion.h"

#include <Diligent/map_helper.h>
#include <rex/logging.h>

#include <algorithm>

#include "lumabridge/shaders.h"
#include "lumabridge/src/draw/gpu_objects.h"

namespace lumabridge {

using namespace Diligent;

namespace {

// The word that selects a quality in the settings, and the counts that are compiled into the main
// shader for it.
struct QualityLevel {
  std::string_view word;
  uint32_t slices;
  uint32_t steps;
};

// By AmbientOcclusion::Quality.
constexpr QualityLevel kQualityLevels[] = {
    {"off", 0, 0}, {"low", 1, 2}, {"medium", 2, 2}, {"high", 3, 3}, {"ultra", 9, 3}};

// The enum's value is the index, so the table must keep the enum's order; ParseQuality turns an
// index back into a Quality in the same way.
const QualityLevel& LevelOf(AmbientOcclusion::Quality quality) { return kQualityLevels[static_cast<size_t>(quality)]; }

// The depth pass names five outputs and SearchHorizons passes five views, both written out by
// hand, so a change here must reach them too.
constexpr uint32_t kDepthLevels = 5;
constexpr float kFinalValuePower = 2.2f;
constexpr float kDepthLevelOffset = 3.3f;
constexpr float kFarCutOff = 0.999f;  // Of the far plane: beyond it lies the sky.
constexpr uint32_t kNoisePeriod = 64;

// The working pixels that a thread group covers.
constexpr Extent kDepthGroup{16, 16};
constexpr Extent kDenoiseGroup{16, 8};
constexpr Extent kPixelGroup{8, 8};

constexpr const char* kConstantsName = "GtaoConstants";
// A compute pass writes each working texture through an unordered access view, and a later pass
// reads it as a shader resource.
constexpr BIND_FLAGS kWrittenAndRead = BIND_UNORDERED_ACCESS | BIND_SHADER_RESOURCE;

// Gives source * 0 + destination * source color, so a multiplier of 0.5 halves the image's color.
// The target's alpha is kept as it was.
constexpr RenderTargetBlendDesc kMultiplyColor{.BlendEnable = true,
                                               .SrcBlend = BLEND_FACTOR_ZERO,
                                               .DestBlend = BLEND_FACTOR_SRC_COLOR,
                                               .SrcBlendAlpha = BLEND_FACTOR_ZERO,
                                               .DestBlendAlpha = BLEND_FACTOR_ONE};

// The block of gtao_common.glsl, a vector to a line.
struct GtaoConstants {
  float width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
  float depthScale = 0, depthOffset = 0, minDepth = 0, depthRangeFactor = 0;
  std::array<float, 4> ndcToView{};
  float radius = 0, unused0 = 0, finalValuePower = 0, denoiseBlur = 0;
  float depthLevelOffset = 0, strengthPower = 0, brightFade = 0, farCutOff = 0;
  uint32_t noiseIndex = 0, fullWidth = 0, fullHeight = 0, unused1 = 0;
  float surfacesKept = 0, firstCopy = 0, unused2 = 0, unused3 = 0;
};
// Seven vectors of 16 bytes. The unused members fill up their vectors, so that the next one starts
// where the shader's block has it. Only the size is checked here; the order has to be kept by
// hand.
static_assert(sizeof(GtaoConstants) == 112);

}  // namespace

// The textures that the passes hand to each other for one view size. All of them have the working
// size; full is the view's own size, and differs only at half resolution.
struct AmbientOcclusion::Targets {
  using Texture = RefCntAutoPtr<ITexture>;

  [[nodiscard]] bool Create(IRenderDevice* device, bool secondBlur);
  [[nodiscard]] bool CreateViewDepth(IRenderDevice* device);

  Extent full;
  Extent working;
  Texture viewDepth;
  // One view for each mip level, since an unordered access view reaches a single level and the
  // depth pass writes all the levels in one dispatch.
  std::array<RefCntAutoPtr<ITextureView>, kDepthLevels> levels;
  Texture term;  // Red the occlusion term, green the packed edges.
  // The second is made only for more than two denoise passes and is null otherwise.
  std::array<Texture, 2> blurs;
  Texture result;
  Texture surfaceColor;
  Texture surfaceDepth;
};

bool AmbientOcclusion::Targets::CreateViewDepth(IRenderDevice* device) {
  device->CreateTexture({.Name = "Lumabridge ambient occlusion view depth",
                         .Width = working.width,
                         .Height = working.height,
                         .Format = TEX_FORMAT_R32_FLOAT,
                         .MipLevels = kDepthLevels,
                         .BindFlags = kWrittenAndRead},
                        nullptr, &viewDepth);
  if (!viewDepth) return false;
  for (uint32_t level = 0; level < kDepthLevels; ++level) {
    viewDepth->CreateView({.ViewType = TEXTURE_VIEW_UNORDERED_ACCESS, .MostDetailedMip = level}, &levels[level]);
    if (!levels[level]) return false;
  }
  return true;
}

// Stops at the first texture that cannot be made, so true means that every texture the settings
// need is there.
bool AmbientOcclusion::Targets::Create(IRenderDevice* device, bool secondBlur) {
  const auto make = [&](Texture& texture, std::string_view what, TEXTURE_FORMAT format = TEX_FORMAT_RGBA8_UNORM) {
    const std::string name = fmt::format("Lumabridge ambient occlusion {}", what);
    return EnsureTexture(texture, device, name.c_str(), working, format, kWrittenAndRead) != nullptr;
  };
  return CreateViewDepth(device) && make(term, "term") && make(blurs[0], "blur") && make(result, "result") &&
         make(surfaceColor, "surfaces' color") && make(surfaceDepth, "surfaces' depth", TEX_FORMAT_R32_FLOAT) &&
         (!secondBlur || make(blurs[1], "blur 2"));
}

namespace {

// With firstCopy, this is all that the surfaces pass is given; the other constants stay 0 there.
GtaoConstants SizeConstants(const AmbientOcclusion::Targets& targets) {
  return {.width = static_cast<float>(targets.working.width),
          .height = static_cast<float>(targets.working.height),
          .fullWidth = targets.full.width,
          .fullHeight = targets.full.height};
}

GtaoConstants FrameConstants(const AmbientOcclusion::Settings& settings, const AmbientOcclusion::Targets& targets,
                             const AmbientOcclusion::Frame& frame) {
  const auto& [camera, minDepth, maxDepth] = frame.view;
  GtaoConstants constants = SizeConstants(targets);
  constants.pixelWidth = 1 / constants.width;
  constants.pixelHeight = 1 / constants.height;
  constants.depthScale = camera.depthScale;
  constants.depthOffset = camera.depthOffset;
  constants.minDepth = minDepth;
  // A range from 0 to 0.5 gives 2, and a reversed one from 1 to 0 gives -1. An empty range would
  // divide by zero, so it gets 1.
  constants.depthRangeFactor = maxDepth != minDepth ? 1 / (maxDepth - minDepth) : 1;
  // A scale and then an offset, which take a position from 0 to 1 across the view to the tangents
  // of its angles: x runs from -tanX to tanX, and y from tanY at the top down to -tanY.
  constants.ndcToView = {2 * camera.tanX, -2 * camera.tanY, -camera.tanX, camera.tanY};
  constants.radius = settings.radius;
  constants.finalValuePower = kFinalValuePower;
  constants.denoiseBlur = settings.denoiseBlur;
  constants.depthLevelOffset = kDepthLevelOffset;
  // Divided so that strengthPower times finalValuePower comes to the strength itself: a strength
  // of 1.1 gives 0.5. A negative strength counts as 0.
  constants.strengthPower = std::max(0.0f, settings.strength) / kFinalValuePower;
  constants.brightFade = settings.brightFade;
  constants.farCutOff = camera.farPlane * kFarCutOff;
  // Either condition is enough to move the noise; the index then runs from 0 to 63 and starts
  // over, so frame 130 uses 2. Otherwise it stays 0 and the pattern stands still.
  constants.noiseIndex = frame.temporalUpscaler || settings.noiseMoves ? frame.number % kNoisePeriod : 0;
  constants.surfacesKept = frame.surfacesKept;
  return constants;
}

}  // namespace

// The place in the table is the quality: "medium" is found at 2. The match is exact, so "High" is
// unknown and gives a warning, while an empty word means off without one.
AmbientOcclusion::Quality AmbientOcclusion::ParseQuality(std::string_view word) {
  const auto* level = std::ranges::find(kQualityLevels, word, &QualityLevel::word);
  if (level != std::end(kQualityLevels)) return static_cast<Quality>(level - kQualityLevels);
  if (!word.empty()) rex::LogWarning("[lumabridge] ambient occlusion \"{}\" unknown: off", word);
  return Quality::kOff;
}

std::string_view AmbientOcclusion::QualityName(Quality quality) { return LevelOf(quality).word; }

// True means that nothing failed, not that there is something to draw: with the quality off it
// returns true and initialized_ stays false, which KeepSurfaces and Apply check.
bool AmbientOcclusion::Initialize(IRenderDevice* device, const Settings& settings) {
  device_ = device;
  settings_ = settings;
  initialized_ = false;
  if (settings.quality == Quality::kOff) return true;
  // Written as a negation so that a radius that is not a number is refused as well as zero and
  // negative ones.
  if (!(settings.radius > 0)) {
    rex::LogWarning(
        "[lumabridge] ambient occlusion: no radius (the game's profile gives none, and lumabridge_ao_radius is 0): "
        "off");
    return false;
  }

  constants_ = MakeConstantBuffer(device, "Lumabridge ambient occlusion constants", sizeof(GtaoConstants));
  // The buffer has to exist first, because every compute pass is created with it as a resource.
  initialized_ = constants_ && CreateComputePasses();
  if (initialized_) {
    LogSettings();
  } else {
    rex::LogError("[lumabridge] ambient occlusion could not be set up: off");
  }
  return initialized_;
}

// The slices, steps and resolution become defines in the shader text, so changing one of these
// settings takes a new Initialize.
bool AmbientOcclusion::CreateComputePasses() {
  const QualityLevel& level = LevelOf(settings_.quality);
  const std::string main =
      JoinShaderText({shaders::kGtaoCommonGlsl, fmt::format("#define SLICE_COUNT {}", level.slices),
                      fmt::format("#define STEPS_PER_SLICE {}", level.steps), shaders::kGtaoMainComp});
  // The :d writes the bool as 0 or 1, for the preprocessor; without it the text would say true or
  // false.
  const std::string header =
      JoinShaderText({shaders::kGtaoCommonGlsl, fmt::format("#define HALF_RES {:d}", settings_.halfResolution),
                      shaders::kGtaoSceneGlsl});

  return CreateComputePass(depthPass_, "Lumabridge ambient occlusion depth",
                           JoinShaderText({header, shaders::kGtaoDepthComp}), {"src_depth"},
                           {"out_depth0", "out_depth1", "out_depth2", "out_depth3", "out_depth4"}) &&
         CreateComputePass(mainPass_, "Lumabridge ambient occlusion", main, {"src_view_depth"}, {"out_term"}) &&
         CreateComputePass(denoisePass_, "Lumabridge ambient occlusion denoise",
                           JoinShaderText({header, "#define FINAL_APPLY 0", shaders::kGtaoDenoiseComp}),
                           {"src_edges", "src_ao"}, {"out_ao"}) &&
         CreateComputePass(
             lastDenoisePass_, "Lumabridge ambient occlusion denoise (last)",
             JoinShaderText({header, "#define FINAL_APPLY 1", shaders::kGtaoDenoiseComp}),
             {"src_edges", "src_ao", "scene_color", "view_depth", "surface_color", "surface_depth", "scene_depth"},
             {"out_ao"}) &&
         CreateComputePass(surfacesPass_, "Lumabridge ambient occlusion surfaces",
                           JoinShaderText({header, shaders::kGtaoSurfacesComp}), {"scene_color", "scene_depth"},
                           {"out_color", "out_depth"});
}

// Each Dispatch must pass its views in the order of these names, inputs first and then outputs.
// The inputs are sampled at points, so that neighboring depths or packed edges are not blended.
bool AmbientOcclusion::CreateComputePass(ShaderPass& pass, const char* name, const std::string& text,
                                         std::initializer_list<const char*> inputs,
                                         std::initializer_list<const char*> outputs) {
  ShaderPass::Resources resources{kConstantsName, constants_};
  for (const char* input : inputs) resources.textures.push_back({input, &kPointClampSampler});
  for (const char* output : outputs) resources.textures.push_back({output});
  pass = ReportIfMissing(
      ShaderPass::Compute(device_, name, MakeShader(device_, GlslStage::kCompute, text, name), resources), name);
  return static_cast<bool>(pass);
}

// Half resolution needs two more inputs, the working depth and the scene's, to enlarge the result
// by depth; Apply passes them in this same order. In debug the default blend state replaces the
// image by the multiplier.
ShaderPass AmbientOcclusion::CreateCompositePass(TEXTURE_FORMAT format) const {
  ShaderPass::Resources resources{kConstantsName, constants_, {{"ao_result", &kPointClampSampler}}};
  RefCntAutoPtr<IShader> pixelShader;
  if (settings_.halfResolution) {
    resources.textures.push_back({"work_depth", &kPointClampSampler});
    resources.textures.push_back({"scene_depth", &kPointClampSampler});
    pixelShader = MakeShader(device_, GlslStage::kFragment,
                             JoinShaderText({shaders::kGtaoCommonGlsl, shaders::kGtaoCompositeHalfFrag}),
                             "Lumabridge ambient occlusion PS (half resolution)");
  } else {
    pixelShader =
        MakeShader(device_, GlslStage::kFragment, shaders::kGtaoCompositeFrag, "Lumabridge ambient occlusion PS");
  }
  return ShaderPass::Graphics(
      device_, "Lumabridge ambient occlusion composite",
      MakeShader(device_, GlslStage::kVertex, shaders::kFullScreenVert, "Lumabridge ambient occlusion VS"), pixelShader,
      resources, {format, settings_.debug ? RenderTargetBlendDesc{} : kMultiplyColor});
}

// A pipeline is tied to its target's format, so one is made when a format first appears. A failed
// one stays in the map as an empty pass, so it is neither tried nor logged again; the caller must
// test what it gets.
const ShaderPass& AmbientOcclusion::CompositePass(TEXTURE_FORMAT format) {
  const auto [place, isNew] = compositePasses_.try_emplace(format);
  if (isNew && !(place->second = CreateCompositePass(format))) {
    rex::LogError("[lumabridge] ambient occlusion composite: no pipeline for format {}", static_cast<uint32_t>(format));
  }
  return place->second;
}

void AmbientOcclusion::LogSettings() const {
  const QualityLevel& level = LevelOf(settings_.quality);
  // The defaults named here repeat those that Apply chooses, so the two must change together.
  const std::string passes = settings_.denoisePasses > 0 ? fmt::format("{} passes (D187)", settings_.denoisePasses)
                                                         : "1 pass with a temporal upscaler, 2 without";
  const std::string denoise = fmt::format("{}, blur {:.2f}{}", passes, settings_.denoiseBlur,
                                          settings_.noiseMoves ? ", the noise changed every frame" : "");
  rex::LogInfo(
      "[lumabridge] ambient occlusion (D178): XeGTAO {} ({} slices of {} steps){}, radius {:.3g} world units, strength "
      "{:.2f}, fading out from luminance {:.2f}; denoise {}{}{}",
      QualityName(settings_.quality), level.slices, level.steps,
      settings_.halfResolution ? " at half the view's width and height, enlarged by depth (D184)" : "",
      settings_.radius, settings_.strength, settings_.brightFade, denoise,
      settings_.debug ? "; debug: the multiplier in place of the image" : "",
      settings_.spareTranslucent ? "; the light of translucent draws spared (D188)" : "");
}

// Null on failure. Nothing is kept then, so the next call tries again.
std::shared_ptr<const AmbientOcclusion::Targets> AmbientOcclusion::TargetsFor(Extent size) {
  if (targets_ && targets_->full == size) return targets_;
  // Let go before the new set is made, so that both need not be in memory at once. A caller that
  // still holds the old set keeps it alive through its own pointer.
  targets_.reset();

  auto targets = std::make_shared<Targets>();
  targets->full = size;
  // Rounded up, so that an odd last column or row is still covered: 1279x719 works at 640x360.
  targets->working = settings_.halfResolution ? Extent{(size.width + 1) / 2, (size.height + 1) / 2} : size;
  if (!targets->Create(device_, /*secondBlur=*/settings_.denoisePasses > 2)) {
    rex::LogError("[lumabridge] ambient occlusion: no working textures for {}x{}", size.width, size.height);
    return nullptr;
  }
  return targets_ = std::move(targets);
}

// Fills the surface textures of the given targets, which the last denoise pass in Apply reads;
// Apply must therefore get the same targets.
void AmbientOcclusion::KeepSurfaces(IDeviceContext* context, const Targets& targets, const Scene& scene,
                                    bool firstCopy) {
  if (!initialized_ || !scene.color || !scene.depth) return;
  GtaoConstants constants = SizeConstants(targets);
  constants.firstCopy = firstCopy;
  WriteDynamicBuffer(context, constants_, constants);
  // The scene's color and depth may still be bound for drawing, and a shader cannot read them
  // while they are.
  UnbindRenderTargets(context);
  surfacesPass_.Dispatch(
      context, {scene.color, scene.depth, StorageView(targets.surfaceColor), StorageView(targets.surfaceDepth)},
      targets.working, kPixelGroup);
}

// Looks up the composite before anything is dispatched, so that a format without a pipeline costs
// no compute work and leaves the image unchanged.
void AmbientOcclusion::Apply(IDeviceContext* context, const Targets& targets, const Scene& scene, const Frame& frame) {
  if (!initialized_ || !scene.colorTarget || !scene.color || !scene.depth) return;
  const ShaderPass& composite = CompositePass(scene.colorTarget->GetDesc().Format);
  if (!composite) return;

  // Written once for all the passes below, the composite included. It also replaces what
  // KeepSurfaces left in the buffer, which has no camera or settings.
  WriteDynamicBuffer(context, constants_, FrameConstants(settings_, targets, frame));
  UnbindRenderTargets(context);
  SearchHorizons(context, targets, scene);
  // A temporal upscaler averages the noise away over the frames.
  const int32_t defaultPasses = frame.temporalUpscaler ? 1 : 2;
  // A setting of 0 or less leaves the choice to the default.
  Denoise(context, targets, scene, settings_.denoisePasses > 0 ? settings_.denoisePasses : defaultPasses);

  ITextureView* result = ShaderResourceView(targets.result);
  if (settings_.halfResolution) {
    composite.Draw(context, {result, ShaderResourceView(targets.viewDepth), scene.depth}, scene.colorTarget);
  } else {
    composite.Draw(context, {result}, scene.colorTarget);
  }
  UnbindRenderTargets(context);
}

// The first pass writes the five levels one by one through their views, and the second reads them
// together as one texture, so the order is fixed.
void AmbientOcclusion::SearchHorizons(IDeviceContext* context, const Targets& targets, const Scene& scene) const {
  const auto& levels = targets.levels;
  depthPass_.Dispatch(context, {scene.depth, levels[0], levels[1], levels[2], levels[3], levels[4]}, targets.working,
                      kDepthGroup);
  mainPass_.Dispatch(context, {ShaderResourceView(targets.viewDepth), StorageView(targets.term)}, targets.working,
                     kPixelGroup);
}

// Only the last pass writes the result, so the loop runs one time fewer than passes, and not at
// all for 1. With 4, it writes blurs 0, 1 and 0 again, and the last pass reads blur 0. Alternating
// keeps a pass from reading the texture it writes.
void AmbientOcclusion::Denoise(IDeviceContext* context, const Targets& targets, const Scene& scene,
                               int32_t passes) const {
  ITextureView* edges = ShaderResourceView(targets.term);
  // The term texture holds both, so the first pass reads it twice. Later passes take their values
  // from a blur but still take the edges from here.
  ITextureView* values = edges;
  for (int32_t pass = 0; pass < passes - 1; ++pass) {
    ITexture* blurred = targets.blurs[pass % 2];
    denoisePass_.Dispatch(context, {edges, values, StorageView(blurred)}, targets.working, kDenoiseGroup);
    values = ShaderResourceView(blurred);
  }
  lastDenoisePass_.Dispatch(
      context,
      {edges, values, scene.color, ShaderResourceView(targets.viewDepth), ShaderResourceView(targets.surfaceColor),
       ShaderResourceView(targets.surfaceDepth), scene.depth, StorageView(targets.result)},
      targets.working, kDenoiseGroup);
}

}  // namespace lumabridge
