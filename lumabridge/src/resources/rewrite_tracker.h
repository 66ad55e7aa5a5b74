#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumabridge {

// Decides which guest pages are watched for writes. A page that the game rewrites nearly every frame would fault once
// a frame, which costs more than comparing it at each use, so it is left unwatched until it calms down (D97).
class RewriteTracker {
 public:
  enum class State : uint8_t {
    Watched,
    Unwatched,
    Marked,  // Watched, and holding a texture or a resolve.
  };

  explicit RewriteTracker(uint32_t pageCount) : records_(pageCount) {}

  [[nodiscard]] State StateOf(uint32_t page) const { return records_[page].state; }
  [[nodiscard]] uint32_t UnwatchedPages() const { return unwatchedPages_; }

  // A request found the page not valid. Gives the page's new state.
  State NoteRequest(uint32_t page, bool forTexture);
  // An unwatched page was compared. Gives its new state.
  State NoteComparison(uint32_t page, bool unchanged);
  void MarkResolved(uint32_t page);
  void UnmarkResolved(uint32_t page);

  void EndFrame(std::chrono::steady_clock::time_point now, bool unwatching);

 private:
  // The two periods are given in frames at 60 a second, and last the same time at higher rates.
  static constexpr double kReferenceFrameMs = 1000.0 / 60;
  static constexpr uint32_t kRewriteWindow = 16;
  static constexpr uint32_t kRecheckPeriod = 120;

  struct PageRecord {
    uint32_t lastWrite = 0;  // Frame + 1, like markedAt; 0 is none.
    uint32_t unwatchedSince = 0;
    uint32_t markedAt = 0;
    uint8_t streak = 0;  // Rewrites, each within the window of the one before.
    State state = State::Watched;
    bool holdsTexture : 1 = false;
    bool holdsResolve : 1 = false;
  };

  void CountRewrite(PageRecord& record);
  void StartOver(PageRecord& record, State state);

  std::vector<PageRecord> records_;
  uint32_t unwatchedPages_ = 0;
  bool unwatching_ = true;
  uint32_t frame_ = 0;
  uint32_t rewriteWindow_ = kRewriteWindow;
  uint32_t recheckPeriod_ = kRecheckPeriod;
  double averageFrameMs_ = kReferenceFrameMs;
  std::optional<std::chrono::steady_clock::time_point> lastFrameEnd_;
};

}  // namespace lumabridge
