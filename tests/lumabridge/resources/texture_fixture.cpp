/*
 * Puts a texture into guest memory and reads the host's version back as floating-point colours.
 * Describe writes fetch constant 0, StoreLevel reads that constant to place blocks where the guest
 * layout has them, Bind asks the texture cache for the binding, and Sample runs a compute shader
 * over the returned view. That makes Describe the first call. NextFrame moves mirror and cache on
 * together, so both agree on where a frame ends.
 */
#include "tests/lumabridge/resources/texture_fixture.h"

#include <fmt/format.h>

namespace test {
namespace {

using namespace Diligent;
using namespace rex::graphics;

// No local size is declared, so each group is one invocation and its id is the texel. The dispatch
// size is therefore the level's size, and texels are stored by row, then by layer or depth.
constexpr std::string_view kReader = R"(
#extension GL_EXT_samplerless_texture_functions : require
layout(set = 0, binding = 0) uniform TEXTURE source;
layout(set = 0, binding = 1, std430) writeonly buffer Texels { vec4 texels[]; };
layout(push_constant) uniform Level { int level; };
void main() {
  uvec3 at = gl_WorkGroupID, size = gl_NumWorkGroups;
  texels[(at.z * size.y + at.y) * size.x + at.x] = texelFetch(source, ivec3(at), level);
})";

RefCntAutoPtr<IPipelineState> MakeReader(IRenderDevice* device, bool volume) {
  // The version has to come first. The reader's text begins with a line break, which ends the
  // define, and its braces are left alone because it is an argument and not the format.
  const std::string text =
      fmt::format("#version 450\n#define TEXTURE {}{}", volume ? "texture3D" : "texture2DArray", kReader);
  const auto shader = lumabridge::MakeShader(device, lumabridge::GlslStage::kCompute, text, "Texel reader",
                                             lumabridge::Samplers::kSeparate);
  ComputePipelineStateCreateInfo info;
  info.PSODesc = {"Texel reader", {SHADER_RESOURCE_VARIABLE_TYPE_DYNAMIC}};
  info.pCS = shader;
  RefCntAutoPtr<IPipelineState> pipeline;
  device->CreateComputePipelineState(info, &pipeline);
  return pipeline;
}

}  // namespace

void TexturesTest::SetUp() {
  ASSERT_NO_FATAL_FAILURE(MirrorTest::SetUp());
  resolves.Initialize(renderDevice(), {});
  // The resolves and the textures are tied to this mirror. A test that opens another would have to
  // connect them again.
  resolves.SetGuestMemory(mirror.get());
  OpenTextures(renderDevice());
}

void TexturesTest::TearDown() {
  // Drains the queue while the mirror is still attached, then detaches it.
  MirrorTest::TearDown();
  resolves.SetGuestMemory(nullptr);
}

void TexturesTest::OpenTextures(IRenderDevice* device) {
  // The parameter hides the fixture's device(), hence this->. The queue stays the fixture's own,
  // whichever device is passed.
  textures.emplace(registers, *mirror, resolves, device, *this->device().recordQueue);
  ASSERT_TRUE(textures->Initialize());
  // Begins a frame, so that a test can bind right away.
  NextFrame();
}

void TexturesTest::NextFrame() {
  mirror->EndFrame();
  ++frame_;
  textures->BeginFrame(frame_, frame_ - 1);
}

// The base must be a multiple of kPage, as the division drops the rest. Mips are at kMips whatever
// the base is.
void TexturesTest::Describe(const TextureShape& shape, Endian endian, uint32_t base) {
  xenos::TextureFetch fetch{.type = xenos::FetchType::Texture,
                            .pitch = shape.pitch,
                            .tiled = shape.tiled,
                            .format = shape.format,
                            .endian = endian,
                            .basePage = base / kPage,
                            .swizzle = xenos::kSwizzleIdentity,
                            .mipMaxLevel = shape.maxLevel,
                            .dimension = shape.dimension,
                            .packedMips = shape.packedMips,
                            .mipPage = kMips / kPage};
  fetch.SetSize(shape.width, shape.height, shape.depthOrArraySize);
  std::ranges::copy(fetch.Words(), &registers[reg::SHADER_CONSTANT_FETCH_00_0]);
}

// Takes the blocks untiled and in host byte order, row by row and plane by plane. Fewer bytes than
// the level holds fill only its beginning.
void TexturesTest::StoreLevel(uint32_t level, base::ByteSpan blocks) {
  const TextureKey key = TextureKey::Of(registers.TextureFetch(0));
  const TextureLayout layout = GetTextureLayout(key);
  const FormatInfo& format = GetFormatInfo(key.format);
  const uint32_t across = format.BlocksAcross(LevelSize(key.width, level));
  const uint32_t down = format.BlocksDown(LevelSize(key.height, level));
  const bool volume = key.dimension == xenos::Dimension::k3D;
  // Each byte order moves a byte within its word by flipping bits of its address.
  const uint32_t flip = std::array{0u, 1u, 3u, 2u}[static_cast<uint32_t>(key.endian)];
  for (uint32_t i = 0; i < blocks.size(); ++i) {
    const uint32_t block = i / format.BytesPerBlock();
    // A plane is an array slice or cube face, or a depth layer of a volume. GetBlockOffset takes
    // the former as its slice and the latter as the third coordinate.
    const uint32_t plane = block / across / down;
    const uint32_t offset = GetBlockOffset(key, layout, level, volume ? 0 : plane,
                                           {block % across, block / across % down, volume ? plane : 0});
    // With a flip of 3, bytes 0, 1, 2, 3 of a word go to 3, 2, 1, 0; with 2 they go to 2, 3, 0, 1.
    // Flipping the final offset makes each byte a store of its own.
    GuestStore((level == 0 ? key.baseAddress : key.mipAddress) + ((offset + i % format.BytesPerBlock()) ^ flip),
               blocks.subspan(i, 1));
  }
}

// Asks for the dimension that the constant itself has, so the mismatch is of no interest here. The
// result is null if the format cannot be created.
ITextureView* TexturesTest::Bind(bool isSigned) {
  textures->RequestTextures(1);
  bool mismatch = false;
  return textures->BindingTexture(0, registers.TextureFetch(0).dimension, isSigned, mismatch);
}

std::vector<Color> TexturesTest::Sample(ITextureView* view, uint32_t level) {
  const TextureDesc& desc = view->GetTexture()->GetDesc();
  const bool volume = desc.Type == RESOURCE_DIM_TEX_3D;
  RefCntAutoPtr<ITextureView> source = view;
  // The reader declares a 2D array, so a cube is viewed as its faces.
  if (desc.Type == RESOURCE_DIM_TEX_CUBE)
    view->GetTexture()->CreateView({.TextureDim = RESOURCE_DIM_TEX_2D_ARRAY}, &source);
  const DispatchComputeAttribs size{LevelSize(desc.Width, level), LevelSize(desc.Height, level),
                                    LevelSize(desc.Depth, level) * desc.ArraySize};
  std::vector<Color> texels(size.ThreadGroupCountX * size.ThreadGroupCountY * size.ThreadGroupCountZ);
  const uint64_t bytes = texels.size() * sizeof(Color);
  RefCntAutoPtr<IBuffer> buffer;
  renderDevice()->CreateBuffer(
      {.Name = "Texels", .Size = bytes, .BindFlags = BIND_UNORDERED_ACCESS, .Mode = BUFFER_MODE_RAW}, nullptr, &buffer);

  // One pipeline each for volumes and for arrays, made when first needed.
  if (!readers_[volume]) readers_[volume] = MakeReader(renderDevice(), volume);
  RefCntAutoPtr<IShaderResourceBinding> binding;
  readers_[volume]->CreateShaderResourceBinding(&binding, true);
  binding->GetVariableByName(SHADER_TYPE_COMPUTE, "source")->Set(source);
  binding->GetVariableByName(SHADER_TYPE_COMPUTE, "Texels")->Set(buffer->GetDefaultView(BUFFER_VIEW_UNORDERED_ACCESS));
  binding->GetVariableByName(SHADER_TYPE_COMPUTE, "Level")->SetInlineConstants(&level, 0, 1);
  context()->SetPipelineState(readers_[volume]);
  context()->CommitShaderResources(binding, RESOURCE_STATE_TRANSITION_MODE_TRANSITION);
  context()->DispatchCompute(size);
  std::memcpy(texels.data(), ReadBuffer(buffer, 0, bytes).data(), bytes);

  // The shader reads the host's channels; the binding's swizzle turns them into the guest's order.
  // The swizzle is that of binding 0 now, so the view should come from the latest Bind. A
  // component beyond the four channels makes at() throw.
  for (Color& texel : texels) {
    // A copy, because the loop overwrites components that later ones may still need.
    const Color host = texel;
    for (uint32_t i = 0; i < 4; ++i)
      texel[i] = host.at(static_cast<size_t>(xenos::SwizzleComponent(textures->BindingAt(0).swizzle, i)));
  }
  return texels;
}

}  // namespace test
