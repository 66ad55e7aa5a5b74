/*
 * Holds the German wording as rows found by their id, not their position, so their order is free
 * and a missing one falls back to English.
 */
#include "launcher/texts/tables.h"

namespace launcher {
namespace {

// clang-format off
constexpr TextRow kRows[] = {
    {Text::TabPlay, "Spielen"},
    {Text::TabAchievements, "Erfolge"},
    {Text::TabSettings, "Einstellungen"},
    {Text::Quit, "Beenden"},
    {Text::NotFoundNextTo, "%s wurde neben %s nicht gefunden."},
    {Text::CouldNotSaveOptions, "Die Optionen konnten nicht in %s gespeichert werden."},
};
// clang-format on

}  // namespace

std::span<const TextRow> GermanTexts() { return kRows; }

}  // namespace launcher
