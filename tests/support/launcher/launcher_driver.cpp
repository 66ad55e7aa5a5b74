/*
 * Steps the launcher from the test's own thread and puts made-up input in place of the display's.
 * The input methods push SDL events through Inject, which lets keys, pointer and focus past
 * KeepEvent, and then call Frames, which runs the launcher's step or, once ShowScene has set a
 * scene, DrawScene. At the start of an ImGui frame BeforeFrame fixes the time step and the pointer
 * and empties texts_; the text observer refills it while the frame is drawn. Find, Shows,
 * FocusedText and LayoutFaults therefore tell of the last frame only. Start must come before input
 * and frames.
 */
#include "tests/support/launcher/launcher_driver.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/build_info.h"
#include "launcher/shell/launcher.h"
#include "launcher/shell/page_frame.h"
#include "launcher/texts/texts.h"
#include "launcher/ui/ui.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "tests/support/wait.h"

namespace test {
namespace {

namespace ui = launcher::ui;
namespace d3d = launcher::d3d;

constexpr float kFrameSeconds = 1.0f / 60;
// At 1/60 s a frame this is ten seconds of ImGui's time, after which Settle fails the test.
constexpr int kMostSettlingFrames = 600;
// One frame takes an input, the next draws the page that it led to, the third places the focus there.
constexpr int kFramesToReact = 3;

// SDL runs the event filter inside SDL_PushEvent, on the pushing thread, so the flag marks just
// the events that Inject pushes; what other threads push meanwhile is still filtered.
thread_local bool injecting = false;

// Other tests' windows share the display, so its keys, pointer and focus must not reach this one.
bool SDLCALL KeepEvent(void*, SDL_Event* event) {
  // Both ranges rely on the order of SDL's event numbers. Gamepad events lie outside them and
  // pass.
  const bool input = event->type >= SDL_EVENT_KEY_DOWN && event->type <= SDL_EVENT_MOUSE_WHEEL;
  const bool focus = event->type >= SDL_EVENT_WINDOW_MOUSE_ENTER && event->type <= SDL_EVENT_WINDOW_FOCUS_LOST;
  return injecting || !(input || focus);
}

void Inject(SDL_Event event) {
  injecting = true;
  SDL_PushEvent(&event);
  injecting = false;
}

// Boxes that merely share an edge do not overlap.
bool Overlap(const ui::Rect& a, const ui::Rect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

}  // namespace

launcher::Machine PlainMachine() {
  return {.monitors = {{.name = "Test monitor",
                        .primary = true,
                        .size = {1920, 1080},
                        .work_area = {1920, 1040},
                        .modes = {{1280, 720}, {1600, 900}, {1920, 1080}}}},
          .adapters = {{"Test graphics card", 0x1002, 0x0001}},
          .vulkanPresent = true};
}

bool FakeDesktop::Open(const std::string& pathOrAddress) {
  opened.push_back(pathOrAddress);
  return true;
}

void FakeDesktop::ChoosePath(SDL_Window*, std::optional<launcher::FileFilter> filter, PathCallback chosen) {
  lastFilter = std::move(filter);
  // Kept until AnswerDialog calls it; a further dialog replaces one that was not answered.
  openDialog = std::move(chosen);
}

LauncherDriver::LauncherDriver() : storeVariable_("QUORVANT_VESSIKS_DIR", platform::ToUtf8(store_.Path())) {
  launcher::ReplaceDesktop(&desktop);
  ui::ObserveText([this](std::string_view text, const ui::Rect& box) {
    const ImGuiWindow& window = *ImGui::GetCurrentWindowRead();
    const ImVec2 min = window.DrawList->GetClipRectMin(), max = window.DrawList->GetClipRectMax();
    const ui::Rect clip{min.x, min.y, max.x, max.y};
    // Only the height is tested, so a line that is cut off at a side is kept for LayoutFaults to
    // report. The root window's name is stored, so text in a child window counts as its parent's.
    if (box.y1 > clip.y0 && box.y0 < clip.y1) texts_.push_back({std::string(text), box, clip, window.RootWindow->Name});
  });
}

LauncherDriver::~LauncherDriver() {
  // The launcher closes first, while the fake desktop and the observer are still in place; then
  // the process-wide state goes back to its defaults for the next test.
  if (launcher_) Close();
  ui::ObserveText({});
  launcher::ReplaceDesktop(nullptr);
  launcher::SetActiveLanguage(launcher::Language::English);
}

void LauncherDriver::Furnish(const LauncherOptions& options) const {
  const std::filesystem::path executable = folder_ / "assets/default.xex";
  if (options.gameData && !platform::Exists(executable)) WriteFile(executable, "");
  profile_store::ProfileStore store = profile_store::LoadStore();
  if (options.profile && !store.exists) {
    ASSERT_TRUE(CreateProfile(store, "Player", profile_store::kDefaultAvatar, 0, build::kLauncherVersion));
  }
}

void LauncherDriver::Start(const LauncherOptions& options) {
  Furnish(options);
  launcher::LauncherSettings settings(Folder(), options.machine);
  settings.launcher_language = options.language;
  settings.launcher_ui_fullscreen = settings.launcher_ui_maximized = false;
  settings.launcher_ui_width = options.size.width;
  settings.launcher_ui_height = options.size.height;

  platform::PrepareDesktopProcess();
  // Held in a local until it has started, so that after a failure the destructor does not close a
  // launcher that never ran.
  auto started = std::make_unique<launcher::Launcher>(options.commandLine);
  if (!started->Start(std::move(settings))) throw std::runtime_error("the launcher failed: " + desktop.errors.back());
  launcher_ = std::move(started);
  closing_ = false;
  TakeOverInput();
  Settle();
  if (ImGui::GetIO().DisplaySize.x != static_cast<float>(options.size.width)) {
    throw std::runtime_error("the display is missing or too small: run the test through scripts/with-display");
  }
}

int LauncherDriver::Close() {
  pads_.clear();
  const int exitCode = launcher_->Close();
  launcher_.reset();
  // A scene and a pointer position belong to one run; the next Start begins with the App and no
  // pointer.
  scene_ = nullptr;
  mouse_.reset();
  return exitCode;
}

launcher::App& LauncherDriver::app() const { return launcher_->GetApp(); }

void LauncherDriver::TakeOverInput() {
  SDL_SetEventFilter(KeepEvent, nullptr);
  ImGuiContextHook hook;
  // The hook runs as ImGui::NewFrame begins, after the back end has set its own time step and
  // pointer, so the values of BeforeFrame win. It is stored in the current ImGui context, which
  // must exist by now.
  hook.Type = ImGuiContextHookType_NewFramePre;
  hook.UserData = this;
  hook.Callback = [](ImGuiContext*, ImGuiContextHook* self) {
    static_cast<LauncherDriver*>(self->UserData)->BeforeFrame();
  };
  ImGui::AddContextHook(GImGui, &hook);
}

void LauncherDriver::BeforeFrame() {
  // This ends the life of every pointer that Find gave out before.
  texts_.clear();
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = kFrameSeconds;
  // ImGui's back end also asks the display where the pointer is.
  auto& queue = GImGui->InputEventsQueue;
  const auto isMove = [](const ImGuiInputEvent& event) { return event.Type == ImGuiInputEventType_MousePos; };
  // Drops only the moves; keys, buttons and wheel events keep their order.
  queue.resize(static_cast<int>(std::remove_if(queue.begin(), queue.end(), isMove) - queue.begin()));
  // ImGui takes -FLT_MAX for "no mouse", so nothing is hovered until MoveMouse is called.
  io.MousePos = mouse_.value_or(ImVec2{-FLT_MAX, -FLT_MAX});
}

void LauncherDriver::Frames(int count) {
  // Once a step has ended the loop, the remaining frames and those of later calls are skipped
  // until the next Start.
  for (; count > 0 && !closing_; --count) {
    if (scene_) {
      DrawScene();
    } else {
      Inject({.type = SDL_EVENT_USER});  // activity, so that the loop neither sleeps nor skips the frame
      closing_ = !launcher_->Step();
    }
  }
}

void LauncherDriver::DrawScene() {
  // The launcher's loop does not run here, so the queue is emptied by hand and ImGui alone gets
  // the events.
  for (SDL_Event event; SDL_PollEvent(&event);) ImGui_ImplSDL3_ProcessEvent(&event);
  d3d::NewImGuiFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos({});
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  {
    // The style's scope ends once the window has begun, so it does not reach the scene's widgets.
    const launcher::BareWindowStyle style;
    ImGui::Begin("##scene", nullptr, launcher::kBareWindowFlags);
  }
  ui::BeginFrameFocus();
  scene_();
  ui::EndFrameFocus();
  ImGui::Dummy({});
  ImGui::End();
  ui::DrawPageFade({}, ui::color::kBackdrop);  // lets a fade of the App run out
  ui::DrawFocusRing();
  ImGui::Render();
  d3d::BeginFrame(ui::color::kBackdrop);
  d3d::RenderImGui();
  d3d::Present();
}

void LauncherDriver::Settle() {
  const auto moving = [this] {
    if (ui::Animating() || ui::FocusRequestPending()) return true;
    // With a scene the App is not stepped and could not finish its own work, so its state is left
    // out. keepAwakeUntil is measured in real time, not in frames of 1/60 s.
    return !scene_ &&
           ((app().wantDefaultFocus && !app().firstRun) || std::chrono::steady_clock::now() < app().keepAwakeUntil);
  };
  // A change just made may start to move only when it is drawn, so two frames come before the
  // first check.
  Frames(2);
  for (int frames = 0; !closing_ && moving(); ++frames) {
    ASSERT_LT(frames, kMostSettlingFrames) << "still busy: " << app().BusyReasons();
    Frames();
  }
}

bool LauncherDriver::RunUntil(const std::function<bool()>& condition) {
  // At least one frame is drawn before the condition is asked. It is asked again after the wait,
  // because done also ends when the launcher closes, so it should give the same answer twice.
  const auto done = [&] {
    Frames();
    return condition() || closing_;
  };
  return WaitUntil(done) && condition();
}

void LauncherDriver::ShowScene(std::function<void()> scene) {
  scene_ = std::move(scene);
  Frames(kFramesToReact);
}

void LauncherDriver::Open(launcher::Page page) {
  app().GoToPage(page, true);
  Settle();
}

void LauncherDriver::Send(SDL_Event event) { SendTogether({event}); }

void LauncherDriver::SendTogether(std::initializer_list<SDL_Event> events) {
  for (const SDL_Event& event : events) Inject(event);
  Frames(kFramesToReact);
}

void LauncherDriver::SetKey(SDL_Scancode key, bool down, SDL_Keymod modifiers) {
  Inject({.key = {.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP,
                  .windowID = SDL_GetWindowID(app().window),
                  .scancode = key,
                  .key = SDL_GetKeyFromScancode(key, SDL_KMOD_NONE, false),
                  .mod = modifiers,
                  .down = down}});
  Frames();
}

void LauncherDriver::Press(SDL_Scancode key, SDL_Keymod modifiers) {
  SetKey(key, true, modifiers);
  // The release carries no modifiers.
  SetKey(key, false);
  // The frame drawn with the release is the first of the three that the launcher needs to react.
  Frames(kFramesToReact - 1);
}

void LauncherDriver::Type(const std::string& text) {
  // The event only points to the text, which must live until the event is handled; Send draws
  // those frames before it returns.
  Send({.text = {.type = SDL_EVENT_TEXT_INPUT, .windowID = SDL_GetWindowID(app().window), .text = text.c_str()}});
}

VirtualPad& LauncherDriver::Plug(const PadModel& model) {
  // A list keeps the references to other pads valid while pads come and go. Unplug and Close end
  // them.
  VirtualPad& pad = pads_.emplace_back(model);
  Frames(kFramesToReact);
  return pad;
}

void LauncherDriver::Unplug(VirtualPad& pad) {
  // Pads are told apart by address, so two of the same model are no problem.
  pads_.remove_if([&](const VirtualPad& each) { return &each == &pad; });
  Frames(kFramesToReact);
}

void LauncherDriver::Press(SDL_GamepadButton button) {
  if (pads_.empty()) {
    Plug();
    ImGui::SetNavCursorVisible(true);  // as when the page opens with a pad connected
  }
  Press(pads_.front(), button);
}

void LauncherDriver::Press(VirtualPad& pad, SDL_GamepadButton button) {
  // The button is held for one whole frame; pressed and released without a frame between, it could
  // go unnoticed.
  pad.SetButton(button, true);
  Frames();
  pad.SetButton(button, false);
  Frames(kFramesToReact);
}

void LauncherDriver::MoveMouse(ImVec2 position) {
  // mouse_ holds the pointer there for ImGui in all later frames, since BeforeFrame drops queued
  // moves; the event is for code that reads SDL's events itself.
  mouse_ = position;
  Inject({.motion = {.type = SDL_EVENT_MOUSE_MOTION,
                     .windowID = SDL_GetWindowID(app().window),
                     .x = position.x,
                     .y = position.y}});
  Frames(2);
}

void LauncherDriver::Click(ImVec2 position) {
  // The pointer arrives first, so that the item is already hovered when the button goes down.
  // Press and release then fall into separate frames.
  MoveMouse(position);
  for (const bool down : {true, false}) {
    Inject({.button = {.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP,
                       .windowID = SDL_GetWindowID(app().window),
                       .button = SDL_BUTTON_LEFT,
                       .down = down,
                       .clicks = 1,
                       .x = position.x,
                       .y = position.y}});
    Frames(down ? 1 : kFramesToReact);
  }
}

void LauncherDriver::Click(std::string_view text) {
  const DrawnText* found = Find(text);
  ASSERT_NE(found, nullptr) << "nothing reads \"" << text << '"';
  // The centre is computed before the call, whose first frame clears texts_ and with it what found
  // points to.
  Click(found->box.Center());
}

void LauncherDriver::Scroll(float notches) {
  Send({.wheel = {.type = SDL_EVENT_MOUSE_WHEEL, .windowID = SDL_GetWindowID(app().window), .y = notches}});
}

void LauncherDriver::Drop(const std::filesystem::path& path) {
  const std::string text = platform::ToUtf8(path);
  Send({.drop = {.type = SDL_EVENT_DROP_FILE, .windowID = SDL_GetWindowID(app().window), .data = text.c_str()}});
}

void LauncherDriver::AnswerDialog(const std::filesystem::path& path) {
  ASSERT_TRUE(desktop.openDialog) << "no file dialog is open";
  // openDialog is emptied before the callback runs, so the callback can open another dialog
  // without having it wiped afterwards.
  std::exchange(desktop.openDialog, nullptr)(platform::ToUtf8(path));
  Frames(kFramesToReact);
}

const LauncherDriver::DrawnText* LauncherDriver::Find(std::string_view text) const {
  // The footer's hints repeat the labels of buttons, and can't be clicked.
  const float footerTop = scene_ ? FLT_MAX : launcher::FooterRect(ImGui::GetIO().DisplaySize).y0;
  const DrawnText* found = nullptr;
  for (const DrawnText& each : texts_) {
    // A later match replaces an earlier one unless it lies in the footer. With "Back" on a button
    // at y 300 and then in a footer that starts at 700, the button stays; a footer match is given
    // only when there is no other.
    if (each.text == text && (!found || each.box.y0 < footerTop)) found = &each;
  }
  return found;
}

bool LauncherDriver::Shows(std::string_view text) const {
  std::string all, wanted(text);
  // A blank follows each line and a line break in the wanted text becomes one, so "Press\nstart"
  // is found in the lines "Press" and "start" if they were drawn one after the other.
  for (const DrawnText& each : texts_) all += each.text + ' ';
  std::ranges::replace(wanted, '\n', ' ');
  return all.find(wanted) != std::string::npos;
}

std::string LauncherDriver::FocusedText() const {
  ImGuiWindow* window = GImGui->NavWindow;
  if (!window || GImGui->NavId == 0) return {};
  // ImGui keeps the focused item's box relative to its window, while the drawn texts have absolute
  // positions.
  const ImRect item = ImGui::WindowRectRelToAbs(window, window->NavRectRel[ImGuiNavLayer_Main]);
  std::string joined;
  for (const DrawnText& each : texts_) {
    if (each.window == window->RootWindow->Name && item.Contains(each.box.Center())) {
      joined += (joined.empty() ? "" : " | ") + each.text;
    }
  }
  return joined;
}

namespace {

// The line ends in an ellipsis that cuts short a text of the active language; a shortened name or path is no fault.
bool CutShort(std::string_view drawn) {
  constexpr std::string_view kEllipsis = "\u2026";
  if (!drawn.ends_with(kEllipsis) || drawn == kEllipsis) return false;
  const launcher::TextTable& texts = launcher::TextsFor(launcher::ActiveLanguage());
  // A text that has an ellipsis of its own and is drawn whole is no fault.
  if (std::ranges::find(texts, drawn) != texts.end()) return false;
  const std::string_view kept = drawn.substr(0, drawn.size() - kEllipsis.size());
  // A wrapped line may end at an ellipsis of the text itself.
  return std::ranges::any_of(texts, [&](std::string_view text) {
    // Behind a '%' stands a value, so only the part before it can be compared. For the text
    // "Delete %s", "Del…" is a fault, but "Delete Pl…" is not: "Delete Pl" goes beyond the literal
    // "Delete ", so only the name was shortened.
    const std::string_view literal = text.substr(0, text.find('%'));
    return literal.starts_with(kept) && !literal.substr(kept.size()).starts_with(kEllipsis);
  });
}

}  // namespace

std::vector<std::string> LauncherDriver::LayoutFaults() const {
  const auto visible = [](const DrawnText& text) {
    // Parts scrolled out of view cannot collide. Taking a pixel off each side lets neighbouring
    // lines touch.
    return ui::Rect{text.box.x0, std::max(text.box.y0, text.clip.y0), text.box.x1, std::min(text.box.y1, text.clip.y1)}
        .Grown(-1);
  };
  std::vector<std::string> faults;
  for (auto a = texts_.begin(); a != texts_.end(); ++a) {
    // One pixel of tolerance: with a clip that ends at 400, a text may end at 401.
    if (a->box.x0 < a->clip.x0 - 1 || a->box.x1 > a->clip.x1 + 1) faults.push_back("cut off: " + a->text);
    if (CutShort(a->text)) faults.push_back("cut short: " + a->text);
    // Stopping at a compares each pair once, and no text with itself.
    for (auto b = texts_.begin(); b != a; ++b) {
      if (a->window == b->window && Overlap(visible(*a), visible(*b)))
        faults.push_back(a->text + " overlaps " + b->text);
    }
  }
  return faults;
}

launcher::RgbaImage LauncherDriver::Pixels() const {
  // A presented buffer can't be read, so the last frame is drawn once more.
  d3d::BeginFrame(ui::color::kBackdrop);
  d3d::RenderImGui();
  launcher::RgbaImage image = d3d::ReadBackBuffer().value();
  // Alpha is every fourth byte, from index 3. What blending left there is made opaque, so that
  // colours can be compared and the saved picture does not show through.
  for (std::size_t alpha = 3; alpha < image.pixels.size(); alpha += 4) image.pixels[alpha] = 0xFF;
  return image;
}

launcher::RgbaImage LauncherDriver::Screenshot(std::string_view name) {
  Settle();
  launcher::RgbaImage image = Pixels();
  EXPECT_TRUE(launcher::WritePng(ScreenshotPath(name), image));
  return image;
}

ui::Color PixelAt(const launcher::RgbaImage& image, ImVec2 position) {
  ui::Color color;
  // Fractions are cut off: in an image 1280 wide, (10.9, 2) gives 2 * 1280 + 10 = 2570. A position
  // below the image makes at() throw, but an x beyond the width lands in a following row.
  const auto index =
      static_cast<std::size_t>(static_cast<int>(position.y) * image.width + static_cast<int>(position.x));
  std::memcpy(&color, &image.pixels.at(index * sizeof color), sizeof color);
  return color;
}

}  // namespace test
