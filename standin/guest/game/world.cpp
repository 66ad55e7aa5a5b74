/*
 * Builds a small set of game objects in a fixed stretch of guest memory and steps them a frame at
 * a time by calling guest functions. The objects come from a bump allocator that the member
 * initialisers already use, so cpu_ and heapTop_ must be declared before them; the constructor
 * then fills in fields and globals. Start must run before the first RunFrame, since it makes the
 * players that PlaySong updates. A frame moves the clock first, then the song, the stage and the
 * sound.
 */
#include "standin/guest/game/world.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "standin/guest/game/song.h"
#include "standin/guest/game/sound.h"
#include "standin/guest/game/stage.h"

namespace guest::game {
namespace {

constexpr uint32_t kWord = sizeof(uint32_t);
constexpr int64_t kFramesInSong = 120;
constexpr double kFrameMs = 1000.0 / 60;
constexpr double kSecondsOnHighway = 1.5;
constexpr uint32_t kSamplesInFrame = 256;
constexpr uint32_t kMostUsers = 32;

// Bit n of the mask stands for fret n, so 0b110 is the chord of frets 1 and 2, which kGuitarMoves
// presses at frames 24 and 35. Times and sustains are in milliseconds.
constexpr Note kSong[] = {{250, 0b001}, {400, 0b010}, {550, 0b110}, {1000, 0b001, 600}};

constexpr ConfigValue kTrackConfig[] = {{"y_pos", -96.5f},   {"z_pos", 36.5f},    {"fov", 40},           {"pitch", -45},
                                        {"fade_start", 110}, {"fade_length", 30}, {"track_speed", 1.25f}};

// Frames count from the start of the song at 60 a second, so frame 15 is at 250 ms, the time of
// the first note. Moves of the same frame run in table order.
struct Move {
  int64_t frame;
  uint32_t function;
  uint32_t fret = 0;
};

// A clean note, a wrong fret before a hammer-on, a chord fretted late, a double strum, and a sustain let go a moment.
constexpr Move kGuitarMoves[] = {
    {14, player::kPressFret, 0},   {15, player::kStrum},          {20, player::kReleaseFret, 0},
    {21, player::kPressFret, 2},   {22, player::kReleaseFret, 2}, {24, player::kPressFret, 1},
    {25, player::kStrum},          {33, player::kStrum},          {35, player::kPressFret, 2},
    {45, player::kReleaseFret, 1}, {45, player::kReleaseFret, 2}, {48, player::kStrum},
    {49, player::kStrum},          {58, player::kPressFret, 0},   {60, player::kStrum},
    {70, player::kReleaseFret, 0}, {72, player::kPressFret, 0},   {80, player::kStrum},
};

}  // namespace

World::World(Cpu cpu) : cpu_(cpu) {
  SetUpGlobals();
  // Fills every word of the look, so a field with a value of its own must be set after this loop,
  // as the film rate is.
  for (uint32_t offset = 0; offset < look::kSize; offset += kWord) look[Field<float>{offset}] = 0.5f;
  look[look::kFilmRate] = kFilmRate;
  clock[game_clock::kNow] = 1;
  view[view::kFieldOfView] = 0.6f;
  focus[focus::kEnabled] = 1;
  usbRequest[usb::kHasEvent] = 1;
  barrier[barrier::kInUse] = barrier[barrier::kFirstTakesPart] = 1;
  // A sine of amplitude 8000 and a period of 16 * 2 pi, about 100 samples, so the block holds some
  // two and a half waves.
  for (uint32_t index = 0; index < kSamplesInFrame; ++index) {
    samples_[Field<int16_t>{index * 2}] = static_cast<int16_t>(8000 * std::sin(index / 16.0));
  }
}

void World::SetUpGlobals() {
  const Object globals = cpu_.Globals(), users = Allocate();
  // Begin and end are equal, so the list starts out empty, with room for 32 addresses.
  users[user::kListBegin] = users[user::kListEnd] = Allocate(kMostUsers * kWord).address;
  globals[kUserList] = users.address;
  globals[kVenueLook] = look.address;
  globals[kGameClock] = clock.address;
  globals[kShortestStrumInterval] = 52;
  globals[kBlurWidth] = 0.5f;
  cpu_.At(pad::kTable)[pad::kIdentity] = kGuitarIdentity;
  cpu_.At(pad::kTable)[pad::kEffectsSwitch] = -1;
}

// Hands out the current top and moves it up by the size rounded up to 4, so 6 bytes take 8.
// Nothing is freed or cleared: callers count on the zeroed image for whatever they don't set.
// Blocks made one after another are adjacent, which the begin and end pairs below rely on.
Object World::Allocate(uint32_t size) {
  const Object object = cpu_.At(heapTop_);
  heapTop_ += base::AlignUp(size, kWord);
  if (heapTop_ > kHeapEnd) throw std::length_error("the demo's objects don't fit into its image");
  return object;
}

Object World::NewText(std::string_view text) {
  // The extra byte is the terminator, which is not written because the memory is zero already.
  const Object copy = Allocate(static_cast<uint32_t>(text.size()) + 1);
  std::ranges::copy(text, rex::GuestPointer<char>(cpu_.base, copy));
  return copy;
}

Object World::NewTrack(std::span<const Note> notes) {
  const Object track = Allocate();
  // The notes follow from here, so nothing else may be allocated until their end is stored.
  track[track::kNotesBegin] = heapTop_;
  for (const Note& written : notes) {
    const Object note = Allocate(note::kSize);
    note[note::kTime] = written.time;
    note[note::kSustain] = written.sustain;
    note[note::kFrets] = written.frets;
    // The call takes a note and the one before it, which lies note::kSize bytes lower. The first
    // note has none and is left out.
    if (&written != notes.data()) cpu_.Call(note::kMarkHopo, {note, note - note::kSize});
  }
  track[track::kNotesEnd] = heapTop_;
  return track;
}

Object World::NewPlayer(uint32_t playerClass, Object track) {
  const Object player = Allocate(), user = Allocate(), users = cpu_.Globals().Follow(kUserList);
  // Fills the slot at the end of the list, then moves the end past it, so the user is listed
  // before the player is built.
  users.Follow(user::kListEnd)[Field<uint32_t>{0}] = user.address;
  users[user::kListEnd] += kWord;
  cpu_.Call(player::kBuild, {player, playerClass, track, user});
  return player;
}

Object World::NewConfig(std::span<const ConfigValue> values) {
  // Each value takes two nodes, a symbol with its name and then the number, so the seven of
  // kTrackConfig make 14.
  const auto nodeCount = static_cast<int16_t>(2 * values.size());
  const Object config = Allocate(), array = Allocate();
  Object node = Allocate(nodeCount * data::kNodeSize);
  config[data::kType] = data::kConfigType;
  config[data::kArray] = array.address;
  array[data::kNodes] = node.address;
  array[data::kNodeCount] = nodeCount;
  for (const auto& [name, number] : values) {
    const Object value = node.Inside(data::kNodeSize);
    node[data::kNodeType] = data::NodeType::Symbol;
    node[data::kNodeSymbol] = NewText(name).address;
    // 40 becomes an integer node and 36.5 a float one. The integer branch writes no type and keeps
    // the zero that the memory holds.
    if (number == std::trunc(number)) {
      value[data::kNodeInteger] = static_cast<int32_t>(number);
    } else {
      value[data::kNodeType] = data::NodeType::Float;
      value[data::kNodeFloat] = number;
    }
    node = value.Inside(data::kNodeSize);
  }
  return config;
}

Object World::NewHighway(uint32_t gemTracks) {
  const Object made = Allocate();
  made[highway::kGemTracksBegin] = Allocate(gemTracks * highway::kGemTrackSize).address;
  made[highway::kGemTracksEnd] = heapTop_;
  return made;
}

Object World::NewPanel(std::string_view name) {
  constexpr uint32_t kNamedObjectOffset = 200;
  const Object panel = Allocate();
  panel[panel::kBaseTable] = Allocate().address;
  // The table entry gives the distance from the panel to the part that holds the name, so the name
  // must be stored at that same distance.
  panel.Follow(panel::kBaseTable)[panel::kNamedObjectOffset] = kNamedObjectOffset;
  panel.Inside(kNamedObjectOffset)[panel::kName] = NewText(name).address;
  return panel;
}

Object World::NewMover(bool followsFilm) {
  constexpr uint32_t kItems = 3;
  const Object mover = Allocate().Inside(mover::kOffsetInOwner), group = Allocate(mover::kGroupSize);
  mover[mover::kFollowsFilm] = followsFilm;
  mover[mover::kGroupsBegin] = group.address;
  // Has to be read before the items are allocated, while the top is still the end of the one
  // group.
  mover[mover::kGroupsEnd] = heapTop_;
  group[mover::kGroupActive] = 1;
  group[mover::kItemsBegin] = Allocate(kItems * mover::kItemSize).address;
  group[mover::kItemsEnd] = heapTop_;
  return mover;
}

Object World::NewMicrophone() {
  const Object made = Allocate(microphone::kSize);
  made[microphone::kPlaybackVoice] = Allocate().address;
  made[microphone::kPeakMeter] = made[microphone::kAverageMeter] = 1;
  made[microphone::kDecay] = 0.97f;
  return made;
}

void World::Start() {
  cpu_.Call(panel::kWaitForLogos, {introPanel});
  cpu_.Call(panel::kEnter, {introPanel});
  ShowTitleScreen();

  const Object track = NewTrack(kSong);
  band_ = {NewPlayer(player::kGuitarClass, track), NewPlayer(player::kDrumsClass, track),
           NewPlayer(player::kVocalsClass, track)};
  cpu_.Call(highway::kBuildCamera, {highway, NewConfig(kTrackConfig)});
  // Length over time: at this speed a note needs 1.5 seconds for the whole highway.
  cpu_.Call(highway::kSetNoteSpeed, {highway}, {highway[highway::kLength] / kSecondsOnHighway});
  cpu_.Call(microphone::kStartPlayback, {microphone});
  cpu_.Call(microphone::kSetPlaybackLevel, {microphone}, {1});
}

void World::ShowTitleScreen() {
  const Object screen = Allocate();
  screen[panel::kScreenName] = NewText("splash_screen").address;
  cpu_.Globals()[kPushedScreens] = kPushedScreens.offset;  // an empty list points to itself
  cpu_.Globals()[kCurrentScreen] = screen.address;
}

void World::RunFrame() {
  // The old time is saved before it is overwritten, so the first frame runs with 1 as the previous
  // time and 2 as the current one.
  clock[game_clock::kPrevious] = clock[game_clock::kNow];
  clock[game_clock::kNow] += 1;
  PlaySong();
  UpdateStage();
  UpdateSound();
  ++frame_;
}

// Leaves the clock and frame_ alone, so the song later goes on from the frame where it stopped.
void World::RunPausedFrame() {
  cpu_.Call(view::kSetUp, {view});
  cpu_.Call(panel::kUpdateGamePanel, {gamePanel});
}

void World::PlaySong() {
  // 120 frames make a round of two seconds, so a counter of 135 plays frame 15 at 250 ms.
  const int64_t frame = frame_ % kFramesInSong;
  const double now = static_cast<double>(frame) * kFrameMs;
  const auto& [guitar, drums, vocals] = band_;
  // Each round, the first included, builds the same players again in place. NewPlayer would take
  // more heap and list another user every time.
  if (frame == 0) {
    for (const Object member : band_) {
      cpu_.Call(player::kBuild, {member, member[player::kClass], member[player::kTrack], member[player::kUser]});
    }
  }
  // Goes through the whole table because a frame can have several moves: at 45 two frets are
  // released.
  for (const Move& move : kGuitarMoves) {
    if (move.frame == frame) cpu_.Call(move.function, {guitar, move.fret}, {now});
  }
  cpu_.Call(player::kUpdateInstrument, {guitar}, {now});
  cpu_.Call(player::kUpdateInstrument, {drums}, {now});
  cpu_.Call(player::kUpdateVocals, {vocals}, {now});
  cpu_.Call(highway::kUpdate, {highway}, {kSecondsOnHighway});
  cpu_.Call(panel::kUpdateGamePanel, {gamePanel});
}

void World::UpdateStage() {
  cpu_.Call(mover::kStep, {crowd});
  cpu_.Call(mover::kStep, {confetti});
  cpu_.Call(lights::kFadeIn, {lights});
  cpu_.Call(lights::kFlicker, {lights});
  cpu_.Call(look::kChooseStageRate, {});
  cpu_.Call(view::kSetUp, {view});
  cpu_.Call(focus::kDraw, {focus});
  cpu_.Call(look::kPostProcess, {look});
}

void World::UpdateSound() {
  constexpr uint32_t kMixerBarrier = 1;
  cpu_.Call(barrier::kMeet, {barrier, kMixerBarrier});
  cpu_.Call(pad::kGetGuitarEffect, {0, kGuitarIdentity});
  if (cpu_.Call(usb::kRequestSamples, {0, usbRequest}))
    cpu_.Call(detector::kFeed, {detector, samples_, kSamplesInFrame});
  // The smoothing works on the level that this step returns, so the step comes first.
  const int32_t level = cpu_.Call(microphone::kStep, {microphone});
  cpu_.Call(microphone::kSmoothLevel, {microphone}, {static_cast<double>(level)});
  cpu_.Call(microphone::kDecayMeters, {microphone});
}

}  // namespace guest::game
