/*
 * Holds the Italian wording as static rows, so the returned span and the text pointers copied from
 * it stay valid while the program runs.
 */
#include "launcher/texts/tables.h"

namespace launcher {
namespace {

// clang-format off
constexpr TextRow kRows[] = {
    {Text::TabPlay, "Gioca"},
    {Text::TabAchievements, "Obiettivi"},
    {Text::TabSettings, "Impostazioni"},
    {Text::Quit, "Esci"},
    {Text::NotFoundNextTo, "%s non trovato accanto a %s."},
    {Text::CouldNotSaveOptions, "Impossibile salvare le opzioni in %s."},
};
// clang-format on

}  // namespace

std::span<const TextRow> ItalianTexts() { return kRows; }

}  // namespace launcher
