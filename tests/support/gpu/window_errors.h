#pragma once

namespace test {

// A window manager destroys the frame of a window that it lets go (one hidden, closed or leaving fullscreen) while
// the window's own events may still lead the SDK to ask about that frame. Under X11 the error of such a request
// would end the program, so from the first call on, errors about windows that are gone are ignored, as window
// managers themselves do; every other error still ends it. Nothing to do on Windows.
void IgnoreErrorsOfGoneWindows();

}  // namespace test
