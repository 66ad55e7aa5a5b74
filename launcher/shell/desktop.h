#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct SDL_Window;

// What the launcher asks of the desktop: error boxes, file dialogs, the file manager and the browser.
namespace launcher {

// Logs the text and shows it in a message box, during which the watchdog does not count the blocked frame loop.
void ShowError(const std::string& text);

// Opens a file or a folder with its default program.
bool OpenWithShell(const std::filesystem::path& path);
void OpenUrl(const std::string& address);

struct FileFilter {
  std::string name;
  std::string pattern;  // extensions without their dots: "zip;toml"
};

// A page's file or folder dialog. The answer arrives on any thread, possibly after the page is gone, and waits here
// until the page takes it.
class ChosenPathSlot {
 public:
  void ChooseFile(SDL_Window* parent, FileFilter filter);
  void ChooseFolder(SDL_Window* parent);
  // The UTF-8 path chosen since the last call.
  [[nodiscard]] std::optional<std::string> Take();

 private:
  struct Answer {
    std::mutex mutex;
    std::optional<std::string> path;
  };

  void Choose(SDL_Window* parent, std::optional<FileFilter> filter);

  std::shared_ptr<Answer> answer_ = std::make_shared<Answer>();
};

class Desktop {
 public:
  using PathCallback = std::function<void(std::string path)>;

  virtual ~Desktop() = default;
  virtual void ShowErrorBox(const std::string& text) = 0;
  virtual bool Open(const std::string& pathOrAddress) = 0;
  // Chooses a folder when there is no filter. A cancelled dialog never calls back.
  virtual void ChoosePath(SDL_Window* parent, std::optional<FileFilter> filter, PathCallback chosen) = 0;
};

// Puts another desktop behind the functions above; null brings the real one back.
void ReplaceDesktop(Desktop* desktop);

}  // namespace launcher
