/*
 * Keeps the prose of two manual pages in constant arrays of title and text, and hands each array
 * out as a span. Callers get views, not copies: the arrays and their literals last for the whole
 * run, so a span may be kept. Neighbouring literals are joined with nothing between them, so a
 * line that goes on with a sentence needs the blank before its closing quote, and a paragraph ends
 * only at two newlines in a row.
 */
#include "desktop/manual_text.h"

namespace {

// One section of three paragraphs. The literals holding a lone newline make the blank lines
// between them: the text before each already ends in a newline, and without both the paragraphs
// would run together.
constexpr ManualSection kReaderDescription[] = {
    {"DESCRIPTION",
     "vkmag reads VK magazines: illustrated electronic magazines with background music, "
     "first made for a DOS reader. Every page, link, song, lens effect and corner animation "
     "is shown as that reader showed it, in a resizable window with sharp scaling and "
     "fullscreen.\n"
     "\n"
     "The magazine is a folder holding vk_nerol.dat, a data folder of loose files, or both; "
     "it can be named as the folder or as its vk_nerol.dat, as a file manager passes it. "
     "With no magazine named and none in the current folder, an installed vkmag opens the "
     "sample magazine installed with it.\n"
     "\n"
     "When standard input and output are a terminal, the sound set-up screen comes first: "
     "the arrows change its fields, Enter starts, Esc quits."},
};

// The times given are passes divided by 60: 40 / 60 is about 0.67 s for the exit button, 19 / 60
// about 0.32 s for Esc. They are plain text, so a change to the reader's timing, keys or exit
// statuses must be carried over here by hand.
constexpr ManualSection kReaderSections[] = {
    {"MOUSE AND KEYS",
     "The buttons of the bar: help, music, menu, back, anim and exit (press exit twice to "
     "leave, the second press within 40 passes: two thirds of a second at 60 passes a "
     "second). A left click on a link follows it; on the left or right half of the page it "
     "turns the page; the right button goes back.\n"
     "\n"
     "F1 to F4 choose a song, F5 silences it. The arrows turn pages, Backspace goes back, "
     "Esc twice leaves: the second Esc within 19 passes, about a third of a second (the "
     "exit button lights while a second one would still count).\n"
     "\n"
     "Alt+Enter toggles fullscreen. Alt+S saves an exact 640x480 PNG screenshot and prints "
     "where. Ctrl+Q, Alt+F4 and the window's close button end the run at once."},
    {"HEADLESS SCRIPTS",
     "vkmag --headless --script FILE runs the reader with no window and no audio device on "
     "a virtual clock: the same magazine, script and switches give the same frames, bit for "
     "bit. Each line of the script is FRAME EVENT [ARGS]; the events are move X Y, down and "
     "up left or right, click left or right, key NAME, shot PATH and close. The README "
     "gives the whole format."},
    {"FILES",
     "$XDG_CONFIG_HOME/vkmag/vkmag.ini (or ~/.config/vkmag/vkmag.ini): the settings "
     "remembered between runs; the command line overrides them.\n"
     "\n"
     "share/vkmag/sampler/vk_nerol.dat under the installation prefix: the sample magazine."},
    {"EXIT STATUS",
     "0 after a normal run or a deliberate quit of the sound set-up; 1 when the display, "
     "the mouse or the sound device cannot be set up, or when the magazine or an entry of "
     "it is missing or damaged (named on standard error); 2 for a bad option or script."},
    {"SEE ALSO", "vkmag-tool(1)"},
};

constexpr ManualSection kToolDescription[] = {
    {"DESCRIPTION",
     "vkmag-tool makes, inspects and exports VK magazines: it packs and unpacks their "
     "archives, builds their pictures, fonts and documents, checks that a magazine holds "
     "everything the reader asks for, draws its pages and exports it as a web edition.\n"
     "\n"
     "Every command answers -h and --help with its usage on standard output."},
};

constexpr ManualSection kToolSections[] = {
    {"EXIT STATUS",
     "0 when the command did its work; 1 when it failed (what failed is named on standard "
     "error, and no partial output is left behind); 2 for a bad command line."},
    {"SEE ALSO", "vkmag(1)"},
};

}  // namespace

// The span takes its length from the array's type, one section here and five in the next, so a
// section added above needs no count changed.
std::span<const ManualSection> ReaderDescription() {
  return kReaderDescription;
}
std::span<const ManualSection> ReaderSections() {
  return kReaderSections;
}
std::span<const ManualSection> ToolDescription() {
  return kToolDescription;
}
std::span<const ManualSection> ToolSections() {
  return kToolSections;
}
