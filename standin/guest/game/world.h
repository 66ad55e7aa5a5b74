// The demo's game objects, and a frame of the game that reaches every place that the host patches.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "standin/guest/game/cpu.h"

namespace guest::game {

struct Note {
  float time;
  uint8_t frets;
  float sustain = 0;
};

struct ConfigValue {
  std::string_view name;
  float value;  // a whole number is stored as an integer
};

// Lives in the image's data, which must be zero when it is made. Behind its title screen a short song plays over and
// over: a guitarist whose moves are scripted, a drummer and a singer.
class World {
 private:
  const Cpu cpu_;
  uint32_t heapTop_ = kHeapStart;
  int64_t frame_ = 0;

 public:
  static constexpr uint32_t kHeapStart = 0x82B20000;
  static constexpr uint32_t kHeapEnd = 0x82BD0000;
  static constexpr uint32_t kGuitarIdentity = 0x1001;  // in the first pad slot
  static constexpr float kFilmRate = 24;

  explicit World(Cpu cpu);

  // The logos, the intro, then the title screen; also sets the song up.
  void Start();
  void RunFrame();
  // Nothing moves, but the view follows the window and the song stays on the screen.
  void RunPausedFrame();

  [[nodiscard]] Object Allocate(uint32_t size = 1024);
  [[nodiscard]] Object NewText(std::string_view text);
  // Lets the game mark the HOPOs.
  [[nodiscard]] Object NewTrack(std::span<const Note> notes);
  // With a user of its own at the end of the game's list.
  [[nodiscard]] Object NewPlayer(uint32_t playerClass, Object track);
  [[nodiscard]] Object NewConfig(std::span<const ConfigValue> values);
  [[nodiscard]] Object NewHighway(uint32_t gemTracks);
  [[nodiscard]] Object NewPanel(std::string_view name);

  const Object look = Allocate();
  const Object clock = Allocate();
  const Object crowd = NewMover(/*followsFilm=*/false);
  const Object confetti = NewMover(/*followsFilm=*/true);
  const Object lights = Allocate();
  const Object view = Allocate();
  const Object focus = Allocate();
  const Object highway = NewHighway(1);
  const Object introPanel = NewPanel("intro_movie_panel");
  const Object gamePanel = NewPanel("game_panel");
  const Object microphone = NewMicrophone();
  const Object usbRequest = Allocate();
  const Object detector = Allocate();
  const Object barrier = Allocate();

 private:
  [[nodiscard]] Object NewMover(bool followsFilm);
  [[nodiscard]] Object NewMicrophone();
  void SetUpGlobals();
  void ShowTitleScreen();
  void PlaySong();
  void UpdateStage();
  void UpdateSound();

  const Object samples_ = Allocate();
  std::array<Object, 3> band_{};  // guitar, drums, vocals
};

}  // namespace guest::game
