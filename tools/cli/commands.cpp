/*
 * Keeps the table of the tool's commands and the two ways to reach it: the whole list in table
 * order, or one row found by its name. A row joins the name typed on the command line to a
 * one-line summary, a usage text and the function that does the work, so a caller can print help
 * or run a command without knowing the commands one by one. The table is constant and lives as
 * long as the program, which is why both functions can hand out views of it instead of copies. A
 * new command needs a row here and a Run function declared where this code can see it.
 */
#include "cli/commands.h"

#include <cstring>

namespace {

// The values in a row follow the order of ToolCommand's fields: name, summary, usage, function.
// Usage texts that span several lines are neighbouring literals which the language joins, so the
// commas matter: without the one after a summary, summary and usage would become a single string.
// Lines within a usage text end in \n but the last does not, so whoever prints it adds the final
// newline. The options and limits named in these texts are written by hand; when a Run function
// changes what it accepts, its text here has to be changed as well.
const ToolCommand kCommands[] = {
    {"pack", "build an archive from files", "vkmag-tool pack ARCHIVE FILE...", RunPack},
    {"list", "show the entries of an archive", "vkmag-tool list ARCHIVE", RunList},
    {"extract", "write an archive's entries out as files",
     "vkmag-tool extract ARCHIVE [NAME...] [-C DIR]", RunExtract},
    {"verify", "read and unpack every entry of an archive", "vkmag-tool verify ARCHIVE", RunVerify},
    {"btm", "convert pictures between PNG and BTM",
     "vkmag-tool btm encode IN.png OUT.btm [--key | --key-colour RRGGBB]\n"
     "vkmag-tool btm decode IN.btm OUT.png [--key]\n"
     "  encode --key: the PNG's transparent pixels (alpha below 128) become the key\n"
     "    colour 0000, which a keyed picture does not draw; the PNG needs alpha\n"
     "  encode --key-colour RRGGBB: pixels of exactly that colour become the key\n"
     "  (either way an opaque pixel that would be 0000 is stored as 0001)\n"
     "  decode --key: the key colour 0000 becomes transparent in the PNG",
     RunBtm},
    {"font", "build a font from an outline font, or preview one",
     "vkmag-tool font build FONT.ttf OUTBASE [--size PX] [--color RRGGBB]\n"
     "    [--shadow RRGGBB] [--matte RRGGBB] [--baseline ROW] [--threshold 0-255]\n"
     "    [--spacing PX] [--fit]   writes OUTBASE.vkf and OUTBASE.vks\n"
     "  every glyph is measured against the 10 x 13 cell: glyphs the cell cuts are named\n"
     "  with the largest sizes that fit; --fit builds at the largest size that fits every\n"
     "  printable ASCII character\n"
     "vkmag-tool font preview BASE OUT.png   (reads BASE.vkf and BASE.vks)",
     RunFont},
    {"doc", "compile a document from markup, or dump one as markup",
     "vkmag-tool doc build IN.txt OUT.vka [--fonts DIR]\n"
     "vkmag-tool doc dump IN.vka\n"
     "    --fonts DIR: where font1.vks..font3.vks are (a folder of them, or a magazine:\n"
     "    a folder with vk_nerol.dat and/or data/, or an archive file)",
     RunDoc},
    {"render", "draw the main screen showing a page, or the intro at a cover",
     "vkmag-tool render MAGAZINE DOC PAGE OUT.png [--overlay]\n"
     "vkmag-tool render MAGAZINE intro N OUT.png [--overlay]\n"
     "  intro N: the intro once cover N (0-9) has come in\n"
     "  --overlay: draw the layout over it: the text area and its numbered lines, each\n"
     "    picture's bounds and name, each link's rectangle and where it leads",
     RunRender},
    {"export", "a static HTML edition of every page, and the reader itself beside it",
     "vkmag-tool export MAGAZINE|SHELF OUTDIR [--live [--single-file] [--web DIR]] [-j N]\n"
     "  --live: also OUTDIR/live/, the reader in a web page with the magazine, for any\n"
     "    static web server; needs the reader's web build, which the package does not\n"
     "    hold: make web in vkmag's source (found beside a build's toolkit), --web DIR\n"
     "    or VKMAG_WEB_BUILD naming it, or one copied to share/vkmag/web/\n"
     "  --single-file: also OUTDIR/live.html, all of it in one file that works from disk\n"
     "  a SHELF (a folder of magazines at any depth): each into OUTDIR/<its path>/,\n"
     "    N at once (default: one per processor), then a table of those that failed",
     RunExport},
    {"text", "the text of every page in reading order", "vkmag-tool text MAGAZINE", RunText},
    {"check", "everything the reader asks for is there and sound",
     "vkmag-tool check MAGAZINE|SHELF [--quiet] [-j N]\n"
     "  --quiet: print the problems only, not that the magazine is sound\n"
     "  a SHELF: every magazine on it, N at once, then a table of those that are not sound",
     RunCheck},
    {"build", "make a magazine from a source folder, then check it",
     "vkmag-tool build SRC OUT [--loose] [--quiet]\n"
     "  makes the magazine SRC/magazine.ini describes into OUT/vk_nerol.dat (--loose:\n"
     "  OUT/data/), then checks it; only what changed since the last build is made again\n"
     "  --quiet: print the problems only, not what is made nor that it is sound",
     RunBuild},
    {"new", "a source folder to start a magazine from",
     "vkmag-tool new DIR\n"
     "  writes a source folder (DIR must be new or empty) that builds into a whole magazine\n"
     "  at once: every entry with placeholder art at its size, each file saying what it is",
     RunNew},
    {"preview", "the magazine a source folder makes, in the reader, shown again on every save",
     "vkmag-tool preview SRC [READER OPTIONS]\n"
     "  builds SRC into a temporary folder and opens the reader on it (without the intro;\n"
     "  READER OPTIONS such as --scale 1 go to it); each saved change to SRC is rebuilt and\n"
     "  the reader shows the new version of its page; a source that does not build keeps\n"
     "  the last good version on screen, its problem in the window's title. Ctrl+C or\n"
     "  closing the reader ends it",
     RunPreview},
    {"tour", "record a walk-through of every document, page and song to a video",
     "vkmag-tool tour MAGAZINE|SHELF OUT.mp4|.webm|.mkv [--seconds-per-page N] [--no-intro]\n"
     "    [--scale N] [--scaling MODE] [--script-only] [-j N]\n"
     "  a SHELF: OUT/<each magazine's path>.mp4 (or OUT's extension), N at once;\n"
     "  writes OUT.script beside the video (edit it and record again with the reader);\n"
     "  N and MODE are handed to the reader as its --scale and --scaling (vkmag --help);\n"
     "  --script-only writes the script and records nothing",
     RunTour},
    {"shelf", "a web shelf of many magazines, searched by the text of their pages",
     "vkmag-tool shelf SHELF OUTDIR [-j N] [--web DIR]\n"
     "  SHELF: a folder of magazines at any depth; OUTDIR/index.html shows their covers,\n"
     "    links to each one's static and live editions (OUTDIR/m/HASH/) and searches the\n"
     "    text of every page from a prebuilt index (any static web server serves OUTDIR);\n"
     "    each magazine is made once: run again, only new or changed ones are made",
     RunWebShelf},
};

}  // namespace

// The span takes its length from the array itself, so a row added to the table shows up here
// without a count to keep in step. It refers to the table's own storage and stays valid for the
// whole run.
std::span<const ToolCommand> ToolCommands() {
  return kCommands;
}

// The match is exact and case matters: build finds its row, Build or buil does not. name must
// point to a null-terminated string, as strcmp reads it without a check. The pointer returned
// leads into the table, so the caller must not free it.
const ToolCommand* FindToolCommand(const char* name) {
  // The loop variable has to be a reference: its address is returned, and with a copy that address
  // would be gone once the function ends. The first match wins, so a second row with the same name
  // could not be reached.
  for (const ToolCommand& command : kCommands)
    if (std::strcmp(command.name, name) == 0) return &command;
  // An unknown name gives null, as does an empty one, since no row has an empty name; the caller
  // has to test for it before using the row.
  return nullptr;
}
