/*
 * Answers questions about the desktop through SDL and, for other programs' windows, through the X
 * server. Each such question opens its own XConnection, reads properties that the window manager
 * and the programs have set, and closes it again. When SDL doesn't run on X11 there is no
 * connection, root properties come back empty, and the answers are "no window" and false.
 */
#include "platform/desktop/desktop.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_video.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <locale.h>
#include <sys/utsname.h>
#include <wctype.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

// Xlib's macro would hide platform::Status.
#undef Status

namespace platform {
namespace {

// A connection of our own to the X server, for looking at other programs' windows. These may go at any moment, so
// errors about them are ignored while it is open.
class XConnection {
 public:
  XConnection() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // The other methods need a display. Their callers take windows only from RootProperty, which
    // gives none without one.
    if (driver && std::string_view(driver) == "x11") display_ = XOpenDisplay(nullptr);
    // Xlib's error handler belongs to the whole process, so the previous one is kept for the
    // destructor.
    if (display_) previousHandler_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XConnection() {
    if (!display_) return;
    // Closing still collects outstanding errors, so our handler has to stay until it is done.
    XCloseDisplay(display_);
    XSetErrorHandler(previousHandler_);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  std::vector<unsigned long> RootProperty(const char* name) const {
    return display_ ? Property(DefaultRootWindow(display_), name) : std::vector<unsigned long>();
  }

  std::uint32_t ProcessOf(Window window) const {
    // 0 stands for a window that doesn't name its process.
    const auto id = Property(window, "_NET_WM_PID");
    return id.empty() ? 0 : static_cast<std::uint32_t>(id.front());
  }

  bool IsMainWindow(Window window) const {
    XWindowAttributes attributes;
    Window owner = 0;
    // A window with a transient hint has an owner, such as a dialog. One that has vanished fails
    // the first call and doesn't count either.
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable ||
        XGetTransientForHint(display_, window, &owner)) {
      return false;
    }
    const Atom toolWindow = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_UTILITY", False);
    // A window without any type counts as a main window.
    return std::ranges::count(Property(window, "_NET_WM_WINDOW_TYPE"), toolWindow) == 0;
  }

  std::string ClassOf(Window window) const {
    XClassHint hint{};
    XGetClassHint(display_, window, &hint);
    // These free the strings only after the result has been copied from them.
    const XMemory name(hint.res_name, XFree), windowClass(hint.res_class, XFree);
    return hint.res_class ? hint.res_class : "";
  }

 private:
  using XMemory = std::unique_ptr<void, decltype(&XFree)>;

  std::vector<unsigned long> Property(Window window, const char* name) const {
    // Counted in units of 32 bits, so a list of windows is cut after 4096.
    constexpr long kMostItems = 4096;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, kMostItems, False, AnyPropertyType,
                       &type, &format, &count, &left, &data);
    const XMemory owner(data, XFree);
    // Xlib hands out 32-bit items as unsigned longs, even where those have 64 bits. Another
    // format, or a missing property with its format of 0, gives an empty list.
    std::vector<unsigned long> items(format == 32 ? count : 0);
    std::copy_n(reinterpret_cast<const unsigned long*>(data), items.size(), items.begin());
    return items;
  }

  Display* display_ = nullptr;
  XErrorHandler previousHandler_ = nullptr;
};

}  // namespace

std::string SystemVersion() {
  utsname system{};
  return uname(&system) == 0 ? std::string(system.sysname) + " " + system.release : "?";
}

std::string UppercaseText(std::string_view text) {
  // Made once and kept for the life of the process. If the system lacks it, the current locale
  // decides.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  std::string upper;
  const char* next = text.data();
  for (std::size_t left = text.size(); left > 0;) {
    const wint_t character = SDL_StepUTF8(&next, &left);
    // Also met at a zero byte inside the text, which ends the result there.
    if (character == 0) break;
    char bytes[4];
    // Each character becomes exactly one, so "ß" can't turn into "SS". Four bytes hold the longest
    // UTF-8 sequence.
    upper.append(bytes, SDL_UCS4ToUTF8(unicode ? towupper_l(character, unicode) : towupper(character), bytes));
  }
  return upper;
}

// The desktops have no such setting in common.
bool AnimationsWanted() { return true; }

// SDL would turn the signals into quit events, which a program that waits for another does not take.
void PrepareDesktopProcess() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

WorkArea ForegroundWorkArea() {
  const SDL_DisplayID display = SDL_GetPrimaryDisplay();
  SDL_Rect bounds{};
  SDL_GetDisplayUsableBounds(display, &bounds);
  const float scale = SDL_GetDisplayContentScale(display);
  // SDL reports a scale of 0 when it fails, which becomes 1.
  return {bounds.x, bounds.y, bounds.w, bounds.h, scale > 0 ? scale : 1};
}

std::string DescribeForeground() {
  const XConnection server;
  const auto active = server.RootProperty("_NET_ACTIVE_WINDOW");
  if (active.empty() || active.front() == 0) return "no window";
  std::error_code error;
  // For a window without a process id this looks up /proc/0, which fails, and the program is shown
  // as "?". The link of another user's process may be unreadable too.
  const auto program =
      std::filesystem::read_symlink("/proc/" + std::to_string(server.ProcessOf(active.front())) + "/exe", error);
  return (error ? "?" : program.filename().native()) + " (" + server.ClassOf(active.front()) + ")";
}

bool IsForeground(SDL_Window* window) { return SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS; }

void BringToFront(SDL_Window* window) { SDL_RaiseWindow(window); }

// The window manager decides that alone.
void YieldForeground() {}

void* HangProbe(SDL_Window*) { return nullptr; }

bool IsWindowHung(void*) { return false; }

bool ShowsMainWindow(std::uint32_t processId) {
  const XConnection server;
  return std::ranges::any_of(server.RootProperty("_NET_CLIENT_LIST"), [&](Window window) {
    // The cheaper test comes first, so other programs' windows cost one request for their process
    // id.
    return server.ProcessOf(window) == processId && server.IsMainWindow(window);
  });
}

void WaitForEndOrMessage(Process& process, std::chrono::milliseconds timeout) { process.Wait(timeout); }

}  // namespace platform
