/*
 * Checks the tracker's view of a frame against the GPU's: calls reported by the tracker and
 * packets observed by the graphics system are gathered in one verification, whose findings are
 * logged once the waiting time is over. The end of a frame drives it, by starting a capture for
 * the next frame or finishing the one that runs. The packet callback and the game's render thread
 * share the verification under one mutex. Initialize has to return true before the other functions
 * are used, since they dereference the instance that it creates.
 */
#include "lumabridge/src/tools/observer.h"

#include <rex/logging.h>
#include <rex/system/graphics_system.h>
#include <rex/ui/keybinds.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "lumabridge/src/flags.h"
#include "lumabridge/src/tools/verification.h"
#include "lumabridge/src/tools/verification_report.h"

REX_DEFINE_FLAG(bool, lumabridge_verify, false, lumabridge::kFlagCategory,
                "Observer: the verify key (or lumabridge_verify_at) compares the GPU state of every draw with the D3D "
                "device's, through the SDK's draw observer");
REX_DEFINE_FLAG(int32_t, lumabridge_verify_frames, 1, lumabridge::kFlagCategory,
                "Observer: how many frames one verification covers");
REX_DEFINE_FLAG(int32_t, lumabridge_verify_at, 0, lumabridge::kFlagCategory,
                "Observer: verify from the frame with this number without pressing the key (0 = off)");

namespace lumabridge::observer {
namespace {

// The time that the command processor is given to execute the captured frames.
constexpr uint32_t kFramesBeforeReport = 8;

class Verifier {
 public:
  Verifier(const Profile& profile, rex::system::IGraphicsSystem& graphics) : profile_(profile), graphics_(graphics) {}

  // Leaves a flag that OnFrameEnd takes when no verification runs, so a capture starts at a frame
  // boundary. A press during a verification stays pending and starts another one after it.
  void Request() { keyRequest_ = true; }
  void OnDraw(const StateTracker::CallResult& result, const StateTracker& tracker);
  void OnFrameEnd(uint32_t frame);

 private:
  static void OnGpuDraw(void* verifier, const rex::system::ObservedDraw& draw);
  void Start(uint32_t firstFrame);
  void Finish();

  const Profile& profile_;
  rex::system::IGraphicsSystem& graphics_;
  std::atomic<bool> keyRequest_{false};

  // Never held while the draw observer is set, which waits for a running callback.
  std::mutex mutex_;
  // The frame that new draws belong to, one past the last frame that ended.
  uint32_t currentFrame_ = 0;
  // Has a value from Start to Finish. While it is empty, draws and packets are ignored.
  std::optional<Verification> verification_;
};

void Verifier::OnDraw(const StateTracker::CallResult& result, const StateTracker& tracker) {
  const std::lock_guard lock(mutex_);
  // After the last frame the verification stays alive for late packets, but takes no more calls.
  if (verification_ && currentFrame_ <= verification_->LastFrame()) {
    verification_->AddCall(result, tracker, currentFrame_);
  }
}

void Verifier::OnGpuDraw(void* verifier, const rex::system::ObservedDraw& draw) {
  auto& self = *static_cast<Verifier*>(verifier);
  const std::lock_guard lock(self.mutex_);
  if (self.verification_) self.verification_->AddPacket(draw);
}

void Verifier::OnFrameEnd(uint32_t frame) {
  std::optional<uint32_t> reportFrame;
  {
    const std::lock_guard lock(mutex_);
    currentFrame_ = frame + 1;
    // Copied out so that the lock is released before Start or Finish, which lock the same
    // non-recursive mutex.
    if (verification_) reportFrame = verification_->LastFrame() + kFramesBeforeReport;
  }
  if (reportFrame) {
    // A capture of frames 100..102 is reported when frame 110 ends.
    if (frame >= *reportFrame) Finish();
  } else if (keyRequest_.exchange(false) || std::cmp_equal(REX_FLAG(lumabridge_verify_at), frame + 1)) {
    Start(frame + 1);
  }
}

void Verifier::Start(uint32_t firstFrame) {
  // A flag of 0 or less still covers one frame; 3 frames from 100 end at 102.
  const uint32_t lastFrame = firstFrame + std::max(REX_FLAG(lumabridge_verify_frames), 1) - 1;
  {
    const std::lock_guard lock(mutex_);
    // Has to exist before the observer is set, or the first packets would find nothing to be added
    // to.
    verification_.emplace(profile_, firstFrame, lastFrame);
  }
  if (graphics_.SetDrawObserver(OnGpuDraw, this)) {
    rex::LogInfo("[lumabridge] verify: capturing frames {}..{}", firstFrame, lastFrame);
    return;
  }
  rex::LogWarning("[lumabridge] verify: the graphics system has no draw observer (SDK patch missing?)");
  const std::lock_guard lock(mutex_);
  verification_.reset();
}

void Verifier::Finish() {
  // Comes first, and without the lock: a running callback may need the mutex to end. After it the
  // findings no longer change.
  graphics_.SetDrawObserver(nullptr, nullptr);
  const std::lock_guard lock(mutex_);
  Report(verification_->Findings());
  verification_.reset();
}

std::optional<Verifier> instance;

void OnVerifyKey() { instance->Request(); }

}  // namespace

bool Initialize(const Profile& profile, rex::system::IGraphicsSystem* graphics) {
  if (!REX_FLAG(lumabridge_verify)) return false;
  if (!graphics) {
    rex::LogWarning("[lumabridge] verify: needs the graphics system; off");
    return false;
  }
  if (!DeviceLayoutComplete(profile.device, "verify")) return false;

  // Created before the key is bound, because the key's handler dereferences it.
  instance.emplace(profile, *graphics);
  rex::ui::RegisterBind("bind_lumabridge_verify", "F10", "Lumabridge: verify the next frames' draws", OnVerifyKey,
                        /*forDevelopers=*/false);
  const int32_t verifyAt = REX_FLAG(lumabridge_verify_at);
  rex::LogInfo("[lumabridge] verify on: F10 (bind_lumabridge_verify) verifies {} frame(s){}",
               REX_FLAG(lumabridge_verify_frames),
               verifyAt > 0 ? fmt::format(", automatically from frame {}", verifyAt) : "");
  return true;
}

void OnDraw(const StateTracker::CallResult& result, const StateTracker& tracker) { instance->OnDraw(result, tracker); }

void OnFrameEnd(uint32_t frame) { instance->OnFrameEnd(frame); }

}  // namespace lumabridge::observer
