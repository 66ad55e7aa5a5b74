/*
 * Plays short note tracks against the patched game's rules and counts hits or looks at the
 * sustained note. A Guitarist turns presses, strums and updates into guest calls with a time in
 * milliseconds, and its calls chain, so one expression is a whole performance. Most tests compare
 * an outcome just inside a limit with one just outside it. The flags are given to PatchedGame
 * before a player exists, so a new game is built for each setting.
 */
#include "tests/src/patches/patched_game.h"

namespace {

using namespace guest::game;
using test::Flags;
using test::PatchedGame;
using testing::ElementsAre;
using testing::HasSubstr;

// One player and its notes; frets are numbered from 0.
class Guitarist {
 public:
  Guitarist(PatchedGame& game, const std::vector<Note>& notes, uint32_t playerClass = player::kGuitarClass)
      : self(game.world.NewPlayer(playerClass, game.world.NewTrack(notes))), cpu_(game.cpu) {}

  Guitarist& Press(uint32_t fret, double time) { return Do(player::kPressFret, fret, time); }
  Guitarist& Release(uint32_t fret, double time) { return Do(player::kReleaseFret, fret, time); }
  Guitarist& Strum(double time) { return Do(player::kStrum, 0, time); }
  Guitarist& Update(double time) { return Do(player::kUpdateInstrument, 0, time); }

  int Hits() const { return self[player::kHits]; }
  bool Sustains() const { return self[player::kSustainedNote] != kNoNote; }

  const Object self;

 private:
  // All input goes through this call: the player and fret as integer arguments, the time as a
  // floating-point one. Returning the object itself lets calls chain in the order in which they
  // are written.
  Guitarist& Do(uint32_t function, uint32_t fret, double time) {
    cpu_.Call(function, {self, fret}, {time});
    return *this;
  }

  Cpu cpu_;
};

// A strummed note, then a HOPO at 1000 ms with those frets.
Guitarist BeforeAHopo(PatchedGame& game, uint8_t frets = 0b100) {
  // The first note is strummed 50 ms early, which fits even the narrowest preset of 70 ms. Its
  // fret is let go at once, leaving one hit and no fret held.
  return Guitarist(game, {{850, 0b1}, {1000, frets}}).Press(0, 800).Strum(800).Release(0, 801);
}

Guitarist Sustaining(PatchedGame& game, uint32_t playerClass = player::kGuitarClass) {
  return Guitarist(game, {{1000, 0b10, 2000}}, playerClass).Press(1, 1000).Strum(1000);
}

// Probes a quarter of a millisecond outside and exactly on each edge; the edges themselves count
// as hits. Preset names are case-sensitive: "WIDE" gets the original 100 ms, not 130.
TEST(HitWindow, EachPresetTakesAndRefusesNotesAtItsEdges) {
  const struct {
    const char* preset;
    double early, late;
  } cases[] = {{"original", 100, 100}, {"anf", 116, 100}, {"yarg", 70, 70}, {"wide", 130, 130}, {"WIDE", 100, 100}};
  for (const auto& [preset, early, late] : cases) {
    SCOPED_TRACE(preset);
    PatchedGame game({{"sl2_hit_window", preset}});
    const auto strumHits = [&](double time) {
      Guitarist guitarist(game, {{1000, 0b1}});
      // The game adds the offset to the time it is given, so 20 ms are taken off the strum to keep
      // the judged time at the one asked for.
      guitarist.self[player::kOffset] = 20;
      return guitarist.Press(0, 0).Strum(time - 20).Hits();
    };
    // The strummed first note is taken off, leaving 0 or 1 for the hammer-on.
    const auto hammerHits = [&](double time) { return BeforeAHopo(game).Press(2, time).Hits() - 1; };
    EXPECT_THAT((std::array{strumHits(999.75 - early), strumHits(1000 - early), strumHits(1000 + late),
                            strumHits(1000.25 + late)}),
                ElementsAre(0, 1, 1, 0));
    // The late edge for a hammer-on lies 60 ms further out, from the default HOPO leniency: with
    // the original preset that is 1000 + 60 + 100 = 1160.
    EXPECT_THAT((std::array{hammerHits(999.75 - early), hammerHits(1000 - early), hammerHits(1060 + late),
                            hammerHits(1060.25 + late)}),
                ElementsAre(0, 1, 1, 0));
  }
}

TEST(GameplayRules, EachChangesTheOutcomeThatItNames) {
  const struct {
    std::string flag, value;
    int (*play)(PatchedGame&);
    int onTheConsole, withTheFlag;
  } cases[] = {
      {"sl2_no_strum_limit", "true",
       [](auto& game) {
         // The strums are 40 ms apart, too close for the console to take the second.
         return Guitarist(game, {{1000, 1}, {1040, 1}}).Press(0, 0).Strum(1000).Strum(1040).Hits();
       },
       1, 2},
      {"sl2_strum_leniency_ms", "90",
       [](auto& game) {
         // The strum comes before the fret, and the note is judged again at the update. A press 90
         // ms later is beyond the default 60 and just within the 90 set here.
         return Guitarist(game, {{1000, 1}}).Strum(1000).Press(0, 1090).Update(1090).Hits();
       },
       0, 1},
      {"sl2_strum_leniency_ms", "-5",
       [](auto& game) {
         // A negative leniency acts like none: a fret that comes 1 ms after the strum is already
         // too late.
         return Guitarist(game, {{1000, 1}}).Strum(1000).Press(0, 1001).Update(1001).Hits();
       },
       1, 0},
      {"sl2_hopo_leniency_ms", "90", [](auto& game) { return BeforeAHopo(game).Press(2, 1190).Hits(); }, 1, 2},
      {"sl2_hopo_leniency_ms", "0", [](auto& game) { return BeforeAHopo(game).Press(2, 1101).Hits(); }, 2, 1},
      {"sl2_anti_ghosting", "false",
       [](auto& game) { return BeforeAHopo(game).Press(3, 990).Release(3, 995).Press(2, 1000).Hits(); }, 1, 2},
      {"sl2_chord_hopos", "true",
       [](auto& game) { return BeforeAHopo(game, 0b110).Press(1, 990).Press(2, 1000).Hits(); }, 1, 2},
      {"sl2_overstrum_keeps_sustain", "true", [](auto& game) -> int { return Sustaining(game).Strum(1500).Sustains(); },
       0, 1},
      {"sl2_overstrum_keeps_sustain", "true",
       [](auto& game) -> int { return Sustaining(game, player::kDrumsClass).Strum(1500).Sustains(); }, 0, 0},
      {"sl2_infinite_front_end", "true",
       [](auto& game) { return BeforeAHopo(game).Press(1, 810).Press(2, 820).Update(900).Hits(); }, 1, 2},
      {"sl2_infinite_front_end", "true", [](auto& game) { return BeforeAHopo(game).Press(2, 820).Update(899).Hits(); },
       1, 1},
  };
  // Each row is played in two fresh games, first with the default flags and then with its own, so
  // nothing carries over between the two outcomes.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.flag + "=" + row.value);
    for (const bool set : {false, true}) {
      PatchedGame game(set ? Flags{{row.flag, row.value}} : Flags{});
      EXPECT_EQ(row.play(game), set ? row.withTheFlag : row.onTheConsole);
    }
  }
}

TEST(InfiniteFrontEnd, TakesAChordOnlyWithExactlyItsFretsAndNeverAfterFailing) {
  PatchedGame game({{"sl2_infinite_front_end", "true"}, {"sl2_chord_hopos", "true"}});
  Guitarist guitarist = BeforeAHopo(game, 0b110);
  // Fret 0 is held as well, and the chord is frets 1 and 2, so the open window at 950 gives
  // nothing.
  EXPECT_EQ(guitarist.Press(0, 810).Press(1, 810).Press(2, 810).Update(950).Hits(), 1);
  guitarist.self[player::kFailed] = 1;
  // Now the frets match exactly, but the player has failed. Clearing that mark is enough for the
  // next update to take the chord, with no new press.
  EXPECT_EQ(guitarist.Release(0, 955).Update(960).Hits(), 1);
  guitarist.self[player::kFailed] = 0;
  EXPECT_EQ(guitarist.Update(970).Hits(), 2);
}

TEST(SustainLeniency, HoldsALetGoFretFromTheNextUpdateOn) {
  PatchedGame game({{"sl2_sustain_leniency_ms", "100"}});
  Guitarist letsGo = Sustaining(game);
  // The 100 ms run from the update at 1210 that first sees the fret missing, not from the release
  // at 1200: 1309 still holds, and 1310 does not.
  EXPECT_TRUE(letsGo.Release(1, 1200).Update(1210).Update(1309).Sustains());
  EXPECT_FALSE(letsGo.Update(1310).Sustains());

  Guitarist comesBack = Sustaining(game);
  EXPECT_TRUE(comesBack.Release(1, 1200).Update(1210).Press(1, 1250).Update(1260).Update(2000).Sustains());
  // Pressing another fret ends the sustain at once, though only 10 ms of leniency have passed.
  EXPECT_FALSE(comesBack.Release(1, 2000).Press(3, 2010).Update(2020).Sustains());

  // These players let go and get no update, so their leniencies stay open together. There is room
  // for eight; the ninth loses its sustain on release.
  for (int player = 1; player <= 9; ++player)
    EXPECT_EQ(Sustaining(game).Release(1, 1200).Sustains(), player <= 8) << player;
}

TEST(GameplayRules, AreLoggedOnceAsTheyAreApplied) {
  PatchedGame game({{"sl2_hit_window", "anf"}, {"sl2_sustain_leniency_ms", "1000"}, {"sl2_no_strum_limit", "true"}});
  Sustaining(game);
  // A press and a strum have both reached the patched code by now, yet the settings are logged
  // once. The asked 1000 ms of sustain leniency show up as 500, its upper limit.
  EXPECT_EQ(game.log.Count("[gameplay]"), 1);
  EXPECT_THAT(
      game.log.Text(),
      HasSubstr("[gameplay] strum limit off; hit window anf (116 ms early, 100 late); sustain leniency 500 ms; "
                "infinite front-end off; hammer-on lock on; strum leniency 60 ms; HOPO leniency 60 ms; overstrum "
                "keeps the sustain no; chord HOPOs off\n"));
}

TEST(Autoplay, PlaysThePartsThatItsModeNames) {
  // The hits expected of the first player, the second player and the singer, in that order. An
  // unknown mode, such as "ALL" in capitals, plays for nobody.
  const std::pair<const char*, std::array<int, 3>> cases[] = {
      {"none", {0, 0, 0}}, {"others", {0, 1, 1}}, {"all", {1, 1, 1}}, {"ALL", {0, 0, 0}}};
  for (const auto& [mode, hits] : cases) {
    PatchedGame game({{"sl2_autoplay", mode}});
    Guitarist first(game, {{1000, 1}}), second(game, {{1000, 1}}), singer(game, {{1000, 1}}, player::kVocalsClass);
    for (const double time : {990, 1000}) {
      first.Update(time);
      second.Update(time);
      // The singer is updated through a guest function of its own, so Guitarist::Update would not
      // reach it.
      game.cpu.Call(player::kUpdateVocals, {singer.self}, {time});
    }
    EXPECT_EQ((std::array{first.Hits(), second.Hits(), singer.Hits()}), hits) << mode;
    EXPECT_EQ(game.log.Count("[autoplay] player 3 (vocals): plays by itself"), hits[2]) << mode;
  }
}

}  // namespace
