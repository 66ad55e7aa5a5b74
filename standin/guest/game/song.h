// Notes, players and how their playing is judged. Times are in milliseconds; frets are one bit each.
#pragma once

#include <span>

#include "standin/guest/game/cpu.h"

namespace guest::game {

inline constexpr int32_t kNoNote = -1;

inline constexpr Field<float> kShortestStrumInterval{0x8209DD2C};
inline constexpr Field<uint32_t> kUserList{0x82B0787C};

namespace note {
inline constexpr uint32_t kSize = 16;
inline constexpr Field<float> kTime{0}, kSustain{4};
inline constexpr Field<uint8_t> kFrets{12}, kFlags{13};
inline constexpr uint8_t kHopo = 0x80;

inline constexpr uint32_t kMarkHopo = 0x82640DB0;  // note, previous note
inline constexpr uint32_t kIsSingle = 0x82640D00;  // note
}  // namespace note

namespace track {
inline constexpr Field<uint32_t> kNotesBegin{8}, kNotesEnd{12};
}

namespace user {
inline constexpr Field<uint8_t> kAutoplay{176};
inline constexpr Field<uint32_t> kListBegin{40}, kListEnd{44};
}  // namespace user

namespace player {
inline constexpr uint32_t kGuitarClass = 0x820DE32C, kDrumsClass = 0x820DE400, kVocalsClass = 0x820DE500;

inline constexpr Field<uint32_t> kClass{0}, kTrack{12}, kUser{136}, kHeldFrets{144};
inline constexpr Field<float> kLateWindow{24}, kOffset{48}, kLastStrum{56}, kStrumDeadline{172}, kLeniency{180};
inline constexpr Field<int32_t> kFirstOpenNote{32}, kSustainedNote{40}, kLockedNote{152}, kStrummedNote{176};
inline constexpr Field<uint8_t> kEnabled{36}, kHasHopos{53}, kFailed{96};
inline constexpr Field<int32_t> kHits{64}, kOverstrums{68};

// Each takes the player first, then the words named, and in f1 the time.
inline constexpr uint32_t kBuild = 0x82664820;        // class, track, user
inline constexpr uint32_t kPressFret = 0x82667CE0;    // fret
inline constexpr uint32_t kReleaseFret = 0x82667D80;  // fret
inline constexpr uint32_t kStrum = 0x82654088;
inline constexpr uint32_t kUpdateInstrument = 0x825D8E38;
inline constexpr uint32_t kUpdateVocals = 0x825FA930;
}  // namespace player

[[nodiscard]] std::span<const rex::GuestFunctionEntry> SongFunctions();

}  // namespace guest::game
