#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "lumabridge/src/capture/command.h"
#include "lumabridge/src/executor/host.h"
#include "lumabridge/src/executor/settings.h"
#include "lumabridge/src/executor/view_state.h"
#include "lumabridge/src/log_quota.h"

namespace lumabridge::renderer {

// A depth surface that is drawn or cleared without any colour target is taken for a shadow map (D92).
enum class TargetUse {
  Other,
  DepthOnly,
  DrawWithColor,
};

struct DepthStencilClear {
  std::optional<float> depth;
  std::optional<uint8_t> stencil;
};

// Chooses the host target that stands for a guest surface, and makes the writes to targets that are not draws.
// Rectangles are in guest pixels.
class Targets {
 public:
  Targets(const Settings& settings, Host& host, const ViewState& view)
      : settings_(settings), host_(host), view_(view) {}

  // The console draws a large pass once for each tile that fits its EDRAM; here it is drawn once, whole.
  void BeginTiling(const Command& command);
  void EndTiling() { tiling_.reset(); }
  [[nodiscard]] bool Tiling() const { return tiling_.has_value(); }
  // One of the command's surfaces, enlarged from a tile to the whole area during a tiled pass.
  [[nodiscard]] SurfaceDescription Surface(const Command& command, size_t slot) const;

  // Null for an absent surface, and for one that the store cannot make.
  [[nodiscard]] HostTarget* TargetFor(const SurfaceDescription& surface, TargetUse use = TargetUse::Other);
  [[nodiscard]] bool IsShadowMap(const SurfaceDescription& surface) const;

  // Host pixels per guest pixel of an output-sized surface now, by which an occlusion query's count is divided.
  [[nodiscard]] double OutputPixelFactor() const;

  // Makes the target the most recently written one.
  void Stamp(HostTarget& target) { target.writeStamp = ++lastStamp_; }

  // Games restore depth by drawing its words through a colour target at the same EDRAM address. When such a target is
  // newer than the depth target, the depth target takes its words (D113).
  void CarryColorIntoDepth(const SurfaceDescription& surface, HostTarget& depth);

  void ClearColorTarget(HostTarget& target, const BlitRect& rect, const std::array<float, 4>& color);
  void ClearDepthTarget(HostTarget& target, const BlitRect& rect, DepthStencilClear values);

  // Scales every reduced target used since the last call into its twin at the render scale, for the draws after the
  // main 3D view. The twin of `except` has been written already.
  void CopyReducedTargetsToMain(const HostTarget* except = nullptr);

 private:
  struct TiledPass {
    Extent tile;
    Extent area;
  };

  [[nodiscard]] TargetKind KindFor(const SurfaceDescription& surface, TargetUse use);
  [[nodiscard]] bool IsScreenFraction(const SurfaceDescription& surface) const;
  void NoteShadowMap(const SurfaceDescription& surface);
  template <typename ClearWhole, typename ClearPart>
  void Clear(HostTarget& target, const BlitRect& rect, ClearWhole whole, ClearPart part);
  [[nodiscard]] bool FillableTarget(const HostTarget& target);

  const Settings& settings_;
  Host& host_;
  const ViewState& view_;

  std::optional<TiledPass> tiling_;
  Extent loggedTiledArea_;
  uint64_t lastStamp_ = 0;
  std::set<TargetKey> shadowMaps_;
  std::vector<ViewState::Target> reducedTargets_;
  LogQuota carriedWordsLog_;
  LogQuota carriedResolveLog_;
  LogQuota unfillableLog_;
};

}  // namespace lumabridge::renderer
