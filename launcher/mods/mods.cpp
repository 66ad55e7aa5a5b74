// What the player asks of the mod packs, and what follows when the background work ends.

#include <cinttypes>
#include <utility>

#include "launcher/content/game_folders.h"
#include "launcher/mods/pack_removal.h"
#include "launcher/mods/pack_texts.h"
#include "launcher/shell/app.h"
#include "launcher/shell/task_wait.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

std::string NameOfFolder(const Mods& mods, const std::string& folder) {
  const std::optional<size_t> index = mods.modPacks ? FindModPack(*mods.modPacks, folder) : std::nullopt;
  return index ? ShownName(mods.modPacks->packs[*index]) : folder;
}

// Needs a held list and an index within it, which SwitchModPack and SwitchOnPrepared check first.
// The false result keeps the latter from announcing success over the error.
[[nodiscard]] bool WriteSwitch(App& app, size_t index, bool on) {
  ModPacks& packs = *app.mods.modPacks;
  const bool written = SetModPackOn(app.launcherFolder, packs, index, on);
  LogLine("mod pack %s: %s%s", packs.packs[index].folder.c_str(), on ? "on" : "off",
          written ? "" : ": enabled.txt not written, the switch put back");
  if (written) return true;
  app.mods.SayError(Tr(Text::ModSwitchNotSaved));
  if (packs.incomplete) app.StartModPacksScan();  // so that the next try can succeed
  return false;
}

// SwitchModPack comes here instead of writing the switch. The pack goes on later, in
// SwitchOnPrepared, after the work has ended and the folder has been read again.
void StartPreparation(App& app, const ModPack& pack) {
  Mods& mods = app.mods;
  if (mods.Preparing()) return mods.SayError(Tr(Text::AnotherModPreparing));
  const uint64_t free = FreeDiskSpace(mods.modPacks->modsFolder / platform::ToPath(pack.folder));
  // A free space of 0 doesn't count as a full disk here but lets the work start. With 300 bytes to
  // write, 299 free is refused and 300 free goes on.
  if (free != 0 && free < pack.bytesToWrite) {
    mods.SayError(Format(Text::ModNotEnoughSpace, FormatBytes(pack.bytesToWrite), FormatBytes(free)));
    LogLine("mod pack %s: not prepared, %" PRIu64 " bytes to write and %" PRIu64 " free", pack.folder.c_str(),
            pack.bytesToWrite, free);
    return;
  }
  LogLine("mod pack %s: preparing (%" PRIu64 " bytes to write)", pack.folder.c_str(), pack.bytesToWrite);
  mods.modPackPreparation.Start(app.launcherFolder, pack.folder);
  // Lets TakePreparation notice the end even when the work finishes between two polls, and handle
  // it once.
  mods.awaitingPreparation = true;
}

// However it ended, it may have made results or found a game file to differ, so the folder is read again.
void TakePreparation(App& app) {
  Mods& mods = app.mods;
  if (!mods.awaitingPreparation) return;
  const ModPackPreparationStatus status = mods.modPackPreparation.Status();
  if (status.Running()) return;
  mods.awaitingPreparation = false;

  if (status.state == PreparationState::Done) {
    LogLine("mod pack %s: prepared in %.1f s", status.pack.c_str(), status.elapsedSeconds);
    mods.prepared = status;
  } else if (status.state == PreparationState::Failed) {
    const std::string reason = PreparationFailure(status);
    LogLine("mod pack %s: not prepared, %s", status.pack.c_str(), reason.c_str());
    mods.SayError(Format(Text::ModNotPrepared, NameOfFolder(mods, status.pack), reason));
  }
  app.StartModPacksScan();
}

// The exchange empties `prepared`, so one preparation is acted on by one reading. A pack that this
// reading doesn't list is dropped without a message.
void SwitchOnPrepared(App& app) {
  Mods& mods = app.mods;
  const std::optional<ModPackPreparationStatus> status = std::exchange(mods.prepared, std::nullopt);
  const std::optional<size_t> index = status ? FindModPack(*mods.modPacks, status->pack) : std::nullopt;
  if (!index) return;
  const ModPack& pack = mods.modPacks->packs[*index];
  if (pack.state != ModPackState::Ready) {
    mods.SayError(Format(Text::ModNotPrepared, ShownName(pack), PackCondition(pack).text));
  } else if (WriteSwitch(app, *index, true)) {
    mods.Say(Format(Text::ModPrepared, NameOfFolder(mods, status->pack), FormatSeconds(status->elapsedSeconds)));
  }
}

// After what is said already, since that is often the cause: a pack was replaced.
void ReportSwitchedOff(Mods& mods) {
  std::string names;
  for (const std::string& folder : mods.modPacks->switchedOff) {
    LogLine("mod pack %s: switched off until it is prepared again", folder.c_str());
    names += (names.empty() ? "" : ", ") + NameOfFolder(mods, folder);
  }
  if (names.empty()) return;
  const std::string notice = Format(Text::ModSwitchedOff, names);
  if (mods.modPacksMessage.empty()) return mods.SayError(notice);
  // Appending leaves the error flag as it was. The test of the ending keeps a second reading that
  // finds the same packs from repeating the notice.
  if (!mods.modPacksMessage.ends_with(notice)) mods.modPacksMessage += ' ' + notice;
}

void TakeReading(App& app) {
  Mods& mods = app.mods;
  if (!mods.modPacksTask.Running()) return;
  std::optional<ModPacks> packs = mods.modPacksTask.Poll([&](const char* reason) {
    LogLine("mod packs: the folder could not be read, %s", reason);
    mods.SayError(reason);
  });
  if (mods.modPacksTask.Running()) return;

  // A failed reading gives an empty list marked incomplete rather than the old one; the mark makes
  // WriteSwitch ask for another reading when a switch can't be saved.
  mods.modPacks = std::move(packs).value_or(ModPacks{.modsFolder = ModsFolder(app.launcherFolder), .incomplete = true});
  // A reading overtaken by a request may predate the change behind it. If a preparation ends while
  // reading 1 runs, modPacksScanAgain is set; reading 1 is taken but leaves `prepared` alone, and
  // reading 2 switches the pack on.
  const bool outdated = std::exchange(mods.modPacksScanAgain, false);
  if (!outdated) SwitchOnPrepared(app);
  ReportSwitchedOff(mods);
  // Last, because StartModPacksScan can replace the held list on the spot, and with it the
  // switchedOff names that ReportSwitchedOff needs.
  if (outdated) app.StartModPacksScan();
}

void ReportAddition(App& app, const ModPackAdd& added) {
  Mods& mods = app.mods;
  const std::string name = InUiLanguage(added.names, added.name);
  const std::string_view fileName = FileNameOf(mods.modPackAddPath);
  switch (added.result) {
    case ModPackAddResult::Added: return mods.Say(Format(Text::ModAdded, name));
    case ModPackAddResult::Replaced: return mods.Say(Format(Text::ModReplaced, name, ShownVersion(added.version)));
    case ModPackAddResult::AskReplace:
      // modPackAddPath may change before the player answers, so the answer carries its own copy. A
      // yes runs the whole addition again, this time with leave to replace.
      return app.Confirm(
          Format(Text::ReplaceModTitle, name),
          Format(Text::ReplaceModBody, ShownVersion(added.installedVersion), ShownVersion(added.version)),
          Tr(Text::Replace), [&app, path = mods.modPackAddPath] { app.StartModPackAdd(path, true); });
    case ModPackAddResult::OtherMod: return mods.SayError(Format(Text::ModFolderTaken, added.id));
    case ModPackAddResult::NotAMod: return mods.SayError(Format(Text::NotAMod, fileName));
    case ModPackAddResult::NotAZip: return mods.SayError(Format(Text::ModNotAZip, fileName));
    case ModPackAddResult::Failed:
      LogLine("mod packs: not added, %s", added.message.c_str());
      return mods.SayError(Format(Text::ModNotAdded, added.message));
  }
}

void TakeAddition(App& app) {
  // Poll passes the reason of a throw to the callback. The record built from it keeps the default
  // result, Failed, so it is reported like a failure the task returned itself.
  std::optional<ModPackAdd> thrown;
  const std::optional<ModPackAdd> added =
      app.mods.modPackAddTask.Poll([&](const char* reason) { thrown = ModPackAdd{.message = reason}; });
  if (!added && !thrown) return;
  ReportAddition(app, added ? *added : *thrown);
  app.StartModPacksScan();
}

}  // namespace

// Requests made during a reading share one flag, so three of them lead to one more reading.
// Without a Mods folder no task starts: the list becomes empty at once, and a finished preparation
// is forgotten, having no pack left to switch on.
void App::StartModPacksScan() {
  mods.modPacksScanAsked = true;
  if (mods.modPacksTask.Running()) {
    mods.modPacksScanAgain = true;
  } else if (const std::filesystem::path folder = ModsFolder(launcherFolder); !platform::Exists(folder)) {
    mods.modPacks = ModPacks{.modsFolder = folder};
    mods.prepared.reset();
  } else {
    mods.modPacksTask.Start(ReadModPacks, launcherFolder);
  }
}

void App::PollModPacks() {
  if (const std::optional<std::string> path = mods.modPackChosenPath.Take()) StartModPackAdd(*path, false);
  TakePreparation(*this);
  TakeReading(*this);
  TakeAddition(*this);
}

void App::StartModPackAdd(const std::string& path, bool replace) {
  // Ahead of the assignment to modPackAddPath below, since ReportAddition takes the running
  // addition's file name from there.
  if (mods.modPackAddTask.Running()) return;
  if (mods.Preparing()) return mods.SayError(Tr(Text::AnotherModPreparing));
  mods.Say({});
  mods.modPackAddPath = path;
  LogLine("mod packs: adding %s%s", path.c_str(), replace ? ", replacing the one installed" : "");
  mods.modPackAddTask.Start(ModPackAddTask, launcherFolder, platform::ToPath(path), replace);
}

// Switching off works in every state, so an unusable pack can still be taken out of the enabled
// list. Switching on writes at once for Ready and prepares first for NeedsPreparing; in the other
// states it just clears the message.
void App::SwitchModPack(size_t index, bool on) {
  if (!mods.modPacks || index >= mods.modPacks->packs.size() || mods.ListInFlux()) return;
  mods.Say({});
  const ModPack& pack = mods.modPacks->packs[index];
  if (on && pack.state == ModPackState::NeedsPreparing) return StartPreparation(*this, pack);
  if (!on || pack.state == ModPackState::Ready) (void)WriteSwitch(*this, index, on);
}

void App::DeleteModPack(size_t index) {
  if (!mods.modPacks || index >= mods.modPacks->packs.size() || mods.ListInFlux() || mods.Preparing()) return;
  // Copied, since RemoveModPack erases the entry and the index may then mean the next pack or
  // none.
  const std::string folder = mods.modPacks->packs[index].folder;
  const std::string name = ShownName(mods.modPacks->packs[index]);
  const ModPackRemoval removal = RemoveModPack(launcherFolder, *mods.modPacks, index);
  switch (removal.code) {
    case ModPackRemoval::Code::Deleted:
      LogLine("mod pack %s: deleted", folder.c_str());
      mods.Say(Format(Text::ModDeleted, name));
      break;
    // The pack is off the list although part of it is still on the disk, under the name
    // RemoveModPack gave it; the next removal tries those remains again.
    case ModPackRemoval::Code::FileLeft:
      LogLine("mod pack %s: deleted from the list, %s left", folder.c_str(), removal.message.c_str());
      mods.SayError(Format(Text::ModPartlyDeleted, name, WithBackslashes(removal.message)));
      break;
    case ModPackRemoval::Code::NotDeleted:
      LogLine("mod pack %s: not deleted, %s", folder.c_str(), removal.message.c_str());
      mods.SayError(Format(Text::ModNotDeleted, name));
      break;
  }
  StartModPacksScan();
}

// The reading and the addition are waited for, while a preparation is told to stop.
void App::WaitForModPacks() {
  WaitForTask("the Mods folder's reading", mods.modPacksTask);
  WaitForTask("a mod pack's addition", mods.modPackAddTask);
  if (!mods.Preparing()) return;
  LogLine("closing: a mod pack's preparation cancelled");
  mods.modPackPreparation.Cancel();
}

}  // namespace launcher
