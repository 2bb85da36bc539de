// The window manager's close button, as an X client sees it: WM_DELETE_WINDOW sent to the
// window. Kept apart so Xlib's macros stay out of the tests.
#pragma once

#include <string>

// `window` is the decimal id xdotool prints. False when there is no display.
bool SendWindowClose(const std::string& window);
