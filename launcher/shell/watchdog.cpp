/*
 * Watches the frame loop from a thread of its own, and logs and dumps when the loop stalls, the
 * window hangs or closing drags on. Heartbeat and SetModal leave their state in two atomics. Run
 * samples these on every tick, and the judge compares each sample with what it remembers from
 * earlier ones. The judge lives as long as one run, so its once-only dumps count anew after Stop
 * and Start.
 */
#include "launcher/shell/watchdog.h"

#include <atomic>
#include <utility>

#include "launcher/shell/log.h"
#include "platform/desktop/desktop.h"
#include "platform/thread.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;
using Clock = WatchdogJudge::Clock;
using Seconds = std::chrono::duration<double>;

constexpr auto kTick = 500ms;
constexpr auto kStallLimit = 3s;
constexpr auto kClosingLimit = 10s;
// Windows calls a window hung after the first; we wait for the second before taking a dump.
constexpr auto kSystemHangDelay = 5s;
constexpr auto kHangLimit = 5s;

// The clock's epoch stands for "no heartbeat yet"; Run passes it on as an empty optional.
constexpr Clock::time_point kNever{};
std::atomic<Clock::time_point> lastHeartbeat{kNever};
std::atomic<bool> modalFlag{false};

int Whole(std::chrono::seconds seconds) { return static_cast<int>(seconds.count()); }

void DumpAndReport(const char* kind) {
  LogLine("watchdog: %s", WriteDump(kind) ? "dump written" : "the dump could not be written");
}

}  // namespace

void Heartbeat() { lastHeartbeat = Clock::now(); }

bool SetModal(bool modal) { return modalFlag.exchange(modal); }

void WatchdogJudge::Judge(const Observation& seen) {
  if (seen.closingSince) {
    JudgeClosing(seen);
  } else {
    JudgeStall(seen);
    JudgeHang(seen);
  }
}

void WatchdogJudge::JudgeClosing(const Observation& seen) {
  // The exchange comes last, so the flag is set only when a dump is really due.
  if (seen.modal || seen.now - *seen.closingSince < kClosingLimit || std::exchange(closingDumped_, true)) return;
  LogLine("watchdog: still closing after %d s; writing %s", Whole(kClosingLimit), DumpName("closing").c_str());
  DumpAndReport("closing");
}

void WatchdogJudge::JudgeStall(const Observation& seen) {
  if (!seen.heartbeat) return;
  if (stalledAt_) {
    // The same heartbeat as before means the same stall, which was already reported.
    if (*seen.heartbeat == *stalledAt_) return;
    LogLine("watchdog: the main loop came round again, after %.1f s", Seconds(*seen.heartbeat - *stalledAt_).count());
    stalledAt_.reset();
    return;
  }
  // A modal state only keeps a new stall from starting; one already recorded still gets its end
  // logged above.
  if (seen.modal || seen.now - *seen.heartbeat <= kStallLimit) return;

  stalledAt_ = seen.heartbeat;
  const bool first = !std::exchange(stallDumped_, true);
  LogLine("watchdog: the main loop has not come round for %d s%s", Whole(kStallLimit), first ? "; writing a dump" : "");
  if (!first) return;
  if (WriteDump("stall")) {
    LogLine("watchdog: %s written", DumpName("stall").c_str());
  } else {
    LogLine("watchdog: the dump (%s) could not be written", DumpName("stall").c_str());
  }
}

void WatchdogJudge::JudgeHang(const Observation& seen) {
  if (!seen.windowHung) {
    if (!hungSince_) return;
    // The hang is first seen about 5 s after it began, so that delay is added: an answer 4 s after
    // the first sight is logged as 9.0 s.
    LogLine("watchdog: the window answers again, after about %.1f s",
            Seconds(seen.now - *hungSince_ + kSystemHangDelay).count());
    hungSince_.reset();
  } else if (!hungSince_) {
    LogLine("watchdog: the window stopped answering Windows (5 s without taking its messages)");
    hungSince_ = seen.now;
  } else if (seen.now - *hungSince_ >= kHangLimit && !std::exchange(hangDumped_, true)) {
    LogLine("watchdog: not answering for %d s; writing %s", Whole(kSystemHangDelay + kHangLimit),
            DumpName("hang").c_str());
    DumpAndReport("hang");
  }
}

void Watchdog::Start(void* hangProbe) {
  if (thread_.joinable()) return;
  // No thread of this object runs yet, so these are reset without the lock.
  lastHeartbeat = kNever;
  stop_ = false;
  closingSince_.reset();
  thread_ = std::thread(&Watchdog::Run, this, hangProbe);
}

void Watchdog::MarkClosing() {
  const std::lock_guard lock(mutex_);
  closingSince_ = Clock::now();
}

void Watchdog::Stop() {
  if (!thread_.joinable()) return;
  {
    // Under the lock the flag can't change between Run's test and its sleep, so the wake-up isn't
    // missed. The lock ends before join, because Run needs the mutex to return.
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Watchdog::Run(void* hangProbe) {
  platform::SetThreadName("Watchdog");
  WatchdogJudge judge;
  std::unique_lock lock(mutex_);
  // A timeout returns false and runs one round; only stop_ ends the loop.
  while (!wake_.wait_for(lock, kTick, [this] { return stop_; })) {
    // The flag is read before the heartbeat, because whoever clears it beats first.
    WatchdogJudge::Observation seen{.now = Clock::now(), .modal = modalFlag, .closingSince = closingSince_};
    // Judging may write a dump, and MarkClosing and Stop should not wait for that.
    lock.unlock();
    if (const Clock::time_point beat = lastHeartbeat; beat != kNever) seen.heartbeat = beat;
    seen.windowHung = !seen.closingSince && platform::IsWindowHung(hangProbe);
    judge.Judge(seen);
    lock.lock();
  }
}

}  // namespace launcher
