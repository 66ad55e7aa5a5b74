/*
 * Measures play by the awake clock and adds it to the profile in whole seconds; the wall clock
 * only dates each stretch.
 */
#include "launcher/profile_pages/play_session.h"

#include "base/build_info.h"
#include "platform/clock.h"
#include "profile_store/play_time.h"

namespace launcher {
namespace {

constexpr std::chrono::seconds kFlushInterval{60};
constexpr std::chrono::seconds kShortestSession{10};

}  // namespace

Moment Moment::Now() { return {platform::UnixTime(), platform::AwakeTime()}; }

PlaySession::PlaySession(std::filesystem::path profileFolder, Moment start)
    : folder_(std::move(profileFolder)), mark_(start.awake) {}

void PlaySession::Flush(Moment now) {
  if (Unrecorded(now) >= kFlushInterval) Record(now);
}

void PlaySession::End(Moment now) {
  // Until something is recorded, a session under ten seconds is dropped.
  if (Unrecorded(now) >= (recorded_ ? std::chrono::seconds(1) : kShortestSession)) Record(now);
}

std::chrono::seconds PlaySession::Unrecorded(Moment now) const {
  return std::chrono::floor<std::chrono::seconds>(now.awake - mark_);
}

void PlaySession::Record(Moment now) {
  const std::chrono::seconds played = Unrecorded(now);
  if (profile_store::AddPlayTime(folder_, build::kTitleId, now.unixTime - played.count(), now.unixTime, !recorded_)) {
    recorded_ = true;
    // Advances by what was stored, not to `now`: after 60.7 seconds, 0.7 still count. A failed
    // write changes nothing, so a later call includes that time.
    mark_ += played;
  }
}

}  // namespace launcher
