/*
 * Fills the app's information panel with a title, a heading, a help text and a list of tips that
 * suit the device. The functions for the controller, keyboard and microphone gather their tips in
 * the order of display, and Show then translates the topic and hands everything to App::ShowInfo.
 */
#include "launcher/controls/tips.h"

#include "base/text.h"
#include "launcher/shell/app.h"
#include "launcher/texts/option_texts.h"

namespace launcher {
namespace {

// Holds text identifiers, not strings, so the topics can be constants and are translated only when
// shown.
struct Topic {
  Text kind;
  Text heading;
  Text help;
};

constexpr Topic kGuitar{Text::GuitarKind, Text::GuitarHeading, Text::GuitarHelp};
constexpr Topic kDrumKit{Text::DrumKitKind, Text::DrumKitHeading, Text::DrumKitHelp};
constexpr Topic kGamepad{Text::ControllerKind, Text::ControllerHeading, Text::ControllerHelp};
constexpr Topic kSinger{Text::ControllerKind, Text::SingerHeading, Text::SingerHelp};
constexpr Topic kKeyboard{Text::KeyboardKind, Text::KeyboardHeading, Text::KeyboardHelp};
constexpr Topic kMicrophone{Text::MicrophoneKind, Text::MicrophoneHeading, Text::MicrophoneHelp};

using Tips = std::vector<std::string>;

void Add(Tips& tips, std::initializer_list<Text> texts) {
  for (const Text text : texts) tips.emplace_back(Tr(text));
}

// A translation may have its title in capitals.
std::string WithoutShouting(std::string_view title) {
  // Everything after the first character is compared with its upper case form: "GUITAR" becomes
  // "Guitar", while "Guitar" stays as it is. The size test comes first because substr(1) throws on
  // an empty title.
  if (title.size() < 2 || title.substr(1) != base::AsciiUpper(title.substr(1))) return std::string(title);
  return title.front() + base::AsciiLower(title.substr(1));
}

void Show(App& app, const Topic& topic, Tips tips) {
  app.ShowInfo(WithoutShouting(Tr(topic.kind)), Tr(topic.heading), Tr(topic.help), std::move(tips));
}

// The order decides when several tests hold: guitar goes before drums, and drums before singing.
// The reference stays valid, as the topics are constants of the file.
const Topic& TopicOf(const Controller& controller) {
  if (controller.IsGuitar()) return kGuitar;
  if (controller.PlaysDrums()) return kDrumKit;
  return controller.Sings() ? kSinger : kGamepad;
}

}  // namespace

// The drum tips exclude those on whammy and tilt, and a singer who doesn't play drums gets
// neither. A controller that passes none of the four tests gets the instrument, strum switch,
// whammy and tilt tips, in that order.
void ShowControllerTips(App& app, const Controller& controller) {
  Tips tips;
  if (!controller.IsInstrument()) Add(tips, {Text::InstrumentTip});
  if (controller.PlaysDrums()) {
    Add(tips, {Text::DrumKitTip, Text::AssignmentsPerController, Text::DpadAndSticksTip});
  } else if (!controller.Sings()) {
    if (!controller.IsGuitar()) Add(tips, {Text::StrumSwitchTip});
    Add(tips, {Text::WhammyTip, Text::TiltTip});
  }
  Show(app, TopicOf(controller), std::move(tips));
}

void ShowKeyboardTips(App& app) {
  Tips tips;
  Add(tips, {Text::InstrumentTip});
  if (app.settings.KeyboardIsDrums()) Add(tips, {Text::DrumKitTip});
  if (app.settings.KeyboardSings()) Add(tips, {Text::LayoutTip});
  Add(tips, {Text::PlayWithKeyboardHelp});
  // This help comes from the game's option texts and not from a Text, so it can't go through Add.
  tips.emplace_back(GameOptionTexts().strumOnFretHelp);
  Add(tips, {Text::EscapeTip, Text::ClearKeyTip});
  Show(app, kKeyboard, std::move(tips));
}

void ShowMicrophoneTips(App& app) {
  Tips tips;
  Add(tips, {Text::MicrophoneLevelTip, Text::MicrophoneChannelTip, Text::MicrophonePrivacyTip});
  Show(app, kMicrophone, std::move(tips));
}

}  // namespace launcher
