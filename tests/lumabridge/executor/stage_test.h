// A small game of 160x90 for the executor's stages, and the commands that it would send.
#pragma once

#include <rex/graphics/registers.h>

#include <bit>
#include <optional>

#include "lumabridge/src/executor/clear_stage.h"
#include "lumabridge/src/executor/draw_stage.h"
#include "lumabridge/src/executor/resolve_stage.h"
#include "tests/support/gpu/gpu_test.h"

namespace lumabridge::renderer {

namespace reg = rex::graphics::reg;
namespace xenos = rex::graphics::xenos;

// RGBA8 texels, red in the low byte.
inline constexpr uint32_t kRed = 0xFF0000FF;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFFFF0000;
inline constexpr uint32_t kBlack = 0xFF000000;

inline constexpr Extent kOutput{160, 90};
inline constexpr uint32_t kTextureAddress = 0x10000;

// The object number comes from the base alone, so two descriptions at one base share it whatever
// their size or format: base 100 gives 0x4064 for colour and depth alike.
inline SurfaceDescription ColorSurface(Extent size = kOutput, uint32_t edramBase = 0, uint32_t format = 0) {
  return {.object = 0x4000 + edramBase,
          .surfaceInfo = size.width,
          .targetInfo = edramBase | format << 16,
          .width = size.width,
          .height = size.height};
}

// The default base of 100 keeps depth apart from the default colour surface at 0. Pass the same
// base to both to make them share memory.
inline SurfaceDescription DepthSurface(Extent size = kOutput, uint32_t edramBase = 100, uint32_t format = 0) {
  SurfaceDescription surface = ColorSurface(size, edramBase, format);
  surface.depth = true;
  return surface;
}

inline xenos::TextureFetch Texture(Extent size = kOutput, xenos::TextureFormat format = xenos::TextureFormat::k_8_8_8_8,
                                   uint32_t address = kTextureAddress) {
  xenos::TextureFetch fetch;
  fetch.type = xenos::FetchType::Texture;
  // Rounded up to whole units, so that a row still holds a width that is not a multiple of the
  // unit.
  fetch.pitch = (size.width + xenos::kTexturePitchUnit - 1) / xenos::kTexturePitchUnit;
  fetch.format = format;
  // The bits below the page are dropped. An address must therefore start a page, or a lookup by
  // the full address, as in Resolved, would not agree with the fetch.
  fetch.basePage = address >> xenos::kTexturePageShift;
  fetch.swizzle = xenos::kSwizzleIdentity;
  fetch.dimension = xenos::Dimension::k2D;
  fetch.SetSize(size.width, size.height);
  return fetch;
}

inline Command MakeCommand(CommandKind kind, const std::optional<xenos::TextureFetch>& texture = {}) {
  Command command;
  command.kind = kind;
  command.hasFetch = texture.has_value();
  if (texture) command.fetch = texture->Words();
  return command;
}

// Takes the texel apart from the low byte up and stores the bits of each channel's float. kGreen
// becomes 0, 1, 0, 1, held as 0, 0x3F800000, 0, 0x3F800000.
inline void SetColor(Command& command, uint32_t texel) {
  command.hasColor = true;
  for (int channel = 0; channel < 4; ++channel) {
    command.color[channel] = std::bit_cast<uint32_t>(static_cast<float>((texel >> 8 * channel) & 0xFF) / 255);
  }
}

// Without `rect` the command has hasRect false and a default rectangle.
inline Command ColorClear(const SurfaceDescription& surface, uint32_t texel, std::optional<GuestRect> rect = {}) {
  Command command = MakeCommand(CommandKind::Clear);
  command.args[arg::clear::kFlags] = 1;
  command.surfaces[0] = surface;
  SetColor(command, texel);
  command.hasRect = rect.has_value();
  command.rect = rect.value_or(GuestRect{});
  return command;
}

// Asks for depth and stencil together, so a test that passes no stencil still clears it to 0.
inline Command DepthClear(const SurfaceDescription& surface, double depth, uint8_t stencil = 0) {
  Command command = MakeCommand(CommandKind::Clear);
  command.args[arg::clear::kFlags] = d3d::kClearDepth | d3d::kClearStencil;
  command.args[arg::clear::kStencil] = stencil;
  command.surfaces[kDepthTargetSlot] = surface;
  command.z = depth;
  return command;
}

// The source goes into slot 0 even when it is a depth surface; the flags alone tell the two apart.
// `texture` describes the destination.
inline Command Resolve(const SurfaceDescription& source, const xenos::TextureFetch& texture = Texture()) {
  Command command = MakeCommand(CommandKind::Resolve, texture);
  command.args[arg::resolve::kFlags] = source.depth ? d3d::kResolveDepthStencil : 0;
  command.surfaces[0] = source;
  return command;
}

// An empty description, `{}`, leaves that slot without a target.
inline Command Draw(const SurfaceDescription& color, const SurfaceDescription& depth) {
  Command command = MakeCommand(CommandKind::Draw);
  command.surfaces[0] = color;
  command.surfaces[kDepthTargetSlot] = depth;
  return command;
}

// Change `profile` and `settings`, then call Start.
class StageTest : public test::GpuTest {
 protected:
  // Each object is built from those before it, so the order is fixed: the host and its blitter,
  // then the targets, then the shared stage, and last the three stages that take it. The scale
  // applies to both axes and overwrites settings.scales.main; other scales keep what the test gave
  // them.
  void Start(float renderScale = 1) {
    settings.scales.main = {renderScale, renderScale};
    host.emplace(device());
    ASSERT_TRUE(host->post.blitter.Initialize(renderDevice()));
    host->Start(settings);
    targets.emplace(settings, *host, view);
    shared.emplace(settings, *host, *targets, view, statistics);
    clears.emplace(*shared);
    draws.emplace(*shared, registers);
    resolves.emplace(*shared, presentation.hudLessScene);
  }

  // As if the draw path had answered `result`.
  DrawRequest RunDraw(const Command& command, const DrawResult& result = {}) {
    // Prepare and Finish must come as a pair, with the same command and request. The request is
    // returned so that a test can look at the targets that were chosen.
    const DrawRequest request = draws->Prepare(command);
    draws->Finish(command, request, result);
    return request;
  }

  // One surface may have a target of each kind, so the kind is part of the lookup. A missing
  // target throws, since gtest's fatal assertions cannot be used in a function that returns a
  // value. `Texel` has to match the texture: float for depth.
  template <typename Texel = uint32_t>
  test::Image<Texel> ReadTarget(const SurfaceDescription& surface, TargetKind kind = TargetKind::Main) {
    const HostTarget* target = host->renderTargets.Find(surface, kind);
    if (!target) throw std::runtime_error("no such target");
    return Read<Texel>(target->texture);
  }

  // Resolves are found by their guest address, and the default is the one that Texture() writes
  // to. The reference belongs to the host.
  ResolvedTexture& Resolved(uint32_t address = kTextureAddress) {
    ResolvedTexture* texture = host->resolvedTextures.FindById(address);
    if (!texture) throw std::runtime_error("no such resolve");
    return *texture;
  }

  Profile profile{.output_width = kOutput.width, .output_height = kOutput.height};
  Settings settings{.profile = &profile};
  rex::graphics::RegisterFile registers;
  ViewState view;
  Statistics statistics;
  PresentationState presentation;
  // Empty until Start, so that a test can set up the profile and settings first. Members are
  // destroyed from the last to the first, so the stages go before the targets and the host that
  // they were built from.
  std::optional<Host> host;
  std::optional<Targets> targets;
  std::optional<Stage> shared;
  std::optional<ClearStage> clears;
  std::optional<DrawStage> draws;
  std::optional<ResolveStage> resolves;
};

}  // namespace lumabridge::renderer
