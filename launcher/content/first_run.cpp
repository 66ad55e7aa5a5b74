/*
 * Leads the set-up from a chosen disc image to a running copy. PollFirstRun hands a path from the
 * file dialog to StartIsoCheck, later moves the finished check into isoResult, and feeds the speed
 * meter while a copy runs. Iso() derives its state from the task and that result. StartExtraction
 * reads the result without testing it, so it may be called only once a check has delivered one.
 */
#include "launcher/content/first_run.h"

#include "launcher/content/game_folders.h"
#include "launcher/content/size_texts.h"
#include "launcher/shell/app.h"
#include "launcher/shell/log.h"
#include "platform/path.h"

namespace launcher {
namespace {

// 64 << 20 is 67,108,864 bytes, which must be free on top of the listing's total.
constexpr uint64_t kSpaceMargin = 64 << 20;

}  // namespace

IsoState FirstRun::Iso() const {
  if (isoTask.Running()) return IsoState::Checking;
  if (!isoResult) return IsoState::Waiting;
  return isoResult->code == IsoCheck::Code::Supported ? IsoState::Valid : IsoState::Rejected;
}

bool FirstRun::Busy() const { return isoTask.Running() || extraction.Progress().state == ExtractionState::Running; }

void App::GoToFirstRunStep(FirstRunStep step) {
  firstRunStep = step;
  setup.focusWanted = true;
}

void App::StartIsoCheck(std::string_view path) {
  // A path that arrives on another step, or while a check still runs, is dropped.
  if (firstRunStep != FirstRunStep::IsoFile || setup.isoTask.Running()) return;
  const std::filesystem::path image = platform::ToPath(path);
  setup.spaceRefusal.clear();
  setup.isoResult.reset();
  setup.checkingName = platform::ToUtf8(image.filename());
  setup.isoTask.Start(CheckIso, image);
}

void App::BrowseForIso() { setup.chosenPath.ChooseFile(window, {Tr(Text::DiscImageFilter), "iso"}); }

void App::StartExtraction() {
  const IsoCheck& iso = *setup.isoResult;
  const uint64_t free = FreeDiskSpace(launcherFolder);
  const uint64_t needed = iso.listing.totalBytes + kSpaceMargin;
  // A free space of 0 means unknown, and the copy is then tried rather than refused.
  if (free != 0 && free < needed) {
    setup.spaceRefusal = Format(Text::NotEnoughSpace, FormatGigabytes(needed), FormatGigabytes(free));
    return;
  }
  setup.spaceRefusal.clear();
  // A new meter, since the old one holds the byte count and the time of an earlier run.
  setup.speed = {};
  setup.extraction.Start(iso.path, iso.listing, launcherFolder / kGameDataFolderName);
  GoToFirstRunStep(FirstRunStep::Installation);
}

void App::PollFirstRun() {
  if (const auto path = setup.chosenPath.Take()) StartIsoCheck(*path);
  if (auto result = setup.isoTask.Poll([](const char* reason) { LogLine("the ISO check failed: %s", reason); })) {
    setup.isoResult = std::move(result);
    setup.focusWanted = true;
  }
  if (const ExtractionProgress progress = setup.extraction.Progress(); progress.state == ExtractionState::Running) {
    setup.speed.Sample(std::chrono::steady_clock::now(), progress.bytesDone);
  }
}

}  // namespace launcher
