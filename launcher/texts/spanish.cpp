/*
 * Holds the Spanish wording; the rows are copied by id over the English table, so a later row with
 * the same id would win.
 */
#include "launcher/texts/tables.h"

namespace launcher {
namespace {

// clang-format off
constexpr TextRow kRows[] = {
    {Text::TabPlay, "Jugar"},
    {Text::TabAchievements, "Logros"},
    {Text::TabSettings, "Ajustes"},
    {Text::Quit, "Salir"},
    {Text::NotFoundNextTo, "No se encontró %s junto a %s."},
    {Text::CouldNotSaveOptions, "No se pudieron guardar las opciones en %s."},
};
// clang-format on

}  // namespace

std::span<const TextRow> SpanishTexts() { return kRows; }

}  // namespace launcher
