#include "launcher/shell/page_frame.h"

#include <gmock/gmock.h>

#include "launcher/shell/launcher.h"
#include "launcher/shell/play_page.h"
#include "launcher/shell/product.h"
#include "launcher/ui/ui.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "tests/support/launcher/launcher_driver.h"

namespace launcher {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class ShellTest : public testing::Test, public test::LauncherDriver {
 protected:
  // Writes the footer as one line of text to compare. The glyph's number picks its name, so the
  // array must follow the order of the enumeration, and a glyph without an entry would read past
  // its end.
  std::string Hints(const FrameFacts& facts = {}) {
    constexpr const char* kGlyphs[] = {"A", "B", "X", "Y", "LB", "RB", "View", "LB/RB", "<>"};
    std::string text;
    for (const FooterHint& hint : FooterHints(app(), facts)) {
      text += std::string(text.empty() ? "" : ", ") + kGlyphs[static_cast<int>(hint.glyph)] + " " + hint.label;
    }
    return text;
  }

  // Draws the Play page from made-up facts, which a real launcher would have to earn first. The
  // scene holds its own copy of the facts, since it runs in later frames, when the caller's may be
  // gone.
  void ShowPlayPage(const FrameFacts& facts) {
    ShowScene([this, facts] {
      const ImVec2 size = ImGui::GetIO().DisplaySize;
      app().DrawBackdrop(size, 0);
      PlayPage(app(), facts, PageRect(size));
      DrawHeader(app(), facts, HeaderRect(size));
      DrawFooter(FooterRect(size), FooterHints(app(), facts));
    });
  }
};

// The page shown at the start, then the six steps that lead round to it again. Mods and Settings
// are entered at their first page.
const std::vector<std::string> kEveryTab = {"page: Play",          "page: DLC",      "page: Achievements",
                                            "page: Mods: Highway", "page: Controls", "page: Settings: Display",
                                            "page: Play"};

TEST_F(ShellTest, KeysVisitEveryTabAndQuit) {
  Start();
  for (int tab = 0; tab < 6; ++tab) Press(SDL_SCANCODE_E);
  EXPECT_EQ(log.LinesStarting("page: "), kEveryTab);

  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(Shows("Quit the launcher?"));
  Screenshot("shell-quit");
  // One press may only close the question. If the page behind it saw the same press, it would ask
  // again at once.
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(Shows("Quit the launcher?")) << "the press that closed it asked again";

  Press(SDL_SCANCODE_ESCAPE);
  Press(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(Closing());
  // Leaves only what Close itself logs for the check below, which asks for these lines in any
  // order.
  log.Clear();
  EXPECT_EQ(Close(), 0);
  EXPECT_THAT(log.Lines(),
              testing::IsSupersetOf({"closing", "options saved", "closing: ImGui and Direct3D done", "closed"}));
  EXPECT_THAT(test::ReadFile(Folder() / kOptionsFileName), testing::HasSubstr("launcher_ui_width = 1280"));
}

TEST_F(ShellTest, APadVisitsEveryTabAndQuits) {
  Start();
  for (int tab = 0; tab < 6; ++tab) Press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
  EXPECT_EQ(log.LinesStarting("page: "), kEveryTab);
  EXPECT_TRUE(log.Has("controller connected: Test pad"));
  Screenshot("shell-pad");
  EXPECT_EQ(FocusedText(), "A | Play");

  // The focus is still on Play here, so this shows that only A presses a focused button.
  Press(SDL_GAMEPAD_BUTTON_NORTH);
  EXPECT_FALSE(log.Has("Play: starting")) << "Y pressed the focused button";
  // Right and A ask whether to quit, with the focus on that question's Quit button. It takes Left
  // and A to decline. When B asks again, A alone is therefore enough to quit.
  Press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_EQ(FocusedText(), "A | Quit");
  Press(SDL_GAMEPAD_BUTTON_DPAD_LEFT);
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_FALSE(Closing() || app().confirmDialog.open);

  Press(SDL_GAMEPAD_BUTTON_EAST);
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_TRUE(Closing());
}

TEST_F(ShellTest, FocusMovesBetweenPageAndHeader) {
  Start();
  Press(SDL_GAMEPAD_BUTTON_DPAD_UP);
  EXPECT_EQ(FocusedText(), "Play");
  Press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(FocusedText(), "DLC");
  Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
  // Compares ids and not texts, so that it holds whichever item of the page takes the focus.
  EXPECT_THAT(app().headerItems, testing::Not(testing::Contains(ui::FocusedId())));
}

TEST_F(ShellTest, TheMouseReachesTabsSummaryAndDonation) {
  Start();
  Click("1920 × 1080 · 60 FPS");
  EXPECT_EQ(app().page, Page::SettingsDisplay);
  Click("Controls");
  EXPECT_EQ(app().page, Page::Controls);
  EXPECT_EQ(FocusedText(), "Controls") << "a click must not move the focus into the page";

  Click("Donate");
  EXPECT_TRUE(Shows("web browser: example.org/stagelark2/donate"));
  // A click beside the question declines it, so the address is opened once in all, after the
  // second one.
  Click(ImVec2{20, 400});
  EXPECT_THAT(desktop.opened, IsEmpty());
  Click("Donate");
  Click("Open");
  EXPECT_THAT(desktop.opened, ElementsAre(build::kDonationUrl));
}

TEST_F(ShellTest, SteppingAndGoingBackKnowEveryKindOfPage) {
  Start();
  // Pages below a tab step from that tab: from Mods packs, left is Achievements and not another
  // Mods page. The profile pages have no tab and lie between the last and the first, so left gives
  // Settings and right gives Play. Back goes up one level at a time.
  const struct {
    Page from, left, right, back;
  } kCases[] = {
      {Page::Play, Page::SettingsDisplay, Page::Dlc, Page::Play},
      {Page::ModsPacks, Page::Achievements, Page::Controls, Page::Play},
      {Page::SettingsEffects, Page::Controls, Page::Play, Page::Play},
      {Page::Profiles, Page::SettingsDisplay, Page::Play, Page::Play},
      {Page::ProfileGame, Page::SettingsDisplay, Page::Play, Page::Profile},
      {Page::ProfileEdit, Page::SettingsDisplay, Page::Play, Page::Profiles},
  };
  for (const auto& [from, left, right, back] : kCases) {
    SCOPED_TRACE(App::PageName(from));
    app().page = from;
    EXPECT_EQ(app().BackPage(), back);
    app().StepPage(-1);
    EXPECT_EQ(app().page, left);
    // The step to the left has moved the page, so the start is set again before stepping right.
    app().page = from;
    app().StepPage(+1);
    EXPECT_EQ(app().page, right);
  }
}

TEST_F(ShellTest, TheProfilePagesHaveTheirOwnShortcuts) {
  Start();
  app().profileStore.profiles = {{.id = "robin", .name = "Robin"}};
  app().profileStore.current = "robin";
  app().profileDialogMode = ProfileDialogMode::None;
  Press(SDL_SCANCODE_P);
  EXPECT_EQ(app().page, Page::Profiles);
  EXPECT_EQ(app().selectedProfileId, "robin");

  Open(Page::ProfileGame);
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(app().profileSection, ProfileSection::Games);
  // On the profile page this key changes the section instead of the tab.
  Press(SDL_SCANCODE_E);
  EXPECT_EQ(app().page, Page::Profile);
  EXPECT_EQ(app().profileSection, ProfileSection::Summary);

  Open(Page::Play);
  // While the player still has to choose which saves to keep, the shortcut must not start the
  // game.
  app().profileDialogMode = ProfileDialogMode::KeepWhichSaves;
  Press(SDL_GAMEPAD_BUTTON_START);
  EXPECT_FALSE(log.Has("Play: starting"));
}

TEST_F(ShellTest, OnlyAChangeOfPageGroupFades) {
  Start();
  Open(Page::ModsGameplay);
  // Tells whether something still moves once the new page has been drawn.
  const auto fadesTo = [&](Page page) {
    app().GoToPage(page, false);
    Frames();
    return ui::Animating();
  };
  // The order matters: this stays within Mods, and the next call leaves Mods for another group.
  // That one is compared with the setting, so the test also passes where animations are off.
  EXPECT_FALSE(fadesTo(Page::ModsStage));
  EXPECT_EQ(fadesTo(Page::Controls), ui::AnimationsEnabled());
}

TEST_F(ShellTest, GlyphsAndFooterFollowTheControllers) {
  Start();
  EXPECT_TRUE(Shows("Keyboard and mouse"));
  test::VirtualPad& drums =
      Plug({.name = "Drums", .kind = SDL_JOYSTICK_TYPE_DRUM_KIT, .type = SDL_GAMEPAD_TYPE_XBOX360});
  EXPECT_TRUE(Shows("Xbox 360 drum kit connected") && Shows("Back Profile"));
  // Plugging in a second pad announces it but leaves the glyphs as they were; they change to R1
  // only once the guitar is pressed.
  test::VirtualPad& guitar = Plug({.name = "Guitar", .kind = SDL_JOYSTICK_TYPE_GUITAR, .type = SDL_GAMEPAD_TYPE_PS5});
  EXPECT_TRUE(Shows("Xbox 360 guitar connected") && Shows("Back Profile"));

  Press(guitar, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
  EXPECT_EQ(app().page, Page::Dlc) << "the pad last pressed drives the GUI";
  EXPECT_TRUE(Find("R1"));
  Press(SDL_SCANCODE_Q);
  EXPECT_TRUE(Shows("P Profile"));

  // The pad last used disappears, and the other must still work. The guitar had stepped to DLC and
  // Q back to Play, so one step left now wraps round to Settings.
  Unplug(guitar);
  Press(drums, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
  EXPECT_EQ(app().page, Page::SettingsDisplay);
}

TEST_F(ShellTest, AnAxisCountsAsInputOnlyWhenItIsNewlyPushed) {
  Start();
  const SDL_JoystickID pad = Plug().Id();
  const auto move = [&](Sint16 value) {
    Send({.gaxis = {
              .type = SDL_EVENT_GAMEPAD_AXIS_MOTION, .which = pad, .axis = SDL_GAMEPAD_AXIS_RIGHTX, .value = value}});
    return app().input.PadInUse();
  };
  // The bar's first report lies at the far end of the axis and still is no input. After it, 16000
  // is the last value that doesn't count.
  EXPECT_FALSE(move(-32768)) << "a whammy bar at rest";
  EXPECT_FALSE(move(16000));
  EXPECT_TRUE(move(16001));
}

TEST_F(ShellTest, TheInfoPanelScrollsAndSurvivesAQuestion) {
  Start();
  // Enough two-line points to overflow the panel. The last one differs, so that seeing it proves
  // the panel was scrolled to its end.
  std::vector<std::string> points(24, "A point that is long enough to need a second line in this narrow panel.");
  points.back() = "The last point.";
  app().ShowInfo("Display", "Vertical sync", "Shows each frame whole.", points);
  Screenshot("shell-info");
  EXPECT_THAT(LayoutFaults(), IsEmpty());
  EXPECT_EQ(Hints(), "B Close");

  EXPECT_FALSE(Shows("The last point."));
  // Held down and not just pressed, since the panel scrolls for as long as the key is down. It is
  // released afterwards, or it would go on scrolling during the steps below.
  SetKey(SDL_SCANCODE_DOWN, true);
  EXPECT_TRUE(RunUntil([&] { return Shows("The last point."); }));
  SetKey(SDL_SCANCODE_DOWN, false);

  // The second question must not replace the first, or Return would quit instead of opening the
  // page. The address is shown without its scheme and last slash but opened in full.
  app().AskOpenUrl("http://example.org/notes/");
  app().AskQuit();
  Settle();
  EXPECT_TRUE(Find("example.org/notes"));
  Press(SDL_SCANCODE_RETURN);
  EXPECT_THAT(desktop.opened, ElementsAre("http://example.org/notes/"));
  EXPECT_TRUE(Shows("Vertical sync"));

  // With the panel open, E must not turn the page behind it, and Escape closes the panel without
  // asking to quit.
  Press(SDL_SCANCODE_E);
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(app().infoDialog.open || app().confirmDialog.open);
  EXPECT_EQ(app().page, Page::Play);
}

TEST_F(ShellTest, HintsFollowTheState) {
  Start();
  const struct {
    Page page;
    FrameFacts facts;
    const char* hints;
  } kCases[] = {
      {Page::Play, {.offeredVersion = "1"}, "A Play, View Profile, B Quit"},
      {Page::Dlc,
       {.dlcFocus = DlcFocus::Group, .dlcGroupAllOn = true},
       "A Open or close, X Turn all off, Y More info, B Back"},
      {Page::Dlc, {.dlcFocus = DlcFocus::InstalledCopy}, "A Turn on or off, X Remove, Y More info, B Back"},
      {Page::Achievements, {.secretHint = SecretHint::Reveal}, "A Reveal secret, X Filter, B Back"},
      {Page::ModsPacks, {.modPackFocus = ModPackFocus::Preparation}, "A Cancel, Y More info, B Back"},
      {Page::ModsSound, {}, "A Change, X Reset, Y More info, B Back"},
      {Page::Controls, {}, "A Reassign, X Clear, Y Tips, B Back"},
      {Page::SettingsUpdates, {}, "Y Release notes, B Back"},
      {Page::ProfileEdit, {.editingNewProfile = true}, "A Create profile, <> Choose, B Cancel"},
  };
  for (const auto& [page, facts, hints] : kCases) {
    // Set without drawing a frame, as the hints depend only on the app's state and the facts
    // passed in.
    app().page = page;
    EXPECT_EQ(Hints(facts), hints);
  }
  // The page is still the last one of the table, so the first run's hints have to win over it. The
  // profile dialog wins over the first run in turn, and offers no Cancel while the first profile
  // is being made.
  app().firstRun = true;
  app().firstRunStep = FirstRunStep::IsoFile;
  EXPECT_EQ(Hints({.iso = IsoState::Valid}), "A Extract and install, X Browse for file…, B Back");
  app().profileDialogMode = ProfileDialogMode::Create;
  EXPECT_EQ(Hints({.creatingFirstProfile = true}), "A Create profile, <> Choose");
}

TEST_F(ShellTest, TheFirstRunShowsStepsInPlaceOfTabs) {
  Start({.commandLine = " --launcher_first_run"});
  app().firstRunStep = FirstRunStep::IsoFile;
  Screenshot("shell-first-run");
  EXPECT_TRUE(Shows("Welcome 2 ISO file 3 Installation 4 Ready"));
  Press(SDL_SCANCODE_E);
  EXPECT_FALSE(Find("Achievements") || app().page != Page::Play);
}

TEST_F(ShellTest, NoticesTakeTurnsAndLeadSomewhere) {
  Start({.commandLine = " --launcher_updated_from=0.0.9"});
  // Two notices are due at once. The one about the game goes first, and the update's waits until
  // the exit code is cleared. A code this large doesn't fit a positive int, hence the cast, and is
  // shown in hex.
  app().lastExitCode = static_cast<int>(0xC0000005);
  Frames();
  EXPECT_TRUE(Shows("(code 0xC0000005)"));
  EXPECT_FALSE(Shows("Updated to"));
  Click(Tr(Text::OpenLogsFolder));
  EXPECT_THAT(desktop.opened, ElementsAre(platform::ToUtf8(Folder() / "logs")));

  app().lastExitCode = 0;
  Frames();
  EXPECT_TRUE(Shows("Updated to version 0.1.0."));
  Click(Tr(Text::SeeWhatsNew));
  EXPECT_EQ(app().page, Page::SettingsUpdates);
}

TEST_F(ShellTest, OnlyTheFirstFailedSaveShowsABox) {
  Start();
  // A folder that isn't empty takes the file's name, so the options can neither be written there
  // nor moved into place.
  ASSERT_TRUE(platform::CreateFolders(Folder() / kOptionsFileName / "in the way"));
  app().SaveOptions();
  app().SaveOptions();
  EXPECT_THAT(desktop.errors, ElementsAre("Could not save the options to sl2_options.toml."));
  EXPECT_TRUE(log.Has("error shown: Could not save"));
}

TEST_F(ShellTest, AChosenPathIsTakenOnceAndMayComeTooLate) {
  Start();
  // On the heap, so that it can be destroyed while its dialog is still open.
  auto slot = std::make_unique<ChosenPathSlot>();
  slot->ChooseFolder(app().window);
  AnswerDialog("songs");
  EXPECT_EQ(slot->Take(), "songs");
  EXPECT_EQ(slot->Take(), std::nullopt);

  slot->ChooseFile(app().window, {"Disc image", "iso"});
  // The answer comes after its slot is gone. Nothing is left to compare: the test passes if the
  // late answer does no harm.
  slot.reset();
  AnswerDialog("game.iso");
}

TEST_F(ShellTest, EveryLanguageFitsAtBothSizes) {
  // Fills every part of the page that shows only when there is something to tell, for the fullest
  // layout.
  const FrameFacts everything{.lastPlay = FrameFacts::LastPlay{"26.12.2026", "120 h"},
                              .achievements = FrameFacts::AchievementCount{12, 50},
                              .offeredVersion = "0.2.0"};
  // Each size gets a launcher of its own, closed at the end of the round before the next one
  // starts.
  for (const Size size : {Size{1280, 760}, Size{1920, 1080}}) {
    Start({.commandLine = " --launcher_update_url=x", .size = size});
    Plug({.kind = SDL_JOYSTICK_TYPE_DRUM_KIT});
    app().lastExitCode = static_cast<int>(0xC0000005);
    for (const Language language : kLanguages) {
      const std::string name = std::to_string(size.width) + "-" + std::to_string(static_cast<int>(language));
      app().SetLanguage(language);
      ShowPlayPage(everything);
      Screenshot("shell-play-" + name);
      EXPECT_TRUE(Find(Format(Text::UpdateToVersion, "0.2.0")));
      EXPECT_THAT(LayoutFaults(), IsEmpty()) << name;

      // Ends the made-up scene, so that the launcher draws its own pages again.
      ShowScene(nullptr);
      // Runs to the last page of the enumeration. A page added after ProfileEdit is not checked
      // until this bound moves.
      for (int page = 0; page <= static_cast<int>(Page::ProfileEdit); ++page) {
        app().GoToPage(static_cast<Page>(page), false);
        Frames(2);
        EXPECT_THAT(LayoutFaults(), IsEmpty()) << name << ' ' << App::PageName(app().page);
      }
      app().GoToPage(Page::Play, false);
    }
    Close();
  }
}

}  // namespace
}  // namespace launcher
