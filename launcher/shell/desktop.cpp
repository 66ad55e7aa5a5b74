/*
 * Sends message boxes, file dialogs and open requests through one replaceable Desktop pointer,
 * which starts at the SDL-backed implementation. A path dialog returns at once and answers later
 * through a callback; ChosenPathSlot parks that answer under a mutex until Take fetches it.
 * ReplaceDesktop changes the shared pointer without a lock and does not take ownership, so a
 * replacement must outlive its use.
 */
#include "launcher/shell/desktop.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_messagebox.h>

#include <cstdio>
#include <utility>

#include "launcher/shell/log.h"
#include "launcher/shell/product.h"
#include "launcher/shell/watchdog.h"
#include "platform/path.h"
#include "platform/system.h"

namespace launcher {
namespace {

// SDL reads the filter until it answers, so all of it lives as long as the dialog.
struct OpenDialog {
  Desktop::PathCallback chosen;
  FileFilter filter;
  SDL_DialogFileFilter sdlFilter{};

  static void SDLCALL Answered(void* userData, const char* const* paths, int /*filter*/) {
    // Takes back the ownership that ChoosePath gave up with new, so the dialog's data is freed on
    // every outcome.
    const std::unique_ptr<OpenDialog> dialog(static_cast<OpenDialog*>(userData));
    // SDL passes null after an error and an empty list after a cancel; neither calls back.
    if (paths && paths[0]) dialog->chosen(paths[0]);
  }
};

class SystemDesktop final : public Desktop {
 public:
  void ShowErrorBox(const std::string& text) override {
    if (!SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kLauncherName, text.c_str(), nullptr)) {
      std::fprintf(stderr, "%s: %s\n", kLauncherName, text.c_str());
    }
  }

  bool Open(const std::string& pathOrAddress) override { return platform::OpenWithShell(pathOrAddress); }

  void ChoosePath(SDL_Window* parent, std::optional<FileFilter> filter, PathCallback chosen) override {
    auto* dialog = new OpenDialog{std::move(chosen), filter.value_or(FileFilter())};
    if (filter) {
      // These pointers refer to strings inside the heap object, so they are set only after the
      // filter has moved there.
      dialog->sdlFilter = {dialog->filter.name.c_str(), dialog->filter.pattern.c_str()};
      SDL_ShowOpenFileDialog(OpenDialog::Answered, dialog, parent, &dialog->sdlFilter, 1, nullptr, false);
    } else {
      SDL_ShowOpenFolderDialog(OpenDialog::Answered, dialog, parent, nullptr, false);
    }
  }
};

SystemDesktop systemDesktop;
Desktop* desktop = &systemDesktop;

}  // namespace

void ReplaceDesktop(Desktop* replacement) { desktop = replacement ? replacement : &systemDesktop; }

void ShowError(const std::string& text) {
  LogLine("error shown: %s", text.c_str());
  // The earlier state is kept and put back, so an error shown during another modal phase does not
  // end that phase.
  const bool wasModal = SetModal(true);
  desktop->ShowErrorBox(text);
  // Otherwise the time that the box was open would count as a stall until the loop comes round.
  Heartbeat();
  SetModal(wasModal);
}

bool OpenWithShell(const std::filesystem::path& path) { return desktop->Open(platform::ToUtf8(path)); }

void OpenUrl(const std::string& address) { desktop->Open(address); }

void ChosenPathSlot::ChooseFile(SDL_Window* parent, FileFilter filter) { Choose(parent, std::move(filter)); }

void ChosenPathSlot::ChooseFolder(SDL_Window* parent) { Choose(parent, std::nullopt); }

void ChosenPathSlot::Choose(SDL_Window* parent, std::optional<FileFilter> filter) {
  // The callback holds its own share of the answer, not the slot, so it may run after the slot is
  // destroyed. A later choice replaces one not yet taken.
  desktop->ChoosePath(parent, std::move(filter), [answer = answer_](std::string path) {
    const std::lock_guard lock(answer->mutex);
    answer->path = std::move(path);
  });
}

std::optional<std::string> ChosenPathSlot::Take() {
  const std::lock_guard lock(answer_->mutex);
  return std::exchange(answer_->path, std::nullopt);
}

}  // namespace launcher
