#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/process.h"

union SDL_Event;

namespace launcher {

class App;
class MainWindow;

// Starts a program that ends when the launcher does. A failure is shown to the player.
[[nodiscard]] std::optional<platform::Process> StartProcess(const std::filesystem::path& program,
                                                            const std::string& arguments);

// Starts the game, hides the launcher behind it, and brings the launcher back when it has ended.
class GameRunner {
 public:
  enum class State { Starting, Hidden, Ended };

  GameRunner(App& app, MainWindow& window) : app_(app), window_(window) {}

  void Play(const std::string& commandLine);
  // Once an iteration while the game runs. While the launcher is hidden, it sleeps until there is something to do.
  State Watch();

  // These two log what helps when a player reports that the launcher ignores input after a game.
  void NoteFirstInput(const SDL_Event& event);
  // False while a pad button has been held ever since the launcher appeared: it was not meant for the launcher.
  [[nodiscard]] bool PadsReleased();

 private:
  using Clock = std::chrono::steady_clock;

  void ComeBack(std::uint32_t exitCode);

  App& app_;
  MainWindow& window_;
  std::optional<platform::Process> game_;
  Clock::time_point startTime_;
  bool hidden_ = false;

  std::optional<Clock::time_point> returnTime_;
  bool awaitingFirstInput_ = false;
  bool padsReleased_ = false;
  bool heldKeysLogged_ = false;
};

}  // namespace launcher
