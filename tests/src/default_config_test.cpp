/*
 * Checks how WriteDefaultConfig makes a settings file and completes a player's one. The defaults
 * are never spelled out whole: a test takes them from a file written afresh, removes or alters a
 * line, and compares what a run puts back. The helpers run the function twice, since a completed
 * file has to stay as it is at each later start. The last tests add write failures and damaged
 * input, where the player's own text must survive.
 */
#include "src/default_config.h"

#include <gmock/gmock.h>
#include <toml++/toml.h>

#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace sl2 {
namespace {

class DefaultConfig : public testing::Test {
 protected:
  // The first call in a test creates the file; later ones complete a file that lacks nothing and
  // return the same text.
  std::string Defaults() const {
    WriteDefaultConfig(folder_ / "defaults.toml");
    return test::ReadFile(folder_ / "defaults.toml");
  }

  std::string DefaultsWith(std::string_view text, std::string_view replacement) const {
    std::string defaults = Defaults();
    // The text has to occur in the defaults: if it does not, replace throws for a position past
    // the end. Only the first occurrence is changed.
    return defaults.replace(defaults.find(text), text.size(), replacement);
  }

  // What a run adds to a file.
  std::string Appended(const std::string& existing) const {
    test::WriteFile(file_, existing);
    WriteDefaultConfig(file_);
    const std::string completed = test::ReadFile(file_);
    // Holds only where the additions go to the end; files with tables are checked with Completed
    // instead.
    EXPECT_TRUE(completed.starts_with(existing));
    WriteDefaultConfig(file_);
    EXPECT_EQ(test::ReadFile(file_), completed);
    return completed.substr(existing.size());
  }

  // The whole file after a run, which a second run leaves as it is.
  std::string Completed(const std::string& existing) const {
    test::WriteFile(file_, existing);
    WriteDefaultConfig(file_);
    const std::string completed = test::ReadFile(file_);
    WriteDefaultConfig(file_);
    EXPECT_EQ(test::ReadFile(file_), completed);
    return completed;
  }

  // Declared before file_, whose initializer uses it.
  const test::TempFolder folder_;
  const std::filesystem::path file_ = folder_ / "sl2.toml";
};

TEST_F(DefaultConfig, IsPlainToml) {
  const std::string text = Defaults();
  EXPECT_THAT(text, testing::StartsWith("# SL2Vessik.exe runtime configuration, loaded at startup."));
  // No bracket at all, not even in a comment, so the defaults hold no table and can stand above a
  // player's first one.
  EXPECT_EQ(text.find_first_of("\r["), std::string::npos);
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  EXPECT_EQ(toml::parse(text).size(), 45u);
}

TEST_F(DefaultConfig, AppendsOnlyWhatIsMissingWithItsOwnComment) {
  EXPECT_EQ(Appended(Defaults()), "");
  EXPECT_EQ(Appended(""), Defaults());
  // A setting without a comment of its own comes back as its line alone.
  EXPECT_EQ(Appended(DefaultsWith("keybind_b = \"F\"\n", "")), "keybind_b = \"F\"\n");
  EXPECT_EQ(Appended(DefaultsWith("keybind_b =", " \tkeybind_b\t=")), "");
  // The whole key is compared, so keybind_bb does not stand in for keybind_b. The missing line end
  // is supplied first, or the setting would become part of the player's comment.
  EXPECT_EQ(Appended(DefaultsWith("keybind_b =", "keybind_bb =") + "# no line end"), "\nkeybind_b = \"F\"\n");
  // A setting that is commented out counts as missing and returns with its comment.
  EXPECT_EQ(Appended(DefaultsWith("lumabridge_ao_strength", "#lumabridge_ao_strength")),
            "# The ambient occlusion's strength, an exponent on its multiplier (1 = as computed).\n"
            "lumabridge_ao_strength = 1.5\n");
}

// The game reads only the settings at the root, and those after a table header are the table's.
TEST_F(DefaultConfig, PutsWhatIsMissingAboveTheFirstTable) {
  const std::string lacking = DefaultsWith("keybind_b = \"F\"\n", "");
  const std::string table = "# my own\n[mine]\nkeybind_b = \"Q\"\n";
  // The comment right above the header stays with its table, and the table's own keybind_b does
  // not count as the root's.
  EXPECT_EQ(Completed(lacking + table), lacking + "keybind_b = \"F\"\n" + table);
  EXPECT_EQ(Completed(lacking + "\n" + table), lacking + "\nkeybind_b = \"F\"\n" + table);
  EXPECT_EQ(Completed(Defaults() + table), Defaults() + table);
  EXPECT_EQ(Completed("[mine]\nx = 1"), Defaults() + "[mine]\nx = 1");
  // The byte order mark has to stay at the very start, so the defaults go between it and the
  // table. The player's CRLF is kept.
  EXPECT_EQ(Completed("\xEF\xBB\xBF[mine]\r\n"), "\xEF\xBB\xBF" + Defaults() + "[mine]\r\n");

  // The bracketed line inside the multi-line string is no header; the first real one is [[songs]].
  const std::string player =
      "log_level = \"warning\"\nsong.speed = 2\nnotes = \"\"\"\n[not a table]\n\"\"\"\n"
      "[[songs]]\nname = 'a'\n[songs.extra]\nkeybind_a = 'x'\n";
  const std::string completed = Completed(player);
  const toml::table root = toml::parse(completed);
  // The three beyond the defaults are song, from the dotted key, notes and songs; log_level is
  // among the 45.
  EXPECT_EQ(root.size(), 45u + 3);
  EXPECT_EQ(root["log_level"].value<std::string>(), "warning");
  EXPECT_EQ(root["keybind_a"].value<std::string>(), "D");
  EXPECT_EQ(root["songs"][0]["extra"]["keybind_a"].value<std::string>(), "x");
  // The text from the string's closing quotes to the end has to come through in one piece.
  EXPECT_TRUE(completed.ends_with("\"\"\"\n[[songs]]\nname = 'a'\n[songs.extra]\nkeybind_a = 'x'\n")) << completed;

  // Where the settings above the table could not be TOML, they go at the end as in a file without tables.
  EXPECT_EQ(Completed("[log_level]\nx = 1\n"), "[log_level]\nx = 1\n" + Defaults());
}

TEST_F(DefaultConfig, AFailureLeavesThePlayersFileValidAndIsLogged) {
  const std::string lacking = DefaultsWith("keybind_b = \"F\"\n", "");
  // Without a table the setting is appended, with one it is inserted, and both ways of writing are
  // swept.
  for (const std::string& table : {std::string(), std::string("[mine]\nx = 1\n")}) {
    const std::string existing = lacking + table;
    test::SweepFileFailures([&](test::FaultyRun& run) {
      test::WriteFile(file_, existing);
      const test::LogCapture log;
      run([&] { WriteDefaultConfig(file_); });
      // The old file or the complete one, with nothing in between, whichever operation fails.
      EXPECT_THAT(test::ReadFile(file_), testing::AnyOf(existing, lacking + "keybind_b = \"F\"\n" + table));
      EXPECT_EQ(log.Contains("were not written"), run.Faulted());
    });
  }
}

// The player's sl2.toml, which the game completes with the settings it lacks and must keep as it was otherwise.
CORRUPTION_ROW(GameSettingsFile,
               base::AsBytes(std::string_view("\xEF\xBB\xBFlog_level = \"warning\"\r\n"
                                              "# mine\nvsync=false\nkey = 'x'")),
               [](base::ByteSpan bytes) {
                 const test::TempFolder folder;
                 test::WriteFile(folder / "sl2.toml", bytes);
                 WriteDefaultConfig(folder / "sl2.toml");
                 // The sample has no table, so additions belong after its bytes, which mix line
                 // ends and stop without one.
                 return test::ReadFile(folder / "sl2.toml").starts_with(base::AsText(bytes));
               })

}  // namespace
}  // namespace sl2
