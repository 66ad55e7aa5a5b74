/*
 * Puts a filter in front of Xlib's process-wide error handler: BadWindow errors are dropped, and
 * other errors go on to the handler that stood there before.
 */
#include "tests/support/gpu/window_errors.h"

#include <X11/Xlib.h>

namespace test {
namespace {

XErrorHandler formerHandler = nullptr;

int IgnoringGoneWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return formerHandler ? formerHandler(display, error) : 0;
}

}  // namespace

void IgnoreErrorsOfGoneWindows() {
  static const bool installed = [] {
    formerHandler = XSetErrorHandler(IgnoringGoneWindows);
    return true;
  }();
  (void)installed;
}

}  // namespace test
