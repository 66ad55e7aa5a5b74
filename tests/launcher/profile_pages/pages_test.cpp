/*
 * Drives the launcher with clicks, keys and gamepad buttons, and compares what it draws with what
 * it saved. ProfilePagesTest owns what a run depends on: the clock, the time zone and a second
 * folder. A test first lays out profiles, saves or lists on the disk, then calls Begin, and calls
 * FinishReading after steps that start background reading. Results are mostly read back from the
 * store on the disk, so a change kept in memory alone is caught. The tests go from moving an
 * installation's saves into a profile, through editing and switching, to achievements, pins and
 * play time.
 */
#include <gmock/gmock.h>

#include "launcher/shell/product.h"
#include "launcher/texts/dates.h"
#include "platform/system.h"
#include "profile_store/store_files.h"
#include "profile_store/unlock_state.h"
#include "tests/launcher/profile_pages/samples.h"
#include "tests/support/failing_operations.h"
#include "tests/support/launcher/launcher_driver.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using profile_store::LoadStore;
using profile_store::PlayerProfile;
using test::kDay;
using test::kHour;
using test::kWednesdayNoon;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The same relative path is used under an installation's userdata and under a profile's folder, so
// a migration keeps it.
constexpr char kSave[] = "B13EBABEBABEBABE/5D4E0711/career";
constexpr char kListFile[] = "userdata/achievements/5D4E0711.info.toml";
constexpr uint32_t kOtherTitle = 0x11112222;

// Loads the store afresh each time, so a test sees what was saved and not what the app holds.
// There must be a current profile. It is returned by value because the loaded store is a
// temporary.
PlayerProfile CurrentOnDisk() { return *LoadStore().FindCurrent(); }

// The profile added last becomes the current one, so the order of calls chooses who plays. The
// creation time is just the number of profiles, 1, 2, 3, which keeps their order the same in each
// run, and the last use is the day before the tests' Wednesday.
PlayerProfile AddProfile(std::string_view name, std::string_view avatar, int color) {
  profile_store::ProfileStore store = LoadStore();
  PlayerProfile* profile = CreateProfile(store, name, avatar, color, "1");
  profile->created = static_cast<int64_t>(store.profiles.size());
  profile->last_used = kWednesdayNoon - kDay;
  EXPECT_TRUE(SaveProfile(store, *profile));
  return *profile;
}

// Writes the whole unlock file, so a second call for the same profile and title replaces the first
// one's unlocks.
void Unlock(const PlayerProfile& profile, uint32_t titleId, const profile_store::UnlockState& unlocks) {
  test::WriteFile(ProfileUnlockFile(profile, titleId), profile_store::FormatUnlockState(unlocks));
}

int64_t FileTime(int64_t unixTime) { return static_cast<int64_t>(FileTimeFromUnix(unixTime)); }

// A failed ASSERT leaves only this helper; the test that called it is marked as failed but goes
// on.
void Install(const fs::path& program, const fs::path& as) {
  ASSERT_TRUE(platform::Copy(program, as) && platform::MakeExecutable(as));
}

class ProfilePagesTest : public testing::Test, public test::LauncherDriver {
 protected:
  void Begin(const test::LauncherOptions& options = {}) {
    Start(options);
    // Set before the games are loaded, so that days and streaks are reckoned from now. The
    // callback reads the member at each call, so a test can move the time later by assigning to
    // it.
    app().profiles.clock = [this] { return now; };
    app().LoadProfileGames();
    FinishReading();
  }

  // Both tasks work in the background, and the page shows their results only once they are done. A
  // test that skips this after a load may look at the old page.
  void FinishReading() {
    ASSERT_TRUE(
        RunUntil([&] { return !app().achievements.task.Running() && !app().profiles.profileGamesTask.Running(); }));
    Settle();
  }

  void Look(std::string_view name) {
    Screenshot(name);
    EXPECT_THAT(LayoutFaults(), IsEmpty()) << name;
  }

  // The names of the achievements on show, in the order drawn.
  std::string Feats() const {
    // Gives one character per achievement drawn: "Feat 2" adds 2 and a hidden secret adds a
    // question mark. A detail bar or showcase draws its achievements again, so they appear again
    // at the end.
    std::string names;
    for (const DrawnText& drawn : Texts()) {
      if (drawn.text.starts_with("Feat ")) names += drawn.text.substr(5);
      if (drawn.text == "Secret achievement") names += "?";
    }
    return names;
  }

  // A text field lies under its label.
  void TypeInto(std::string_view label, const std::string& text) {
    Click(Find(label)->box.Center() + ImVec2{20, 42});
    // Selects what the field already holds, so that the typed text replaces it instead of being
    // added.
    Press(SDL_SCANCODE_A, SDL_KMOD_LCTRL);
    Type(text);
  }

  // By its place, since the footer repeats its label.
  void ClickSave() { Click(ImVec2{520, app().pageArea.y1 - 68}); }

  // Sam, and Robin who is current: 2, 4 and 5 of this game's six (110 of 210 G), and 1 of another's two (10 of 30 G).
  PlayerProfile FurnishTwoPlayers() {
    // Sam is added first so that Robin, added last, is the current profile.
    Unlock(AddProfile("Sam", "owl", 2), build::kTitleId, {{1, 0}});
    const PlayerProfile robin = AddProfile("Robin", "fox", 0);
    test::WriteFile(Folder() / kListFile, test::SampleList(6));
    EXPECT_TRUE(test::WritePicture(Folder() / "userdata/achievements/5D4E0711/icon.png", 24, 16));
    // Feat n is worth n times 10 G, so 2, 4 and 5 give 110 of 210. Feat 4 has time 0, an unlock
    // without a date, for the tests of order and of dates. Feat 2 is five days before Wednesday,
    // January 15, which makes it January 10.
    Unlock(robin, build::kTitleId, {{2, FileTime(kWednesdayNoon - 5 * kDay)}, {4, 0}, {5, FileTime(kWednesdayNoon)}});

    const profile_store::ProfileStore store = LoadStore();
    EXPECT_TRUE(SaveGame(store, {.titleId = kOtherTitle,
                                 .name = "Kart Carnival",
                                 .accent = 0x5BB8F2,
                                 .icon = "<circle cx='12' cy='12' r='8'/>",
                                 .launcher = other / kLauncherProgram,
                                 .seen = 4'000'000'000}));
    test::WriteFile(GameAchievementsFolder(store, kOtherTitle) / "11112222.info.toml", test::SampleList(2));
    Unlock(robin, kOtherTitle, {{1, FileTime(kWednesdayNoon - kDay)}});
    // Two hours on Monday, January 13: with the Tuesday and Wednesday that a later test plays,
    // this makes a streak of three days.
    EXPECT_TRUE(profile_store::AddPlayTime(robin.folder, kOtherTitle, kWednesdayNoon - 2 * kDay,
                                           kWednesdayNoon - 2 * kDay + 2 * kHour, true));
    return robin;
  }

  // Plays in two halves with a flush after each, so a session saved in parts must still count
  // once. Wall time moves in whole seconds and awake time exactly: 9900 ms moves the first by 4 +
  // 4 seconds and the second by 9.9.
  void PlayFor(std::chrono::milliseconds length) {
    app().GameStarted();
    for (const auto half : {length / 2, length / 2}) {
      now = {now.unixTime + half / 1s, now.awake + half};
      app().FlushPlaySession();
    }
    app().GameEnded(0);
    FinishReading();
  }

  // Must come before trash, which is made from its path. On Linux the trash lies under
  // XDG_DATA_HOME, so a deleted profile goes into this folder and not into the user's own trash.
  test::TempFolder other;
  test::ScopedEnvironment trash{"XDG_DATA_HOME", platform::ToUtf8(other.Path())};
  // Midnight decides which day play time belongs to, so the zone can't be left to the machine.
  test::ScopedTimeZone zone{"UTC0"};
  Moment now{kWednesdayNoon, 0s};
};

TEST_F(ProfilePagesTest, TheFirstProfileTakesTheInstallationsSaves) {
  test::WriteFile(Folder() / "userdata" / kSave, "first");
  Begin({.profile = false});
  Press(SDL_SCANCODE_BACKSPACE);
  EXPECT_TRUE(Shows("0 / 15") && Shows("Write a name to continue."));
  Look("profiles-first");
  // With no profile yet, neither Escape nor the gamepad's Start may get past the dialog to the
  // game.
  Press(SDL_SCANCODE_ESCAPE);
  Press(SDL_GAMEPAD_BUTTON_START);
  EXPECT_EQ(app().profileDialogMode, ProfileDialogMode::Create);
  EXPECT_FALSE(log.Has("Play: starting"));

  // The field stops at 15 characters, the leading space included, and counts ë as one although it
  // takes two bytes. That leaves \" Zoë of the Lon\", and saving trims the space, so the name has
  // 14.
  TypeInto("Profile name", " Zoë of the Long Name");
  EXPECT_TRUE(Shows("15 / 15"));
  test::WriteFile(other / "bad.png", "no picture");
  Click("Upload");
  AnswerDialog(other / "bad.png");
  EXPECT_TRUE(Shows("That image could not be read."));
  Look("profiles-first-error");
  ASSERT_TRUE(test::WritePicture(other / "photo.png", 90, 30));
  Click("Upload");
  AnswerDialog(other / "photo.png");
  Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
  // Moves on until Create has the focus, three more presses at most, so the test doesn't depend on
  // how many rows lie between.
  for (int step = 0; step < 3 && FocusedText().find("Create") == std::string::npos; ++step) {
    Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
  }
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  FinishReading();

  ASSERT_EQ(app().profileDialogMode, ProfileDialogMode::None);
  EXPECT_FALSE(log.Has("Play: starting"));
  const PlayerProfile profile = CurrentOnDisk();
  EXPECT_EQ(profile.name, "Zoë of the Lon");
  EXPECT_EQ(profile.avatar, "photo");
  const auto photo = DecodeImageFile(profile.folder / "avatar.png");
  ASSERT_TRUE(photo && photo->width == 256);
  EXPECT_EQ(test::PixelAt(*photo, {30, 128}), 0xFF5AA028u);
  EXPECT_EQ(test::ReadFile(profile.folder / kSave), "first");
  EXPECT_THAT(test::ReadFile(Folder() / "userdata/SAVES MOVED.txt"), HasSubstr(profile.id));
  EXPECT_THAT(test::ReadFile(StoreFolder() / "games/5D4E0711/game.toml"), HasSubstr("Stagelark 2"));
  EXPECT_TRUE(Shows("Your Stagelark 2 saves are in your profile now."));
}

TEST_F(ProfilePagesTest, ASecondInstallationAsksWhoseSavesToKeep) {
  const PlayerProfile profile = AddProfile("Robin", "fox", 0);
  test::WriteFile(profile.folder / kSave, "profile's");
  test::WriteFile(Folder() / "userdata" / kSave, "installation's");
  Begin();
  Look("profiles-keep");
  // Return takes the choice that has the focus, which keeps the profile's saves. It must answer
  // the dialog and not start the game behind it.
  Press(SDL_SCANCODE_RETURN);
  EXPECT_EQ(app().profileDialogMode, ProfileDialogMode::None);
  EXPECT_FALSE(log.Has("Play: starting"));
  EXPECT_EQ(test::ReadFile(profile.folder / kSave), "profile's");
  // The installation is migrated: the next start asks nothing.
  app().FinishStoppedProfileWork();
  app().ReloadProfiles();
  EXPECT_EQ(app().profileDialogMode, ProfileDialogMode::None);

  // Without this record the installation counts as not migrated, so the question comes again and
  // the other answer can be tried.
  ASSERT_TRUE(platform::Remove(Folder() / "userdata/profile_migration.toml"));
  app().ReloadProfiles();
  Settle();
  Click("This installation's");
  EXPECT_EQ(test::ReadFile(profile.folder / kSave), "installation's");
  // The saves that lost must still exist: choosing the installation's puts the profile's own into
  // a backup.
  EXPECT_THAT(test::ReadTree(StoreFolder() / "backups"), testing::Contains(testing::Pair(testing::_, "profile's")));
}

// As a stop leaves a migration into the profile once the player chose the installation's saves and their copy and
// backup were made; and the player's own folder, named as a copy under way could be.
void LayOutAStoppedMigration(const PlayerProfile& profile, const fs::path& folder, const fs::path& store) {
  test::WriteFile(profile.folder / kSave, "profile's");
  test::WriteFile(folder / "userdata" / kSave, "installation's");
  // This folder and the copy below both end in .part; only the work id that the journal names
  // tells them apart, so clearing up by the ending alone would delete the player's folder.
  test::WriteFile(profile.folder / "B13EBABEBABEBABE/5D4E0711.part/career", "the player's");
  test::WriteFile(profile.folder / "B13EBABEBABEBABE/5D4E0711.0123456789abcdef.part/career", "installation's");
  test::WriteFile(store / "backups/b/B13EBABEBABEBABE/5D4E0711/career", "profile's");
  // The journal is marked as committed, so the work left is to finish: the copy takes the place of
  // the profile's folder, and the player is not asked again.
  test::WriteFile(store / "migration.journal",
                  fmt::format("profile = '{}'\ninstallation = {}\nwork = '0123456789abcdef'\nbackup = 'b'\n"
                              "note = 'Moved'\nfiles = 1\ncommitted = true\n[[place]]\nin = 'B13EBABEBABEBABE'\n"
                              "name = '5D4E0711'\naside = true\n",
                              profile.id, profile_store::TomlQuote(platform::ToUtf8(folder / "userdata"))));
}

TEST_F(ProfilePagesTest, AMigrationStoppedPartWayIsFinishedAtTheStartAsChosen) {
  const PlayerProfile profile = AddProfile("Robin", "fox", 0);
  LayOutAStoppedMigration(profile, Folder(), StoreFolder());
  Begin();
  EXPECT_EQ(app().profileDialogMode, ProfileDialogMode::None);
  EXPECT_TRUE(profile_store::IsInstallationMigrated(Folder() / "userdata", LoadStore()));
  // The whole tree is compared, so the work folder and the folder put aside must be gone while the
  // player's .part folder stays.
  EXPECT_EQ(test::ReadTree(profile.folder / "B13EBABEBABEBABE"),
            (test::Tree{{"5D4E0711/career", "installation's"}, {"5D4E0711.part/career", "the player's"}}));
  EXPECT_FALSE(platform::Exists(StoreFolder() / "migration.journal"));
  EXPECT_TRUE(Shows("Your Stagelark 2 saves are in your profile now."));
}

// The saves went into a profile that is not the current one, which does not hold them: nothing says it does.
TEST_F(ProfilePagesTest, AMigrationFinishedIntoAnotherProfileIsNotShownAsTheCurrentOnes) {
  const PlayerProfile robin = AddProfile("Robin", "fox", 0);
  LayOutAStoppedMigration(robin, Folder(), StoreFolder());
  // Added after the journal is laid out, which makes Sam current while the journal still names
  // Robin.
  const PlayerProfile sam = AddProfile("Sam", "owl", 2);
  ASSERT_EQ(LoadStore().current, sam.id);
  Begin();
  EXPECT_EQ(test::ReadFile(robin.folder / kSave), "installation's");
  EXPECT_FALSE(platform::Exists(StoreFolder() / "migration.journal"));
  EXPECT_FALSE(Shows("Your Stagelark 2 saves are in your profile now."));
}

TEST_F(ProfilePagesTest, AfterAFailedMigrationAProfileSwitchedToTakesTheSaves) {
  const PlayerProfile sam = AddProfile("Sam", "owl", 2);
  const PlayerProfile robin = AddProfile("Robin", "fox", 0);
  // Robin's unlock state can't be read, so the migration into Robin fails, and leaves Robin as it was.
  fs::create_directories(robin.folder / "achievements/5D4E0711.toml");
  test::WriteFile(Folder() / "userdata" / kSave, "installation's");
  // The installation has unlocks of its own, so the migration has to read Robin's state to join
  // them, and that is where it fails.
  test::WriteFile(Folder() / "userdata/achievements/5D4E0711.toml", "[unlocked]\n4.filetime = 100\n");
  Begin();
  EXPECT_TRUE(Shows("Your saves could not be copied into your profile"));
  EXPECT_FALSE(fs::exists(robin.folder / "B13EBABEBABEBABE"));

  // The failed try left the installation unmigrated, so switching to another profile starts the
  // migration again, this time into Sam.
  app().UseProfile(sam.id);
  Settle();
  EXPECT_EQ(test::ReadFile(sam.folder / kSave), "installation's");
  EXPECT_TRUE(Shows("Your Stagelark 2 saves are in your profile now."));
}

// The saves are in the profile, but the record that the game reads could not be written: the notice says so, and the
// next start writes it.
TEST_F(ProfilePagesTest, AMigrationWhoseRecordCantBeWrittenSaysWhereTheSavesAre) {
  const PlayerProfile robin = AddProfile("Robin", "fox", 0);
  test::WriteFile(Folder() / "userdata" / kSave, "installation's");
  // A folder with a file in it holds the name of the record's temporary file, so the record can't
  // be written while the saves themselves can.
  test::WriteFile(Folder() / "userdata/profile_migration.toml.tmp/in the way", "");
  Begin();
  EXPECT_TRUE(Shows("Your saves are in your profile now"));
  EXPECT_FALSE(Shows("Your saves could not be copied into your profile"));
  EXPECT_EQ(test::ReadFile(robin.folder / kSave), "installation's");

  ASSERT_TRUE(platform::RemoveTree(Folder() / "userdata/profile_migration.toml.tmp"));
  // Stands in this test for the next start: the obstacle is gone, so the record can now be
  // written.
  app().FinishStoppedProfileWork();
  Settle();
  EXPECT_TRUE(profile_store::IsInstallationMigrated(Folder() / "userdata", LoadStore()));
  EXPECT_TRUE(Shows("Your Stagelark 2 saves are in your profile now."));
}

// The saves are in the profile, but what waited aside can't be removed (a file of it is held open): the notice says so
// and names the file, and the start after it can go says that the saves are in the profile.
TEST_F(ProfilePagesTest, AMigrationWhoseLeftoverCantBeRemovedSaysSoAndNamesIt) {
  const PlayerProfile robin = AddProfile("Robin", "fox", 0);
  LayOutAStoppedMigration(robin, Folder(), StoreFolder());
  // Where the profile's old saves wait while the copy takes their place. Both paths are normalized
  // before they are compared, so a different spelling of the same path still matches.
  const fs::path held = (robin.folder / "B13EBABEBABEBABE/5D4E0711.0123456789abcdef.old/career").lexically_normal();
  {
    // Lives only as long as Begin: removal fails during the first start and works again for the
    // second.
    const test::FailingOperations removals([&](const test::FailingOperations::Entry& entry) {
      return entry.operation == platform::LoggedOperation::Remove && entry.path.lexically_normal() == held;
    });
    Begin();
  }
  EXPECT_TRUE(
      Shows("Your saves are in your profile now, but the launcher could not finish clearing up after copying them"));
  EXPECT_THAT(app().profileNotice, HasSubstr(platform::ToUtf8(held)));
  EXPECT_TRUE(profile_store::IsInstallationMigrated(Folder() / "userdata", LoadStore()));
  // The journal has to outlast the failed removal, since the next start finds its remaining work
  // there.
  EXPECT_TRUE(platform::Exists(StoreFolder() / "migration.journal"));

  app().FinishStoppedProfileWork();
  Settle();
  EXPECT_FALSE(platform::Exists(StoreFolder() / "migration.journal"));
  EXPECT_TRUE(Shows("Your Stagelark 2 saves are in your profile now."));
}

TEST_F(ProfilePagesTest, ProfilesAreEditedAddedSwitchedAndDeleted) {
  Begin();
  const std::string first = CurrentOnDisk().id;
  Open(Page::Profile);
  Look("profiles-summary-empty");
  Press(SDL_SCANCODE_F);
  EXPECT_TRUE(Shows("It is your only profile"));
  TypeInto("Motto (optional)", " Louder! ");
  Look("profiles-edit");
  ASSERT_TRUE(test::WritePicture(other / "photo.png", 30, 30));
  Click("Upload");
  AnswerDialog(other / "photo.png");
  // The colors stand 56 pixels apart with the first one's middle at 18, so this picks the second,
  // which is saved as color 1.
  Click(Find("Ring color")->box.Min() + ImVec2{18 + 56, 50});
  ClickSave();
  EXPECT_EQ(app().page, Page::Profile);
  EXPECT_EQ(fmt::format("{} {} {}", CurrentOnDisk().motto, CurrentOnDisk().avatar, CurrentOnDisk().color),
            "Louder! photo 1");
  EXPECT_EQ(test::PixelAt(Screenshot("profiles-photo"), app().pageArea.Min() + ImVec2{96, 62}), 0xFF5AA028u);

  Open(Page::Profiles);
  Press(SDL_SCANCODE_R);
  Look("profiles-new");
  TypeInto("Profile name", "Sam");
  ClickSave();
  const PlayerProfile sam = CurrentOnDisk();
  EXPECT_EQ(fmt::format("{} {} {}", sam.name, sam.avatar, sam.color), "Sam skull 1");

  // Blocks the store's temporary file, so the switch to Player can't be saved. The app must then
  // keep Sam in memory too, or the screen and the disk would name different profiles.
  test::WriteFile(StoreFolder() / "store.toml.tmp/in the way", "");
  Click("Player");
  EXPECT_THAT(desktop.errors, ElementsAre("The profile could not be saved: store.toml"));
  EXPECT_EQ(app().profileStore.current, sam.id);
  ASSERT_TRUE(platform::RemoveTree(StoreFolder() / "store.toml.tmp"));
  Click("Use Player's profile");
  EXPECT_EQ(CurrentOnDisk().id, first);

  Click("Edit profile");
  // Deleting takes two presses: the first only changes the button's label, so both profiles are
  // still there.
  Click("Delete profile");
  EXPECT_EQ(LoadStore().profiles.size(), 2u);
  Look("profiles-delete");
  Click("Press again: it goes to the Recycle Bin with its saves");
  EXPECT_EQ(LoadStore().profiles.size(), 1u);
  // Player was in use when deleted, so the remaining profile has to become the current one.
  EXPECT_EQ(CurrentOnDisk().id, sam.id);
  EXPECT_EQ(app().page, Page::Profiles);
}

TEST_F(ProfilePagesTest, ManyProfilesShareTheRowAndANewerStoreIsLeftAlone) {
  for (int index = 0; index < 5; ++index) {
    AddProfile(std::array{"Fox", "Owl", "Robot", "Cat", "Skull"}[index],
               std::array{"fox", "owl", "robot", "cat", "skull"}[index], index);
  }
  Begin();
  Open(Page::Profiles);
  Look("profiles-five");
  for (const Language language : kLanguages) {
    app().SetLanguage(language);
    Frames();
    EXPECT_THAT(LayoutFaults(), IsEmpty()) << "five profiles in " << LanguageName(language);
  }
  app().SetLanguage(Language::English);
  // With the five above this makes thirty, far more than the row can show at the size used for
  // five.
  for (int index = 0; index < 25; ++index) AddProfile("More", "cat", 7);
  app().ReloadProfiles();
  const RgbaImage thirty = Screenshot("profiles-thirty");
  // SDL's software renderer rounds the edges of so small a picture differently.
  if (platform::GetEnvironment("SDL_RENDER_DRIVER") != "software") {
    EXPECT_EQ(test::PixelAt(thirty, {40 + 10, app().pageArea.y0 + 156 + 30 + 8}), 0xFF3C8AF0u);
  }

  // A higher schema marks a store that this launcher must not write. The tree is read after this
  // line, so the comparison at the end covers the new store.toml as well.
  test::WriteFile(StoreFolder() / "store.toml", "schema = 2\n");
  const test::Tree before = test::ReadTree(StoreFolder());
  app().ReloadProfiles();
  EXPECT_THAT(app().profileNotice, HasSubstr("saved by a newer launcher"));
  // R and F open the new and edit pages on a store that can be written; here both keys and the
  // click must leave the page as it is.
  Press(SDL_SCANCODE_R);
  Press(SDL_SCANCODE_F);
  Click(ImVec2{640, app().pageArea.y0 + 300});
  EXPECT_EQ(app().page, Page::Profiles);
  // 100 seconds are long enough to be recorded otherwise, so an unchanged tree shows that play
  // time is held back too.
  PlayFor(100s);
  EXPECT_EQ(test::ReadTree(StoreFolder()), before);
}

TEST_F(ProfilePagesTest, ADamagedListIsWrittenAgainByTheRealGame) {
  for (const auto& entry : platform::ListFolder(test::BuildFolder() / "install").entries) {
    if (entry.name == kGameProgram || entry.name.ends_with(".dll")) Install(entry.path, Folder() / entry.name);
  }
  test::WriteTree(Folder() / "assets", test::ReadTree(test::BuildFolder() / "standin_game"));
  // An unclosed TOML table header, so the list can't be read and the game has to be run to write
  // it again.
  test::WriteFile(Folder() / kListFile, "[[achievements");
  Begin();
  EXPECT_EQ(log.LinesStarting("achievements: the list written").size(), 1u);
  Open(Page::Achievements);
  EXPECT_TRUE(Shows("Sound Check") && Shows("/ 100 G"));
  EXPECT_TRUE(app().titleTexture && platform::IsFile(StoreFolder() / "games/5D4E0711/icon.png"));
  EXPECT_TRUE(app().profiles.ThisGame()->hasAchievements);
  Look("achievements-demo");

  // Three changes in a row with no wait between them: whatever the earlier ones started, the page
  // must end up in the last language.
  app().SetLanguage(Language::German);
  app().SetLanguage(Language::English);
  app().SetLanguage(Language::German);
  FinishReading();
  EXPECT_TRUE(Shows("Ruhige Hände"));
}

TEST_F(ProfilePagesTest, AGameThatIsMissingFailsOrHangsLeavesThePageEmpty) {
  Begin();
  EXPECT_TRUE(log.Has("achievements: the game could not be started to write their list (2)"));
  // This program ends with code 3 and writes no list, so the launcher must report the exit instead
  // of waiting for a file.
  Install(platform::ToPath(SL2_TEST_CHILD), Folder() / kGameProgram);
  app().LoadAchievements();
  FinishReading();
  EXPECT_TRUE(log.Has("achievements: the game exited (code 0x00000003)"));

  // The program looks for this file in its working folder and then sleeps for two minutes. The
  // limit of 1 s below has to stop it long before that.
  test::WriteFile(Folder() / "hang", "");
  app().achievements.hiddenRunLimit = 1s;
  app().LoadAchievements();
  FinishReading();
  EXPECT_TRUE(log.Has("achievements: the game did not finish in 1 s: stopped"));
  EXPECT_FALSE(log.Has("the list written"));
  Open(Page::Achievements);
  EXPECT_TRUE(Shows("No achievements to show yet"));
  Look("achievements-empty");
}

TEST_F(ProfilePagesTest, TheAchievementsPageOrdersFiltersAndKeepsSecrets) {
  FurnishTwoPlayers();
  Begin();
  app().LoadAchievements();
  FinishReading();
  EXPECT_EQ(log.LinesStarting("achievements:").size(), 1u) << "a missing picture is worth one try";

  Open(Page::Achievements);
  // Unlocked ones come first, 2, 4 and 5, then the locked 1, the secret 3 as a question mark, and
  // 6. The last 1 is the detail bar. 110 of 210 G is 52.4 %, shown as 52.
  EXPECT_EQ(Feats(), "2451?61") << "the cards, then the detail bar";
  EXPECT_TRUE(Shows("52 %") && Shows("Do 1."));
  Click("Feat 2");
  EXPECT_TRUE(Shows("Unlocked on 01/10/2025"));
  Click("Secret achievement");
  EXPECT_EQ(Feats(), "2451?6?");
  Look("achievements-full");
  Click("Secret");
  EXPECT_TRUE(Shows("Secret · revealed") && Shows("You did 3."));

  // Going right and back again must not hide the secret: what was revealed stays so until it is
  // hidden by hand.
  Press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
  Press(SDL_GAMEPAD_BUTTON_DPAD_LEFT);
  EXPECT_TRUE(Shows("Hide again"));
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_TRUE(Shows("Reveal secret"));
  Press(SDL_GAMEPAD_BUTTON_WEST);
  // Three unlocked cards and one more in the detail bar make four. Which one the bar shows is left
  // open.
  EXPECT_THAT(Feats(), testing::StartsWith("245"));
  EXPECT_EQ(Feats().size(), 4u);
  Click("Locked");
  EXPECT_THAT(Feats(), testing::StartsWith("1?6"));
}

TEST_F(ProfilePagesTest, ThreeUnlockedAchievementsCanBePinned) {
  FurnishTwoPlayers();
  Install(platform::ToPath(SL2_TEST_CHILD), other / kLauncherProgram);
  Begin();
  Open(Page::Profile);
  Press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
  Look("profiles-games");
  // The first press opens the game, the second pins the achievement that has the focus, Feat 2.
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_THAT(CurrentOnDisk().showcase, ElementsAre("5D4E0711:2"));

  // A star is drawn 32 pixels to the right of its achievement's score. The scores differ within a
  // game, so \"50 G\" finds the star of Feat 5.
  const auto clickStar = [&](std::string_view score) {
    const ui::Rect box = Find(score)->box;
    Click(ImVec2{box.x1 + 32, box.Center().y});
  };
  Click("All");
  EXPECT_EQ(Feats(), "2451?6");
  Click("Feat 4");
  clickStar("10 G");
  EXPECT_EQ(CurrentOnDisk().showcase.size(), 1u) << "neither a card's body nor a locked star pins";
  clickStar("50 G");
  clickStar("40 G");
  Look("profiles-game");

  Press(SDL_SCANCODE_ESCAPE);
  Click("See achievements");
  // Kart Carnival's first achievement is unlocked, so its star is refused only because three are
  // pinned already.
  clickStar("10 G");
  EXPECT_THAT(CurrentOnDisk().showcase, ElementsAre("5D4E0711:2", "5D4E0711:5", "5D4E0711:4"));
  // Back to this game, which alone has an achievement of 50 G. Its star takes the pin away again,
  // and the other two keep their order.
  app().profiles.selectedProfileGame = 0;
  Frames();
  clickStar("50 G");
  EXPECT_THAT(CurrentOnDisk().showcase, ElementsAre("5D4E0711:2", "5D4E0711:4"));

  Press(SDL_SCANCODE_ESCAPE);
  Click("Summary");
  // By time of unlock, 5 is from Wednesday, 1 of the other game from Tuesday, 2 from the Friday
  // before, and 4 has no date and comes last. The showcase then adds 2 and 4.
  EXPECT_EQ(Feats(), "512424") << "the newest first, then the showcase";
  // Feat 4's time of 0 means that no date is known, so it must not be shown as the first day of
  // Unix time.
  EXPECT_FALSE(Shows("1970"));
  Click("My games");
  Click("Open its launcher");
  EXPECT_TRUE(Closing());
  // The other launcher is a separate process, so its file may appear some time after this one
  // starts to close.
  EXPECT_TRUE(test::WaitUntil([&] { return platform::Exists(other / "ran"); }));
}

TEST_F(ProfilePagesTest, ARunCountsForTheCurrentProfileAndItsDays) {
  PlayerProfile robin = FurnishTwoPlayers();
  robin.motto = "Louder than yesterday";
  // An entry that is no title and achievement must not upset the page, nor must one that belongs
  // to another game.
  robin.showcase = {"5D4E0711:5", "11112222:1", "nonsense"};
  ASSERT_TRUE(SaveProfile(LoadStore(), robin));
  // 23:00 on Tuesday, an hour before midnight, so that a run of 90 minutes falls on two days.
  now.unixTime = kWednesdayNoon - 13 * kHour;
  Begin();
  const fs::path file = profile_store::PlayTimeFile(robin.folder, build::kTitleId);
  // 9.9 seconds are too short to count as a session: no file is written.
  PlayFor(9900ms);
  EXPECT_FALSE(platform::Exists(file));
  EXPECT_TRUE(Shows("Not played yet with this profile"));

  now.unixTime = kWednesdayNoon - 13 * kHour;
  PlayFor(90min);
  const profile_store::PlayTime time = profile_store::LoadPlayTime(file);
  EXPECT_EQ(time.sessions, 1);
  // The halves end at 23:45 and 00:30, so the second is split at midnight: 45 + 15 minutes go to
  // Tuesday and 30 to Wednesday.
  EXPECT_THAT(time.days, ElementsAre(testing::Pair("2025-01-14", 3600), testing::Pair("2025-01-15", 1800)));
  EXPECT_TRUE(Shows("Last session: today · 1.5 h played"));

  Open(Page::Profile);
  // 110 + 10 G give 120 XP, which is level 2 with 20 of the next 100. 42 % is the mean of the
  // games' 52.4 and 33.3 %, cut to a whole number. 1.5 h here and 2 h of Kart Carnival make 3.5 h.
  for (const char* text : {"Level 2", "20 / 100 XP", "4 / 8 achievements", "120 / 240 G", "3.5 h in 2 games",
                           "42 % complete", "Streak of 3 days", "30 min", "Kart Carnival · Yesterday"}) {
    EXPECT_TRUE(Shows(text)) << text;
  }
  Look("profiles-summary");
  Open(Page::Profiles);
  EXPECT_TRUE(Shows("Level 1 · Yesterday") && Shows("Level 2 · In use"));
  Look("profiles-two");
  Click("Sam");
  FinishReading();
  // Sam has one unlock and no play time, so figures left over from Robin would show here.
  EXPECT_EQ(app().profiles.profileStats.totalSeconds, 0);
  EXPECT_EQ(app().achievements.list->unlocked_count, 1);
}

TEST_F(ProfilePagesTest, TheFullPagesFitInEveryLanguage) {
  FurnishTwoPlayers();
  Begin();
  for (const Language language : kLanguages) {
    app().SetLanguage(language);
    FinishReading();
    // Collects the checks for one page and names the language and page in the message, since the
    // loops would otherwise hide which one failed.
    const auto check = [&] {
      Frames(2);
      EXPECT_THAT(LayoutFaults(), IsEmpty()) << LanguageName(language) << ", " << App::PageName(app().page);
    };
    for (const Page page : {Page::Achievements, Page::Profiles, Page::ProfileGame, Page::Profile}) {
      // Pages are set directly, since the labels that a click would look for change with the
      // language.
      app().page = page;
      // Set for each page, because the language before left the section on Games.
      app().profileSection = ProfileSection::Summary;
      check();
    }
    app().profileSection = ProfileSection::Games;
    check();
    app().EditCurrentProfile();
    // Shows the button's second label, the long one that asks for another press, without deleting
    // anything.
    app().profiles.deleteArmed = true;
    check();
  }
}

}  // namespace
}  // namespace launcher
