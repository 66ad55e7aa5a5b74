/*
 * Drives the launcher's first-run setup and its DLC page as a user would, with dropped files,
 * clicks, keys and pad presses, and then checks the drawn text, the files on disk, the log and the
 * errors shown. The tests prepare images and packages in a temporary folder apart from the
 * launcher's own, start the launcher and step through a page. Extraction and package reading go on
 * over many frames, so the helpers run frames until a state or a text appears before anything is
 * checked. The layout is tested in several languages at each main stop.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <imgui_internal.h>

#include "launcher/content/dlc_files.h"
#include "launcher/shell/product.h"
#include "platform/path.h"
#include "tests/support/content/content_samples.h"
#include "tests/support/launcher/launcher_driver.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

constexpr auto kA = SDL_GAMEPAD_BUTTON_SOUTH, kB = SDL_GAMEPAD_BUTTON_EAST, kX = SDL_GAMEPAD_BUTTON_WEST;

class ContentPageTest : public testing::Test, public test::LauncherDriver {
 protected:
  void Look(std::string_view name) {
    Screenshot(name);
    // English comes last because the tests find texts and buttons by their English wording once
    // this returns.
    for (const Language language :
         {Language::German, Language::French, Language::Spanish, Language::Italian, Language::English}) {
      app().SetLanguage(language);
      Frames();
      EXPECT_THAT(LayoutFaults(), IsEmpty()) << name << " in " << LanguageName(language);
    }
  }

  // Holds what the user would bring along, so that nothing in it is mistaken for the launcher's
  // own data.
  test::TempFolder outside;
};

class FirstRunTest : public ContentPageTest {
 protected:
  // Rewrites the same path on every call, so a later drop replaces the earlier image. The wait
  // ends for a valid image, a refused one and a drop that no page took, so the caller has to check
  // which of these happened.
  void DropImage(const test::Tree& files) {
    test::WriteDiscImage(image, test::DiscPartition(files));
    Drop(image);
    ASSERT_TRUE(RunUntil([&] { return app().setup.Iso() != IsoState::Checking; }));
    Settle();
  }

  void RunUntilShown(std::string_view text) {
    ASSERT_TRUE(RunUntil([&] { return Shows(text); })) << text;
    Settle();
  }

  // The smallest content that passes as the game: an executable at the root and one data file in a
  // subfolder, so extraction also has to create a folder.
  const test::Tree game = {{"default.xex", test::GameExecutable()}, {"gen/main.ark", std::string(4096, 's')}};
  const fs::path image = outside / "my game.iso";
};

TEST_F(FirstRunTest, LeadsFromAnEmptyInstallationToPlay) {
  Start({.gameData = false});
  Look("setup-welcome");
  EXPECT_TRUE(Shows("4.6 GB on the launcher's drive"));
  DropImage(game);
  EXPECT_EQ(app().setup.Iso(), IsoState::Waiting) << "the welcome takes no file";
  // The first Escape raises the question and the second dismisses it, so Return reaches the
  // welcome again and moves on to the file choice.
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(Shows("Quit the launcher?"));
  Press(SDL_SCANCODE_ESCAPE);
  Press(SDL_SCANCODE_RETURN);
  Look("setup-choose");

  DropImage(game);
  Look("setup-valid");
  EXPECT_TRUE(Shows("my game.iso Valid ISO · Stagelark 2 · Xbox 360 · USA · 0.0 GB"));
  Press(kA);
  RunUntilShown("Extraction complete");
  Look("setup-done");
  EXPECT_TRUE(Shows("100 % Finished"));
  // Comparing whole trees catches missing, extra and altered files alike.
  EXPECT_TRUE(test::ReadTree(Folder() / "assets") == game);

  Press(kA);
  Look("setup-ready");
  Press(kA);
  EXPECT_FALSE(app().firstRun);
  EXPECT_THAT(desktop.errors, ElementsAre(StartsWith(kGameProgram))) << "Play went on to look for the game program";
}

TEST_F(FirstRunTest, SaysWhyAnImageIsRefused) {
  Start({.gameData = false});
  Click("Start");
  // Each image goes wrong in one way: no default.xex, another title ID, a path that climbs out of
  // the target folder, and an unexpected checksum. Numbers are shown as eight hex digits, so 0xABC
  // becomes 00000ABC.
  const std::pair<test::Tree, const char*> refusals[] = {
      {{{"other.xex", "x"}}, "Game detected No default.xex"},
      {{{"default.xex", test::GameExecutable(0xABC)}}, "Game detected Title ID 00000ABC"},
      {{{"default.xex", test::GameExecutable()}, {"../out", "x"}}, "The file cannot be read"},
      {{{"default.xex", test::GameExecutable(build::kTitleId, 0xC0FFEE)}}, "Stagelark 2 (CRC 00C0FFEE)"},
  };
  for (const auto& [files, message] : refusals) {
    DropImage(files);
    EXPECT_TRUE(Shows(message)) << message;
    // Pressing the button with a refused image must do nothing, so the step stays on the file
    // choice.
    Click("Extract and install");
    EXPECT_EQ(app().firstRunStep, FirstRunStep::IsoFile);
  }
  Look("setup-rejected");

  Click("Choose another file");
  EXPECT_EQ(desktop.lastFilter.value().pattern, "iso");
  // The refused image is overwritten at the same path before the dialog is answered, so the
  // launcher must read the file again and not reuse its earlier verdict.
  test::WriteDiscImage(image, test::DiscPartition(game));
  AnswerDialog(image);
  RunUntilShown("Valid ISO");
  // Inflates only the listing's total and leaves the image alone. 2^50 bytes are 1048576 GB of
  // 2^30 bytes each; the message asks for 0.1 more, so the need is set a little above the
  // listing's total.
  app().setup.isoResult->listing.totalBytes = uint64_t{1} << 50;
  Click("Extract and install");
  EXPECT_TRUE(Shows("Not enough free space: 1048576.1 GB needed"));
  EXPECT_FALSE(fs::exists(Folder() / "assets"));
}

TEST_F(FirstRunTest, ComesBackFromACancelAndAFailure) {
  // Game data is present here and the option alone brings up the first run, so there is an
  // installation that a cancelled extraction could damage.
  Start({.commandLine = " --launcher_first_run", .profile = false});
  const test::Tree before = test::ReadTree(Folder() / "assets");
  Click("Start");
  DropImage(game);

  // The same file again and again keeps the extraction going without filling the disk.
  constexpr std::size_t kRepeats = 200'000;
  // A reference into the launcher's own result: edits change what is extracted next, and it is
  // used again after the cancel, so that result must not be replaced in between.
  DiscListing& listing = app().setup.isoResult->listing;
  // The copy supplies the repeated entry, which would otherwise be read from the vector while it
  // grows, and later restores the listing.
  const DiscListing real = listing;
  listing.files.insert(listing.files.end(), kRepeats, real.files.back());
  // Keeps the total in step with the added entries, since progress and time left depend on it. For
  // a last file of 4096 bytes this adds 200,000 × 4096 = 819,200,000 bytes.
  listing.totalBytes += kRepeats * real.files.back().size;
  Click("Extract and install");
  // Waits for a file name and a real time estimate, so the cancel lands in the middle of the
  // copying.
  ASSERT_TRUE(RunUntil([&] { return Shows("gen/main.ark") && !Shows("Time left: —"); }));
  EXPECT_THAT(app().BusyReasons(), HasSubstr("the install"));
  Screenshot("setup-extracting");
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(Shows("Valid ISO"));
  EXPECT_TRUE(test::ReadTree(Folder() / "assets") == before);

  listing = real;
  // A plain file sits where the image needs a folder, so gen/main.ark cannot be created and the
  // extraction fails.
  test::WriteFile(Folder() / "assets/gen", "a file in the way");
  Click("Extract and install");
  RunUntilShown("The game could not be extracted");
  Screenshot("setup-failed");
  fs::remove(Folder() / "assets/gen");
  // Back leads to the image that was already checked, so the retry needs no new drop.
  Click("Back");
  Click("Extract and install");
  RunUntilShown("Extraction complete");
  Click("Continue");
  Click("Play");
  EXPECT_FALSE(app().firstRun);
  EXPECT_THAT(desktop.errors, IsEmpty()) << "without a profile the game is not started";
}

class DlcPageTest : public ContentPageTest {
 protected:
  void AwaitTasks() {
    ASSERT_TRUE(RunUntil([&] { return !app().dlc.Reading() && !app().dlc.Freeing(); }));
    Settle();
  }

  // An extracted copy has two parts, a content folder and a separate header file that carries the
  // display name.
  void AddCopy(const std::string& folder, std::u16string_view name) {
    test::WriteFile(DlcContentFolder(Folder()) / folder / "data", "song");
    test::WriteFile(CopyHeaderPath(Folder(), folder), test::CopyHeaderBytes(name));
  }

  // The file names that the game is told to open.
  std::string Listed() {
    std::string names;
    std::istringstream lines(test::ReadFile(ContentPackagesPath(Folder())));
    for (std::string line; std::getline(lines, line);) {
      // Keeps one character after the last separator, so a path ending in "/a" adds "a". This
      // tells packages apart only while their file names are single letters. Without a separator,
      // npos + 1 wraps to 0 and the line's first character is taken.
      if (!line.starts_with('#')) names += line.substr(line.find_last_of("/\\") + 1, 1);
    }
    return names;
  }
};

TEST_F(DlcPageTest, TurnsPackagesOnAndOff) {
  test::WriteTree(outside.Path(), {{"a", test::PackageBytes({u"Anthem Pack"})},
                                   {"b", test::PackageBytes({u"Ballads"})},
                                   {"c", test::PackageBytes({u"Cars", 0x1111, u"A racing game"})}});
  Start();
  Open(Page::Dlc);
  AwaitTasks();
  Look("dlc-empty");
  EXPECT_TRUE(Shows("Drop the folder here") && Shows("No DLC installed yet"));
  Click("Open the DLC folder");
  EXPECT_THAT(desktop.opened, ElementsAre(EndsWith("00000002")));

  // Dropping one file selects its whole folder, which is why all three packages are counted.
  Drop(outside / "a");
  AwaitTasks();
  EXPECT_TRUE(Shows("3 packages, 2 for this game") && Shows("Not for this game"));
  EXPECT_TRUE(log.Has("DLC folder: " + platform::ToUtf8(outside.Path()) + ", 3 packages, 2 for this game"));
  EXPECT_EQ(Listed(), "ab");
  Click("Anthem Pack");
  Click("Cars");
  // From "ab", the first click takes a out and the second adds c, although c belongs to another
  // game.
  EXPECT_EQ(Listed(), "bc");
  Look("dlc-packages");
  // A folder in the library file's place can't be read, and unlike a FileFault no background task can use it up.
  AwaitTasks();
  const std::filesystem::path library = DlcLibraryFilePath(Folder());
  const std::string choices = test::ReadFile(library);
  std::filesystem::remove(library);
  std::filesystem::create_directory(library);
  Click("Ballads");
  AwaitTasks();
  std::filesystem::remove(library);
  test::WriteFile(library, choices);
  EXPECT_TRUE(log.Has("DLC: could not read"));
  // Only b is on among this game's two packages. Had the click on Ballads counted while the
  // library could not be read, this would say 0 of 2.
  ASSERT_TRUE(Shows("1 of 2 on"));
  const ui::Rect count = Find("1 of 2 on")->box;
  // The group's switch has no text to find, so the click goes to a point at a fixed distance right
  // of the count.
  Click({count.x1 + ui::Scaled(36), count.Center().y});
  EXPECT_EQ(Listed(), "abc") << "a mixed switch turns all on";
  Click("A racing game");
  EXPECT_FALSE(Shows("Cars"));

  Click("Change folder…");
  AnswerDialog(outside / "unplugged");
  AwaitTasks();
  Screenshot("dlc-unavailable");
  EXPECT_TRUE(Shows("The folder is not available"));
  // Choices survive a folder that has gone missing, so the packages are still on when it returns.
  EXPECT_EQ(Listed(), "abc");
}

// A row pressed with the mouse in the frame in which the keyboard switches its group: both count, the row first.
TEST_F(DlcPageTest, ARowAndItsGroupSwitchedInOneFrameBothCount) {
  test::WriteTree(outside.Path(), {{"a", test::PackageBytes({u"Anthem Pack"})},
                                   {"b", test::PackageBytes({u"Ballads"})},
                                   {"c", test::PackageBytes({u"Cars"})}});
  ASSERT_TRUE(SetDlcLibraryFolder(Folder(), outside.Path()));
  Start();
  Open(Page::Dlc);
  AwaitTasks();
  // Leaves the group mixed, so its switch will turn packages on.
  Click("Ballads");
  ASSERT_EQ(Listed(), "ac");

  const SDL_WindowID window = SDL_GetWindowID(app().window);
  const ImVec2 row = Find("Anthem Pack")->box.Center();
  MoveMouse(row);
  const auto button = [&](bool down) {
    return SDL_Event{.button = {.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP,
                                .windowID = window,
                                .button = SDL_BUTTON_LEFT,
                                .down = down,
                                .clicks = 1,
                                .x = row.x,
                                .y = row.y}};
  };
  Send(button(true));
  // No key moves the focus while the mouse holds an item, so the test puts it on the group's header itself, for the
  // frame in which the keyboard's X and the button's release arrive (ImGui takes a key that comes before a button in
  // the same frame as the button).
  ImGui::SetFocusID(app().dlcPage.layout->sections.front().first, GImGui->NavWindow);
  ImGui::SetNavCursorVisible(true);
  const SDL_Event x{
      .key = {.type = SDL_EVENT_KEY_DOWN, .windowID = window, .scancode = SDL_SCANCODE_F, .key = SDLK_F, .down = true}};
  SendTogether({x, button(false)});
  SetKey(SDL_SCANCODE_F, false);
  // From "ac", the row takes a out and the group adds b without bringing a back. Losing the row's
  // press would give "abc", losing the group's would give "c".
  EXPECT_EQ(Listed(), "bc") << "Anthem Pack off, and the rest of its group on";
}

TEST_F(DlcPageTest, ManagesExtractedCopies) {
  test::WriteTree(outside.Path(),
                  {{"a", test::PackageBytes({u"Anthem Pack"})}, {"b", test::PackageBytes({u"Ballads"})}});
  AddCopy("a", u"Anthem Pack");
  AddCopy("z", u"Zither Hits");
  ASSERT_TRUE(SetDlcLibraryFolder(Folder(), outside.Path()));
  Start();
  Open(Page::Dlc);
  AwaitTasks();
  // Package a is also there as an extracted copy, so the game is told to open only b. Once the
  // copies are deleted, a is listed as well.
  EXPECT_EQ(Listed(), "b");

  Click("Zither Hits");
  AwaitTasks();
  EXPECT_TRUE(fs::exists(DisabledDlcFolder(Folder()) / "z"));
  // The first click only asks; the folder stays until the second click on the changed label.
  Click("Remove");
  Look("dlc-copies");
  EXPECT_TRUE(fs::exists(DisabledDlcFolder(Folder()) / "z"));
  Click("Remove it?");
  AwaitTasks();
  EXPECT_FALSE(fs::exists(DisabledDlcFolder(Folder()) / "z") || Shows("Zither Hits"));

  // One button presses the focused Cancel and the other backs out. Neither may delete anything,
  // and backing out must not leave the page too.
  for (const auto button : {kA, kB}) {
    Click("Remove copies");
    Press(button);
    EXPECT_FALSE(Shows("Are you sure") || log.Has("confirmed")) << "the dialog opens on Cancel";
    EXPECT_EQ(app().page, Page::Dlc);
  }
  Click("Remove copies");
  Look("dlc-remove-copies");
  Click("Delete");
  AwaitTasks();
  // Only a is left to count, since z was removed before. Its few bytes are reported as 1 MB, not
  // as 0.
  EXPECT_TRUE(Shows("1 copies deleted: 1 MB freed."));
  EXPECT_EQ(Listed(), "ab");
}

TEST_F(DlcPageTest, ThePadReachesRowsFarOutOfView) {
  constexpr int kSongs = 40;
  for (int i = 0; i < kSongs; ++i) {
    // Two digits make the order by name the same as the order by number, on which the row counts
    // below depend.
    const std::string name = fmt::format("Song {:02}", i);
    test::WriteFile(outside / name, test::PackageBytes({{name.begin(), name.end()}}));
  }
  ASSERT_TRUE(SetDlcLibraryFolder(Folder(), outside.Path()));
  Start();
  Plug();
  AwaitTasks();
  Open(Page::Dlc);
  EXPECT_FALSE(Shows("Song 00")) << "a long list starts closed";

  Press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(FocusedText(), "Stagelark 2 | 40 of 40 on");
  Press(kX);
  EXPECT_EQ(Listed(), "");
  EXPECT_TRUE(Shows("Turn all on"));
  Press(kA);
  // The focus starts on the group's header, so the first press reaches Song 00 and the twelfth
  // Song 11.
  for (int i = 0; i < 12; ++i) Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
  Press(kA);
  EXPECT_THAT(test::ReadFile(ContentPackagesPath(Folder())), EndsWith("Song 11\r\n"));
  Screenshot("dlc-scrolled");

  // Both ways out lead to the folder button, and going right again returns to the row that was
  // left, not to the top of the list.
  for (const auto wayOut : {SDL_GAMEPAD_BUTTON_DPAD_LEFT, kB}) {
    Press(wayOut);
    EXPECT_EQ(FocusedText(), "Change folder…");
    Press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    EXPECT_THAT(FocusedText(), StartsWith("Song 11"));
  }
  Press(SDL_SCANCODE_END);
  Settle();
  EXPECT_THAT(FocusedText(), StartsWith("Song 39"));
  Press(SDL_GAMEPAD_BUTTON_NORTH);
  EXPECT_TRUE(Shows("Packages made for another game come turned off."));
}

}  // namespace
}  // namespace launcher
