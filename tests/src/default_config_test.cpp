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
  std::string Defaults() const {
    WriteDefaultConfig(folder_ / "defaults.toml");
    return test::ReadFile(folder_ / "defaults.toml");
  }

  std::string DefaultsWith(std::string_view text, std::string_view replacement) const {
    std::string defaults = Defaults();
    return defaults.replace(defaults.find(text), text.size(), replacement);
  }

  // What a run adds to a file.
  std::string Appended(const std::string& existing) const {
    test::WriteFile(file_, existing);
    WriteDefaultConfig(file_);
    const std::string completed = test::ReadFile(file_);
    EXPECT_TRUE(completed.starts_with(existing));
    WriteDefaultConfig(file_);
    EXPECT_EQ(test::ReadFile(file_), completed);
    return completed.substr(existing.size());
  }

  const test::TempFolder folder_;
  const std::filesystem::path file_ = folder_ / "sl2.toml";
};

TEST_F(DefaultConfig, IsPlainToml) {
  const std::string text = Defaults();
  EXPECT_THAT(text, testing::StartsWith("# SL2Vessik.exe runtime configuration, loaded at startup."));
  EXPECT_EQ(text.find_first_of("\r["), std::string::npos);
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  EXPECT_EQ(toml::parse(text).size(), 45u);
}

TEST_F(DefaultConfig, AppendsOnlyWhatIsMissingWithItsOwnComment) {
  EXPECT_EQ(Appended(Defaults()), "");
  EXPECT_EQ(Appended(""), Defaults());
  EXPECT_EQ(Appended(DefaultsWith("keybind_b = \"F\"\n", "")), "keybind_b = \"F\"\n");
  EXPECT_EQ(Appended(DefaultsWith("keybind_b =", " \tkeybind_b\t=")), "");
  EXPECT_EQ(Appended(DefaultsWith("keybind_b =", "keybind_bb =") + "# no line end"), "\nkeybind_b = \"F\"\n");
  EXPECT_EQ(Appended(DefaultsWith("lumabridge_ao_strength", "#lumabridge_ao_strength")),
            "# The ambient occlusion's strength, an exponent on its multiplier (1 = as computed).\n"
            "lumabridge_ao_strength = 1.5\n");
}

TEST_F(DefaultConfig, AFailureLeavesThePlayersFileValidAndIsLogged) {
  const std::string existing = DefaultsWith("keybind_b = \"F\"\n", "");
  test::SweepFileFailures([&](test::FaultyRun& run) {
    test::WriteFile(file_, existing);
    const test::LogCapture log;
    run([&] { WriteDefaultConfig(file_); });
    EXPECT_THAT(test::ReadFile(file_), testing::AnyOf(existing, existing + "keybind_b = \"F\"\n"));
    EXPECT_EQ(log.Contains("were not written"), run.Faulted());
  });
}

// The player's sl2.toml, which the game completes with the settings it lacks and must keep as it was otherwise.
CORRUPTION_ROW(GameSettingsFile,
               base::AsBytes(std::string_view("\xEF\xBB\xBFlog_level = \"warning\"\r\n"
                                              "# mine\nvsync=false\nkey = 'x'")),
               [](base::ByteSpan bytes) {
                 const test::TempFolder folder;
                 test::WriteFile(folder / "sl2.toml", bytes);
                 WriteDefaultConfig(folder / "sl2.toml");
                 return test::ReadFile(folder / "sl2.toml").starts_with(base::AsText(bytes));
               })

}  // namespace
}  // namespace sl2
