// The guitar's effects switch, the microphone and the audio mixer's barrier.
#pragma once

#include <span>

#include "standin/guest/game/cpu.h"

namespace guest::game {

namespace pad {
inline constexpr uint32_t kTable = 0x82A812B8, kSize = 104, kCount = 8;
inline constexpr Field<uint32_t> kButtons{0}, kIdentity{80};
inline constexpr Field<int32_t> kEffectsSwitch{84};  // -1 without one

inline constexpr uint32_t kGetGuitarEffect = 0x825BD500;  // anything, identity
}  // namespace pad

namespace usb {
inline constexpr Field<uint32_t> kOverlapped{0}, kHasEvent{40}, kEventState{8};
inline constexpr uint32_t kEventInRequest = 4;
inline constexpr Field<uint32_t> kEventHandle{12};  // of an overlapped record

inline constexpr uint32_t kRequestSamples = 0x829575D0;  // anything, request; gives whether it heard anything
}  // namespace usb

namespace detector {
inline constexpr Field<int32_t> kPeak{0};  // of the samples fed last

inline constexpr uint32_t kFeed = 0x829A3498;  // detector, samples, count
}  // namespace detector

namespace microphone {
inline constexpr uint32_t kSize = 36972;
inline constexpr Field<int32_t> kSteps{0};
inline constexpr Field<float> kSmoothedLevel{4}, kPeakMeter{8}, kAverageMeter{12}, kDecay{204};
inline constexpr Field<uint32_t> kPlaybackVoice{20};
inline constexpr Field<uint8_t> kPlayingBack{24}, kPlaybackMuted{36968};
inline constexpr Field<float> kVoiceLevel{32};  // of the playback voice
inline constexpr int32_t kLevel = 20;           // what a step gives

inline constexpr uint32_t kStartPlayback = 0x822A5850;
inline constexpr uint32_t kSetPlaybackLevel = 0x822A5060;  // f1
inline constexpr uint32_t kStep = 0x829A55E0;
inline constexpr uint32_t kSmoothLevel = 0x825E82F0;  // towards f1
inline constexpr uint32_t kDecayMeters = 0x829C0B78;
}  // namespace microphone

namespace barrier {
inline constexpr Field<uint32_t> kInUse{304}, kFirstTakesPart{308};  // one word for each of six processors
inline constexpr Field<uint8_t> kProcessor{268};                     // in the block that r13 points to

inline constexpr uint32_t kMeet = 0x8269B4F0;  // barrier, its number
}  // namespace barrier

[[nodiscard]] std::span<const rex::GuestFunctionEntry> SoundFunctions();

}  // namespace guest::game
