// A translation is GLSL text, compiled with glslang: definitions that say what the shader and its modification need,
// the fixed text of the stage, and the program.
#include <fmt/format.h>
#include <rex/graphics/shader_translator.h>
#include <rex/graphics/system_constants.h>

#include "standin/sdk/graphics/glsl_compiler.h"
#include "standin/sdk/graphics/shader/program_writer.h"
#include "standin/sdk/translator_glsl.h"

namespace rex::graphics {
namespace {

using Features = SpirvShaderTranslator::Features;
using xenos::ShaderType;

// Interpolators take the locations from 0 up to this one, so the point coordinates follow without
// overlap.
constexpr uint32_t kPointCoordinatesLocation = xenos::kInterpolatorCount;
// Float constants have a separate binding number for each stage; binding 0 of set 1 belongs to the
// system constants.
constexpr uint32_t kVertexConstantsBinding = 1;
constexpr uint32_t kPixelConstantsBinding = 2;

// Entries must stay in rising order of offset, as GLSL rejects a member placed before the end of
// the previous one. Taking offsets from the C++ structure keeps both layouts in step when a member
// moves.
struct SystemMember {
  size_t offset;
  // May hold several members, without the final semicolon. The offset applies to the first, and
  // floats after it follow at 4 bytes each: 20, then 24 and 28.
  std::string_view declaration;
};

// Arrays that std140 would align otherwise are declared float by float.
constexpr auto kSystemMembers = std::to_array<SystemMember>({
    {offsetof(SystemConstants, flags), "uint flags"},
    {offsetof(SystemConstants, indexBase), "uint indexBase"},
    {offsetof(SystemConstants, indexEndian), "uint indexEndian"},
    {offsetof(SystemConstants, lineLoopClosingIndex), "uint lineLoopClosingIndex"},
    {offsetof(SystemConstants, indexOffset), "uint indexOffset"},
    {offsetof(SystemConstants, ndcScale), "float ndcScaleX; float ndcScaleY; float ndcScaleZ"},
    {offsetof(SystemConstants, smallestPoint), "float smallestPoint"},
    {offsetof(SystemConstants, ndcOffset), "float ndcOffsetX; float ndcOffsetY; float ndcOffsetZ"},
    {offsetof(SystemConstants, largestPoint), "float largestPoint"},
    {offsetof(SystemConstants, pointSize), "float pointWidth; float pointHeight"},
    {offsetof(SystemConstants, inverseViewportExtent), "float inverseViewportWidth; float inverseViewportHeight"},
    {offsetof(SystemConstants, texturesAtRenderScale), "uint texturesAtRenderScale"},
    {offsetof(SystemConstants, textureSigns), "uvec4 textureSigns[2]"},
    {offsetof(SystemConstants, textureSwizzles), "uvec4 textureSwizzles[4]"},
    {offsetof(SystemConstants, alphaReference), "float alphaReference"},
    {offsetof(SystemConstants, alphaToMask), "uint alphaToMask"},
    {offsetof(SystemConstants, colorScales), "vec4 colorScales"},
    {offsetof(SystemConstants, smallestIndex), "uint smallestIndex"},
    {offsetof(SystemConstants, largestIndex), "uint largestIndex"},
    {offsetof(SystemConstants, inverseDrawScale), "vec2 inverseDrawScale"},
    {offsetof(SystemConstants, inverseTargetScale), "vec2 inverseTargetScale"},
});

// Removes bits that a default SystemFlags already has, leaving those of the field that was set.
// With a default of 0b100, a value of 0b101 gives the mask 0b001.
uint32_t MaskOf(SystemFlags flags) { return std::bit_cast<uint32_t>(flags) & ~std::bit_cast<uint32_t>(SystemFlags{}); }

bool HasBit(uint32_t mask, uint32_t bit) { return (mask >> bit) & 1; }

// Builds the complete source for one shader and one modification. Like ProgramWriter it is used
// once, as Write moves the text out. The shader and the features are held by reference and must
// outlive it.
class GlslWriter {
 public:
  GlslWriter(const SpirvShader& shader, const Features& features)
      : shader_(shader), analysis_(shader.Analysis()), features_(features) {}

  std::string Write(uint64_t modification, const std::optional<std::array<float, 2>>& builtInScale) && {
    const bool isVertex = shader_.Type() == ShaderType::Vertex;
    // GLSL wants the version ahead of everything but comments and blank space, and the definitions
    // must precede the fixed text that tests them.
    Line("#version {}", kGlslVersion);
    // GLSL has no arrays of size zero, so a shader that touches no register still gets one.
    Define("REGISTER_COUNT", std::max(analysis_.registerBound, 1u));
    Define("FLOAT_CONSTANT_COUNT", analysis_.floatConstantCount);
    Define("FLOAT_CONSTANT_BINDING", isVertex ? kVertexConstantsBinding : kPixelConstantsBinding);
    Define("POINT_COORDINATES_LOCATION", kPointCoordinatesLocation);
    Define("VIEWS_SWIZZLE", features_.imageViewFormatSwizzle);
    // A scale fixed in advance becomes a literal in the shader; otherwise the expression reads the
    // system constants when the shader runs. The # in the format keeps a decimal point in whole
    // numbers.
    Line("#define INVERSE_DRAW_SCALE {}",
         builtInScale ? fmt::format("(1.0 / vec2({:#}))", fmt::join(*builtInScale, ", ")) : "SYSTEM.inverseDrawScale");
    DeclareSystemConstants();
    DeclareTextures(isVertex ? SpirvShaderTranslator::kVertexTextureSet : SpirvShaderTranslator::kPixelTextureSet);
    text_ += translator_glsl::kTranslatedCommonGlsl;
    if (isVertex) {
      WriteVertexStage(VertexModification::FromKey(modification));
    } else {
      WritePixelStage(PixelModification::FromKey(modification));
    }
    // The program comes last because it uses the declarations, macros and functions written above
    // it.
    return std::move(text_) + WriteProgram(shader_);
  }

 private:
  template <typename... Args>
  void Line(fmt::format_string<Args...> format, Args&&... arguments) {
    fmt::format_to(std::back_inserter(text_), format, std::forward<Args>(arguments)...);
    text_ += '\n';
  }

  void Define(std::string_view name, uint32_t value) { Line("#define {} {}", name, value); }
  void DefineUnsigned(std::string_view name, uint32_t value) { Line("#define {} {}u", name, value); }

  void DeclareSystemConstants() {
    Line("layout(set = 1, binding = 0, std140) uniform XeSystemConstants {{");
    for (const auto& [offset, declaration] : kSystemMembers) Line("layout(offset = {}) {};", offset, declaration);
    Line("}} xe_uniform_system_constants;");
  }

  void DeclareTextures(uint32_t set) {
    // One counter runs through textures and then samplers: three textures take bindings 0 to 2,
    // and two samplers take 3 and 4. Descriptor sets must be laid out in the same order.
    uint32_t binding = 0;
    for (const TextureBinding& texture : analysis_.textureBindings) {
      Line("layout(set = {}, binding = {}) uniform texture{} {};", set, binding++, GlslTextureKind(texture.dimension),
           texture.Name());
    }
    for (const SamplerBinding& sampler : analysis_.samplerBindings) {
      Line("layout(set = {}, binding = {}) uniform sampler {};", set, binding++, sampler.Name());
    }
  }

  void WriteVertexStage(VertexModification key) {
    const bool expandsPoints = key.hostType == HostVertexShaderType::PointList;
    // A device may not be able to bind the whole memory as one buffer, so the smaller size sets
    // the last word that can be addressed: 1024 bytes would give word 255.
    const uint32_t memoryBytes = std::min(features_.maxStorageBufferRange, xenos::kPhysicalMemorySize);
    DefineUnsigned("INDEXED", MaskOf(SystemFlags{.indexed = 1}));
    DefineUnsigned("INDICES_32_BIT", MaskOf(SystemFlags{.indices32Bit = 1}));
    DefineUnsigned("XY_DIVIDED_BY_W", MaskOf(SystemFlags{.xyDividedByW = 1}));
    DefineUnsigned("Z_DIVIDED_BY_W", MaskOf(SystemFlags{.zDividedByW = 1}));
    DefineUnsigned("W_NOT_RECIPROCAL", MaskOf(SystemFlags{.wNotReciprocal = 1}));
    DefineUnsigned("VERTEX_INDEX_MASK", xenos::kVertexIndexMask);
    DefineUnsigned("LAST_MEMORY_WORD", memoryBytes / sizeof(uint32_t) - 1);
    Define("FULL_32_BIT_INDICES", features_.fullDrawIndexUint32);
    // Counts up to the highest interpolator in use, gaps included: a mask of 0b1001 gives 4, not
    // 2.
    Define("INTERPOLATOR_COUNT", std::bit_width(uint32_t{key.interpolators}));
    Define("WRITES_POINT_SIZE", analysis_.writesPointSize);
    Define("EXPANDS_POINTS", expandsPoints);
    Define("EXPANDS_RECTANGLES", key.hostType == HostVertexShaderType::RectangleList);
    // At most one of these two is on: points expanded by the shader pass coordinates on, while
    // other points need a size.
    Define("OUTPUT_POINT_COORDINATES", key.pointOutput && expandsPoints);
    Define("OUTPUT_POINT_SIZE", key.pointOutput && !expandsPoints);
    text_ += translator_glsl::kTranslatedVertexGlsl;

    std::string stores;
    for (uint32_t i = 0; i < xenos::kInterpolatorCount; ++i) {
      if (!HasBit(key.interpolators, i)) continue;
      Line("layout(location = {0}) out vec4 xe_out_interpolator{0};", i);
      stores += fmt::format("xe_out_interpolator{0} = interpolators[{0}]; ", i);
    }
    // Written even with an empty body, so the function exists when no interpolator is passed on.
    Line("void StoreInterpolators() {{ {}}}", stores);
  }

  void WritePixelStage(PixelModification key) {
    DefineUnsigned("FIRST_GAMMA_TARGET", MaskOf(SystemFlags{.gammaTargets = 1}));
    DefineUnsigned("ALPHA_TO_MASK_ON", SystemConstants::kAlphaToMaskOn);
    // The count of trailing zeros is the field's shift: a lowest set bit at position 5 gives 5.
    // This needs Always to have its lowest bit set and no lower flag to be on by default.
    Define("ALPHA_FUNCTION_SHIFT",
           std::countr_zero(std::bit_cast<uint32_t>(SystemFlags{.alphaFunction = xenos::CompareFunction::Always})));
    Define("EARLY_DEPTH_STENCIL", key.earlyDepthStencil);
    Define("INPUT_POINT_COORDINATES", key.paramGenPoint);
    // The alpha test can discard pixels, so it is left out with early depth and stencil, and
    // without color target 0 there is no alpha to test.
    Define("TESTS_ALPHA", !key.earlyDepthStencil && HasBit(analysis_.writtenColorTargets, 0));
    Define("ALPHA_TO_COVERAGE", features_.sampleRateShading);
    Define("KILLS_PIXELS", analysis_.killsPixels);
    Define("WRITES_DEPTH", analysis_.writesDepth);
    text_ += translator_glsl::kTranslatedPixelGlsl;
    WritePixelInputs(key);
    WritePixelOutputs();
  }

  void WritePixelInputs(PixelModification key) {
    std::string loads;
    // Stopping at the register bound keeps each r[i] inside the array of REGISTER_COUNT. With a
    // bound of 2 and a mask of 0b101, only interpolator 0 is declared and loaded.
    for (uint32_t i = 0; i < std::min(xenos::kInterpolatorCount, analysis_.registerBound); ++i) {
      // Generated parameters take precedence over an interpolator meant for the same register.
      if (key.paramGen && i == key.paramGenInterpolator) {
        loads += fmt::format("r[{}] = PixelParameters(); ", i);
      } else if (HasBit(key.interpolators, i)) {
        Line("layout(location = {0}) {1} in vec4 xe_in_interpolator{0};", i,
             HasBit(key.centroidInterpolators, i) ? "centroid" : "");
        loads += fmt::format("r[{0}] = xe_in_interpolator{0}; ", i);
      }
    }
    Line("void LoadInterpolators() {{ {}}}", loads);
  }

  void WritePixelOutputs() {
    std::string stores;
    for (uint32_t i = 0; i < xenos::kColorTargetCount; ++i) {
      // Only targets that the program writes get an output, so a shader that writes depth alone
      // declares none.
      if (!HasBit(analysis_.writtenColorTargets, i)) continue;
      Line("layout(location = {0}) out vec4 xe_out_color{0};", i);
      stores += fmt::format("xe_out_color{0} = FinishColor({0}); ", i);
    }
    Line("void StoreColors() {{ {}}}", stores);
  }

  const SpirvShader& shader_;
  const ShaderAnalysis& analysis_;
  const Features& features_;
  std::string text_;
};

}  // namespace

// AnalyzeUcode must have run on the shader: the check, the declarations and the program all draw
// on its results. A refusal leaves its reason in error_ and returns false.
bool SpirvShaderTranslator::TranslateAnalyzedShader(SpirvShader::SpirvTranslation& translation) const {
  const SpirvShader& shader = translation.Shader();
  if (!shader.AcceptsModification(translation.Modification())) {
    translation.error_ = "no draw has this modification";
    return false;
  }
  try {
    const std::string text = GlslWriter(shader, features_).Write(translation.Modification(), builtInScale_);
    const ShaderStage stage = shader.Type() == ShaderType::Vertex ? ShaderStage::Vertex : ShaderStage::Pixel;
    translation.spirv_ = CompileOwnGlsl(text, stage, features_.spirvVersion);
  } catch (const UnsupportedMicrocode& refusal) {
    translation.error_ = refusal.what();
    return false;
  }
  // A vertex shader that never writes a position still translates and returns true, but its
  // translation is not marked valid.
  translation.valid_ = shader.Type() == ShaderType::Pixel || shader.Analysis().writesPosition;
  return true;
}

}  // namespace rex::graphics
