#pragma once

#include <SDL3/SDL_events.h>

#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/shell/app.h"
#include "launcher/shell/desktop.h"
#include "launcher/ui/image.h"
#include "tests/support/files.h"
#include "tests/support/launcher/launcher_log.h"
#include "tests/support/launcher/virtual_pad.h"

namespace launcher {
class Launcher;
}

namespace test {

// One 1920 x 1080 monitor, one graphics card, and Vulkan.
[[nodiscard]] launcher::Machine PlainMachine();

struct LauncherOptions {
  std::string commandLine;  // each argument after a blank
  launcher::Size size{1280, 760};
  launcher::Language language = launcher::Language::English;
  launcher::Machine machine = PlainMachine();
  // What a launcher needs to open straight on its pages; each is added only where the test has not put its own.
  bool gameData = true;  // an empty assets/default.xex
  bool profile = true;   // "Player"
};

// Records what the launcher asks of the desktop, and answers its file dialogs.
class FakeDesktop final : public launcher::Desktop {
 public:
  std::vector<std::string> errors;
  std::vector<std::string> opened;
  std::optional<launcher::FileFilter> lastFilter;  // none for a folder dialog
  PathCallback openDialog;

  void ShowErrorBox(const std::string& text) override { errors.push_back(text); }
  bool Open(const std::string& pathOrAddress) override;
  void ChoosePath(SDL_Window* parent, std::optional<launcher::FileFilter> filter, PathCallback chosen) override;
};

// Runs the real launcher in this process, frame by frame, in a temporary installation with a profile store of its own.
// It needs a display, but takes no input from it. For ImGui every frame lasts 1/60 s. A fixture can derive from it:
//   class DlcPageTest : public testing::Test, public test::LauncherDriver {};
class LauncherDriver {
 public:
  struct DrawnText {
    std::string text;
    launcher::ui::Rect box;
    launcher::ui::Rect clip;
    std::string window;  // "##launcher", or a dialog's id
  };

  LauncherDriver();
  ~LauncherDriver();

  // Fill these before Start.
  [[nodiscard]] const std::filesystem::path& Folder() const { return folder_.Path(); }
  [[nodiscard]] const std::filesystem::path& StoreFolder() const { return store_.Path(); }

  // Throws when the launcher does not start. It may be started again after Close.
  void Start(const LauncherOptions& options = {});
  // Closes it as its main function would, and returns the exit code.
  int Close();
  // The frame loop has ended, and only Close is left.
  [[nodiscard]] bool Closing() const { return closing_; }
  [[nodiscard]] launcher::App& app() const;
  [[nodiscard]] launcher::Launcher& Loop() const { return *launcher_; }

  void Frames(int count = 1);
  // Until the focus has arrived and nothing glides, fades or moves. Background tasks may still run.
  void Settle();
  // Draws frames until the condition holds; false after a time that only a failed test takes.
  [[nodiscard]] bool RunUntil(const std::function<bool()>& condition);
  // From now on frames show this instead of the App, which gets no more events: for widgets by themselves.
  void ShowScene(std::function<void()> scene);

  // Each of these also draws the frames in which the launcher takes the input and shows the result.
  void Open(launcher::Page page);
  void Press(SDL_Scancode key, SDL_Keymod modifiers = SDL_KMOD_NONE);
  void SetKey(SDL_Scancode key, bool down, SDL_Keymod modifiers = SDL_KMOD_NONE);
  void Type(const std::string& text);
  // On the first pad, which is plugged in when there is none.
  void Press(SDL_GamepadButton button);
  void Press(VirtualPad& pad, SDL_GamepadButton button);
  VirtualPad& Plug(const PadModel& model = {});
  void Unplug(VirtualPad& pad);
  void MoveMouse(ImVec2 position);
  void Click(ImVec2 position);
  // The last drawn, and so topmost, text that reads exactly so.
  void Click(std::string_view text);
  void Scroll(float notches);
  void Drop(const std::filesystem::path& path);
  void AnswerDialog(const std::filesystem::path& path);
  void Send(SDL_Event event);
  // Events that arrive together, before one frame.
  void SendTogether(std::initializer_list<SDL_Event> events);

  // What the last frame showed, a line of text at a time; lines scrolled out of view are not among them.
  [[nodiscard]] const std::vector<DrawnText>& Texts() const { return texts_; }
  [[nodiscard]] const DrawnText* Find(std::string_view text) const;
  // The text is part of a line, or of wrapped lines that follow each other.
  [[nodiscard]] bool Shows(std::string_view text) const;
  // The lines inside the item that holds the navigation focus, joined by " | ".
  [[nodiscard]] std::string FocusedText() const;
  // Texts that overlap, or that are cut off at a side.
  [[nodiscard]] std::vector<std::string> LayoutFaults() const;
  [[nodiscard]] launcher::RgbaImage Pixels() const;
  // Settles, and saves the window under test::ScreenshotPath.
  launcher::RgbaImage Screenshot(std::string_view name);

  LauncherLog log;
  FakeDesktop desktop;

 private:
  void Furnish(const LauncherOptions& options) const;
  void TakeOverInput();
  void BeforeFrame();
  void DrawScene();

  TempFolder folder_;
  TempFolder store_;
  ScopedEnvironment storeVariable_;
  std::unique_ptr<launcher::Launcher> launcher_;
  std::list<VirtualPad> pads_;
  std::function<void()> scene_;
  std::vector<DrawnText> texts_;
  std::optional<ImVec2> mouse_;
  bool closing_ = false;
};

// Packed as the kit's colours are, and opaque.
[[nodiscard]] launcher::ui::Color PixelAt(const launcher::RgbaImage& image, ImVec2 position);

}  // namespace test
