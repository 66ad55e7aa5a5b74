/*
 * Holds the French wording as rows of id and text, which CompleteTable lays over the English ones;
 * an id without a row stays English.
 */
#include "launcher/texts/tables.h"

namespace launcher {
namespace {

// clang-format off
constexpr TextRow kRows[] = {
    {Text::TabPlay, "Jouer"},
    {Text::TabAchievements, "Succès"},
    {Text::TabSettings, "Paramètres"},
    {Text::Quit, "Quitter"},
    {Text::NotFoundNextTo, "%s est introuvable à côté de %s."},
    {Text::CouldNotSaveOptions, "Impossible d'enregistrer les options dans %s."},
};
// clang-format on

}  // namespace

std::span<const TextRow> FrenchTexts() { return kRows; }

}  // namespace launcher
