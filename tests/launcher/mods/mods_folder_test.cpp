/*
 * Runs pack reading, switching, adding and removing on real files under a temporary root, then
 * compares results, enabled.txt and folder contents with the exact state expected. An Installation
 * gives a test its own root, and inside a sweep each run builds a new one, so no state passes
 * between runs. Setup is done before the run callback and checks after it, so only the operation
 * under test is exposed to file failures. ReadModPacks must come before a switch or a removal,
 * because both take its list and an index into it.
 */
#include <gmock/gmock.h>

#include "launcher/mods/pack_addition.h"
#include "launcher/mods/pack_removal.h"
#include "launcher/mods/pack_texts.h"
#include "tests/launcher/mods/pack_maker.h"
#include "tests/support/corruption.h"
#include "tests/support/failure_sweep.h"

namespace launcher {
namespace {

using namespace test;
using enum ModPackAddResult;
using ::testing::ElementsAre;

struct Installation {
  // The version is part of the file's path as well as its content, so a mix of two versions shows
  // in a tree comparison: version 1 has files/v1/song.mid, version 2 has files/v2/song.mid.
  static Tree Pack(const std::string& id, const std::string& version = "1") {
    return {{"mod.toml", Descriptor(id, "version = " + version)}, {"files/v" + version + "/song.mid", version}};
  }
  void Install(const std::string& id) const { WriteTree(mods / id, Pack(id)); }
  std::string Enabled() const { return ReadFile(mods / "enabled.txt"); }
  // The Mods folder may not exist before the first pack is added; that counts as an empty tree.
  Tree Contents() const { return exists(mods) ? ReadTree(mods) : Tree(); }
  ModPackAdd Add(std::string_view path, bool replace = false) const {
    return ModPackAddTask(root.Path(), root / path, replace);
  }
  // The upper-case extension also checks that archives are recognised whatever the case of their
  // suffix.
  ModPackAdd AddZip(const std::string& bytes) const {
    WriteFile(root / "pack.ZIP", bytes);
    return Add("pack.ZIP");
  }

  // Must stay declared before mods, which is initialised from it.
  const TempFolder root;
  const std::filesystem::path mods = ModsFolder(root.Path());
};

constexpr std::string_view kOddToml =
    "  # note = 1\r\nid=a=b\r\nname = My Pack\nversion = 1\nversion = 1.2#beta\nno value\nempty =\n"
    "quoted = \"a \\\"b\\\"\\n\\r\" # c\nopen = \"x y\\\n[table]\nlate = 1";

// Traced through the text: id is split at its first equals sign, an unquoted value ends at a space
// or a #, and the second version replaces the first. A line without an equals sign is skipped. In
// quotes, \n becomes a line break, while the unknown escape \r only loses its backslash. The
// unclosed value keeps its last backslash, and late is left out because it follows [table].
TEST(ModToml, TakesTheKeysBeforeTheFirstTable) {
  EXPECT_EQ(ParseModToml(kOddToml), (ModToml{{"id", "a=b"},
                                             {"name", "My"},
                                             {"version", "1.2"},
                                             {"empty", ""},
                                             {"quoted", "a \"b\"\nr"},
                                             {"open", "x y\\"}}));
}

CORRUPTION_ROW(ModToml, base::AsBytes(kOddToml),
               [](base::ByteSpan bytes) { return !ParseModToml(base::AsText(bytes)).empty(); })

TEST(ModsFolder, SaysWhatKeepsEachPackFromBeingOn) {
  // Rows add keys after this text and rely on the last value of a repeated key winning, as with
  // format = 2 in row c.
  const std::string toml = Descriptor("x");
  const struct {
    const char* folder;
    Tree files;
    // The rows are in the order the reading must give, which ignores case: c comes before D.
    const char* condition;
  } packs[] = {
      {"#a", {{"mod.toml", toml}}, Tr(Text::ModBadFolderName)},
      {"_b", {{"mod.toml", "format = 1\nid = x"}}, Tr(Text::ModNoManifest)},
      {"c", {{"mod.toml", toml + "format = 2"}}, "Made for a newer launcher (format 2)."},
      {"D", {{"mod.toml", toml + "title_id = \"5D4E0711 \""}}, "Made for another game (5D4E0711 )."},
      {"e", {{"mod.toml", toml}, {"files/a.part12", ""}, {"patches/notes", ""}}, Tr(Text::ModHasNoFiles)},
      {"f", {{"mod.toml", toml}, {"patches/s/a.delta", "text"}}, "Broken: s\\a is not a patch."},
      {"g",
       {{"mod.toml", toml}, {"patches/a.delta", SamplePatch().replace(48, 8, U64(0x400000001))}},
       "Broken: a would be larger than 16 GB."},
      {"h",
       {{"mod.toml", toml}, {"patches/absent.delta", SamplePatch()}},
       "Made for other game files: your absent is not the one it needs."},
      {"i",
       {{"MOD.TOML", "\xEF\xBB\xBF" + toml + "title_id = 0x5d4e0711\ndescription = no\ndescription_en = Fine"},
        {"Files/a", ""}},
       "Fine"},
  };
  const Installation game;
  WriteFile(game.root / "assets/default.xex", "");
  for (const auto& pack : packs) WriteTree(game.mods / pack.folder, pack.files);
  // A folder with this prefix is an addition's working copy, so it must not be listed; the size
  // check below would fail if it were.
  game.Install(".adding x");
  // The byte order mark, the carriage return and the spaces around h must not become part of a
  // folder name.
  WriteFile(game.mods / "enabled.txt", "\xEF\xBB\xBFi\r\n h \ngone\n");

  const ModPacks read = ReadModPacks(game.root.Path());
  ASSERT_EQ(read.packs.size(), std::size(packs));
  for (size_t i = 0; i < read.packs.size(); ++i) EXPECT_EQ(PackCondition(read.packs[i]).text, packs[i].condition);
  // Only h is reported: it has a folder but cannot be on. The name gone has no folder and is
  // dropped from the file without a report.
  EXPECT_THAT(read.switchedOff, ElementsAre("h"));
  EXPECT_EQ(game.Enabled(), kEnabledHeading + "i\n");
}

TEST(ModsFolder, NoFailureOfAReadingOrASwitchTurnsAnotherPackOff) {
  SweepFileFailures([](FaultyRun& run) {
    const Installation game;
    for (const char* id : {"a", "B", "c"}) game.Install(id);
    WriteFile(game.mods / "enabled.txt", "B\na\n");
    bool switched = false;
    run([&] {
      // The list is sorted without regard to case as a, B, c, so index 2 is c.
      ModPacks packs = ReadModPacks(game.root.Path());
      switched = SetModPackOn(game.root.Path(), packs, 2, true);
    });
    // A switch that succeeds writes the file in list order under the heading; one that fails must
    // leave the old text byte for byte, with B and a still on.
    EXPECT_EQ(game.Enabled(), switched ? kEnabledHeading + "a\nB\nc\n" : "B\na\n");
    EXPECT_TRUE(switched || run.Faulted());
  });
}

// An empty message in a row stands for NotAMod, any other for Failed. One root serves all the
// rows, since each must leave nothing there but the archive itself. The name with \xC0\xAF is not
// valid UTF-8, so its four bytes, two of them from é, are shown as four question marks.
// Descriptors in two folders, or two levels down, do not make a pack, and an id must be usable as
// a folder name that does not clash with enabled.txt.
TEST(PackAddition, RefusesWhatIsNoSoundPackAndLeavesNothing) {
  const auto with = [](const std::string& name) { return MakeZip({{"mod.toml", Descriptor("x")}, {name, "DATA"}}); };
  const auto named = [](const std::string& id) { return MakeZip({{"mod.toml", Descriptor(id)}}); };
  const std::string sound = with("files/a");
  const std::string refused = "a name in the archive Windows cannot take: ";
  const std::pair<std::string, std::string> cases[] = {
      {with("../../evil"), refused + "../../evil"},
      {with("files\\..\\..\\evil"), refused + "files/../../evil"},
      {with("/evil"), refused + "/evil"},
      {with("C:evil"), refused + "C:evil"},
      {with("files/Con .x"), refused + "files/Con .x"},
      {with("é\n"), refused + "é?"},
      {with("é\xC0\xAF"), refused + "????"},
      {std::string(sound).replace(sound.find("DATA"), 1, "X"), "damaged zip archive (CRC): files/a"},
      {std::string(sound).replace(sound.rfind("PK\1\2") + 24, 1, "\5"), "damaged zip archive: files/a"},
      {"text", "not a zip archive"},
      {MakeZip({{"a/mod.toml", Descriptor("a")}, {"b/mod.toml", Descriptor("b")}}), ""},
      {MakeZip({{"a/b/mod.toml", Descriptor("a")}}), ""},
      {named(".."), ""},
      {named("a/b"), ""},
      {named("nul"), ""},
      {named("Enabled.TXT"), ""},
      {named(std::string(65, 'a')), ""},
  };
  const Installation game;
  for (const auto& [archive, message] : cases) {
    const ModPackAdd added = game.AddZip(archive);
    EXPECT_EQ(added.message, message);
    EXPECT_EQ(added.result, message.empty() ? NotAMod : Failed) << message << added.id;
    EXPECT_EQ(ReadTree(game.root.Path()), (Tree{{"pack.ZIP", archive}})) << message;
  }
}

TEST(PackAddition, RefusesAnArchiveThatNeedsMoreSpaceThanIsFree) {
  test::ZipFiles files(32'768, {"files/a", ""});
  files.emplace_back("mod.toml", Descriptor("x"));
  std::string archive = MakeZip(files);
  // Every file but the descriptor claims 2 GiB: 64 TiB in all.
  const size_t descriptor = archive.rfind("PK\1\2");
  // The descriptor was added last, so its central record is the last one and ends the loop. Byte
  // 27 of a record is the top byte of the little-endian uncompressed size, and 0x80 there makes
  // 0x80000000, or 2 GiB.
  for (size_t header = archive.find("PK\1\2"); header < descriptor; header = archive.find("PK\1\2", header + 1)) {
    archive[header + 27] = '\x80';
  }

  const Installation game;
  const ModPackAdd added = game.AddZip(archive);
  EXPECT_EQ(added.result, Failed);
  // 32,768 files of 2,048 MB make 67,108,864 MB; the expected figure is 64 MB above that.
  EXPECT_TRUE(added.message.starts_with("not enough free space: 67108928 MB needed, ")) << added.message;
  EXPECT_EQ(game.Contents(), Tree());
}

TEST(PackAddition, FindsThePackAndMindsWhatIsInstalled) {
  const Installation game;
  // The pack may sit one folder down. What lies beside that folder, here readme, is not installed,
  // and the installed folder is named after the id z, not after top.
  EXPECT_EQ(game.AddZip(MakeZip({{"readme", ""}, {"top/", ""}, {"top/MOD.toml", Descriptor("z")}})).result, Added);
  EXPECT_EQ(game.Contents(), (Tree{{"z/MOD.toml", Descriptor("z")}}));

  WriteTree(game.root / "outer/inner", game.Pack("x"));
  EXPECT_EQ(game.Add("outer").result, Added);
  EXPECT_EQ(ReadTree(game.mods / "x"), game.Pack("x"));
  EXPECT_EQ(game.Add("outer/inner/mod.toml").installedVersion, "1");
  // Adding an installed pack from its own folder must not destroy the source; it gives Added, not
  // Replaced.
  EXPECT_EQ(game.Add("userdata/Mods/x", true).result, Added);
  // Folder x now holds a pack with another id, which even a permitted replacement must not
  // overwrite.
  WriteFile(game.mods / "x/mod.toml", Descriptor("another"));
  EXPECT_EQ(game.Add("outer", true).result, OtherMod);
  WriteFile(game.root / "pack.7z", "");
  EXPECT_EQ(game.Add("pack.7z").result, NotAZip);

  const Tree before = game.Contents();
  // This descriptor makes the whole root the pack's folder, and the root contains the Mods folder
  // it would be copied to.
  WriteFile(game.root / "mod.toml", Descriptor("around"));
  EXPECT_EQ(game.Add("mod.toml").message, "the pack's folder cannot be copied into itself");
  EXPECT_EQ(game.Contents(), before);
}

TEST(PackAddition, AFailedReplacementLeavesTheOldPackWhole) {
  const Tree next = Installation::Pack("x", "2");
  for (const char* source : {"next", "next.zip"}) {
    SweepFileFailures([&](FaultyRun& run) {
      const Installation game;
      game.Install("x");
      WriteTree(game.root / "next", next);
      WriteFile(game.root / "next.zip", MakeZip({next.begin(), next.end()}));
      ModPackAdd added;
      run([&] { added = game.Add(source, true); });
      EXPECT_EQ(ReadTree(game.mods / "x"), added.result == Replaced ? next : game.Pack("x"));
      // Anything but Replaced needs a failure to excuse it, and Added is wrong even then, because
      // x was already installed.
      EXPECT_TRUE(added.result == Replaced || (run.Faulted() && added.result != Added));
      EXPECT_FALSE(exists(game.mods / ".adding x"));
    });
  }
}

TEST(PackRemoval, LeavesThePackWholeAndOnOrGoneAndOff) {
  SweepFileFailures([](FaultyRun& run) {
    const Installation game;
    for (const char* id : {"a", "b"}) game.Install(id);
    WriteFile(game.mods / "enabled.txt", "a\nb\n");
    const Tree before = game.Contents();
    ModPacks packs = ReadModPacks(game.root.Path());
    ModPackRemoval removal;
    run([&] { removal = RemoveModPack(game.root.Path(), packs, 0); });
    // NotDeleted promises that nothing changed, neither on disk nor in the list in memory. The
    // return ends this run only.
    if (removal.code == ModPackRemoval::Code::NotDeleted) {
      EXPECT_EQ(game.Contents(), before);
      EXPECT_EQ(CountPacksOn(packs), 2u);
      return;
    }
    EXPECT_EQ(game.Enabled(), kEnabledHeading + "b\n");
    EXPECT_EQ(exists(game.mods / ".removing a"), removal.code == ModPackRemoval::Code::FileLeft);
    // Once a has left the list, index 0 is b. This second removal must also clear a left-over
    // .removing a, or the last tree check fails.
    EXPECT_EQ(RemoveModPack(game.root.Path(), packs, 0).code, ModPackRemoval::Code::Deleted);
    EXPECT_EQ(game.Contents(), (Tree{{"enabled.txt", kEnabledHeading}}));
  });
}

}  // namespace
}  // namespace launcher
