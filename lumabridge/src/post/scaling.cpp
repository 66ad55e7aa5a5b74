/*
 * Enlarges and sharpens an image in a chain of GPU passes, each reading what the one before it
 * wrote to an intermediate texture. Initialize settles the sharpness in the filter's own unit and
 * builds the shaders; until that succeeds Apply refuses all work. Apply checks the sizes and hands
 * over to one method per filter: EASU steps and RCAS, NIS compute steps and a blit, or CAS after a
 * blit if the enlargement is large. The passes share one constant buffer, rewritten before each of
 * them, and a cache of pipelines. A failure anywhere comes back as false.
 */
#include "lumabridge/src/post/scaling.h"

#include <Diligent/map_helper.h>
#include <rex/logging.h>

#include <algorithm>
#include <cmath>

#include "lumabridge/published_shaders.h"
#include "lumabridge/shaders.h"
#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/post/published_tables.h"

namespace lumabridge {

using namespace Diligent;

namespace {

// RCAS counts in stops away from its sharpest, each halving the effect, so a smaller number is
// sharper.
constexpr float kDefaultRcasStops = 0.2f;
constexpr float kSoftestRcasStops = 2;
constexpr float kDefaultNisSharpness = 0.5f;
constexpr uint64_t kLargestCasAreaRatio = 4;
// Keeps an exact power of two from being rounded up to one more step.
constexpr double kStepTolerance = 1e-9;

// Copied as it is into the shader's uniform block. Members of four components keep each at a
// multiple of 16 bytes, as the block's layout needs.
struct ScalingConstants {
  std::array<int32_t, 4> origin;
  std::array<float, 4> size;
  std::array<float, 4> param;
};

std::optional<float> SharpenerSetting(Scaling::Filter filter, float sharpness) {
  using enum Scaling::Filter;
  if (sharpness < 0 && filter == kFsr) return kDefaultRcasStops;
  if (sharpness < 0 && filter == kNis) return kDefaultNisSharpness;
  // The negation catches NaN along with 0 and what is left of the negatives.
  if (!(sharpness > 0)) return std::nullopt;
  // Without the cap a setting above 1 would give RCAS negative stops.
  const float amount = std::min(sharpness, 1.0f);
  return filter == kFsr ? kSoftestRcasStops * (1 - amount) : amount;
}

bool Shrinks(Extent input, Extent output) { return output.width < input.width || output.height < input.height; }

// Compares areas, not axes: 1920x1080 into 3840x2160 is exactly four times and still within reach.
// The products are 64-bit so that large sizes do not overflow.
bool WithinCasReach(Extent input, Extent output) {
  return uint64_t{input.width} * input.height * kLargestCasAreaRatio >= uint64_t{output.width} * output.height;
}

// The order is fixed: the version has to lead, the A_ macros steer the header after them, and the
// prologue precedes the algorithm so that its definitions are there when the algorithm is
// compiled. The main function calls what stands above it.
std::string FidelityFxText(std::string_view prologue, std::string_view algorithm, std::string_view main) {
  return JoinShaderText({"#version 450", "#define A_GPU 1", "#define A_GLSL 1", published::kFfxAH,
                         shaders::kScalingCommonGlsl, prologue, algorithm, main});
}

}  // namespace

Scaling::Filter Scaling::ParseFilter(std::string_view word) {
  if (word == "fsr") return Filter::kFsr;
  if (word == "nis") return Filter::kNis;
  if (word != "bilinear") rex::LogWarning("[lumabridge] scaling \"{}\" unknown: bilinear", word);
  return Filter::kBilinear;
}

std::string_view Scaling::FilterName(Filter filter) {
  return filter == Filter::kFsr ? "AMD FSR 1" : filter == Filter::kNis ? "NVIDIA Image Scaling" : "bilinear";
}

// Splits an enlargement into steps of equal ratio. 640x360 into 1920x1080 is a ratio of 3, whose
// log2 of 1.58 rounds up to 2 steps of 1.73 each: 1109x624, then 1920x1080.
std::vector<Extent> Scaling::PassSizes(Extent input, Extent output) {
  if (input == output || Shrinks(input, output)) return {};
  const double ratioX = static_cast<double>(output.width) / input.width;
  const double ratioY = static_cast<double>(output.height) / input.height;
  // The axis that grows more sets the count, and the other follows in as many smaller steps. Kept
  // as a double so that step / steps below is a fraction and not an integer division.
  const double steps = std::ceil(std::log2(std::max(ratioX, ratioY)) - kStepTolerance);

  std::vector<Extent> sizes;
  for (int step = 1; step < steps; ++step) {
    sizes.push_back({static_cast<uint32_t>(std::lround(std::pow(ratioX, step / steps) * input.width)),
                     static_cast<uint32_t>(std::lround(std::pow(ratioY, step / steps) * input.height))});
  }
  // Added as given and not computed, so that rounding cannot make the last size differ from the
  // output.
  sizes.push_back(output);
  return sizes;
}

std::string Scaling::PassName(Kind kind) {
  // Indexed by Kind, so the names must stay in the order of its enumerators.
  constexpr const char* kNames[kKindCount] = {"FSR 1 EASU", "FSR 1 RCAS", "CAS", "NIS scaler", "NIS sharpen"};
  return std::string("Lumabridge ") + kNames[static_cast<size_t>(kind)];
}

// The block of output that one compute group writes. NisText compiles it into the shader and
// DispatchNis divides the output by it, so both must take it from here or groups would leave gaps
// or overlap.
Extent Scaling::NisBlock(Kind kind) { return kind == Kind::kNisScaler ? Extent{32, 24} : Extent{32, 32}; }

bool Scaling::Initialize(IRenderDevice* device, Filter filter, float sharpness, std::string_view use) {
  device_ = device;
  filter_ = filter;
  use_ = use;
  sharpness_ = SharpenerSetting(filter, sharpness);
  // Success without any objects: enabled_ stays false, so Apply returns false and the caller's own
  // copy does the scaling.
  if (filter == Filter::kBilinear && !sharpness_) {
    rex::LogInfo("[lumabridge] scaling {}: bilinear, not sharpened", use);
    return true;
  }

  enabled_ = CreateObjects();
  if (enabled_) {
    rex::LogInfo("[lumabridge] scaling {}: {}, {}", use, FilterName(filter), DescribeSharpness());
  } else {
    rex::LogError("[lumabridge] scaling {} ({}) could not be set up: bilinear instead", use, FilterName(filter));
  }
  return enabled_;
}

// Compiles the shaders the filter can use, so that a failure shows at set-up and not in the middle
// of a frame. Pipelines wait for GetPipeline, because the graphics ones depend on the target's
// format.
bool Scaling::CreateObjects() {
  if (filter_ == Filter::kNis) {
    constants_ = MakeConstantBuffer(device_, "Lumabridge NIS constants", sizeof(published::NisConstants));
    nisScalerCoefficients_ =
        published::MakeLookupTexture(device_, "Lumabridge NIS scaler coefficients", published::NisScalerCoefficients());
    nisSharpeningCoefficients_ = published::MakeLookupTexture(device_, "Lumabridge NIS sharpening coefficients",
                                                              published::NisSharpeningCoefficients());
    // The shaders come last in the chain, so that none is compiled when a coefficient table is
    // missing.
    return constants_ && nisScalerCoefficients_ && nisSharpeningCoefficients_ && GetShader(Kind::kNisScaler) &&
           GetShader(Kind::kNisSharpen);
  }
  constants_ = MakeConstantBuffer(device_, "Lumabridge scaling constants", sizeof(ScalingConstants));
  vertexShader_ = MakeShader(device_, GlslStage::kVertex, shaders::kFullScreenVert, "Lumabridge scaling VS");
  if (!constants_ || !vertexShader_) return false;
  return filter_ == Filter::kFsr ? GetShader(Kind::kEasu) && GetShader(Kind::kRcas) : GetShader(Kind::kCas) != nullptr;
}

// The number logged is in the sharpener's own unit, so a lower one means sharper for RCAS and
// softer for the other two.
std::string Scaling::DescribeSharpness() const {
  if (filter_ == Filter::kNis) return fmt::format("sharpness {:.2f}", sharpness_.value_or(0));
  if (filter_ == Filter::kBilinear) return fmt::format("AMD CAS at {:.2f}", sharpness_.value_or(0));
  return sharpness_ ? fmt::format("RCAS at {:.2f} stops", *sharpness_) : "without RCAS";
}

std::string Scaling::NisText(Kind kind) const {
  const ADAPTER_VENDOR vendor = device_->GetAdapterInfo().Vendor;
  const uint32_t threads = vendor == ADAPTER_VENDOR_AMD || vendor == ADAPTER_VENDOR_INTEL ? 256 : 128;
  // The macros stand ahead of the published header, which reads them as it is compiled. The :d
  // prints the bool as 1 or 0, where fmt would otherwise write true or false.
  return JoinShaderText(
      {"#version 450", "#define NIS_GLSL 1", fmt::format("#define NIS_SCALER {:d}", kind == Kind::kNisScaler),
       "#define NIS_USE_HALF_PRECISION 0", fmt::format("#define NIS_BLOCK_WIDTH {}", NisBlock(kind).width),
       fmt::format("#define NIS_BLOCK_HEIGHT {}", NisBlock(kind).height),
       fmt::format("#define NIS_THREAD_GROUP_SIZE {}", threads), shaders::kNisPrologueGlsl, published::kNISScalerH,
       shaders::kNisComp});
}

// The shader stays owned by shaders_. After a successful set-up each kind that the filter draws
// with is already there, so this only looks it up.
IShader* Scaling::GetShader(Kind kind) {
  RefCntAutoPtr<IShader>& shader = shaders_[static_cast<size_t>(kind)];
  if (shader) return shader;

  const std::string name = PassName(kind);
  const auto pixelShader = [&](std::string_view prologue, std::string_view algorithm, std::string_view main) {
    return MakeShader(device_, GlslStage::kFragment, FidelityFxText(prologue, algorithm, main), name.c_str());
  };
  switch (kind) {
    case Kind::kEasu: return shader = pixelShader(shaders::kEasuPrologueGlsl, published::kFfxFsr1H, shaders::kEasuFrag);
    case Kind::kRcas: return shader = pixelShader(shaders::kRcasPrologueGlsl, published::kFfxFsr1H, shaders::kRcasFrag);
    case Kind::kCas: return shader = pixelShader(shaders::kCasPrologueGlsl, published::kFfxCasH, shaders::kCasFrag);
    // Both NIS kinds come here; NisText tells them apart. Their sampler is an object separate from
    // the textures, which MakePipeline names as such.
    default: return shader = MakeShader(device_, GlslStage::kCompute, NisText(kind), name.c_str(), Samplers::kSeparate);
  }
}

ShaderPass Scaling::MakePipeline(Kind kind, TEXTURE_FORMAT format) {
  const std::string name = PassName(kind);
  if (filter_ != Filter::kNis) {
    return ShaderPass::Graphics(device_, name.c_str(), vertexShader_, GetShader(kind),
                                {"ScalingConstants", constants_, {{"source", &kLinearClampSampler}}},
                                {.format = format});
  }
  // The order of these textures is the order in which DispatchNis passes its views. The
  // coefficients are added for the scaler alone, since the sharpening pass is given just the input
  // and output.
  ShaderPass::Resources resources{"const_buffer", constants_, {{"in_texture"}, {"out_texture"}}, "samplerLinearClamp"};
  if (kind == Kind::kNisScaler) resources.textures.insert(resources.textures.end(), {{"coef_scaler"}, {"coef_usm"}});
  return ShaderPass::Compute(device_, name.c_str(), GetShader(kind), resources);
}

// The entry is inserted before the pipeline is made, so a failure is reported once and not
// attempted again on each frame. The reference stays valid as others are added, because a map does
// not move its elements.
const ShaderPass& Scaling::GetPipeline(Kind kind, TEXTURE_FORMAT format) {
  const auto [place, isNew] = pipelines_.try_emplace({kind, format});
  if (isNew) place->second = ReportIfMissing(MakePipeline(kind, format), PassName(kind));
  return place->second;
}

// Neighbouring steps get different textures, so a pass never reads the one it writes. Steps 0 to 3
// use slots 0, 1, 2 and 0 again. The usage flags cover both kinds of writer, render passes and
// compute.
ITexture* Scaling::Intermediate(size_t step, Extent size) {
  return EnsureTexture(intermediates_[step % intermediates_.size()], device_, "Lumabridge scaling intermediate", size,
                       TEX_FORMAT_RGBA16_FLOAT, BIND_SHADER_RESOURCE | BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS);
}

bool Scaling::Apply(IDeviceContext* context, Blitter& blitter, ITextureView* input, Extent size, ITextureView* target,
                    const BlitRect& rect) {
  const Image image{input, size};
  const Destination destination{target, rect};
  const Extent output = destination.Size();
  // Empty sizes have to stop here, since PassSizes divides by the input's.
  if (!enabled_ || !input || !target || size.Empty() || output.Empty()) return false;
  // FSR and NIS only enlarge, and at equal sizes they have work only if there is sharpening.
  // ApplyFsr relies on this check. CAS is let through, as it can also scale down.
  if (filter_ != Filter::kBilinear && (Shrinks(size, output) || (size == output && !sharpness_))) return false;

  const bool written = filter_ == Filter::kNis   ? ApplyNis(context, blitter, image, destination)
                       : filter_ == Filter::kFsr ? ApplyFsr(context, image, destination)
                                                 : ApplyBilinear(context, blitter, image, destination);
  if (!written) return false;

  // Logs when the sizes change and not on each frame. The stored pair starts out empty, so the
  // first success is logged too.
  if (const std::pair sizes{size, output}; std::exchange(loggedSizes_, sizes) != sizes) {
    rex::LogInfo("[lumabridge] scaling {}: {}x{} into {}x{} with {}: {}", use_, size.width, size.height, output.width,
                 output.height, FilterName(filter_), DescribePasses(size, output));
  }
  ++applications_;
  return true;
}

bool Scaling::ApplyBilinear(IDeviceContext* context, Blitter& blitter, Image image, const Destination& destination) {
  // Too large an enlargement for CAS is first stretched to the full size, and CAS then sharpens
  // without scaling. 640x360 into 1920x1080 is nine times the area, so it goes this way.
  if (const Extent size = destination.Size(); !WithinCasReach(image.size, size)) {
    ITexture* enlarged = Intermediate(0, size);
    if (!enlarged || !blitter.Blit(context, image.view, Blitter::Kind::kScaled, WholeRect(image.size),
                                   RenderTargetView(enlarged), WholeRect(size))) {
      return false;
    }
    image = {ShaderResourceView(enlarged), size};
  }
  return DrawPass(context, Kind::kCas, image, destination);
}

bool Scaling::ApplyFsr(IDeviceContext* context, Image image, const Destination& destination) {
  const std::vector<Extent> sizes = PassSizes(image.size, destination.Size());
  // The last pass writes to the destination: RCAS if there is sharpening, else the final EASU
  // step. For a ratio of 3 that is EASU, EASU, RCAS or EASU, EASU; at equal sizes it is RCAS
  // alone. Without sharpening Apply has refused equal sizes, so the list is not empty and the
  // subtraction cannot wrap.
  const size_t intermediateSteps = sharpness_ ? sizes.size() : sizes.size() - 1;
  for (size_t step = 0; step < intermediateSteps; ++step) {
    ITexture* enlarged = Intermediate(step, sizes[step]);
    if (!enlarged || !DrawPass(context, Kind::kEasu, image, {RenderTargetView(enlarged), WholeRect(sizes[step])})) {
      return false;
    }
    image = {ShaderResourceView(enlarged), sizes[step]};
  }
  return DrawPass(context, sharpness_ ? Kind::kRcas : Kind::kEasu, image, destination);
}

bool Scaling::ApplyNis(IDeviceContext* context, Blitter& blitter, Image image, const Destination& destination) {
  std::vector<Extent> sizes = PassSizes(image.size, destination.Size());
  // Equal sizes give no steps, but sharpening still needs one. A step of the image's own size
  // makes DispatchNis choose the sharpening shader.
  if (sizes.empty()) sizes.push_back(image.size);
  for (size_t step = 0; step < sizes.size(); ++step) {
    ITexture* output = Intermediate(step, sizes[step]);
    // Only the last step sharpens; otherwise each enlargement would sharpen the edges of the one
    // before again.
    const float sharpness = step + 1 == sizes.size() ? sharpness_.value_or(0) : 0;
    if (!output || !DispatchNis(context, image, output, sharpness)) return false;
    image = {ShaderResourceView(output), sizes[step]};
  }
  // The compute passes write from the top left of a storage texture of their own, so a blit is
  // needed to place the result in the target's rectangle.
  return blitter.Blit(context, image.view, Blitter::Kind::kColor, WholeRect(image.size), destination.view,
                      destination.rect);
}

bool Scaling::DrawPass(IDeviceContext* context, Kind kind, const Image& input, const Destination& destination) {
  // A graphics pipeline is tied to its target's format, so an intermediate and the final target
  // may need one each for the same kind.
  const ShaderPass& pass = GetPipeline(kind, destination.view->GetDesc().Format);
  if (!pass) return false;
  const BlitRect& rect = destination.rect;
  WriteDynamicBuffer(
      context, constants_,
      ScalingConstants{.origin = {rect.x, rect.y},
                       .size = {static_cast<float>(input.size.width), static_cast<float>(input.size.height),
                                static_cast<float>(rect.width), static_cast<float>(rect.height)},
                       .param = {sharpness_.value_or(0)}});
  pass.Draw(context, {input.view}, destination.view, rect);
  return true;
}

bool Scaling::DispatchNis(IDeviceContext* context, const Image& input, ITexture* output, float sharpness) {
  const Extent size = SizeOf(output);
  // The sizes alone decide: equal ones sharpen, others scale. The scaler also sharpens, by the
  // amount it is given.
  const Kind kind = size == input.size ? Kind::kNisSharpen : Kind::kNisScaler;
  const ShaderPass& pass = GetPipeline(kind, TEX_FORMAT_UNKNOWN);
  if (!pass) return false;

  // The image may fill only part of its texture, as the caller's input can, so both sizes are
  // passed on.
  WriteDynamicBuffer(context, constants_,
                     published::ConfigureNis(sharpness, input.size, SizeOf(input.view->GetTexture()), size));
  // The output, or the texture read here, may still be bound as a render target from earlier
  // drawing, which would conflict with its use in a compute pass.
  UnbindRenderTargets(context);
  if (kind == Kind::kNisSharpen) {
    pass.Dispatch(context, {input.view, StorageView(output)}, size, NisBlock(kind));
  } else {
    pass.Dispatch(context,
                  {input.view, StorageView(output), ShaderResourceView(nisScalerCoefficients_),
                   ShaderResourceView(nisSharpeningCoefficients_)},
                  size, NisBlock(kind));
  }
  return true;
}

// Repeats for the log the choices that the Apply methods make, so a change to their passes has to
// be made here as well. For NIS no steps means the single sharpening pass.
std::string Scaling::DescribePasses(Extent input, Extent output) const {
  if (filter_ == Filter::kBilinear) {
    return input == output ? "CAS" : WithinCasReach(input, output) ? "CAS, scaling" : "bilinear, then CAS";
  }
  const size_t steps = PassSizes(input, output).size();
  const char* plural = steps == 1 ? "" : "es";
  if (filter_ == Filter::kFsr) return fmt::format("{} EASU pass{}{}", steps, plural, sharpness_ ? ", RCAS" : "");
  return steps == 0 ? "NVSharpen" : fmt::format("{} NVScaler pass{}", steps, plural);
}

}  // namespace lumabridge
