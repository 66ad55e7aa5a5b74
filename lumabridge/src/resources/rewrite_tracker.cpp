/*
 * Runs a small state machine for each guest page, fed by requests, comparisons and frame ends.
 * Requests count rewrites until a streak leaves the page unwatched, and comparisons then wait for
 * a quiet period before it is watched again. NoteRequest leaves a page that holds a resolve alone
 * until UnmarkResolved. EndFrame advances the frame count in which both periods are measured.
 */
#include "lumabridge/src/resources/rewrite_tracker.h"

#include <algorithm>
#include <cmath>

namespace lumabridge {
namespace {

constexpr uint8_t kRewritesToUnwatch = 8;
constexpr double kStallMs = 100;  // A longer frame is a loading stall, and says nothing about the rate.
constexpr double kFramesAveraged = 64;
constexpr double kShortestFrameMs = 1;

}  // namespace

RewriteTracker::State RewriteTracker::NoteRequest(uint32_t page, bool forTexture) {
  PageRecord& record = records_[page];
  if (record.holdsResolve) return record.state;

  if (forTexture || !unwatching_) {
    // A texture is reloaded only when its watch fires, so its pages have to be watched.
    if (record.state == State::Unwatched) StartOver(record, State::Watched);
    if (forTexture) {
      record.state = State::Marked;
      record.holdsTexture = true;
      record.markedAt = frame_ + 1;
    }
    return record.state;
  }

  // For one window after a texture request, other requests for the page are not counted, so it
  // cannot become unwatched right away.
  const bool recentTexture = record.state == State::Marked && frame_ + 1 - record.markedAt <= rewriteWindow_;
  if (record.state != State::Unwatched && !recentTexture) CountRewrite(record);
  return record.state;
}

void RewriteTracker::CountRewrite(PageRecord& record) {
  // With a window of 16, rewrites in frames 10 and 26 continue a streak, but 10 and 27 start a new
  // one.
  if (record.lastWrite == 0 || frame_ + 1 - record.lastWrite > rewriteWindow_) record.streak = 0;
  record.lastWrite = frame_ + 1;
  if (++record.streak < kRewritesToUnwatch) return;
  record.state = State::Unwatched;
  record.holdsTexture = false;
  record.unwatchedSince = frame_;
  ++unwatchedPages_;
}

RewriteTracker::State RewriteTracker::NoteComparison(uint32_t page, bool unchanged) {
  PageRecord& record = records_[page];
  if (!unchanged) {
    // A change restarts the wait.
    record.unwatchedSince = frame_;
  } else if (frame_ - record.unwatchedSince >= recheckPeriod_) {
    StartOver(record, State::Watched);
  }
  return record.state;
}

void RewriteTracker::MarkResolved(uint32_t page) {
  StartOver(records_[page], State::Marked);
  records_[page].holdsResolve = true;
}

void RewriteTracker::UnmarkResolved(uint32_t page) {
  PageRecord& record = records_[page];
  record.holdsResolve = false;
  // A texture on the same page still needs the mark.
  if (record.state == State::Marked && !record.holdsTexture) StartOver(record, State::Watched);
}

void RewriteTracker::StartOver(PageRecord& record, State state) {
  if (record.state == State::Unwatched) --unwatchedPages_;
  record.state = state;
  record.streak = 0;
  record.lastWrite = 0;
}

void RewriteTracker::EndFrame(std::chrono::steady_clock::time_point now, bool unwatching) {
  ++frame_;
  unwatching_ = unwatching;
  if (lastFrameEnd_) {
    const double frameMs = std::chrono::duration<double, std::milli>(now - *lastFrameEnd_).count();
    if (frameMs > 0 && frameMs < kStallMs) averageFrameMs_ += (frameMs - averageFrameMs_) / kFramesAveraged;
  }
  lastFrameEnd_ = now;

  // At 120 frames a second the scale is 2, giving 32 and 240 frames; below 60 it stays 1.
  const double scale = kReferenceFrameMs / std::clamp(averageFrameMs_, kShortestFrameMs, kReferenceFrameMs);
  rewriteWindow_ = static_cast<uint32_t>(std::lround(kRewriteWindow * scale));
  recheckPeriod_ = static_cast<uint32_t>(std::lround(kRecheckPeriod * scale));
}

}  // namespace lumabridge
