// The note highway's size, length and perspective, and the time that notes spend on it.

#include <rex/logging.h>
#include <rex/ppc/function_map.h>

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <utility>

#include "base/scope_exit.h"
#include "src/flags.h"
#include "src/patches/highway_camera.h"
#include "src/patches/lent_words.h"
#include "src/patches/run_state.h"

namespace sl2 {

REX_DEFINE_FLAG(int32_t, sl2_highway_scale, 100, kFlagCategory,
                "The note highway's size with one player, in percent (80-120 in the launcher; it shrinks and grows "
                "from the strike line); 100 = as on the console");
REX_DEFINE_FLAG(int32_t, sl2_highway_length, 100, kFlagCategory,
                "The note highway's length in time, in percent (100, 125, 150 or 170): the notes seen that much "
                "earlier, the console's highway continued in its own perspective, at the same speed at the strike line "
                "(at most what the highway's models reach: 1.43 times with three players); 100 = as on the console");
REX_DEFINE_FLAG(int32_t, sl2_highway_perspective, 100, kFlagCategory,
                "The note highway's perspective, in percent of the console's (25-150 in the launcher): below 100 "
                "flatter, as seen from farther, above 100 steeper; 100 = as on the console");
REX_DEFINE_FLAG(bool, sl2_highway_keep_speed, false, kFlagCategory,
                "With a highway perspective other than 100, the notes reach the strike line at the console's speed on "
                "the screen: the time on the highway multiplied by the perspective's speed there (shorter below 100, "
                "longer above); false = the console's times");

namespace {

constexpr int kConsolePercent = 100;
constexpr double kDefaultPitch = -44;
// How far from the strike line the highway's models reach.
constexpr double kModelLength = 260;
constexpr double kFadeMargin = 5;

enum class NodeType : uint32_t { Integer = 0, Float = 1, Symbol = 5 };

// A value of the game's scripting data.
struct GuestNode {
  [[nodiscard]] bool IsNumber() const { return type == NodeType::Integer || type == NodeType::Float; }
  [[nodiscard]] double Number() const {
    if (type == NodeType::Integer) return static_cast<int32_t>(value);
    return std::bit_cast<float>(value.get());
  }
  [[nodiscard]] bool IsSymbol(uint8_t* base, std::string_view name) const {
    return type == NodeType::Symbol && IsText(GuestPtr<char>{value}.In(base), name);
  }

  be<uint32_t> value;
  be<NodeType> type;
};

struct GuestDataArray {
  static constexpr int kMostNodes = 512;

  GuestPtr<GuestNode> nodes;
  uint8_t unused4[4];
  be<int16_t> count;
};

struct GuestTrackConfig {
  static constexpr uint32_t kType = 0x8205A108;

  uint8_t unused0[4];
  be<uint32_t> type;
  GuestPtr<GuestDataArray> array;
};

struct GuestTrackPanel {
  using GemTrack = std::array<uint8_t, 12>;

  uint8_t unused0[600];
  GuestRange<GemTrack> gemTracks;
};

// The camera's values in a track's configuration; only the last two may be missing.
struct CameraNodes {
  GuestNode *y, *z, *fov, *fadeStart, *fadeLength, *pitch, *trackSpeed;
};

// How much longer than on the console the notes of each track take along its highway.
class HighwaySpeeds {
 public:
  void Set(uint32_t track, double timeFactor, double speedFactor) {
    const std::scoped_lock lock(mutex_);
    auto slot = std::ranges::find(slots_, track, &Slot::track);
    if (slot == slots_.end()) slot = std::ranges::find(slots_, 0u, &Slot::track);
    (slot == slots_.end() ? slots_.front() : *slot) = {track, timeFactor};
    speedFactor_ = speedFactor;
  }

  [[nodiscard]] double TimeFactor(uint32_t track) {
    const std::scoped_lock lock(mutex_);
    const auto slot = std::ranges::find(slots_, track, &Slot::track);
    return slot == slots_.end() ? 1 : slot->timeFactor;
  }

  // The part of the time factor that keeps the notes' speed, for the camera built last.
  [[nodiscard]] double SpeedFactor() {
    const std::scoped_lock lock(mutex_);
    return speedFactor_;
  }

 private:
  struct Slot {
    uint32_t track = 0;  // 0 for a free slot
    double timeFactor = 1;
  };

  std::mutex mutex_;
  std::array<Slot, 8> slots_;
  double speedFactor_ = 1;
};

struct BadConfigWarning {
  std::atomic<bool> given = false;
};

// The time factor of the track that this thread is updating.
thread_local double tTimeFactor = 1;

std::nullopt_t WarnOfBadConfig(std::string_view reason) {
  if (!RunState<BadConfigWarning>().given.exchange(true)) {
    rex::LogWarning("[highway] a track configuration without its camera's values ({}): the highway as on the console",
                    reason);
  }
  return std::nullopt;
}

std::optional<CameraNodes> FindCameraNodes(uint8_t* base, const GuestTrackConfig& config) {
  const GuestDataArray* array = config.type == GuestTrackConfig::kType ? config.array.In(base) : nullptr;
  GuestNode* nodes = array ? array->nodes.In(base) : nullptr;
  if (!nodes || array->count < 1 || array->count > GuestDataArray::kMostNodes) {
    return WarnOfBadConfig("not laid out as expected");
  }

  const auto find = [&](std::string_view name) -> GuestNode* {
    for (int key = 0; key < array->count - 1; key += 2) {
      if (nodes[key].IsSymbol(base, name) && nodes[key + 1].IsNumber()) return &nodes[key + 1];
    }
    return nullptr;
  };
  const CameraNodes found{find("y_pos"),       find("z_pos"), find("fov"),        find("fade_start"),
                          find("fade_length"), find("pitch"), find("track_speed")};
  const bool complete = found.y && found.z && found.fov && found.fadeStart && found.fadeLength;
  if (!complete || found.y->Number() == 0) return WarnOfBadConfig("a value missing or zero");
  return found;
}

bool FlagsAskForTheConsolesHighway() {
  return REX_FLAG(sl2_highway_scale) == kConsolePercent && REX_FLAG(sl2_highway_perspective) == kConsolePercent &&
         REX_FLAG(sl2_highway_length) <= kConsolePercent;
}

double Share(int percent, int least, int most) { return std::clamp(percent, least, most) / 100.0; }

// What the flags make of one track's highway. The shares are of the console's.
struct Highway {
  Highway(const CameraNodes& nodes, size_t gemTrackCount)
      : gemTracks(gemTrackCount),
        size(gemTracks == 1 ? Share(REX_FLAG(sl2_highway_scale), 50, 150) : 1),
        console{nodes.y->Number(), nodes.z->Number(), nodes.fov->Number(),
                nodes.pitch ? nodes.pitch->Number() : kDefaultPitch} {
    const double farEnd = nodes.fadeStart->Number() + nodes.fadeLength->Number();
    length = std::min(askedLength, std::max(farEnd > 0 ? kModelLength / farEnd : 1, 1.0));
    camera = ReshapeCamera(console, farEnd, size, perspective);
    const bool keepsSpeed = REX_FLAG(sl2_highway_keep_speed) && REX_FLAG(sl2_highway_perspective) != kConsolePercent;
    speedFactor = keepsSpeed ? camera.speedRatio : 1;
  }

  [[nodiscard]] double TimeFactor() const { return length * speedFactor; }

  size_t gemTracks;
  double size;
  double askedLength = Share(REX_FLAG(sl2_highway_length), 100, 300);
  double perspective = Share(REX_FLAG(sl2_highway_perspective), 10, 200);
  CameraPlacement console;
  double length;
  ReshapedCamera camera;
  double speedFactor;
};

void LendValues(LentWords& lent, const CameraNodes& nodes, const Highway& highway) {
  const auto set = [&](GuestNode* node, double number) {
    lent.Set(node->value, std::bit_cast<uint32_t>(static_cast<float>(number)));
    lent.Set(node->type, NodeType::Float);
  };
  set(nodes.y, highway.camera.placement.y);
  set(nodes.z, highway.camera.placement.z);
  set(nodes.fov, highway.camera.placement.fov);
  set(nodes.fadeStart, nodes.fadeStart->Number() * highway.length);
  set(nodes.fadeLength, nodes.fadeLength->Number() * highway.length + (highway.length - 1) * kFadeMargin);
  if (nodes.trackSpeed) set(nodes.trackSpeed, nodes.trackSpeed->Number() / highway.speedFactor);
}

void Log(const Highway& highway) {
  const auto strikeLinePercent = [](const CameraPlacement& at) { return (1 - MakeHighwayCamera(at).Screen(0)) * 50; };
  const CameraPlacement &before = highway.console, &after = highway.camera.placement;
  rex::LogInfo(
      "[highway] {} gem track(s): camera ({:.2f}, {:.2f}) fov {:.2f} -> ({:.2f}, {:.2f}) fov {:.2f}; length {:.2f} "
      "(asked {:.2f}), size {:.2f}, perspective {:.2f}; the strike line at {:.1f} % of the screen's height (console "
      "{:.1f} %, the camera lowered {:.2f} to keep the foot at y = {:.1f} in view); the notes' speed at the strike "
      "line x{:.3f}, view time x{:.3f}",
      highway.gemTracks, before.y, before.z, before.fov, after.y, after.z, after.fov, highway.length,
      highway.askedLength, highway.size, highway.perspective, strikeLinePercent(after), strikeLinePercent(before),
      highway.camera.lowered, highway.camera.foot, highway.camera.speedRatio, highway.TimeFactor());
}

}  // namespace

// The game builds the camera of the track in r3 from the configuration in r4, which holds other values meanwhile.
REX_REPLACE(0x823A97A0, sub_823A97A0) {
  const uint32_t track = ctx.r3.u32;
  const bool changes = ctx.r4.u32 != 0 && !FlagsAskForTheConsolesHighway();
  const auto nodes = changes ? FindCameraNodes(base, At<GuestTrackConfig>(base, ctx.r4.u32)) : std::nullopt;
  LentWords lent;
  if (nodes) {
    const Highway highway(*nodes, At<GuestTrackPanel>(base, track).gemTracks.In(base).size());
    LendValues(lent, *nodes, highway);
    RunState<HighwaySpeeds>().Set(track, highway.TimeFactor(), highway.speedFactor);
    Log(highway);
  } else {
    RunState<HighwaySpeeds>().Set(track, 1, 1);
  }
  original(ctx, base);
}

// The game updates the track in r3; the times that it sets meanwhile are that track's.
REX_REPLACE(0x823AA428, ScopeHighwaySpeed) {
  const double outer = std::exchange(tTimeFactor, RunState<HighwaySpeeds>().TimeFactor(ctx.r3.u32));
  const base::ScopeExit restore([&] { tTimeFactor = outer; });
  original(ctx, base);
}

// The game derives the notes' speed from f1, their time on the highway.
REX_REPLACE(0x822B05A8, ScaleHighwayTime) {
  ctx.f1.f64 *= tTimeFactor;
  original(ctx, base);
}

// The game sets the notes' speed to f1 directly.
REX_REPLACE(0x822B05A0, UnscaleHighwayTime) {
  ctx.f1.f64 /= RunState<HighwaySpeeds>().SpeedFactor();
  original(ctx, base);
}

}  // namespace sl2
