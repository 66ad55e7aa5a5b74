#pragma once

#include <Diligent/forward.h>
#include <Diligent/query.h>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lumabridge/src/draw/draw_statistics.h"

namespace lumabridge {
class RecordQueue;
}

namespace lumabridge::renderer {

enum class PassKind : uint8_t {
  FrameStart,
  Draws,
  Clears,
  Resolve,
  Antialiasing,
  Upscaler,
  Uploads,
  Present,
  UpscalerMotion,
  AmbientOcclusion,
};

// What tells one pass from another in the report.
struct PassKey {
  enum Flag : uint8_t {
    kDepth = 0x01,
    kReduced = 0x02,
    kShadow = 0x04,
    kNative = 0x08,
    kRectangles = 0x10,
    kInView = 0x20,
    kAfterView = 0x40,
  };

  auto operator<=>(const PassKey&) const = default;

  PassKind kind = PassKind::FrameStart;
  uint32_t width = 0;  // Of its target, on the host.
  uint32_t height = 0;
  uint8_t flags = 0;
  uint64_t pixelProgram = 0;
  Diligent::TEXTURE_FORMAT format{};
};

using PassId = uint32_t;

// The pass timer's sums since the last report.
struct PassTimes {
  struct Pass {
    std::string description;
    double ms = 0;
    uint64_t runs = 0;
    uint64_t draws = 0;
  };
  struct FrameKind {
    TimedCount gpu;
    double rendererMs = 0;
    TimedCount presentIntervals;
    TimedCount periods;  // From a frame's end on the GPU to the next frame's.
    double periodSquares = 0;
  };

  std::vector<Pass> passes;  // By id.
  uint32_t framesRead = 0;
  uint32_t framesLate = 0;
  uint32_t framesOverflowed = 0;
  FrameKind light;
  FrameKind heavy;  // Frames in which the upscaler was applied.
};

// With lumabridge_gpu_passes, puts a GPU timestamp at every change of pass and reads them a few frames later (D162).
// While it is off every operation returns at once. Only for the thread that executes commands.
class PassTimer {
 public:
  static constexpr size_t kTimestampsPerFrame = 384;
  static constexpr size_t kFramesInFlight = 4;

  void Initialize(Diligent::IRenderDevice* device, RecordQueue& queue);
  [[nodiscard]] bool On() const { return on_; }

  // Makes the pass on first use.
  [[nodiscard]] PassId PassFor(const PassKey& key);
  // What the GPU does from here on belongs to that pass.
  void MarkPass(PassId pass);
  void MarkPass(const PassKey& key) {
    if (on_) MarkPass(PassFor(key));
  }
  [[nodiscard]] PassId CurrentPass() const { return current_; }
  // Counts a draw for the current pass.
  void CountDraw();
  void MarkFrameHeavy() { records_[currentRecord_].heavy = true; }

  // Around a present, with the record stage synchronised.
  void EndFrame(double rendererMs, double presentIntervalMs);
  void BeginFrame();

  [[nodiscard]] PassTimes TakeTimes();

 private:
  struct FrameRecord {
    std::vector<Diligent::RefCntAutoPtr<Diligent::IQuery>> queries;
    std::vector<PassId> passes;  // For each timestamp written, the pass that it closes.
    bool overflow = false;
    bool heavy = false;
    double rendererMs = 0;
    double presentIntervalMs = 0;
  };
  struct FrameEnd {
    uint64_t counter = 0;
    bool heavy = false;
  };

  void WriteTimestamp(size_t limit);
  [[nodiscard]] bool ReadTimestamps(const FrameRecord& record);
  void AddFrame(const FrameRecord& record);

  RecordQueue* queue_ = nullptr;
  bool on_ = false;
  std::map<PassKey, PassId> ids_;
  PassId current_ = 0;
  std::array<FrameRecord, kFramesInFlight> records_;
  size_t currentRecord_ = 0;
  std::vector<Diligent::QueryDataTimestamp> timestamps_;
  std::optional<FrameEnd> lastEnd_;
  PassTimes times_;
};

// Gives the GPU work in its scope to a pass of its own, then returns to the pass that it interrupted.
class PassScope {
 public:
  PassScope(PassTimer& timer, PassKind kind) : timer_(timer), previous_(timer.CurrentPass()) {
    timer.MarkPass(PassKey{.kind = kind});
  }
  ~PassScope() { timer_.MarkPass(previous_); }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  PassTimer& timer_;
  PassId previous_;
};

}  // namespace lumabridge::renderer
