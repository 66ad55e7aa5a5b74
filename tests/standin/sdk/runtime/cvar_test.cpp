/*
 * Checks how named flags get values from text, the command line, the environment and files, and
 * how key binds take their keys from the same configuration. The fixture ties four variables to
 * flags, so tests can look at the variables or ask by name. Where sources compete they are applied
 * strongest first, and a later one leaves alone what an earlier one has set.
 */
#include <gmock/gmock.h>
#include <rex/cvar.h>
#include <rex/ui/keybinds.h>

#include "platform/path.h"
#include "tests/support/corruption.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_flag.h"

namespace rex::cvar {
namespace {

class Flags : public testing::Test {
 protected:
  bool Load(std::string_view text) {
    test::WriteFile(file_, text);
    return LoadConfig(file_);
  }

  bool boolean_ = false;
  int32_t integer_ = 7;
  double real_ = 0.85;
  std::string text_ = "default";
  // Declared after the variables, whose values at this point become the flags' defaults, and so
  // destroyed before them.
  const FlagRegistrar flags_[4] = {
      {"boolean", boolean_, "", ""}, {"integer", integer_, "", ""}, {"real", real_, "", ""}, {"text", text_, "", ""}};
  const test::TempFolder folder_;
  const std::filesystem::path file_ = folder_ / "flags.toml";
};

TEST_F(Flags, ParseByTheirTypesRules) {
  // The rows share their flags, so a refused text shows the value that an earlier row left. TRUE
  // is accepted but means false, integers take a leading number as in -12x, and reals must be
  // numbers throughout. 2147483648 is one more than an int32_t holds.
  const struct {
    const char *flag, *text;
    bool accepted;
    const char* value;
  } cases[] = {
      {"boolean", "yes", true, "true"},
      {"boolean", "TRUE", true, "false"},
      {"boolean", "1", true, "true"},
      {"integer", "-12x", true, "-12"},
      {"integer", "x", false, "-12"},
      {"integer", "+1", false, "-12"},
      {"integer", "2147483648", false, "-12"},
      {"real", "1.5x", false, "0.850000"},
      {"real", "", false, "0.850000"},
      {"real", "2e1", true, "20.000000"},
      {"text", "", true, ""},
      {"nothing", "1", false, ""},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(SetFlagByName(row.flag, row.text), row.accepted) << row.flag << "=" << row.text;
    EXPECT_EQ(GetFlagByName(row.flag), row.value) << row.flag << "=" << row.text;
  }
  EXPECT_EQ(Query<int>("integer"), -12);
  EXPECT_EQ(FindFlag("real")->defaultText, "0.850000");
}

TEST_F(Flags, CommandLineWinsOverEnvironmentWhichWinsOverFiles) {
  const test::ScopedEnvironment integer("REX_INTEGER", "2"), text("REX_TEXT", "environment");
  const std::string arguments[] = {"--integer=1", "song.mid", "--boolean"};
  EXPECT_THAT(Init(arguments), testing::ElementsAre("song.mid"));
  ApplyEnvironment();
  // The file has a value for each flag, but only real is still free to take it. The second real
  // belongs to a table and is no flag, and the unknown key does not fail the load.
  EXPECT_TRUE(
      Load("integer = 3\r\ntext = 'file'\r\nreal = 4\r\nboolean = false\r\nunknown = 1\r\n[table]\r\nreal = 5\r\n"));
  EXPECT_EQ(std::tie(boolean_, integer_, real_, text_), std::tuple(true, 1, 4.0, "environment"));
}

TEST_F(Flags, AMalformedFileIsNamedAndChangesNothing) {
  const test::LogCapture log;
  EXPECT_FALSE(Load("integer = 3\ntext = 'open\n"));
  EXPECT_EQ(integer_, 7);
  EXPECT_THAT(log.Text(LogLevel::Error), testing::HasSubstr(platform::ToUtf8(file_) + " is not used: line 2"));
}

TEST_F(Flags, ASecondFlagOfTheSameNameLeavesTheFirstAlone) {
  // A 7 below can come from the first flag alone, which has to outlast the second one's
  // destruction.
  int32_t rival = 0;
  { const FlagRegistrar second("integer", rival, "", ""); }
  EXPECT_EQ(GetFlagByName("integer"), "7");
}

TEST_F(Flags, ABindTakesTheKeysThatWereConfiguredBeforeItExisted) {
  int presses = 0;
  // The text waits until the bind registers, then replaces its default F1. Key names match
  // regardless of case, as f2 shows.
  EXPECT_TRUE(Load("bind_test = 'f2, Space'"));
  ui::RegisterBind(
      "bind_test", "F1", "", [&] { ++presses; }, /*forDevelopers=*/true);
  EXPECT_FALSE(ui::DispatchKey("F1"));
  EXPECT_TRUE(ui::DispatchKey("F2"));
  EXPECT_TRUE(ui::DispatchKey("Space"));
  {
    const test::ScopedFlag off("debug_hotkeys", "false");
    EXPECT_FALSE(ui::DispatchKey("F2"));
  }
  // The bind refers to presses, a local, so it has to go before the test returns.
  ui::UnregisterBind("bind_test");
  EXPECT_FALSE(ui::DispatchKey("F2"));
  EXPECT_EQ(presses, 2);
}

// sl2.toml and the launcher's sl2_options.toml, as the game reads them.
CORRUPTION_ROW(FlagsFile, base::AsBytes(R"(# written by the launcher
boolean = true
integer = -12
real = 2.5e-1
text = "a \"quoted\" \u00E9 path\\"
unknown = 'literal'
list = [1, 2]
[table]
inner = 1
)"),
               [](base::ByteSpan bytes) {
                 // Flags, folder and file are made anew for each call, so nothing carries over to
                 // the next.
                 bool boolean = false;
                 int32_t integer = 0;
                 double real = 0;
                 std::string text;
                 const FlagRegistrar flags[4] = {{"boolean", boolean, "", ""},
                                                 {"integer", integer, "", ""},
                                                 {"real", real, "", ""},
                                                 {"text", text, "", ""}};
                 const test::TempFolder folder;
                 test::WriteFile(folder / "sl2_options.toml", bytes);
                 return LoadConfig(folder / "sl2_options.toml");
               })

}  // namespace
}  // namespace rex::cvar
