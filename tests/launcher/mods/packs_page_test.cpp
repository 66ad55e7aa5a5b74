/*
 * Drives the launcher's Packs page by mouse, pad, file drop and dialog, and checks the text shown,
 * the focus and the files under userdata/Mods. Packs come from NeonZip or are written before
 * Start, and Await lets background work finish before the page is read. The steps of a test build
 * on one another, so their order matters.
 */
#include <gmock/gmock.h>

#include "launcher/mods/pack_texts.h"
#include "tests/launcher/mods/pack_maker.h"
#include "tests/support/launcher/launcher_driver.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using namespace test;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Makes `file` a sparse file of the largest size from 16 GiB down to 2 GiB that the file system takes
// (some cap a file below 16 GiB), and gives that size, or 0.
uint64_t MakeSparseFile(const fs::path& file) {
  WriteFile(file, "");
  // Tries 16, 8, 4 and 2 GiB in turn; the 64-bit type keeps the shifts from overflowing an int.
  for (uint64_t size = uint64_t{16} << 30; size >= uint64_t{2} << 30; size /= 2) {
    std::error_code error;
    fs::resize_file(file, size, error);
    if (!error) return size;
  }
  return 0;
}

class PacksPageTest : public ::testing::Test, public LauncherDriver {
 protected:
  // A failed ASSERT here leaves only this helper, so the calling test goes on.
  void Await(std::string_view text) {
    ASSERT_TRUE(RunUntil([&] { return !app().mods.Busy(); }));
    Settle();
    EXPECT_TRUE(Shows(text)) << text << "; the message is: " << app().mods.modPacksMessage;
  }
  void Look(const std::string& name) {
    Screenshot("packs_" + name);
    EXPECT_THAT(LayoutFaults(), IsEmpty());
  }
  fs::path NeonZip(const std::string& version) {
    const fs::path path = Folder() / ("neon " + version + ".zip");
    WriteFile(path, MakeZip({{"mod.toml", Descriptor("neon", "name = Neon\nauthor = Ann\nversion = " + version)},
                             {"patches/Songs/a b.mid.delta", SamplePatch()}}));
    return path;
  }
  std::string Enabled() const { return ReadFile(mods_ / "enabled.txt"); }

  const fs::path mods_ = Folder() / "userdata/Mods";
};

TEST_F(PacksPageTest, APackIsAddedPreparedReplacedAndDeleted) {
  WriteFile(Folder() / "assets/Songs/a b.mid", kBase);
  Start();
  Open(Page::ModsHighway);
  Click("Packs");
  Await("No mods yet");
  Look("empty");

  Drop(NeonZip("1"));
  Await("Neon added: switch it on to use it.");
  EXPECT_TRUE(Shows("Needs preparing: switching it on makes its files from yours (1 MB)."));
  constexpr std::chrono::sys_seconds kPatchTime(std::chrono::seconds(1'700'000'000));
  // Fixes the patch's time so that the line in prepared.txt can be compared exactly.
  fs::last_write_time(mods_ / "neon/patches/Songs/a b.mid.delta", std::chrono::file_clock::from_sys(kPatchTime));
  Click("Neon");
  Await("s, and switched on.");
  EXPECT_EQ(Enabled(), kEnabledHeading + "neon\n");
  EXPECT_EQ(ReadFile(mods_ / "neon/files/Songs/a b.mid"), kResult);
  // The line holds the patch's size of 133 bytes, its time, the result's 12 bytes and SHA-256, and
  // the path. The time counts 100 ns steps from 1601: (1,700,000,000 + 11,644,473,600) ×
  // 10,000,000.
  EXPECT_EQ(ReadFile(mods_ / "neon/prepared.txt"),
            kPreparedHeading + "ok 133 133444736000000000 12 " + kResultSha256 + " Songs/a b.mid\n");

  Click("Add mod…");
  AnswerDialog(NeonZip("2"));
  Await("The Mods folder has version 1 of this mod, and this one is version 2.");
  Look("replace");
  Click("Replace");
  Await("Neon replaced by its version 2. Switched off until");
  // A replaced pack is switched off, since its new patches have not been applied yet.
  EXPECT_EQ(Enabled(), kEnabledHeading);

  // The text has the same 11 bytes in length as kBase, so only the digest can tell them apart.
  WriteFile(Folder() / "assets/Songs/a b.mid", "HELLO WORLD");
  Click("Neon");
  Await("Neon could not be prepared: the game file's SHA-256 differs");
  EXPECT_TRUE(Shows("your Songs\\a b.mid is not the one it needs."));

  Click("Delete");
  Await("Delete Neon?");
  // The first click only asks; this one confirms.
  Click("Delete");
  Await("Neon deleted.");
  EXPECT_EQ(ReadTree(mods_), (Tree{{"enabled.txt", kEnabledHeading}}));
}

TEST_F(PacksPageTest, ThePadSwitchesCancelsAndDeletes) {
  // Checking this base, a sparse file, takes far longer than the test.
  const uint64_t hugeBase = MakeSparseFile(Folder() / "assets/main.ark");
  ASSERT_NE(hugeBase, 0u);
  // Amber and Blue share a file whose name differs only in case, which must count as a conflict.
  // Crowd's patch has its base size, at byte 8, set to that of the sparse file, so that the size
  // agrees and the long digest check begins. The folder d is listed as on but has no descriptor,
  // so reading switches it off.
  WriteTree(mods_, {{"a/mod.toml", Descriptor("a", "name = Amber\nversion = 1.2\nauthor = Ann")},
                    {"a/files/Logo.png", ""},
                    {"b/mod.toml", Descriptor("b", "name = Blue")},
                    {"b/files/logo.PNG", ""},
                    {"c/mod.toml", Descriptor("c", "name = Crowd")},
                    {"c/patches/main.ark.delta", SamplePatch().replace(8, 8, U64(hugeBase))},
                    {"d/readme", ""},
                    {"enabled.txt", "b\nd\n"}});
  Start();
  Open(Page::ModsPacks);
  Await("Switched off until it is prepared again: d.");
  Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
  ASSERT_THAT(FocusedText(), HasSubstr("Amber"));
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  EXPECT_EQ(Enabled(), kEnabledHeading + "a\nb\n");
  for (const char* text : {"4 mods, 2 on", "files that Blue also", "files that Amber also", "Turn on or off"}) {
    EXPECT_TRUE(Shows(text)) << text;
  }

  // Two steps down go from Amber past Blue to Crowd.
  Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
  Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  // Await would wait for the work to end, so the progress text is polled for while it runs.
  EXPECT_TRUE(RunUntil([&] { return Shows("% · main.ark"); }));
  Drop(NeonZip("1"));
  EXPECT_TRUE(Shows("Another mod is being prepared"));
  Look("preparing");
  // The button that started the preparation cancels it while it runs.
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  Await("Needs preparing");
  EXPECT_EQ(app().mods.modPackPreparation.Status().state, PreparationState::Cancelled);

  ASSERT_THAT(FocusedText(), HasSubstr("Crowd"));
  Press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
  Press(SDL_GAMEPAD_BUTTON_WEST);
  Await("Delete d?");
  // The confirming button is not the one focused at first, so a second press alone would not
  // delete.
  Press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
  Press(SDL_GAMEPAD_BUTTON_SOUTH);
  Await("d deleted.");
  // The focused row is gone, so the focus must move to a control that still exists.
  EXPECT_EQ(FocusedText(), "Add mod…");
  Press(SDL_GAMEPAD_BUTTON_DPAD_LEFT);
  EXPECT_EQ(FocusedText(), "Packs");

  // Starts the long preparation again, so that closing has to cancel it rather than wait for it.
  Click("Crowd");
  Close();
  EXPECT_TRUE(log.Has("closing: a mod pack's preparation cancelled"));
}

TEST(PackTexts, SizesAreWholeMegabytesOrGigabytesWithOneDecimal) {
  // Even zero is shown as 1 MB. The second argument is the decimal separator, and 1 << 30 bytes is
  // already shown in GB.
  EXPECT_EQ(FormatBytes(0, "."), "1 MB");
  EXPECT_EQ(FormatBytes(3 << 20, "."), "3 MB");
  EXPECT_EQ(FormatBytes(1 << 30, ","), "1,0 GB");
}

}  // namespace
}  // namespace launcher
