/*
 * Works out how the game's 2D elements moved since the last frame and draws that motion over the
 * motion vector and depth textures. Record copies a draw's corners into current_ and pairs it with
 * a draw in last_ of the same key, kind and corner count. Draw then lets the callback change the
 * corners, turns them into clip-space triangles, uploads and draws them, and finally makes
 * current_ the new last_. Only Draw or Clear ends a frame; without them its draws pile up with the
 * next ones.
 */
#include "lumabridge/src/post/temporal/overlay_motion.h"

#include <Diligent/map_helper.h>
#include <rex/graphics/xenos.h>
#include <rex/logging.h>

#include <algorithm>

#include "base/scope_exit.h"
#include "lumabridge/shaders.h"
#include "lumabridge/src/draw/gpu_objects.h"
#include "lumabridge/src/post/temporal/motion_passes.h"

namespace lumabridge {

using namespace Diligent;
using rex::graphics::xenos::PrimitiveType;

namespace {

constexpr auto kTransition = RESOURCE_STATE_TRANSITION_MODE_TRANSITION;
constexpr float kMatchingDistance = 64;  // An element that has moved this far is taken for another.
constexpr uint64_t kSmallestBuffer = 64 * 1024;

// A quad becomes the triangles 0-1-2 and 0-2-3; a plain triangle uses just the first three
// entries.
constexpr size_t kQuadTriangles[] = {0, 1, 2, 0, 2, 3};
constexpr size_t Corners(bool quads) { return quads ? 4 : 3; }

// The mean of the corners. The list must not be empty, as the sum is divided by its length.
OverlayPoint Centre(std::span<const OverlayPoint> positions) {
  OverlayPoint sum{};
  for (const auto& [x, y] : positions) sum = {sum[0] + x, sum[1] + y};
  const auto count = static_cast<float>(positions.size());
  return {sum[0] / count, sum[1] / count};
}

}  // namespace

void OverlayMotion::Frame::Clear() {
  draws.clear();
  positions.clear();
  lastPositions.clear();
  drawsByKey.clear();
}

void OverlayMotion::Record(uint64_t key, uint64_t vertexProgram, uint32_t primitiveType,
                           std::span<const OverlayPoint> positions) {
  const auto type = static_cast<PrimitiveType>(primitiveType);
  const bool quads = type == PrimitiveType::QuadList;
  if (!quads && type != PrimitiveType::TriangleList) return;
  // Part of a primitive would make BuildVertices read past the draw's corners, so a quad list of 6
  // points is dropped whole.
  if (positions.empty() || positions.size() % Corners(quads) != 0) return;

  Recorded draw{vertexProgram, quads, current_.positions.size(), positions.size(), Centre(positions)};
  const Recorded* last = FindInLastFrame(key, draw);
  draw.matched = last != nullptr;
  // An unmatched draw takes its own corners as the last ones, which gives it no motion.
  const std::span<const OverlayPoint> lastPositions =
      last ? std::span(last_.positions).subspan(last->first, last->count) : positions;

  // The two lists grow in step, so first and count address both.
  current_.positions.insert(current_.positions.end(), positions.begin(), positions.end());
  current_.lastPositions.insert(current_.lastPositions.end(), lastPositions.begin(), lastPositions.end());
  current_.drawsByKey[key].push_back(current_.draws.size());
  current_.draws.push_back(draw);
  ++statistics_.draws;
  statistics_.matched += draw.matched;
}

const OverlayMotion::Recorded* OverlayMotion::FindInLastFrame(uint64_t key, const Recorded& draw) const {
  const auto namesakes = last_.drawsByKey.find(key);
  if (namesakes == last_.drawsByKey.end()) return nullptr;

  const Recorded* nearest = nullptr;
  // Compares squared distances: with candidates 10 and 30 units away, 100 beats 900, and both are
  // under 4096. At exactly 64 units nothing matches. A match is not used up, so two draws may
  // share one.
  float nearestSquared = kMatchingDistance * kMatchingDistance;
  for (const size_t index : namesakes->second) {
    const Recorded& other = last_.draws[index];
    const float dx = other.centre[0] - draw.centre[0], dy = other.centre[1] - draw.centre[1];
    const float squared = dx * dx + dy * dy;
    if (other.count == draw.count && other.quads == draw.quads && squared < nearestSquared) {
      nearest = &other;
      nearestSquared = squared;
    }
  }
  return nearest;
}

bool OverlayMotion::Draw(IRenderDevice* device, IDeviceContext* context, ITexture* motionVectors, ITexture* depth,
                         uint32_t width, uint32_t height, OverlayMotionCallback callback) {
  // Runs on each return, so the frame ends even when nothing is drawn. The swap keeps both frames'
  // storage for reuse, and corners that the callback changed become the last positions the next
  // frame is measured from.
  const base::ScopeExit endFrame([this] {
    std::swap(current_, last_);
    current_.Clear();
  });
  if (callback) ShowTo(callback);
  if (width == 0 || height == 0 || !motionVectors || !depth || current_.draws.empty()) return false;

  const TextureDesc& target = motionVectors->GetDesc();
  BuildVertices({static_cast<float>(width), static_cast<float>(height)},
                {static_cast<float>(target.Width), static_cast<float>(target.Height)});
  if (!EnsurePipeline(device) || !UploadVertices(device, context)) return false;

  ITextureView* const targets[] = {motionVectors->GetDefaultView(TEXTURE_VIEW_RENDER_TARGET),
                                   depth->GetDefaultView(TEXTURE_VIEW_RENDER_TARGET)};
  IBuffer* const buffer = vertexBuffer_;
  // The order has to match RTVFormats in Initialize: motion first, then depth.
  context->SetRenderTargets(std::size(targets), targets, nullptr, kTransition);
  context->SetPipelineState(pipeline_);
  context->SetVertexBuffers(0, 1, &buffer, nullptr, kTransition);
  context->Draw({.NumVertices = static_cast<uint32_t>(vertices_.size())});
  context->SetRenderTargets(0, nullptr, nullptr, kTransition);
  return true;
}

void OverlayMotion::Clear() {
  current_.Clear();
  last_.Clear();
}

// The spans point into current_, which is later swapped, cleared and refilled, so they are good
// only during the call. Changed corners do not move the centre that Record stored for matching.
void OverlayMotion::ShowTo(OverlayMotionCallback callback) {
  callbackDraws_.clear();
  for (const Recorded& draw : current_.draws) {
    callbackDraws_.push_back({draw.vertexProgram, std::span(current_.positions).subspan(draw.first, draw.count),
                              std::span(current_.lastPositions).subspan(draw.first, draw.count), draw.matched});
  }
  callback(callbackDraws_.data(), callbackDraws_.size());
}

void OverlayMotion::BuildVertices(OverlayPoint space, OverlayPoint pixels) {
  vertices_.clear();
  for (const Recorded& draw : current_.draws) {
    const auto corners = std::span(kQuadTriangles).first(draw.quads ? std::size(kQuadTriangles) : Corners(false));
    for (size_t primitive = draw.first; primitive < draw.first + draw.count; primitive += Corners(draw.quads)) {
      for (const size_t corner : corners) {
        const auto [x, y] = current_.positions[primitive + corner];
        const auto [lastX, lastY] = current_.lastPositions[primitive + corner];
        // In a 1280x720 space the point (320, 180) lands at (-0.5, 0.5), with y turned to point
        // up. Motion leads back to the last position: on a texture 640 wide, a move from x 100 to
        // 110 gives (100 - 110) * 640 / 1280 = -5.
        vertices_.push_back({{x / space[0] * 2 - 1, 1 - y / space[1] * 2},
                             {(lastX - x) * pixels[0] / space[0], (lastY - y) * pixels[1] / space[1]}});
      }
    }
  }
}

bool OverlayMotion::EnsurePipeline(IRenderDevice* device) {
  // A failure is remembered, so it is logged once and not tried again each frame.
  if (!pipeline_ && !setUpFailed_ && !Initialize(device)) {
    setUpFailed_ = true;
    rex::LogError("[lumabridge] frame generation: the 2D layer's motion pass could not be set up (D124)");
  }
  return !setUpFailed_;
}

bool OverlayMotion::Initialize(IRenderDevice* device) {
  const auto vertexShader =
      MakeShader(device, GlslStage::kVertex, shaders::kOverlayMotionVert, "Lumabridge overlay motion VS");
  const auto pixelShader =
      MakeShader(device, GlslStage::kFragment, shaders::kOverlayMotionFrag, "Lumabridge overlay motion PS");
  if (!vertexShader || !pixelShader) return false;

  // Has to follow Vertex: two floats of position, then two of motion.
  static constexpr LayoutElement kVertexLayout[] = {{.InputIndex = 0, .NumComponents = 2},
                                                    {.InputIndex = 1, .NumComponents = 2}};
  GraphicsPipelineStateCreateInfo info;
  info.PSODesc.Name = "Lumabridge overlay motion";
  info.pVS = vertexShader;
  info.pPS = pixelShader;
  info.GraphicsPipeline = {.RasterizerDesc = {.CullMode = CULL_MODE_NONE},
                           .DepthStencilDesc = {.DepthEnable = false, .DepthWriteEnable = false},
                           .InputLayout = {kVertexLayout, std::size(kVertexLayout)},
                           .NumRenderTargets = 2,
                           .RTVFormats = {kMotionVectorFormat, kDepthCopyFormat}};
  device->CreateGraphicsPipelineState(info, &pipeline_);
  return pipeline_ != nullptr;
}

bool OverlayMotion::UploadVertices(IRenderDevice* device, IDeviceContext* context) {
  const uint64_t bytes = std::span(vertices_).size_bytes();
  if (!vertexBuffer_ || vertexBuffer_->GetDesc().Size < bytes) {
    // Doubling leaves room to grow without a new buffer each time: 40000 bytes get 80000, and
    // small layers get the 64 KiB minimum. The buffer never shrinks.
    device->CreateBuffer({.Name = "Lumabridge overlay motion vertices",
                          .Size = std::max(2 * bytes, kSmallestBuffer),
                          .BindFlags = BIND_VERTEX_BUFFER,
                          .Usage = USAGE_DYNAMIC,
                          .CPUAccessFlags = CPU_ACCESS_WRITE},
                         nullptr, &vertexBuffer_);
    if (!vertexBuffer_) return false;
  }
  WriteDynamicBuffer(context, vertexBuffer_, vertices_.data(), bytes);
  return true;
}

}  // namespace lumabridge
