/*
 * Draws the notes of chosen releases as one column. ReleaseHistory asks ListedReleases which ones
 * to show, writes a caption line for each and has its Markdown parsed into blocks and drawn. The
 * drawing functions return the height they used and their callers add these up to place what comes
 * next, so a gap left out of a returned height would make later parts overlap. Nothing is kept
 * between calls, and the listed pointers lead into the app's last update check, so they must not
 * outlive it.
 */
#include "launcher/updates/release_history.h"

#include <chrono>
#include <cstdio>

#include "launcher/shell/app.h"
#include "launcher/shell/product.h"
#include "launcher/texts/dates.h"
#include "launcher/ui/ui.h"
#include "launcher/updates/release_notes.h"

namespace launcher {
namespace {

using ui::Scaled;

constexpr TextStyle kReleaseLine{Font::SemiBold, 14};
constexpr TextStyle kNotesBody{Font::Regular, 15};
constexpr TextStyle kHeadingChip{Font::Bold, 12, 0.08f};
constexpr float kNotesLineStep = 1.45f;
constexpr Color kHeadingColors[] = {color::kAccent, color::kBlue, color::kSoftDanger, color::kWarning};

// Each of the drawing functions here returns the height that it used.

float DrawHeading(const std::string& heading, Color tint, ImVec2 position, float width) {
  const float padding = Scaled(9);
  const std::string text = ui::Uppercase(heading);
  // A long heading is cut so that the chip, with its padding on both sides, stays within the
  // width.
  const float textWidth = std::min(ui::TextWidth(kHeadingChip, text), width - 2 * padding);
  const Rect chip = Rect::At(position, {textWidth + 2 * padding, ui::LineHeight(kHeadingChip) + Scaled(6)});
  ui::FillRect(chip, ui::WithAlpha(tint, 0.16f), 4);
  ui::DrawText(kHeadingChip, {chip.x0 + padding, chip.y0}, tint, ui::Ellipsize(kHeadingChip, text, textWidth),
               chip.Height());
  return chip.Height() + Scaled(10);
}

float DrawBlock(const NotesBlock& block, Color tint, ImVec2 position, float width) {
  const bool item = block.kind == NotesBlock::Kind::Item;
  const bool quote = block.kind == NotesBlock::Kind::Quote;
  // Before scaling, items at levels 0, 1 and 3 are indented by 18, 36 and 72.
  const float indent = Scaled(item ? (block.level + 1) * 18 : quote ? 14 : 0);
  const float height = ui::DrawWrappedText(kNotesBody, position + ImVec2(indent, 0), width - indent, kNotesLineStep,
                                           color::kBody, block.text);
  if (item) {
    // The bullet sits 10 units left of the text and 15 * 1.45 / 2 = 10.9 units down, level with
    // the middle of the item's first line.
    const ImVec2 bullet = position + ImVec2(indent - Scaled(10), Scaled(kNotesBody.size * kNotesLineStep / 2));
    ImGui::GetWindowDrawList()->AddCircleFilled(bullet, Scaled(2.5f), block.level == 0 ? tint : color::kMuted);
  }
  // The bar follows the text because its height is known only once the text is wrapped.
  if (quote) ui::FillRect(Rect::At(position, {Scaled(3), height}).Grown(0, -Scaled(2)), color::kBorder, 1.5f);
  return height + Scaled(8);
}

float DrawReleaseNotes(std::string_view notes, ImVec2 position, float width) {
  float height = 0;
  size_t headings = 0;
  Color tint = kHeadingColors[0];
  for (const NotesBlock& block : ParseReleaseNotes(notes)) {
    if (block.kind == NotesBlock::Kind::Heading) {
      // Headings take the four colours in turn, so the fifth has the first one again. The tint
      // stays for the top-level bullets up to the next heading.
      tint = kHeadingColors[headings++ % std::size(kHeadingColors)];
      if (height > 0) height += Scaled(10);
      height += DrawHeading(block.text, tint, position + ImVec2(0, height), width);
    } else {
      height += DrawBlock(block, tint, position + ImVec2(0, height), width);
    }
  }
  return height;
}

std::vector<const Release*> ListedReleases(const App& app, const Version& current) {
  std::vector<const Release*> listed;
  const std::optional<UpdateCheck>& check = app.updates.updateCheck;
  if (!check) return listed;
  for (const Release& release : check->releases) {
    const bool wanted = app.settings.launcher_beta_updates || !release.prerelease;
    if (wanted && CompareVersions(current, release.version)) listed.push_back(&release);
  }
  // With nothing newer to show, the running version's own notes are listed, even those of a
  // prerelease while beta updates are off.
  if (const Release* own = check->FindRelease(current); own && listed.empty()) listed.push_back(own);
  return listed;
}

Text NothingListedText(const App& app) {
  if (app.updateUrl.empty()) return Text::UpdatesUnavailable;
  return app.updates.updateCheckTask.Running() ? Text::UpdateChecking : Text::CheckToSeeReleaseNotes;
}

}  // namespace

float ReleaseHistory(const App& app, ImVec2 position, float width) {
  const Version current = ParseVersion(kReleaseVersion);
  const std::vector<const Release*> releases = ListedReleases(app, current);
  if (releases.empty()) {
    return ui::DrawWrappedText(kNotesBody, position, width, 1.5f, color::kSecondary, Tr(NothingListedText(app)));
  }

  float height = 0;
  for (const Release* release : releases) {
    if (height > 0) height += Scaled(18);
    // Only the fallback entry, the running version itself, gets the plain caption.
    const Text caption = CompareVersions(current, release->version) ? Text::WhatsNewCaption : Text::ReleaseNotesCaption;
    const std::string line = Format(caption, release->tag) + " · " + ReleaseDate(*release);
    ui::DrawText(kReleaseLine, position + ImVec2(0, height), color::kSecondary,
                 ui::Ellipsize(kReleaseLine, line, width));
    height += ui::LineHeight(kReleaseLine) + Scaled(12);
    height += DrawReleaseNotes(release->notes, position + ImVec2(0, height), width);
  }
  return height;
}

std::string ReleaseDate(const Release& release) {
  using namespace std::chrono;
  int y, m, d, h, min, s;
  if (std::sscanf(release.published.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &m, &d, &h, &min, &s) != 6) {
    // Text without all six numbers is cut to its first ten characters, the length of a date less
    // the terminating zero that std::size counts.
    return release.published.substr(0, std::size("2024-12-31") - 1);
  }
  // The time is taken as UTC. The "Z" that ends "2024-12-31T10:20:30Z" is simply not read.
  const sys_seconds time = sys_days(year(y) / m / d) + hours(h) + minutes(min) + seconds(s);
  return FormatDate(FileTimeFromUnix(time.time_since_epoch().count()), ActiveLanguage());
}

}  // namespace launcher
