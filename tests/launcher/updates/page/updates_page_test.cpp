/*
 * Runs the updates page of a whole launcher against a local server that plays the release list and
 * the archive. A test publishes its answers first, since OpenPage passes the server's address on
 * the command line, then opens the page and steps through its states with keys, pad buttons and
 * clicks. Expect waits for a state's text, takes a screenshot and checks the layout in each
 * language, so most steps are a change of the server or an input followed by Expect.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>

#include "launcher/shell/product.h"
#include "launcher/updates/file_digest.h"
#include "launcher/updates/installer.h"
#include "platform/path.h"
#include "platform/system.h"
#include "tests/support/http/http_server.h"
#include "tests/support/launcher/launcher_driver.h"
#include "tests/support/zip_writer.h"

namespace launcher {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// In a raw string each \n stays a backslash and an "n". The notes are pasted into JSON, where the
// parser turns them into line breaks; real line breaks would make that JSON invalid.
constexpr char kNotes[] =
    R"(A **faster** start.\n## Fixes\n- The whammy bar\n  - on [adapters](x)\n## Known\n> Calibrate again.)";

class UpdatesPage : public ::testing::Test, public test::LauncherDriver {
 protected:
  // Version 1.2.0 is a release whose launcher writes its arguments to "echo" and exits with 7.
  void Publish(bool rightDigest = true) {
    const auto child =
        platform::WithSuffix(test::BuildFolder() / "tests/platform/child/test_child", platform::kProgramSuffix);
    const std::string archive = test::MakeZip({{kLauncherProgram, test::ReadFile(child)}, {kGameProgram, "new"}});
    const test::TempFolder scratch;
    // For a wrong digest an empty file is hashed, while the server still hands out the real
    // archive.
    test::WriteFile(scratch / "zip", rightDigest ? archive : "");
    // Doubled braces are fmt's way to write one. The size is a fixed 3 * 1024 * 1024 whatever the
    // archive's real length, so that the page shows 3.0 MB.
    server_->Serve("/releases",
                   {fmt::format(R"([{{"tag_name": "v2.0.0-beta", "prerelease": true}},
      {{"tag_name": "v1.2.0", "published_at": "2025-03-04T12:00:00Z", "body": "{}", "assets":
        [{{"name": "a.zip", "size": 3145728, "digest": "sha256:{}", "browser_download_url": "{}"}}]}}])",
                                kNotes, FileDigest(scratch / "zip"), server_->Serve("/a.zip", {archive}))});
  }

  void OpenPage() {
    Start({.commandLine = " --launcher_update_url=" + server_->Url("/releases")});
    Open(Page::SettingsUpdates);
  }

  void Expect(std::string_view text, std::string_view screenshot) {
    EXPECT_TRUE(RunUntil([&] { return Shows(text); })) << text;
    Screenshot(fmt::format("updates_{}", screenshot));
    for (const Language language : kLanguages) {
      app().SetLanguage(language);
      Frames();
      EXPECT_THAT(LayoutFaults(), IsEmpty()) << screenshot << " in " << LanguageName(language);
    }
    // Later steps look for English texts, so the language goes back once all have been laid out.
    app().SetLanguage(Language::English);
    Frames();
  }

  std::string Options() { return test::ReadFile(Folder() / kOptionsFileName); }

  // Optional, so that a test can end the server, and with it an answer held open, before the
  // fixture is destroyed.
  std::optional<test::HttpServer> server_{std::in_place};
};

TEST_F(UpdatesPage, OffersAReleaseShowsItsNotesInstallsItAndRestarts) {
  Publish();
  OpenPage();
  Expect("A new version is available: 1.2.0", "offered");
  EXPECT_TRUE(Shows("/2025 · 3.0 MB"));
  app().SetLanguage(Language::French);
  Frames();
  EXPECT_TRUE(Shows("/2025 · 3,0 Mo"));
  app().SetLanguage(Language::English);
  EXPECT_THAT(Options(), HasSubstr("launcher_last_update_check = "));

  Press(SDL_SCANCODE_R);
  Expect("WHAT'S NEW IN v1.2.0", "notes");
  // The heading is shown in capitals and the link by its text alone. The beta's tag is absent, as
  // betas are not asked for yet.
  EXPECT_TRUE(Shows("FIXES") && Shows("on adapters") && !Shows("v2.0.0-beta"));
  Press(SDL_SCANCODE_ESCAPE);
  Settle();

  // Down and Up bring the focus back to where it was before Return starts the installation.
  for (const SDL_Scancode key : {SDL_SCANCODE_DOWN, SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}) Press(key);
  ASSERT_TRUE(RunUntil([&] { return Closing(); }));
  // 7 is the exit code of the newly installed launcher, which the closing one passes on.
  EXPECT_EQ(Close(), 7);
  EXPECT_EQ(test::ReadFile(Folder() / kGameProgram), "new");
  // The new launcher gets the old one's arguments, followed by the version it replaces.
  EXPECT_EQ(test::ReadFile(Folder() / "echo"),
            "--launcher_update_url=" + server_->Url("/releases") + "\n--launcher_updated_from=0.1.0\n");
}

TEST_F(UpdatesPage, ShowsAFailureAndThenTheProgressOfARetry) {
  Publish(false);
  OpenPage();
  Expect("A new version is available: 1.2.0", "offered_for_a_retry");
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  Expect("The update failed: the download does not match its checksum", "failed");

  constexpr size_t kMegabyte = 1024 * 1024;
  // 1 MB is sent of an announced 1 + 2, and the open connection holds the download there, so the
  // progress text can't pass before it is seen.
  server_->Serve("/a.zip", {.body = std::string(kMegabyte, 'x'), .missingBytes = 2 * kMegabyte, .staysOpen = true});
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  Expect("Downloading… 1.0 of 3.0 MB", "downloading");
  server_.reset();
}

// The update folder can be written: what keeps an update out is another launcher's, or the next start's, work there.
TEST_F(UpdatesPage, SaysWhatHoldsTheUpdateFolder) {
  Publish();
  OpenPage();
  Expect("A new version is available: 1.2.0", "offered_while_held");
  {
    // Holds the update folder as another launcher would, until the end of this block.
    const platform::Result<UpdateWork> held = UpdateWork::Take(Folder());
    ASSERT_TRUE(held);
    Press(SDL_GAMEPAD_BUTTON_SOUTH);
    Expect("The update failed: another launcher is installing an update", "held");
  }
  // A journal without a commit line is an unfinished installation, which a new one may not
  // overwrite.
  test::WriteFile(UpdateWorkFolder(Folder()) / "install-journal.txt", "add\tnotes.txt\n");
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  Expect("The update failed: an interrupted update is settled at the launcher's next start", "interrupted");
}

TEST_F(UpdatesPage, SaysHowEachCheckEnded) {
  server_->Serve("/releases", {"", 403, "x-ratelimit-remaining: 0\r\n"});
  OpenPage();
  Expect("GitHub's limit of checks was reached", "rate_limited");
  // A check turned away by the rate limit does not count as a last check.
  EXPECT_TRUE(Shows("Last check: never"));

  server_->Serve("/releases", {"<html>"});
  Click("Check again");
  Expect("Could not check for updates: unexpected answer", "malformed");

  // The same version as the running launcher, so there is nothing newer to offer.
  server_->Serve("/releases", {R"([{"tag_name": "0.1.0"}])"});
  Click("Check again");
  Expect("You have the latest version.", "latest");

  server_->Serve("/releases", {.missingBytes = 1, .staysOpen = true});
  Click("Check again");
  Expect("Asking the release server.", "checking");
  server_.reset();
}

TEST_F(UpdatesPage, BetaOptionAnswersToTheKeyboardButNotToAClickOnItsLabel) {
  Publish();
  OpenPage();
  Expect("A new version is available: 1.2.0", "offered_with_the_beta_option");
  for (const SDL_Scancode key : {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}) Press(key);
  // Looked for without waiting: the beta comes from the list already fetched, not from another
  // check.
  EXPECT_TRUE(Shows("A new version is available: 2.0.0-beta"));
  Press(SDL_SCANCODE_LEFT);
  Settle();
  EXPECT_EQ(FocusedText(), "Updates");
  Click("Get beta versions");
  // Still true after the click on the label; had that click toggled the option, it would be false
  // again.
  EXPECT_THAT(Options(), HasSubstr("launcher_beta_updates = true"));
}

TEST_F(UpdatesPage, WithoutAnAddressItNeverChecks) {
  // No update address on the command line, unlike OpenPage.
  Start();
  Open(Page::SettingsUpdates);
  Expect("This version does not look for updates.", "unavailable");
  EXPECT_FALSE(Shows("Get beta versions"));
}

}  // namespace
}  // namespace launcher
