// The microphone: the USB library's events, the pitch detector's input, the voice played back, and its 60 Hz steps.

#include <rex/ppc/function_map.h>
#include <rex/system/kernel_imports.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "base/scope_exit.h"
#include "src/flags.h"
#include "src/guest_memory.h"
#include "src/hooks.h"
#include "src/patches/display_rate.h"
#include "src/patches/run_state.h"

namespace sl2 {

REX_DEFINE_FLAG(bool, sl2_usb_mic_events, true, kFlagCategory,
                "The USB microphone library's events cleared through the kernel before each request (false: the "
                "library's own writes, which leave them set: the game reads silence from the microphone)");
REX_DEFINE_FLAG(bool, sl2_mic_prefilter, true, kFlagCategory,
                "The pitch detector's input low-passed at 2.7 kHz first (false: as the game reads it, with what a PC "
                "microphone records above 3 kHz folded into the detector's band)");
REX_DEFINE_FLAG(bool, sl2_mic_monitor, true, kFlagCategory,
                "The singer's voice played back through the game's sound, as on the console (false: silent, so that a "
                "microphone near speakers does not feed back; singing and scoring unchanged)");

namespace {

constexpr uint32_t kSetVoiceLevel = 0x822AB560;  // r3 voice, f1 level
constexpr uint32_t kMostFilteredSamples = 8192;
constexpr long long kFullLevel = 100;

struct GuestOverlapped {
  uint8_t unused0[12];
  be<uint32_t> event;  // a handle
  be<uint32_t> completionRoutine;
};

struct GuestUsbRequest {
  GuestPtr<GuestOverlapped> overlapped;
  uint8_t event[36];  // a kernel event, used when there is no overlapped record
  be<uint32_t> hasEvent;
};
static_assert(offsetof(GuestUsbRequest, hasEvent) == 40);

struct GuestMicrophone {
  uint8_t unused0[20];
  be<uint32_t> playbackVoice;
  uint8_t unused24[36944];
  uint8_t playbackMuted;
};
static_assert(offsetof(GuestMicrophone, playbackMuted) == 36968);

// A second-order section in transposed direct form II.
struct Biquad {
  double Filter(double input) {
    const double output = b0 * input + z1;
    z1 = b1 * input - a1 * output + z2;
    z2 = b2 * input - a2 * output;
    return output;
  }

  double b0, b1, b2, a1, a2;
  double z1 = 0, z2 = 0;
};

// A fourth-order Butterworth low-pass at 2700 Hz, for 48,000 samples a second.
struct PitchPrefilter {
  int16_t Filter(int16_t sample) {
    return static_cast<int16_t>(
        std::clamp<long>(std::lround(second.Filter(first.Filter(sample))), INT16_MIN, INT16_MAX));
  }

  Biquad first{0.023416485531636853, 0.04683297106327371, 0.023416485531636853, -1.4217517347395718,
               0.5154176768661192};
  Biquad second{0.027289810089979633, 0.054579620179959265, 0.027289810089979633, -1.6569239130151343,
                0.7660831533750528};
};

struct MicrophoneThread {
  std::unordered_map<uint32_t, PitchPrefilter> filters;  // by detector
  std::vector<be<int16_t>> recordedSamples;
  std::unordered_map<uint32_t, double> stepAccumulators;  // by microphone
};

void ClearRequestEvent(PPCContext& ctx, uint8_t* base, uint32_t address) {
  const auto& request = At<GuestUsbRequest>(base, address);
  if (const GuestOverlapped* overlapped = request.overlapped.In(base)) {
    if (overlapped->completionRoutine != 0 || overlapped->event == 0) return;
    ctx.r3.u64 = overlapped->event;
    __imp__NtClearEvent(ctx, base);
  } else if (request.hasEvent != 0) {
    ctx.r3.u64 = address + offsetof(GuestUsbRequest, event);
    __imp__KeResetEvent(ctx, base);
  }
}

}  // namespace

// The library starts the request in r4 and clears its event by writing to it, which the runtime's kernel never sees.
REX_REPLACE(0x829575D0, ClearUsbMicEvents) {
  if (REX_FLAG(sl2_usb_mic_events)) {
    const PPCRegister r3 = ctx.r3, r4 = ctx.r4;
    ClearRequestEvent(ctx, base, r4.u32);
    ctx.r3 = r3;
    ctx.r4 = r4;
  }
  original(ctx, base);
}

// The detector in r3 reads r5 samples at r4 and decimates them without a filter. It alone gets them low-passed.
REX_REPLACE(0x829A3498, PrefilterPitchInput) {
  if (!REX_FLAG(sl2_mic_prefilter) || ctx.r4.u32 == 0 || ctx.r5.u32 == 0) return original(ctx, base);
  auto& thread = ThreadState<MicrophoneThread>();
  const std::span samples(&At<be<int16_t>>(base, ctx.r4.u32), std::min(ctx.r5.u32, kMostFilteredSamples));
  thread.recordedSamples.assign(samples.begin(), samples.end());
  const base::ScopeExit restore([&] { std::ranges::copy(thread.recordedSamples, samples.begin()); });

  PitchPrefilter& filter = thread.filters[ctx.r3.u32];
  for (be<int16_t>& sample : samples) sample = filter.Filter(sample);
  original(ctx, base);
}

// The game starts to play back the microphone in r3, unless its own switch says not to.
REX_REPLACE(0x822A5850, MuteMicMonitor) {
  if (!REX_FLAG(sl2_mic_monitor)) At<GuestMicrophone>(base, ctx.r3.u32).playbackMuted = 1;
  original(ctx, base);
}

// The game sets the playback's level for the microphone in r3, which turns the playback on again.
REX_REPLACE(0x822A5060, MuteMicMonitorAfter) {
  auto& microphone = At<GuestMicrophone>(base, ctx.r3.u32);
  original(ctx, base);
  if (REX_FLAG(sl2_mic_monitor)) return;
  microphone.playbackMuted = 1;
  if (microphone.playbackVoice == 0) return;

  const PPCRegister r3 = ctx.r3, f1 = ctx.f1;
  ctx.r3.u64 = microphone.playbackVoice;
  ctx.f1.f64 = 0;
  rex::runtime::CallGuest(kSetVoiceLevel, ctx, base);
  ctx.r3 = r3;
  ctx.f1 = f1;
}

// The game makes a 60 Hz step of the microphone in r3 and returns a level. The frames between steps return none, so
// the frames with a step return that much more.
REX_REPLACE(0x829A55E0, StepMicAtDisplayRate) {
  const double rate = GetDisplayRate();
  if (!IsAboveConsoleRate(rate)) return original(ctx, base);
  const PPCRegister r3 = ctx.r3, f1 = ctx.f1;
  double sum = 0;
  for (int steps = TakeConsoleSteps(ThreadState<MicrophoneThread>().stepAccumulators[r3.u32], rate); steps > 0;
       --steps) {
    ctx.r3 = r3;
    ctx.f1 = f1;
    original(ctx, base);
    sum += std::max(ctx.r3.s32, 0);
  }
  ctx.r3.s64 = std::min(std::llround(sum / (kConsoleRate / rate)), kFullLevel);
}

// f0 is the weight by which the game smooths the microphone's level in each frame.
void ScaleMicSmoothing(PPCRegister& f0) {
  if (const double rate = GetDisplayRate(); IsAboveConsoleRate(rate))
    f0.f64 = WeightOverFrames(f0.f64, kConsoleRate / rate);
}

// f13 is the factor by which the game lets the microphone's meters fall in each frame.
void ScaleMicDecay(PPCRegister& f13) {
  const double rate = GetDisplayRate();
  if (IsAboveConsoleRate(rate) && f13.f64 > 0) f13.f64 = std::pow(f13.f64, kConsoleRate / rate);
}

}  // namespace sl2
