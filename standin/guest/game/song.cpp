/*
 * Judges strums and fret presses against a track of notes, with all state kept in the player
 * object in guest memory. A strum looks for the next open note and, if that is in the hit window,
 * leaves it waiting in kStrummedNote until the frets match or the deadline passes; the
 * instrument's update looks at it again. A fret press may instead hammer on a marked note. The
 * functions share one register context, so each saves its arguments before a call overwrites them.
 * A register given to a hook is read again afterwards, because the hook gets it by reference and
 * may change it.
 */
#include "standin/guest/game/song.h"

#include <bit>
#include <cmath>
#include <optional>

#include "src/hooks.h"

namespace guest::game {
namespace {

using namespace player;

constexpr uint32_t kIsInHitWindow = 0x826630E8;   // f1 the note's time, f2 the time
constexpr uint32_t kLastHammerTime = 0x82667E10;  // f1 the note's time
constexpr uint32_t kFindNextNote = 0x826641F8;
constexpr uint32_t kHammerOn = 0x82667E58;    // r5 the fret
constexpr uint32_t kJudgeStrum = 0x826678A0;  // r4 the note just strummed, or kNoNote
constexpr uint32_t kUpdateFrets = 0x82667858;
constexpr uint32_t kOverstrum = 0x82663398;
constexpr uint32_t kEndHeldSustain = 0x82662EC8;
constexpr uint32_t kEndSustain = 0x82663C10;  // r4 the note

// A gap of exactly 170 still counts.
constexpr float kLongestHopoGap = 170;
// As the console starts a player: milliseconds, and a last strum long before the song.
constexpr float kConsoleLateWindow = 100;
// One field serves three uses: how long a wrong strum waits, how late a hammer-on may come, and
// when FindNextNote passes a note by.
constexpr float kConsoleLeniency = 60;
constexpr float kNoStrumYet = -1000;

// Gives nothing for a negative index or one past the end, which lets callers pass kNoNote or
// FindNextNote's result unchecked. With three notes the end lies 48 bytes after the beginning, so
// index 3 is refused.
std::optional<Object> NoteOf(Object self, int32_t index) {
  const Object own = self.Follow(kTrack);
  const Object note = own.Follow(track::kNotesBegin).Inside(index * note::kSize);
  return index >= 0 && note.address < own[track::kNotesEnd] ? std::optional(note) : std::nullopt;
}

// A chord needs exactly its own frets, while a single note needs only to be the highest one held.
// For wanted 0100, held 0111 passes and held 1100 does not, since its highest bit is 1000.
bool HoldsFretsOf(Object self, Object note) {
  const uint32_t wanted = note[note::kFrets], held = self[kHeldFrets];
  return held == wanted || (std::has_single_bit(wanted) && std::bit_floor(held) == wanted);
}

// The index must be that of a real note, as the lookup is not checked. Moving kFirstOpenNote past
// it also closes any earlier notes, and clearing kStrummedNote keeps a waiting strum from being
// judged again. A note without sustain ends the one held before.
void Hit(Object self, int32_t index) {
  self[kHits] += 1;
  self[kFirstOpenNote] = index + 1;
  self[kStrummedNote] = kNoNote;
  self[kSustainedNote] = (*NoteOf(self, index))[note::kSustain] > 0 ? index : kNoNote;
}

void IsSingle(Cpu cpu) { cpu.ctx.r3.u64 = std::has_single_bit(cpu.Self()[note::kFrets].get()); }

// Marks a note that follows closely on one with different frets; a repeat of the same frets stays
// unmarked. The answer of kIsSingle passes through the hook in r3, so the hook can let a chord
// count as single.
void MarkHopo(Cpu cpu) {
  const Object self = cpu.Self(), previous = cpu.At(cpu.ctx.r4.u32);
  if (self[note::kTime] - previous[note::kTime] > kLongestHopoGap) return;
  cpu.Call(note::kIsSingle, {self});
  Hook(sl2::ForceChordHopo, cpu.ctx.r3);
  if (cpu.ctx.r3.u32 != 0 && self[note::kFrets] != previous[note::kFrets]) self[note::kFlags] |= note::kHopo;
}

// kStrumDeadline is not set here: it is read only while a note waits, and JudgeStrum writes both
// together.
void Build(Cpu cpu) {
  const Object self = cpu.Self();
  self[kClass] = cpu.ctx.r4.u32;
  self[kTrack] = cpu.ctx.r5.u32;
  self[kUser] = cpu.ctx.r6.u32;
  self[kLateWindow] = kConsoleLateWindow;
  self[kLeniency] = kConsoleLeniency;
  self[kLastStrum] = kNoStrumYet;
  self[kHeldFrets] = 0;
  self[kFirstOpenNote] = self[kHits] = self[kOverstrums] = 0;
  self[kSustainedNote] = self[kLockedNote] = self[kStrummedNote] = kNoNote;
  self[kEnabled] = self[kHasHopos] = 1;
  cpu.ctx.r3.u64 = 0;
}

// The window is equally wide on both sides and includes its ends. With a window of 100 and offset
// 0, a note at 1000 can be hit from 900 to 1100.
void IsInHitWindow(Cpu cpu) {
  const Object self = cpu.Self();
  cpu.ctx.r3.u64 = std::abs(cpu.ctx.f2.f64 + self[kOffset] - cpu.ctx.f1.f64) <= self[kLateWindow];
}

// Turns the note's time in f1 into the last time at which the note is still open. With the
// console's values and offset 0, a note at 1000 stays open until 1160.
void LastHammerTime(Cpu cpu) {
  const Object self = cpu.Self();
  cpu.ctx.f0.f64 = self[kLeniency];
  Hook(sl2::SetHopoWindowLeniency, cpu.ctx.f0);
  cpu.ctx.f1.f64 += self[kLateWindow] + cpu.ctx.f0.f64 - self[kOffset];
}

// The first note that is neither played nor gone by; one past the last when there is none.
void FindNextNote(Cpu cpu) {
  const Object self = cpu.Self();
  // Each kLastHammerTime call replaces f1, so the time is kept here for the whole loop.
  const double now = cpu.ctx.f1.f64;
  int32_t index = self[kFirstOpenNote];
  for (; const auto note = NoteOf(self, index); ++index) {
    cpu.Call(kLastHammerTime, {self}, {(*note)[note::kTime]});
    if (now <= cpu.ctx.f1.f64) break;
  }
  cpu.ctx.r3.s64 = index;
}

// The sustain ends only if it is still that note's, so a late call cannot end a newer one.
void EndSustain(Cpu cpu) {
  if (cpu.Self()[kSustainedNote] == cpu.ctx.r4.s32) cpu.Self()[kSustainedNote] = kNoNote;
}

void EndHeldSustain(Cpu cpu) { cpu.Self()[kSustainedNote] = kNoNote; }

void Overstrum(Cpu cpu) {
  const Object self = cpu.Self();
  self[kOverstrums] += 1;
  self[kStrummedNote] = kNoNote;
  cpu.ctx.r31.u64 = self;
  // With hooks off, Hook gives false and the sustain ends.
  if (!Hook(sl2::KeepSustainOnOverstrum, cpu.ctx.r31)) cpu.Call(kEndHeldSustain, {self});
}

// A strum with the wrong frets waits a moment for the right ones.
void JudgeStrum(Cpu cpu) {
  const Object self = cpu.Self();
  const double now = cpu.ctx.f1.f64;
  if (cpu.ctx.r4.s32 != kNoNote) {
    cpu.ctx.f0.f64 = self[kLeniency];
    Hook(sl2::SetStrumLeniency, cpu.ctx.f0);
    self[kStrumDeadline] = static_cast<float>(now + cpu.ctx.f0.f64);
    self[kStrummedNote] = cpu.ctx.r4.s32;
  }
  const auto note = NoteOf(self, self[kStrummedNote]);
  if (!note) return;
  // The deadline is tested before the frets, so the right frets do not help after it. A strum at
  // 1000 with a leniency of 60 can be completed up to 1060.
  if (now > self[kStrumDeadline]) {
    cpu.Call(kOverstrum, {self});
  } else if (HoldsFretsOf(self, *note)) {
    Hit(self, self[kStrummedNote]);
  }
}

void Strum(Cpu cpu) {
  const Object self = cpu.Self();
  const double now = cpu.ctx.f1.f64;
  cpu.ctx.f12.f64 = cpu.Globals()[kShortestStrumInterval];
  Hook(sl2::LiftStrumLimit, cpu.ctx.f12);
  // A strum too soon after the last is dropped without penalty. One that gets past here restarts
  // the interval even if it turns out to be an overstrum.
  if (now <= cpu.ctx.f12.f64 + self[kLastStrum]) return;
  self[kLastStrum] = static_cast<float>(now);

  const int32_t index = cpu.Call(kFindNextNote, {self}, {now});
  const auto note = NoteOf(self, index);
  if (note && cpu.Call(kIsInHitWindow, {self}, {(*note)[note::kTime], now})) {
    cpu.Call(kJudgeStrum, {self, static_cast<uint32_t>(index)}, {now});
  } else {
    cpu.Call(kOverstrum, {self});
  }
}

// Negative lateBy means early. With the console's values, and hooks that leave them alone, it may
// run from -100 to 160.
bool CanBeHammeredAt(Cpu cpu, Object self, Object note, double now) {
  const double lateBy = now + self[kOffset] - note[note::kTime];
  cpu.ctx.f12.f64 = -self[kLateWindow];
  Hook(sl2::SetEarlyHitWindow, cpu.ctx.f12);
  if (lateBy < cpu.ctx.f12.f64) return false;
  cpu.ctx.f12.f64 = self[kLeniency];
  Hook(sl2::SetHopoLeniency, cpu.ctx.f12);
  return lateBy - cpu.ctx.f12.f64 <= self[kLateWindow];
}

void HammerOn(Cpu cpu) {
  const Object self = cpu.Self();
  const double now = cpu.ctx.f1.f64;
  const uint32_t pressed = 1u << cpu.ctx.r5.u32;
  const int32_t index = cpu.Call(kFindNextNote, {self}, {now});
  const auto note = NoteOf(self, index);
  if (!note || !((*note)[note::kFlags] & note::kHopo) || !CanBeHammeredAt(cpu, self, *note, now)) return;

  // PressFret has already added the fret to kHeldFrets. If it is now the highest one held and not
  // in the note, it was a wrong attempt, and the note is locked: it can no longer be hammered on,
  // but JudgeStrum ignores the lock and a strum still hits it.
  if (pressed == std::bit_floor(self[kHeldFrets].get()) && !(pressed & (*note)[note::kFrets])) {
    cpu.ctx.r30.s64 = index;
    if (!Hook(sl2::IsHammerOnLockOff)) self[kLockedNote] = cpu.ctx.r30.s32;
  } else if (self[kLockedNote] != index && HoldsFretsOf(self, *note)) {
    Hit(self, index);
  }
}

void PressFret(Cpu cpu) {
  const Object self = cpu.Self();
  const double now = cpu.ctx.f1.f64;
  const uint32_t fret = cpu.ctx.r4.u32;
  // This must come before the call of kHammerOn, which compares the held frets with the note's.
  self[kHeldFrets] |= 1u << fret;

  cpu.ctx.r31.u64 = self;
  cpu.ctx.r30.u64 = fret;
  cpu.ctx.r4.s64 = self[kSustainedNote];
  // A new press ends a held sustain whichever fret it is, unless the hook returns true.
  if (cpu.ctx.r4.s32 != kNoNote && !Hook(sl2::HoldSustainWithinLeniency, cpu.ctx.r31, cpu.ctx.r30, cpu.ctx.r4)) {
    cpu.Call(kEndSustain, {self, cpu.ctx.r4.u32});
  }
  cpu.Call(kHammerOn, {self, 0, fret, 0}, {now});
}

void ReleaseFret(Cpu cpu) {
  const Object self = cpu.Self();
  self[kHeldFrets] &= ~(1u << cpu.ctx.r4.u32);
  const auto sustained = NoteOf(self, self[kSustainedNote]);
  // Letting go of a fret that the sustained note does not use changes nothing: with note 0100 and
  // held 0110, releasing 0010 leaves 0100.
  if (!sustained || ((*sustained)[note::kFrets] & ~self[kHeldFrets]) == 0) return;

  cpu.ctx.r31.u64 = self;
  cpu.ctx.r11.s64 = self[kSustainedNote];
  if (!Hook(sl2::TrackSustainRelease, cpu.ctx.r31, cpu.ctx.r11)) cpu.Call(kEndSustain, {self, cpu.ctx.r11.u32});
}

// No number is passed, so f1 still holds the time from the caller, and JudgeStrum reads it.
void UpdateFrets(Cpu cpu) { cpu.Call(kJudgeStrum, {cpu.Self(), static_cast<uint32_t>(kNoNote)}); }

// Plays at most one note in each call, once its time has come, without regard to offset or frets.
void PlayByItself(Object self, double now) {
  const auto note = NoteOf(self, self[kFirstOpenNote]);
  if (self.Follow(kUser)[user::kAutoplay] && note && (*note)[note::kTime] <= now) Hit(self, self[kFirstOpenNote]);
}

void UpdateInstrument(Cpu cpu) {
  // Comes before the frets are judged, so that a note played here clears a waiting strum before it
  // can turn into an overstrum.
  PlayByItself(cpu.Self(), cpu.ctx.f1.f64);
  cpu.Call(kUpdateFrets, {cpu.Self()});
}

void UpdateVocals(Cpu cpu) { PlayByItself(cpu.Self(), cpu.ctx.f1.f64); }

// Functions used only inside this file are listed too, because Cpu::Call finds them by address.
constexpr rex::GuestFunctionEntry kFunctions[] = {
    {note::kIsSingle, AsGuestFunction<IsSingle>},
    {note::kMarkHopo, AsGuestFunction<MarkHopo>},
    {kBuild, AsGuestFunction<Build>},
    {kIsInHitWindow, AsGuestFunction<IsInHitWindow>},
    {kLastHammerTime, AsGuestFunction<LastHammerTime>},
    {kFindNextNote, AsGuestFunction<FindNextNote>},
    {kEndSustain, AsGuestFunction<EndSustain>},
    {kEndHeldSustain, AsGuestFunction<EndHeldSustain>},
    {kOverstrum, AsGuestFunction<Overstrum>},
    {kJudgeStrum, AsGuestFunction<JudgeStrum>},
    {kStrum, AsGuestFunction<Strum>},
    {kHammerOn, AsGuestFunction<HammerOn>},
    {kPressFret, AsGuestFunction<PressFret>},
    {kReleaseFret, AsGuestFunction<ReleaseFret>},
    {kUpdateFrets, AsGuestFunction<UpdateFrets>},
    {kUpdateInstrument, AsGuestFunction<UpdateInstrument>},
    {kUpdateVocals, AsGuestFunction<UpdateVocals>},
};

}  // namespace

std::span<const rex::GuestFunctionEntry> SongFunctions() { return kFunctions; }

}  // namespace guest::game
