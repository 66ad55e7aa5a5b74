// Draws into a target of 4x4 pixels through the guest's Direct3D, and reads the result as the game would: by resolving
// it and locking the texture.
#include <map>

#include <gmock/gmock.h>

#include "tests/lumabridge/draw/translation/draw_rig.h"
#include "tests/support/gpu/gpu_test.h"
#include "tests/support/scoped_flag.h"
#include "tests/support/wait.h"

namespace lumabridge {
namespace {

using xenos::BlendFactor;
using xenos::CompareFunction;
using xenos::PrimitiveType;
using xenos::StencilOp;

constexpr uint32_t kSide = 4;
constexpr gd::Float4 kRed{1, 0, 0, 1};
constexpr gd::Float4 kGreen{0, 1, 0, 1};
constexpr gd::Float4 kBlue{0, 0, 1, 1};
constexpr gd::Rect kAll{0, 0, 4, 4};
constexpr gd::Rect kLeft{0, 0, 2, 4};
constexpr gd::Rect kRight{2, 0, 4, 4};
constexpr gd::Rect kTop{0, 0, 4, 2};

// Stride and offset are in words and have to match Vertex: three floats of position, then u and v
// at word 3.
constexpr std::string_view kVertexShader = R"(
  vfetch r1.xyz1, r0.x, vf95, float3, stride=5
  vfetch_mini r2.xy00, float2, offset=3
  mov oPos, r1
  mov o0, r2
)";
constexpr std::string_view kColorShader = "mov oC0, c0";
constexpr std::string_view kTextureShader = "tfetch2d r0, r0.xy, tf0\n mov oC0, r0";

struct Vertex {
  float x, y, z, u, v;
};

// At a position in pixels.
Vertex At(float x, float y, float z = 0.5f, float u = 0, float v = 0) { return {x / 2 - 1, 1 - y / 2, z, u, v}; }

// Clockwise from the top left, with the whole texture across it.
std::array<Vertex, 4> Corners(gd::Rect rect, float z = 0.5f) {
  // The sides are taken as they come: a rect whose first x is the larger gives a counterclockwise
  // quad, which CullsByWinding uses.
  const auto [x1, y1, x2, y2] = rect;
  return {At(x1, y1, z, 0, 0), At(x2, y1, z, 1, 0), At(x2, y2, z, 1, 1), At(x1, y2, z, 0, 1)};
}

MATCHER_P(IsNear, expected, "") {
  return std::ranges::equal(arg, expected, [](int first, int second) { return std::abs(first - second) <= 1; });
}

// Runs guest draws on a DrawRig. A test calls Start itself rather than having it in SetUp, so that
// it can set flags and options first; it then draws through d3d() and looks at the outcome with
// Picture, FirstTexel or Statistics.
class DrawPathTest : public test::GpuTest {
 protected:
  using Texel = std::array<int, 4>;

  void Start(const DrawRigOptions& options = {}) {
    rig.emplace(device(), options);
    result = MakeTexture(kSide);
    EndFrame();  // Makes this the render thread, and starts the record stage.
    colorShader = DrawRig::PixelShader(kColorShader);
    d3d().SetShaders(vertexShader = DrawRig::VertexShader(kVertexShader), colorShader);
    Bind();
  }

  // Also brings the viewport and the scissor back to the whole target, as setting render target 0
  // does in Direct3D, which tests rely on between their steps.
  void Bind(xenos::DepthTargetFormat format = xenos::DepthTargetFormat::D24S8, xenos::MsaaSamples msaa = {}) {
    d3d().SetRenderTarget(0, gd::CreateRenderTarget({kSide, kSide, 0, msaa}));
    d3d().SetDepthStencilSurface(gd::CreateDepthStencil({kSide, kSide, 16, msaa}, format));
    d3d().Clear({});
  }

  static gd::Texture MakeTexture(uint32_t side, xenos::TextureFormat format = xenos::TextureFormat::k_8_8_8_8) {
    return gd::CreateTexture({.width = side, .height = side, .format = format, .filter = xenos::TextureFilter::Point});
  }

  void UseShader(std::string_view pixelShader) { d3d().SetShaders(vertexShader, DrawRig::PixelShader(pixelShader)); }

  void Fill(gd::Rect rect, gd::Float4 color = kRed, float z = 0.5f) {
    d3d().SetPixelConstant(0, color);
    d3d().DrawUserVertices(PrimitiveType::QuadList, Corners(rect, z));
  }

  std::vector<uint8_t> Bytes() {
    d3d().Resolve({.destination = result});
    return d3d().ReadTexture(result);
  }

  Texel FirstTexel() {
    const std::vector<uint8_t> bytes = Bytes();
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
  }

  // A letter for each pixel's colour, and a space between rows.
  std::string Picture() {
    // Alpha is left out of the key, so a pixel shows as a letter whatever its alpha; other colours
    // give '?'.
    static const std::map<uint32_t, char> kLetters{
        {0x000000, '.'}, {0xFF0000, 'R'}, {0x00FF00, 'G'}, {0x0000FF, 'B'}, {0xFFFFFF, 'W'}};
    const std::vector<uint8_t> bytes = Bytes();
    std::string picture;
    for (size_t at = 0; at < bytes.size(); at += 4) {
      if (at != 0 && at % (4 * kSide) == 0) picture += ' ';
      const auto letter = kLetters.find(bytes[at] << 16 | bytes[at + 1] << 8 | bytes[at + 2]);
      picture += letter != kLetters.end() ? letter->second : '?';
    }
    // Leaves colour and depth cleared, so each picture holds just what was drawn since the one
    // before.
    d3d().Clear({});
    return picture;
  }

  DrawStatistics Statistics() {
    // Queued draws have to be executed before they are counted. Taking the statistics also starts
    // them anew, so each call covers the draws since the last.
    rig->ring.WaitIdle();
    return rig->host.drawPath->TakeStatistics();
  }

  void EndFrame() { d3d().Present(result); }
  gd::Device& d3d() { return rig->device; }

  // Declared before the rig, so they are set when it is built and put back only after it has gone.
  test::ScopedFlag noMapping{"lumabridge_map_guest_memory", "false"};
  test::ScopedFlag recordThread{"lumabridge_record_thread", "true"};
  std::optional<DrawRig> rig;
  gd::Shader vertexShader;
  gd::Shader colorShader;
  gd::Texture result;
};

TEST_F(DrawPathTest, DrawsEveryKindOfPrimitive) {
  const test::ScopedFlag drawLog("lumabridge_draw_log", "2");
  Start();
  d3d().SetPixelConstant(0, kRed);
  // The slanted edge is x + y = 3.5, while the coordinates of pixel centres add up to whole
  // numbers, so none lies on it.
  d3d().DrawUserVertices(PrimitiveType::TriangleList, std::array{At(0, 0), At(3.5f, 0), At(0, 3.5f)});
  EXPECT_EQ(Picture(), "RRR. RR.. R... ....");

  d3d().DrawUserVertices(PrimitiveType::RectangleList, std::array{At(1, 1), At(4, 1), At(1, 3)});
  EXPECT_EQ(Picture(), ".... .RRR .RRR ....");

  d3d().SetState<reg::PA_SU_POINT_SIZE>({.height = 8, .width = 24});
  d3d().DrawUserVertices(PrimitiveType::PointList, std::array{At(1.5f, 0.5f), At(2.5f, 3.5f)});
  EXPECT_EQ(Picture(), "RRR. .... .... .RRR");

  d3d().DrawUserVertices(PrimitiveType::LineList, std::array{At(-1, 2.5f), At(5, 2.5f)});
  EXPECT_EQ(Picture(), ".... .... RRRR ....");

  d3d().DrawInline(PrimitiveType::TriangleFan, Corners(kTop), std::array<uint16_t, 4>{1, 2, 3, 0});
  EXPECT_EQ(Picture(), "RRRR RRRR .... ....");

  d3d().SetStreamSource(0, gd::CreateVertexBuffer(std::array{Corners(kLeft), Corners(kRight)}));
  d3d().SetIndices(gd::CreateIndexBuffer(std::array<uint32_t, 6>{9, 9, 0, 1, 3, 2}));
  // firstIndex skips the two 9s, and baseVertex turns 0, 1, 3, 2 into 4, 5, 7, 6, the corners of
  // kRight in strip order. Without the base vertex the left half would be red.
  d3d().DrawIndexedVertices(PrimitiveType::TriangleStrip, /*baseVertex=*/4, /*firstIndex=*/2, 4);
  EXPECT_EQ(Picture(), "..RR ..RR ..RR ..RR");

  EXPECT_EQ(log.Count("VGT_DRAW_INITIATOR"), 2);
  // Of the six draws the log takes two. The second is the rectangle, whose three vertices become
  // six, two triangles.
  EXPECT_TRUE(log.Contains("guest 8 x3 -> host 4 x6, index buffer type 3, VS type 10"));
}

TEST_F(DrawPathTest, PlacesADrawByViewportScissorAndTiles) {
  Start({.renderScale = 2});
  d3d().SetViewport({2, 0, 2, 2});
  // Reaches from -3 to 3 in clip space, so that the viewport alone makes the edges.
  Fill({-4, -4, 8, 8});
  EXPECT_EQ(Picture(), "..RR ..RR .... ....");

  Bind();
  d3d().SetScissorRect({1, 2, 3, 9});
  Fill(kAll);
  EXPECT_EQ(Picture(), ".... .... .RR. .RR.");

  // Positions in pixels, whose centres lie at whole coordinates.
  Bind();
  const auto transform = d3d().State<reg::PA_CL_VTE_CNTL>();
  d3d().SetState<reg::PA_CL_VTE_CNTL>({.wNotReciprocal = 1});
  d3d().SetState<reg::PA_CL_CLIP_CNTL>({.clipDisable = 1});
  d3d().SetState<reg::PA_SU_VTX_CNTL>({});
  // Pixel n counts as covered when n itself lies within the edges: 1 to 3 between 0.5 and 3.5, and
  // row 2 between 1.5 and 2.5.
  d3d().DrawUserVertices(PrimitiveType::RectangleList,
                         std::array<Vertex, 3>{{{0.5f, 1.5f}, {3.5f, 1.5f}, {0.5f, 2.5f}}});
  EXPECT_EQ(Picture(), ".... .... .RRR ....");

  // The surface is one tile, and the window's scissor is not the pass's.
  d3d().SetState<reg::PA_CL_VTE_CNTL>(transform);
  d3d().SetState<reg::PA_SU_VTX_CNTL>({.halfPixelCenters = 1});
  d3d().SetDepthStencilSurface({});
  d3d().SetRenderTarget(0, gd::CreateRenderTarget({2, kSide}));
  // The pass is drawn for each half into a surface two pixels wide, and EndTiling joins the halves
  // in the texture. Drawing that texture afterwards brings it before Picture.
  d3d().BeginTiling(std::array{kLeft, kRight}, {});
  d3d().SetScissorRect({0, 0, 1, 1});
  Fill(kTop);
  const gd::Texture tiles = MakeTexture(kSide);
  d3d().EndTiling({.destination = tiles});
  Bind();
  UseShader(kTextureShader);
  d3d().SetTexture(0, tiles);
  Fill(kAll);
  EXPECT_EQ(Picture(), "RRRR RRRR .... ....");
}

TEST_F(DrawPathTest, BlendsAndMasksColor) {
  struct Case {
    BlendFactor source, destination;
    uint32_t mask;
    Texel expected;
  };
  // (255, 0, 102, 51) over (0, 204, 51, 255), with a constant colour of (0.2, 0, 0, 0).
  const Case cases[] = {
      {BlendFactor::SourceAlpha, BlendFactor::OneMinusSourceAlpha, 0xF, {51, 163, 61, 214}},
      {BlendFactor::One, BlendFactor::One, 0xF, {255, 204, 153, 255}},
      {BlendFactor::DestinationColor, BlendFactor::Zero, 0xF, {0, 0, 20, 51}},
      {BlendFactor::ConstantColor, BlendFactor::One, 0xF, {51, 204, 51, 255}},
      {BlendFactor::One, BlendFactor::Zero, 0b0101, {255, 204, 102, 255}},
  };
  Start();
  d3d().SetState<reg::RB_BLEND_RED>(0.2f);
  for (const auto& [source, destination, mask, expected] : cases) {
    d3d().Clear({.color = {0, 0.8f, 0.2f, 1}});
    d3d().SetBlend(source, destination);
    d3d().SetState<reg::RB_COLOR_MASK>(mask);
    // In the first case red is 255 * 0.2 = 51, green 204 * 0.8 = 163, and alpha, blended like the
    // colours, 51 * 0.2 + 255 * 0.8 = 214. The mask 0b0101 lets red and blue through and keeps the
    // old green and alpha.
    Fill(kAll, {1, 0, 0.4f, 0.2f});
    EXPECT_THAT(FirstTexel(), IsNear(expected));
  }
}

// The float format is drawn into the host format that a GPU without D24S8 has for both.
TEST_F(DrawPathTest, TestsDepthAndStencilInBothFormats) {
  Start();
  for (const auto format : {xenos::DepthTargetFormat::D24S8, xenos::DepthTargetFormat::D24FS8}) {
    Bind(format);
    // The round before has left the stencil test on.
    d3d().SetState<reg::RB_DEPTHCONTROL>(reg::DepthControl{});
    d3d().SetDepth(/*test=*/true, /*write=*/true, CompareFunction::Less);
    Fill(kLeft, kRed, 0.25f);
    Fill(kTop, kGreen, 0.5f);
    // Red lies nearer than the rest on the left. Blue has the same depth as green, and Less turns
    // down equals, so it gets just the lower right.
    Fill(kAll, kBlue, 0.5f);
    EXPECT_EQ(Picture(), "RRGG RRGG RRBB RRBB");

    Fill(kAll, kRed, 0.5f);
    d3d().SetState<reg::PA_SU_SC_MODE_CNTL>(reg::RasterControl{.offsetFront = 1});
    for (const float offset : {0.001f, -0.001f}) {
      // An offset of 0.001 puts blue behind the red at 0.5, and -0.001 puts green before it.
      d3d().SetState<reg::PA_SU_POLY_OFFSET_FRONT_OFFSET>(offset);
      Fill(offset < 0 ? kTop : kLeft, offset < 0 ? kGreen : kBlue, 0.5f);
    }
    d3d().SetState<reg::PA_SU_SC_MODE_CNTL>(reg::RasterControl{});
    EXPECT_EQ(Picture(), "GGGG GGGG RRRR RRRR");

    // Marked without a pixel shader, then drawn where the mark's low bits match.
    d3d().SetShaders(vertexShader, {});
    d3d().SetState<reg::RB_DEPTHCONTROL>(reg::DepthControl{
        .stencilEnable = 1, .stencilFunction = CompareFunction::Always, .stencilPass = StencilOp::Replace});
    d3d().SetState<reg::RB_STENCILREFMASK>({.reference = 0x35, .writeMask = 0xFF});
    Fill({1, 1, 3, 2});
    d3d().SetShaders(vertexShader, colorShader);
    d3d().SetState<reg::RB_DEPTHCONTROL>(
        reg::DepthControl{.stencilEnable = 1, .stencilFunction = CompareFunction::Equal});
    // Both 0x35 and 0x75 end in 5, so they match under the mask 0x0F and would differ without it.
    // Pixels that were not marked hold 0 and fail.
    d3d().SetState<reg::RB_STENCILREFMASK>({.reference = 0x75, .readMask = 0x0F});
    Fill(kAll, kGreen);
    EXPECT_EQ(Picture(), ".... .GG. .... ....");
  }
}

TEST_F(DrawPathTest, CullsByWinding) {
  const std::pair<reg::RasterControl, const char*> cases[] = {
      {reg::RasterControl{.cullBack = 1, .frontIsClockwise = 1}, "RR.."},
      {reg::RasterControl{.cullBack = 1}, "..RR"},
      {reg::RasterControl{.cullFront = 1}, "RR.."},
      {reg::RasterControl{.cullFront = 1, .cullBack = 1}, "...."},
  };
  Start();
  for (const auto& [raster, row] : cases) {
    d3d().SetState<reg::PA_SU_SC_MODE_CNTL>(raster);
    Fill(kLeft);
    // Left and right are swapped, which reverses the winding on the right half of the target.
    Fill({4, 0, 2, 4});
    EXPECT_EQ(Picture().substr(0, kSide), row);
  }
}

TEST_F(DrawPathTest, TestsAlphaAndCoversByIt) {
  Start();
  d3d().SetState<reg::RB_COLORCONTROL>(reg::ColorControl{.alphaFunction = CompareFunction::Greater, .alphaTest = 1});
  d3d().SetState<reg::RB_ALPHA_REF>(0.5f);
  Fill(kLeft, {1, 0, 0, 0.5f});
  Fill(kRight, {1, 0, 0, 0.6f});
  EXPECT_EQ(Picture(), "..RR ..RR ..RR ..RR");

  // At one sample, thresholds of 1, 0.75, 0.5 and 0.25 in each 2x2 pixels.
  d3d().SetState<reg::RB_COLORCONTROL>(reg::ColorControl{.alphaToMask = 1, .alphaToMaskOffsets = 0b11'10'01'00});
  // 0.6 reaches 0.5 and 0.25 but not 1 or 0.75, so every second row is drawn.
  Fill(kAll, {1, 0, 0, 0.6f});
  EXPECT_EQ(Picture(), ".... RRRR .... RRRR");

  // Where the game has MSAA it is blended; with depth written, only from an alpha of one half.
  Bind(xenos::DepthTargetFormat::D24S8, xenos::MsaaSamples::Two);
  d3d().SetDepth(/*test=*/true, /*write=*/true);
  // Over black, red becomes 0.6 * 255 = 153 and alpha 0.6 * 0.6 * 255 = 92. The green after it has
  // an alpha below one half and leaves no trace.
  Fill(kAll, {1, 0, 0, 0.6f});
  Fill(kAll, {0, 1, 0, 0.4f});
  EXPECT_THAT(FirstTexel(), IsNear(Texel{153, 0, 0, 92}));
}

struct Switch {
  const char* flag;
  const char* value;
};

// The parameter's flag is set after those of the base class and before Start, so it wins over the
// "true" that the base gives the record thread.
class DrawPathBindingTest : public DrawPathTest, public testing::WithParamInterface<Switch> {
 protected:
  test::ScopedFlag flag{GetParam().flag, GetParam().value};
};

TEST_P(DrawPathBindingTest, SamplesTexturesResolvesAndPlaceholders) {
  Start();
  const gd::Texture scene = MakeTexture(kSide);
  Fill(kTop, kBlue);
  d3d().Resolve({.destination = scene, .clearColor = gd::Float4{}});
  const gd::Texture image = MakeTexture(2);
  const auto paint = [&](std::array<uint32_t, 4> texels) {
    d3d().WriteTexture(image, std::as_bytes(std::span(texels)));
  };
  paint({0xFF, 0xFF00, 0xFF00, 0xFF});

  UseShader(kTextureShader);
  d3d().SetTexture(0, scene);
  Fill({0, 0, 1, 4});
  d3d().SetTexture(0, image);
  Fill({2, 0, 4, 2});
  Fill({2, 2, 4, 4});
  d3d().SetTexture(0, gd::CreateTexture({.dimension = xenos::Dimension::Cube}));
  Fill({1, 3, 2, 4});
  // One draw samples the resolve, two the game's image and one the cube, for which a white texture
  // stands in.
  const DrawStatistics statistics = Statistics();
  EXPECT_EQ(statistics.texturesResolved, 2);  // A fetch has two bindings.
  EXPECT_EQ(statistics.texturesGuest, 4);
  EXPECT_EQ(statistics.texturesPlaceholderOtherDimension, 2);
  EXPECT_EQ(Picture(), "B.RG B.GR ..RG .WGR");

  // The same bindings with new contents: a resolve into what was just sampled, and texels written by the game.
  EndFrame();
  d3d().SetTexture(0, scene);
  Fill({0, 2, 4, 4});
  // The blue now lies in row 2 of the target and so of the texture. The next draw has to sample
  // these new contents, although its binding is the same as before.
  d3d().Resolve({.destination = scene, .clearColor = gd::Float4{}});
  Fill(kLeft);
  d3d().SetTexture(0, image);
  Fill({2, 0, 4, 2});
  // The draw above, perhaps still queued, has to show the old texels and the one below the new.
  paint({0xFF00, 0xFF00, 0xFF00, 0xFF00});
  Fill({2, 2, 4, 4});
  EXPECT_EQ(Picture(), "..RG ..GR BBGG ..GG");

  // Operations may still be queued when the draw path goes.
  Fill(kAll);
  rig->host.drawPath.reset();
}

INSTANTIATE_TEST_SUITE_P(Switches, DrawPathBindingTest,
                         testing::Values(Switch{"lumabridge_record_thread", "true"},
                                         Switch{"lumabridge_record_thread", "false"},
                                         Switch{"lumabridge_binding_cache", "false"},
                                         Switch{"lumabridge_resource_signature", "false"}),
                         [](const auto& info) { return fmt::format("{}_{}", info.param.flag, info.param.value); });

TEST_F(DrawPathTest, ReadsADepthResolveAsItsBytesFromTheNextResolveOn) {
  Start();
  const gd::Texture depth = MakeTexture(kSide, xenos::TextureFormat::k_24_8);
  xenos::TextureFetch asColor = gd::FetchConstant(depth);
  asColor.format = xenos::TextureFormat::k_8_8_8_8;
  d3d().SetTexture(0, gd::CreateTextureView(asColor));
  UseShader(kTextureShader);
  // The first round reads zeros, since nothing had sampled the texture as bytes before its
  // resolve. In the second the lowest byte is the stencil's 7 and the other three are the depth of
  // 1 in 24 bits, all ones.
  for (const Texel& expected : {Texel{0, 0, 0, 0}, Texel{7, 255, 255, 255}}) {
    d3d().Clear({.color = kRed, .z = 1, .stencil = 7});
    d3d().Resolve({.destination = depth, .source = gd::kResolveDepthStencil});
    Fill(kAll);
    EXPECT_EQ(FirstTexel(), expected);
  }
}

TEST_F(DrawPathTest, AdaptsConstantsThatDescribeAScaledResolve) {
  static constexpr Profile::TextureSizeConstant kSize{Profile::ShaderType::Pixel, 70, 0};
  static constexpr Profile::SampleOffsetConstants kOffsets{Profile::ShaderType::Pixel, 1, 2, 0};
  DrawRigOptions options{.renderScale = 2};
  options.profile.texture_size_constants = {&kSize, 1};
  options.profile.sample_offset_constants = {&kOffsets, 1};
  Start(options);
  const gd::Texture scene = MakeTexture(kSide);
  d3d().Resolve({.destination = scene});
  d3d().SetTexture(0, scene);
  UseShader("tfetch2d r0, r0.xy, tf0\n add r0, r0, c0\n mov r0.x, c70.z\n mov r0.y, c2.x\n mov oC0, r0");

  const auto drawWith = [&](gd::Float4 size, gd::Float4 offsets) {
    d3d().SetPixelConstant(70, size);
    d3d().SetPixelConstant(2, offsets);
    Fill(kAll, kBlue);
    return FirstTexel();
  };
  // The scene is 8x8 on the host, so 1/4 becomes 1/8, 32 of 255, and the offset 0.5, two guest
  // texels, becomes 0.25, 64.
  EXPECT_THAT(drawWith({4, 4, 0.25f, 0.25f}, {0.5f, 0, -0.25f, 0}), IsNear(Texel{32, 64, 255, 255}));
  EXPECT_TRUE(log.Contains("c70 holds the size of the texture at fetch constant 0: its host size 8x8 instead of"));
  EXPECT_TRUE(log.Contains("c1-c2 hold sample offsets"));
  // A width of 5 is not the texture's, and 0.6 is 2.4 of its texels, so both constants go through
  // unchanged: 0.2 is 51 and 0.6 is 153.
  EXPECT_THAT(drawWith({5, 4, 0.2f, 0.25f}, {0.6f, 0, 0, 0}), IsNear(Texel{51, 153, 255, 255}));
  EXPECT_EQ(log.Count("are not offsets in its texels"), 1);
}

TEST_F(DrawPathTest, UploadsBoolsWhenTheyChangeAndInEveryFrame) {
  Start();
  UseShader("mov r0, c0\n if b40\n mov r0, c1\n endif\n mov oC0, r0");
  d3d().SetPixelConstant(1, kGreen);
  Fill(kLeft);
  d3d().SetBoolConstant(40, true);
  Fill(kRight);
  EXPECT_EQ(Picture(), "RRGG RRGG RRGG RRGG");
  EndFrame();
  // The bool has not changed, but the new frame needs it again; without it this would be red.
  Fill(kTop);
  EXPECT_EQ(Picture(), "GGGG GGGG .... ....");
}

TEST_F(DrawPathTest, SpecializesAPipelineSixteenTimesAtMost) {
  Start();
  UseShader(kTextureShader);
  const gd::Texture image = MakeTexture(1);
  d3d().WriteTexture(image, std::as_bytes(std::span("\xFF\0\0")));
  xenos::TextureFetch fetch = gd::FetchConstant(image);
  std::vector<gd::Texture> swizzles;
  for (uint32_t variant = 0; variant < 17; ++variant) {
    // Three bits choose the source of each component: x from variant % 4, y from variant / 4, z
    // from the green, which is 0 here. The 17 values all differ.
    fetch.swizzle = variant % 4 | (variant / 4) << 3 | 1 << 6;
    swizzles.push_back(gd::CreateTextureView(fetch));
  }
  // Repeats the whole round until sixteen of its draws use a specialized pipeline, as these become
  // ready only in time. One variant stays with the general pipeline.
  EXPECT_TRUE(test::WaitUntil([&] {
    for (size_t variant = 0; variant < swizzles.size(); ++variant) {
      d3d().SetTexture(0, swizzles[variant]);
      const auto pixel = static_cast<int32_t>(variant % 16);
      Fill({pixel % 4, pixel / 4, pixel % 4 + 1, pixel / 4 + 1});
    }
    return Statistics().specializedDraws == 16;
  }));
  // Variant 16 is drawn over the pixel of variant 0, which would show red and green at once, a
  // '?'. Its own y is zero, so the R proves that it too was drawn with the right swizzle.
  EXPECT_EQ(Picture(), "RGGG R... R... R...");
  EXPECT_EQ(rig->host.drawPath->Totals().specializedPipelines, 16);
}

TEST_F(DrawPathTest, CountsWhatItDropsAndWarnsOnce) {
  DrawRigOptions options;
  options.profile.output_width = options.profile.output_height = kSide;
  Start(options);
  // A draw into the game's output never waits.
  Fill(kAll);
  DrawStatistics statistics = Statistics();
  EXPECT_EQ(statistics.skippedForShader, 1);
  EXPECT_EQ(statistics.offscreenWaits.count, 0);
  EXPECT_TRUE(test::WaitUntil([&] { return Fill(kAll), Statistics().drawn == 1; }));

  for (int repeat = 0; repeat < 2; ++repeat) {
    d3d().DrawUserVertices(PrimitiveType::TriangleWithFlags, Corners(kAll));
    d3d().SetShaders(vertexShader, gd::CreateShader(std::array<uint32_t, 1>{0x78563412}));
    Fill(kAll);
    d3d().SetShaders(vertexShader, colorShader);
  }
  d3d().SetScissorRect({});
  Fill(kAll);
  statistics = Statistics();
  // Each round has an unsupported primitive and a pixel program that cannot be used, four failures
  // in two rounds, yet each warning appears once. The fifth draw has an empty scissor and counts
  // as neither failed nor drawn.
  EXPECT_EQ(statistics.draws, 5);
  EXPECT_EQ(statistics.failed, 4);
  EXPECT_EQ(statistics.drawn, 0);
  EXPECT_EQ(log.Count("host primitive type 7 not supported"), 1);
  EXPECT_EQ(log.Count("the pixel program came from IM_LOAD at "), 1);
  EXPECT_TRUE(log.Contains(": 12345678"));

  d3d().SetState<reg::RB_COLOR_MASK>(0);
  EXPECT_TRUE(test::WaitUntil([&] { return Fill(kAll), Statistics().withoutTargets == 1; }));
}

TEST_F(DrawPathTest, LetsGoOfBindingSetsUnusedFor600Frames) {
  Start();
  Fill(kAll);
  device().displayFrameCounter = 1199;
  EndFrame();
  EXPECT_TRUE(log.Contains("frame 1200: 0 pipelines not drawn in 600 frames let go of their textures, 1 binding sets"));
  // Draws again after the binding set has gone. The right half is still the first fill's red.
  Fill(kLeft, kGreen);
  EXPECT_EQ(Picture(), "GGRR GGRR GGRR GGRR");
}

TEST(DrawBlendsColorTest, HoldsForColorBlendedOverTestedDepth) {
  using rex::graphics::RegisterFile;
  const auto blends = [](const std::function<void(RegisterFile&)>& change) {
    const auto registers = std::make_unique<RegisterFile>();
    registers->Set<reg::RB_MODECONTROL>(reg::ModeControl{.edramMode = xenos::EdramMode::ColorDepth});
    registers->Set<reg::RB_DEPTHCONTROL>(reg::DepthControl{.depthEnable = 1, .depthFunction = CompareFunction::Less});
    registers->Set<reg::RB_BLENDCONTROL0>(
        reg::BlendControl{.colorSource = BlendFactor::One, .colorDestination = BlendFactor::One});
    (*registers)[reg::RB_COLOR_MASK] = 0x1;
    // Runs last, so it can replace any of the registers set above, which by themselves describe a
    // draw that blends colour over tested depth.
    change(*registers);
    return DrawBlendsColor(*registers);
  };
  const auto withDepth = [&](reg::DepthControl depth) {
    return blends([&](RegisterFile& registers) { registers.Set<reg::RB_DEPTHCONTROL>(depth); });
  };
  const auto withBlend = [&](reg::BlendControl blend) {
    return blends([&](RegisterFile& registers) { registers.Set<reg::RB_BLENDCONTROL0>(blend); });
  };

  EXPECT_TRUE(blends([](RegisterFile&) {}));
  EXPECT_FALSE(blends([](RegisterFile& registers) { registers[reg::RB_COLOR_MASK] = 0xF0; }));
  EXPECT_FALSE(withDepth(reg::DepthControl{.depthEnable = 1, .depthWrite = 1, .depthFunction = CompareFunction::Less}));
  EXPECT_FALSE(withDepth(reg::DepthControl{.depthEnable = 1, .depthFunction = CompareFunction::Always}));
  // Max combines with the target even without a destination factor being set; blending of alpha
  // alone does not count.
  EXPECT_TRUE(withBlend(reg::BlendControl{.colorSource = BlendFactor::One, .colorOp = xenos::BlendOp::Max}));
  EXPECT_FALSE(withBlend(reg::BlendControl{.colorSource = BlendFactor::One, .alphaDestination = BlendFactor::One}));
}

// Looks at draws whose commands wait in the ring together, so that one can upload vertices for
// those behind it.
class UploadAheadTest : public DrawPathTest {
 protected:
  // Everything that `issue` does is queued before the first of it is executed; `edit` may change that first command.
  void Queue(
      const std::function<void()>& issue, const std::function<void(Command&)>& edit = [](Command&) {}) {
    (void)Statistics();
    test::Gate queued;
    bool first = true;
    // The executing side stops at the first command until `issue` has queued all of them, so this
    // needs a rig that executes on another thread, as StartWarm makes.
    const auto plain = std::exchange(rig->execute, [&](const Command& command) {
      queued.Wait();
      Command edited = command;
      if (std::exchange(first, false)) edit(edited);
      rig->Execute(edited);
    });
    issue();
    queued.Open();
    rig->ring.WaitIdle();
    // Put back only when the ring is idle, as the replacement refers to locals of this function.
    rig->execute = plain;
  }

  void StartWarm() {
    Start({.threaded = true});
    // Covers no pixel, but gets the draw path's first draw over before anything is counted.
    Fill({});
  }

  // In pages of its own.
  static gd::VertexBuffer Quad(gd::Rect rect) {
    // 1024 vertices of 20 bytes fill five pages of 4 KiB, so the 80 bytes drawn do not share one
    // with another quad's.
    std::vector<Vertex> vertices(1024);
    std::ranges::copy(Corners(rect), vertices.begin());
    return gd::CreateVertexBuffer(vertices);
  }

  void Draw(gd::VertexBuffer quad, gd::Float4 color = kRed) {
    d3d().SetPixelConstant(0, color);
    d3d().SetStreamSource(0, quad);
    d3d().DrawVertices(PrimitiveType::QuadList, 0, 4);
  }
};

TEST_F(UploadAheadTest, BatchesAsManyDrawsAsTheFlagSays) {
  struct Case {
    const char* limit;
    uint32_t batches, draws;
  };
  StartWarm();
  for (const auto& [limit, batches, draws] : {Case{"256", 1, 3}, Case{"1", 2, 2}, Case{"0", 0, 0}}) {
    const test::ScopedFlag flag("lumabridge_upload_ahead", limit);
    EndFrame();
    const std::array quads{Quad({0, 0, 1, 1}), Quad({1, 1, 2, 2}), Quad({2, 2, 3, 3}), Quad({3, 3, 4, 4})};
    Queue([&] {
      for (const gd::VertexBuffer quad : quads) {
        Draw(quad);
        // Clears a pixel that none of the quads covers, which puts another command between the
        // draws for the look ahead to pass.
        d3d().Clear({.flags = gd::kClearAll, .rect = gd::Rect{3, 0, 4, 1}});
      }
    });
    // The first draw uploads its own vertices, and the other three can go ahead with it. With a
    // limit of 1, the first takes the second along and the third the fourth, two batches of one.
    const DrawStatistics statistics = Statistics();
    EXPECT_EQ(statistics.uploadAheadBatches, batches) << limit;
    EXPECT_EQ(statistics.uploadAheadDraws, draws) << limit;
    EXPECT_EQ(Picture(), "R... .R.. ..R. ...R") << limit;
  }
}

// As when the game has reused the place of a draw's inline vertices for a later draw's.
TEST_F(UploadAheadTest, EachDrawSeesItsOwnBytesAtAReusedAddress) {
  StartWarm();
  const gd::VertexBuffer reused = Quad(kRight);
  const auto former = std::bit_cast<std::array<uint32_t, 20>>(Corners(kLeft));
  const auto& object = *rex::GuestPointer<gd::BufferObject>(rig->base, reused.address);
  Queue(
      [&] {
        Draw(reused, kRed);
        Draw(reused, kGreen);
      },
      [&](Command& command) {
        // Makes the first draw carry the left quad's bytes, to be written to the buffer's address
        // when it is executed, while the memory already holds the right quad for the second draw.
        command.data.resize(sizeof(former));
        for (size_t word = 0; word < former.size(); ++word)
          rex::StoreBigEndian<uint32_t>(&command.data[4 * word], former[word]);
        command.copies[0] = {gd::ToPhysical(object.data), 0, sizeof(former)};
        command.copyCount = 1;
      });
  const DrawStatistics statistics = Statistics();
  // The green draw is uploaded ahead although the red one's copy goes to the same address, and
  // each half shows the bytes meant for its own draw.
  EXPECT_EQ(statistics.uploadAheadDraws, 1);
  EXPECT_EQ(statistics.inlineDataRestored, 1);
  EXPECT_EQ(Picture(), "RRGG RRGG RRGG RRGG");
}

class SamplerCacheTest : public test::GpuTest {};

TEST_F(SamplerCacheTest, FollowsTheFetchConstantTheInstructionAndTheOverride) {
  using xenos::TextureFilter;
  SamplerCache samplers(renderDevice());
  SamplerRequest base{.anisotropyOverride = 3};
  base.binding.magFilter = base.binding.minFilter = base.binding.mipFilter = TextureFilter::FromFetchConstant;
  base.fetch.type = xenos::FetchType::Texture;
  base.fetch.dimension = xenos::Dimension::k2D;
  base.fetch.SetSize(64, 64);
  base.fetch.magFilter = base.fetch.minFilter = base.fetch.mipFilter = TextureFilter::Linear;
  base.fetch.clampY = xenos::ClampMode::ClampToBorder;
  base.fetch.mipPage = 1;
  base.fetch.mipMinLevel = 1;
  base.fetch.mipMaxLevel = 3;
  const auto describe = [&](auto change) {
    SamplerRequest request = base;
    change(request);
    return samplers.Get(request)->GetDesc();
  };

  const Diligent::SamplerDesc plain = describe([](SamplerRequest&) {});
  // An anisotropy override of 3 stands for 4, unless the adapter allows less.
  EXPECT_EQ(plain.MaxAnisotropy, std::min(4u, renderDevice()->GetAdapterInfo().Sampler.MaxAnisotropy));
  EXPECT_EQ(plain.AddressU, Diligent::TEXTURE_ADDRESS_WRAP);
  EXPECT_EQ(plain.AddressV, Diligent::TEXTURE_ADDRESS_BORDER);
  EXPECT_EQ(plain.MinLOD, 1);
  // A point filter from the instruction wins over the fetch constant's linear one and turns
  // anisotropy off.
  EXPECT_EQ(describe([](auto& request) { request.binding.magFilter = TextureFilter::Point; }).MaxAnisotropy, 0);
  EXPECT_EQ(describe([](auto& request) { request.fetch.mipFilter = TextureFilter::BaseLevelOnly; }).MaxLOD, 1.25f);
  EXPECT_EQ(describe([](auto& request) { request.lodBias = -0.5f; }).MipLODBias, -0.5f);
  EXPECT_EQ(describe([](auto& request) { request.packedDepth = true; }).MinFilter, Diligent::FILTER_TYPE_POINT);
}

}  // namespace
}  // namespace lumabridge
