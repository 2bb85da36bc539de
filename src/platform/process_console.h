// The console the program was started with. On Windows text goes to the console as UTF-8
// (the code page 437 pictures of the closing text, names in any script), and the reader
// closes a console window the system opened only for it (started from the Start menu or
// a file's "Open with"), so a reader started that way shows its window alone and, having
// no console, no set-up screen. Elsewhere there is nothing to do.
#pragma once

void PrepareConsole(bool closeWindowMadeForUs);
