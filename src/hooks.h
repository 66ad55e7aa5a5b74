// The hooks that the guest's generated code calls from the middle of its functions, with the registers named. Each
// comment gives the guest function; a hook that returns true makes the guest skip the step that follows it.
#pragma once

#include <rex/ppc/context.h>

namespace sl2 {

// patches/gameplay.cpp
void LiftStrumLimit(PPCRegister& f12);                        // 0x82654088
void SetEarlyHitWindow(PPCRegister& f12);                     // 0x82667E58
void SetHopoLeniency(PPCRegister& f12);                       // 0x82667E58
void SetHopoWindowLeniency(PPCRegister& f0);                  // 0x82667E10
void SetStrumLeniency(PPCRegister& f0);                       // 0x826678A0
[[nodiscard]] bool IsHammerOnLockOff();                       // 0x82667E58
[[nodiscard]] bool KeepSustainOnOverstrum(PPCRegister& r31);  // 0x82663398
void ForceChordHopo(PPCRegister& r3);                         // 0x82640DB0

// patches/fret_leniencies.cpp
[[nodiscard]] bool TrackSustainRelease(PPCRegister& r31, PPCRegister& r11);                         // 0x82667D80
[[nodiscard]] bool HoldSustainWithinLeniency(PPCRegister& r31, PPCRegister& r30, PPCRegister& r4);  // 0x82667CE0

// patches/frame_rate.cpp
void ScaleSmoothingToDisplayRate(PPCRegister& f29);  // 0x82328590
void ScaleTimeStepToDisplayRate(PPCRegister& f30);   // 0x82328590

// patches/gpu_wait.cpp
void ThrottleGpuWait();                                                            // 0x826BC0A0
[[nodiscard]] bool StampVertexFenceUnwatched(PPCRegister& r11, PPCRegister& r28);  // 0x826B70F0
[[nodiscard]] bool StampIndexFenceUnwatched(PPCRegister& r11, PPCRegister& r30);   // 0x826B7210

// patches/microphone.cpp
void ScaleMicSmoothing(PPCRegister& f0);  // 0x825E82F0
void ScaleMicDecay(PPCRegister& f13);     // 0x829C0B78, at two places

// patches/screen_fx.cpp
void SetFilmFrameInterval(PPCRegister& f0);  // 0x821E3A58

// patches/widescreen.cpp
void WidenView(PPCRegister& r31, PPCRegister& f31);  // 0x821E1470

}  // namespace sl2
