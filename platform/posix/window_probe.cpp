/*
 * Finds, photographs and operates another program's window through the X server. Each operation
 * opens its own Connection and closes it on return, and a WindowProbe keeps only the window's id.
 * The window can vanish at any time, so errors are swallowed and show up as empty results.
 */
#include "platform/window_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

// A connection of its own, on which the errors about windows that have just gone are ignored.
class Connection {
 public:
  // Xlib has one error handler for the whole process, so connections must end in the reverse order
  // of their start for the right one to come back.
  Connection() : formerHandler_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
  ~Connection() {
    // Closing sends what is still queued and can bring in late errors, so the former handler
    // returns only afterwards.
    if (display_) XCloseDisplay(display_);
    XSetErrorHandler(formerHandler_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  operator Display*() const { return display_; }
  [[nodiscard]] Window Root() const { return DefaultRootWindow(display_); }
  [[nodiscard]] Atom Named(const char* name) const { return XInternAtom(display_, name, False); }

  template <typename Item>
  [[nodiscard]] std::vector<Item> Property(Window window, const char* name) const {
    // Counted in units of 32 bits, so at most 16,384 bytes are read.
    constexpr long kMostWords = 4096;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, window, Named(name), 0, kMostWords, False, AnyPropertyType, &type, &format, &count,
                       &remaining, &data);
    if (!data) return {};
    // Xlib delivers 32-bit properties as an array of long, so Item must be as wide as long for
    // those, and char for text.
    std::vector<Item> items(reinterpret_cast<Item*>(data), reinterpret_cast<Item*>(data) + count);
    XFree(data);
    return items;
  }

 private:
  Display* display_ = XOpenDisplay(nullptr);
  XErrorHandler formerHandler_;
};

}  // namespace

std::optional<WindowProbe> WindowProbe::Find(std::optional<uint32_t> processId, const std::string& title) {
  const Connection x;
  if (!x) return std::nullopt;
  for (const Window window : x.Property<Window>(x.Root(), "_NET_CLIENT_LIST")) {
    const auto owner = x.Property<unsigned long>(window, "_NET_WM_PID");
    const auto name = x.Property<char>(window, "WM_NAME");
    // A window that doesn't tell its process passes on its title alone.
    if ((!processId || owner.empty() || owner[0] == *processId) && std::string(name.begin(), name.end()) == title) {
      return WindowProbe(window);
    }
  }
  return std::nullopt;
}

WindowPicture WindowProbe::Capture() const {
  const Connection x;
  XWindowAttributes window{};
  if (!x || !XGetWindowAttributes(x, window_, &window)) return {};
  XImage* image = XGetImage(x, window_, 0, 0, window.width, window.height, AllPlanes, ZPixmap);
  if (!image) return {};

  WindowPicture picture{window.width, window.height};
  for (int row = 0; row < picture.height; ++row) {
    for (int column = 0; column < picture.width; ++column) {
      // Keeps the low 24 bits, dropping whatever the server has above the colour.
      picture.pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return picture;
}

void WindowProbe::PressKey(const std::string& key) const {
  const Connection x;
  if (!x) return;
  XEvent event{};
  event.xkey.window = window_;
  event.xkey.root = x.Root();
  event.xkey.same_screen = True;
  event.xkey.keycode = XKeysymToKeycode(x, XStringToKeysym(key.c_str()));
  // A press at the very time of a release would be taken for the key repeating.
  constexpr Time kMillisecondsApart = 100;
  static Time time = 0;
  for (const int type : {KeyPress, KeyRelease}) {
    event.type = type;
    // Advances before each event and persists between calls: the first key gets 100 and 200, the
    // next 300 and 400.
    event.xkey.time = time += kMillisecondsApart;
    XSendEvent(x, window_, False, KeyPressMask | KeyReleaseMask, &event);
  }
}

void WindowProbe::Close() const {
  const Connection x;
  if (!x) return;
  XEvent event{};
  event.xclient = {.type = ClientMessage, .window = window_, .message_type = x.Named("WM_PROTOCOLS"), .format = 32};
  // Asks the program to close the window itself, so it can still save or refuse.
  event.xclient.data.l[0] = static_cast<long>(x.Named("WM_DELETE_WINDOW"));
  XSendEvent(x, window_, False, NoEventMask, &event);
}

}  // namespace platform
