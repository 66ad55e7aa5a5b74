/*
 * Builds the tables that name a controller's inputs on a guitar and on drums, with a badge for
 * each, in every launcher language. InEveryLanguage sends the rows of kWordings through
 * GuitarTable or DrumTable when that kind is first asked for. Pick then chooses by the language's
 * position, and callers get a view of the table, not a copy. InputNamesOf goes by instrument and
 * active language, and FindInputName looks up one control in the result.
 */
#include "launcher/controls/input_names.h"

#include <algorithm>
#include <array>

namespace launcher {
namespace {

// The rows of kWordings fill this by position. As the fields share one type, two texts in the
// wrong order still compile, and a text left out at the end becomes a null pointer.
struct Wording {
  const char *frets, *strumAndEffects, *menus;
  const char *greenFret, *redFret, *yellowFret, *blueFret, *orangeFret;
  const char *strumUp, *strumDown, *whammy, *whammyBadge;
  const char *dpadUp, *dpadDown, *rightStick;
  const char *pads, *kickAndOverdrive;
  const char *redPad, *yellowPad, *bluePad, *greenPad;
  const char *kick, *kickBadge;
};

// In the order of kLanguages, and line by line as above.
// clang-format off
constexpr std::array<Wording, kLanguages.size()> kWordings = {{
    {"Guitar · Frets", "Guitar · Strum and effects", "Menus",
     "Green fret", "Red fret", "Yellow fret", "Blue fret", "Orange fret",
     "Strum up", "Strum down", "Whammy bar", "WHAM",
     "D-pad up", "D-pad down", "Right stick",
     "Drums · Pads", "Drums · Kick and Overdrive",
     "Red pad", "Yellow pad", "Blue pad", "Green pad",
     "Kick pedal", "KICK"},
    {"Gitarre · Bünde", "Gitarre · Anschlag und Effekte", "Menüs",
     "Grüner Bund", "Roter Bund", "Gelber Bund", "Blauer Bund", "Oranger Bund",
     "Anschlag hoch", "Anschlag runter", "Whammy-Hebel", "WHAM",
     "Steuerkreuz hoch", "Steuerkreuz runter", "Rechter Stick",
     "Schlagzeug · Pads", "Schlagzeug · Bass und Overdrive",
     "Rotes Pad", "Gelbes Pad", "Blaues Pad", "Grünes Pad",
     "Bassdrum-Pedal", "BASS"},
    {"Guitare · Frettes", "Guitare · Grattage et effets", "Menus",
     "Frette verte", "Frette rouge", "Frette jaune", "Frette bleue", "Frette orange",
     "Grattage haut", "Grattage bas", "Levier de vibrato", "VIBR",
     "Croix haut", "Croix bas", "Stick droit",
     "Batterie · Pads", "Batterie · Grosse caisse et Overdrive",
     "Pad rouge", "Pad jaune", "Pad bleu", "Pad vert",
     "Pédale de grosse caisse", "GC"},
    {"Guitarra · Trastes", "Guitarra · Rasgueo y efectos", "Menús",
     "Traste verde", "Traste rojo", "Traste amarillo", "Traste azul", "Traste naranja",
     "Rasgueo arriba", "Rasgueo abajo", "Palanca de trémolo", "TRÉM",
     "Cruceta arriba", "Cruceta abajo", "Stick derecho",
     "Batería · Pads", "Batería · Bombo y Overdrive",
     "Pad rojo", "Pad amarillo", "Pad azul", "Pad verde",
     "Pedal del bombo", "BOMBO"},
    {"Chitarra · Tasti", "Chitarra · Plettro ed effetti", "Menu",
     "Tasto verde", "Tasto rosso", "Tasto giallo", "Tasto blu", "Tasto arancione",
     "Plettrata su", "Plettrata giù", "Leva del vibrato", "VIBR",
     "Croce su", "Croce giù", "Levetta destra",
     "Batteria · Pad", "Batteria · Cassa e Overdrive",
     "Pad rosso", "Pad giallo", "Pad blu", "Pad verde",
     "Pedale della cassa", "CASSA"},
}};
// clang-format on

constexpr InputBadge ColorBadge(ui::Color fill) { return {"", fill, 0xFF100E0E}; }
constexpr InputBadge TextBadge(const char* text, ui::Color ink = color::kBody) { return {text, color::kTrack, ink}; }

// The bytes run alpha, blue, green, red from the top: kRed has its large value, D9, in the lowest
// byte, and kBlue has D6 two bytes higher.
constexpr InputBadge kGreen = ColorBadge(0xFF5FAE3F);
constexpr InputBadge kRed = ColorBadge(0xFF3A44D9);
constexpr InputBadge kYellow = ColorBadge(0xFF47C5E8);
constexpr InputBadge kBlue = ColorBadge(0xFFD6823E);
constexpr InputBadge kOrange = ColorBadge(0xFF358AEB);

// Both instruments use this entry and the next. Their wording is the same in each language, so
// they take nothing from Wording.
constexpr InputName kOverdrive{Control::Back, TextBadge("OD", 0xFFF5D38F), "Overdrive"};
constexpr InputName kStart{Control::Start, TextBadge("START"), "Start"};

using Table = std::vector<InputGroup>;
using TablesByLanguage = std::array<Table, kLanguages.size()>;

// The frets run from green to orange, which puts Y before X. Strum and whammy also carry a pad
// control as their second name.
Table GuitarTable(const Wording& words) {
  return {
      {words.frets,
       {{Control::A, kGreen, words.greenFret},
        {Control::B, kRed, words.redFret},
        {Control::Y, kYellow, words.yellowFret},
        {Control::X, kBlue, words.blueFret},
        {Control::LeftShoulder, kOrange, words.orangeFret}}},
      {words.strumAndEffects,
       {{Control::DpadUp, TextBadge("↑"), words.strumUp, words.dpadUp},
        {Control::DpadDown, TextBadge("↓"), words.strumDown, words.dpadDown},
        {Control::RightStickRight, TextBadge(words.whammyBadge), words.whammy, words.rightStick},
        kOverdrive}},
      {words.menus, {kStart}},
  };
}

// The same controls mean other things here: A is the green pad and comes last, and LeftShoulder,
// the orange fret on a guitar, is the kick.
Table DrumTable(const Wording& words) {
  return {
      {words.pads,
       {{Control::B, kRed, words.redPad},
        {Control::Y, kYellow, words.yellowPad},
        {Control::X, kBlue, words.bluePad},
        {Control::A, kGreen, words.greenPad}}},
      {words.kickAndOverdrive, {{Control::LeftShoulder, TextBadge(words.kickBadge), words.kick}, kOverdrive}},
      {words.menus,
       {{Control::DpadUp, TextBadge("↑"), words.dpadUp, words.dpadUp},
        {Control::DpadDown, TextBadge("↓"), words.dpadDown, words.dpadDown},
        kStart}},
  };
}

TablesByLanguage InEveryLanguage(Table (*make)(const Wording&)) {
  TablesByLanguage tables;
  std::ranges::transform(kWordings, tables.begin(), make);
  return tables;
}

const Table& Pick(const TablesByLanguage& tables, Language language) {
  // The index is the position in kLanguages, not the enumerator's value: a language at position 2
  // gets the table made from the third row.
  const auto found = std::ranges::find(kLanguages, language);
  return found == kLanguages.end() ? tables.front() : tables[found - kLanguages.begin()];
}

}  // namespace

InputNames GuitarInputNames(Language language) {
  // Static because the returned span does not own the table: a local one would be gone before the
  // caller read it. All languages are built at the first call, so a change of language builds
  // nothing.
  static const TablesByLanguage tables = InEveryLanguage(GuitarTable);
  return Pick(tables, language);
}

InputNames DrumInputNames(Language language) {
  static const TablesByLanguage tables = InEveryLanguage(DrumTable);
  return Pick(tables, language);
}

InputNames InputNamesOf(InstrumentPart part) {
  if (part == InstrumentPart::Vocals) return {};
  // A part other than vocals and drums gets the guitar's names.
  return part == InstrumentPart::Drums ? DrumInputNames(ActiveLanguage()) : GuitarInputNames(ActiveLanguage());
}

const InputName* FindInputName(InputNames names, Control control) {
  for (const InputGroup& group : names) {
    // The pointer goes into the table itself, so it lasts as long as that. RightStickRight is the
    // whammy bar on a guitar and gives null on drums.
    const auto found = std::ranges::find(group.inputs, control, &InputName::control);
    if (found != group.inputs.end()) return &*found;
  }
  return nullptr;
}

}  // namespace launcher
