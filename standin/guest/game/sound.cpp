/*
 * Answers the game's calls about guitar switches, microphone input and playback, and the mixer's
 * barrier. The functions work apart from one another, except that the playback level is passed on
 * to the voice. Smoothing and decay first load their factor into a register that a hook may
 * change, then apply it to values in guest memory. The barrier is the only one that waits for
 * other threads.
 */
#include "standin/guest/game/sound.h"

#include <rex/system/kernel_state.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "src/hooks.h"

namespace guest::game {
namespace {

constexpr uint32_t kSetVoiceLevel = 0x822AB560;  // voice; f1

// The result stays -1 when no record has the identity. The search does not stop at a match, so the
// last of several would win.
void GetGuitarEffect(Cpu cpu) {
  cpu.ctx.r3.s64 = -1;
  for (uint32_t slot = 0; slot < pad::kCount; ++slot) {
    const Object record = cpu.At(pad::kTable + slot * pad::kSize);
    if (record[pad::kIdentity] == cpu.ctx.r4.u32) cpu.ctx.r3.s64 = record[pad::kEffectsSwitch];
  }
}

// The library clears its event in memory alone. While the kernel still has it set from the request before, the wait
// for the samples returns before they have come.
void RequestSamples(Cpu cpu) {
  const Object request = cpu.At(cpu.ctx.r4.u32), overlapped = request.Follow(usb::kOverlapped);
  const uint32_t event = overlapped != 0 ? overlapped[usb::kEventHandle].get() : request + usb::kEventInRequest;
  request[usb::kEventState] = 0;
  rex::system::KernelState& kernel = *rex::system::kernel_state();
  // The kernel's state has to be read before the next line sets the event; the other way round the
  // result would always be 0.
  cpu.ctx.r3.u64 = !kernel.IsEventSignalled(event);
  kernel.SetEventSignalled(event, true);
}

void FeedDetector(Cpu cpu) {
  int32_t peak = 0;
  for (const int16_t sample :
       std::span(rex::GuestPointer<rex::be<int16_t>>(cpu.base, cpu.ctx.r4.u32), cpu.ctx.r5.u32)) {
    // abs works on int here, so the lowest sample, -32768, gives 32768 without overflow. With no
    // samples the peak is 0.
    peak = std::max(peak, std::abs(sample));
  }
  cpu.Self()[detector::kPeak] = peak;
}

void StartPlayback(Cpu cpu) { cpu.Self()[microphone::kPlayingBack] = !cpu.Self()[microphone::kPlaybackMuted]; }

void SetVoiceLevel(Cpu cpu) { cpu.Self()[microphone::kVoiceLevel] = static_cast<float>(cpu.ctx.f1.f64); }

void SetPlaybackLevel(Cpu cpu) {
  cpu.Self()[microphone::kPlaybackMuted] = 0;
  // The level stays in f1 for SetVoiceLevel, as the call passes no numbers. A voice of 0 means
  // there is none to set.
  if (const uint32_t voice = cpu.Self()[microphone::kPlaybackVoice]) cpu.Call(kSetVoiceLevel, {voice});
}

void StepMicrophone(Cpu cpu) {
  cpu.Self()[microphone::kSteps] += 1;
  cpu.ctx.r3.s64 = microphone::kLevel;
}

void SmoothLevel(Cpu cpu) {
  // A reference into guest memory, so the addition below is stored there.
  auto& level = cpu.Self()[microphone::kSmoothedLevel];
  cpu.ctx.f0.f64 = 0.03;
  Hook(sl2::ScaleMicSmoothing, cpu.ctx.f0);
  // Goes a fraction of the remaining way: with 0.03, a level of 0 heading for 10 becomes 0.3.
  level += static_cast<float>((cpu.ctx.f1.f64 - level) * cpu.ctx.f0.f64);
}

void DecayMeters(Cpu cpu) {
  const Object self = cpu.Self();
  for (const Field<float> meter : {microphone::kPeakMeter, microphone::kAverageMeter}) {
    // Loaded again for each meter, since the hook may have changed f13; otherwise its change would
    // apply twice to the second meter.
    cpu.ctx.f13.f64 = self[microphone::kDecay];
    Hook(sl2::ScaleMicDecay, cpu.ctx.f13);
    self[meter] *= static_cast<float>(cpu.ctx.f13.f64);
  }
}

// Each thread sets its byte at the start of the barrier, waits for the others' and clears its own again, which a
// slower thread may then wait for in vain.
void MeetAtBarrier(Cpu cpu) {
  constexpr uint32_t kProcessors = 6;
  const Object self = cpu.Self();
  // One byte for each processor at the start of the barrier. Other threads write them, so they are
  // read atomically; with plain reads the loop below might never see a change.
  const auto mark = [&](uint32_t processor) { return std::atomic_ref(*rex::GuestPointer(cpu.base, self + processor)); };
  const uint8_t own = cpu.At(cpu.ctx.r13.u32)[barrier::kProcessor];
  mark(own) = 1;
  for (uint32_t other = 0; other < kProcessors; ++other) {
    // A processor whose word is 0 takes no part and is not waited for. The thread's own mark is
    // set already, so it does not wait for itself.
    while (self.Inside(other * sizeof(uint32_t))[barrier::kFirstTakesPart] != 0 && mark(other) == 0) {
    }
  }
  mark(own) = 0;
}

constexpr rex::GuestFunctionEntry kFunctions[] = {
    {pad::kGetGuitarEffect, AsGuestFunction<GetGuitarEffect>},
    {usb::kRequestSamples, AsGuestFunction<RequestSamples>},
    {detector::kFeed, AsGuestFunction<FeedDetector>},
    {microphone::kStartPlayback, AsGuestFunction<StartPlayback>},
    {kSetVoiceLevel, AsGuestFunction<SetVoiceLevel>},
    {microphone::kSetPlaybackLevel, AsGuestFunction<SetPlaybackLevel>},
    {microphone::kStep, AsGuestFunction<StepMicrophone>},
    {microphone::kSmoothLevel, AsGuestFunction<SmoothLevel>},
    {microphone::kDecayMeters, AsGuestFunction<DecayMeters>},
    {barrier::kMeet, AsGuestFunction<MeetAtBarrier>},
};

}  // namespace

std::span<const rex::GuestFunctionEntry> SoundFunctions() { return kFunctions; }

}  // namespace guest::game
