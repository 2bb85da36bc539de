/*
 * Keeps one table of the entries the reader opens by name and turns its rows into advice for
 * authors. MakeGuides fills the table once, on the first call of EntryGuides, partly from fixed
 * text and partly from the reader's own sprite, button and entry tables, so that those positions
 * and size limits follow the reader. FindEntryGuide searches the table, and ExplainCheckProblem
 * uses it to extend a problem line, with EntryFix supplying the advice when the entry is missing.
 * Both end with GuideSee, which points to a section of the guide at the path DocPath finds.
 */
#include "magazine/entry_guide.h"

#include <filesystem>

#include "app/main_screen.h"
#include "app/main_sprites.h"
#include "app/reader_entries.h"
#include "base/ascii.h"
#include "platform/program_location.h"

namespace {

// Where the reader puts a picture of the main screen, from its own sprite table.
std::string At(int picture) {
  // The first placement of the picture wins. One that the sprite table doesn't place gives "(?)",
  // so the guide's text can still be made.
  for (const SpritePlacement& p : kMainSprites)
    if (p.picture == picture) return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  return "(?)";
}

// `size` replaces only the wording of the size. The width and height fields take w and h
// regardless, so cov09 reads "28 wide shows whole" and still has a 28x80 placeholder.
EntryGuide Picture(const char* name, const char* purpose, int w, int h, bool keyed,
                   const char* size = nullptr) {
  EntryGuide g;
  g.name = name;
  g.kind = keyed ? "keyed picture" : "picture";
  g.size = size ? size : std::to_string(w) + "x" + std::to_string(h);
  g.purpose = purpose;
  g.section = "pictures";
  g.width = w;
  g.height = h;
  g.keyed = keyed;
  return g;
}

// For rows that aren't made as pictures: width and height stay 0 and keyed stays false.
EntryGuide Other(const char* name, const char* kind, const char* size, const char* purpose,
                 const char* section) {
  EntryGuide g;
  g.name = name;
  g.kind = kind;
  g.size = size;
  g.purpose = purpose;
  g.section = section;
  return g;
}

// The order of the push_backs is the order of the table, and so of the rows in the Markdown.
std::vector<EntryGuide> MakeGuides() {
  std::vector<EntryGuide> g;
  const char* fontUse[3] = {
      "font 1: the page's text until {f2} or {f3}, the title and the page number",
      "font 2: text after {f2}", "font 3: text after {f3}"};
  // f counts from 1 to match the entry names, hence f - 1 for the text: font1 takes fontUse[0].
  for (int f = 1; f <= 3; ++f) {
    std::string base = "font" + std::to_string(f);
    g.push_back(Other("", "glyph sheet", "66,560 bytes (256 cells of 10x13)", fontUse[f - 1], ""));
    g.back().name = base + ".vkf";
    // Both files of a font carry "font1", "font2" or "font3" as their section. EntryFix and
    // ExplainCheckProblem recognise fonts by that prefix.
    g.back().section = base;
    g.push_back(Other("", "width table", "256 bytes", "the advance of each glyph of the font", ""));
    g.back().name = base + ".vks";
    g.back().section = base;
  }
  // The intro: cov00 fills the screen, the others come in on the rows of intro.xm.
  g.push_back(
      Picture("cov00.btm", "the intro's first picture, centred on the screen", 640, 480, false));
  const char* orb =
      "the intro: at (200, 286) on row 23; cov02 to cov04 take its place on rows "
      "25, 27, 28";
  g.push_back(Picture("cov01.btm", orb, 240, 120, true, "any (240x120 in the sample)"));
  for (const char* n : {"cov02.btm", "cov03.btm", "cov04.btm"})
    g.push_back(Picture(n, "the intro: replaces cov01's picture at (200, 286)", 240, 120, true,
                        "any (240x120 in the sample)"));
  g.push_back(Picture("cov05.btm", "the intro: at (190, 70) on row 35", 280, 90, true,
                      "any (280x90 in the sample)"));
  g.push_back(Picture("cov06.btm", "the intro: at (300, 7) on row 38", 40, 40, true,
                      "any (40x40 in the sample)"));
  g.push_back(Picture("cov07.btm", "the intro: at (450, 260) on row 40", 150, 100, true,
                      "any (150x100 in the sample)"));
  g.push_back(Picture("cov08.btm", "the intro: at (280, 270) on row 43", 80, 30, true,
                      "any (80x30 in the sample)"));
  g.push_back(Picture("cov09.btm",
                      "the intro: at (640, 390) on row 52, then slides 28 pixels in from the "
                      "right edge",
                      28, 80, true, "28 wide shows whole (28x80 in the sample)"));
  g.push_back(Other("intro.xm", "song", "any",
                    "plays under the intro; its rows time the covers, and the intro ends when "
                    "it reaches row 3 of a later pattern",
                    "songs"));
  // The main screen.
  g.push_back(Picture("bgrnd.btm",
                      "the main screen's background: masthead rows 0-79, page rows 80-399 (the "
                      "lens draws there), title and page number at row 410, the button faces "
                      "at rows 430-448, the corner at (524, 437)",
                      640, 480, false));
  g.push_back(Picture("k_normal.btm", "the mouse pointer; its top-left pixel is the hot spot", 20,
                      22, true, "any (20x22 in the sample)"));
  g.push_back(Picture("k_left.btm", "the pointer over the left half of the page (turns back)", 20,
                      22, true, "any (20x22 in the sample)"));
  g.push_back(Picture("k_right.btm", "the pointer over the right half of the page (turns forward)",
                      20, 22, true, "any (20x22 in the sample)"));
  // `picture` indexes kFixedPictureNames and is also the number At looks for in the sprite table,
  // so one value ties a button's file name to its place on the screen.
  struct Button {
    int picture;
    const char* label;
    const char* action;
    int w;  // the sample's faces
  };
  const Button buttons[] = {
      {kPicHelp, "HELP", "opens help.vka", 76},
      {kPicMusic, "MUSIC", "opens music.vka", 76},
      {kPicMenu, "MENU", "opens mainmenu.vka", 76},
      {kPicBack, "BACK", "goes back", 83},
      {kPicAnim, "ANIM", "starts or stops the lens", 83},
      {kPicExit, "EXIT", "a second press leaves", 85},
  };
  for (const Button& b : buttons) {
    std::string purpose =
        std::string("the ") + b.label + " button pressed, at " + At(b.picture) + "; " + b.action;
    // The "at most" size comes from the reader's entry table, while w is just the sample's width.
    // Each picture listed above must have a row there, as the pointer is used directly.
    const ReaderEntry* e = FindReaderEntry(kFixedPictureNames[b.picture]);
    std::string size = "at most " + std::to_string(e->width) + "x" + std::to_string(e->height) +
                       " (" + std::to_string(b.w) + "x12 covers the sample's face)";
    // The row copies the text into its own strings, so the strings built in this loop may go at
    // the end of each turn.
    g.push_back(Picture("", purpose.c_str(), b.w, 12, false, size.c_str()));
    g.back().name = kFixedPictureNames[b.picture];
  }
  // Takes the last row of ButtonHitTable to be the credits button. A button added after it would
  // put the wrong area in the text below.
  const ButtonArea& credits = ButtonHitTable[kButtonCount - 1];
  std::string frame = "a frame of the corner animation at " + At(kFrame0) +
                      ", over the credits button (" + std::to_string(credits.left) + "-" +
                      std::to_string(credits.right) + ", " + std::to_string(credits.top) + "-" +
                      std::to_string(credits.bottom) + ")";
  // The first frame's limits are quoted for every frame, which holds as long as all the frames
  // share one size in the entry table.
  const ReaderEntry* first = FindReaderEntry(kFrameNames[0]);
  std::string frameSize = "at most " + std::to_string(first->width) + "x" +
                          std::to_string(first->height) + " (94x32 in the sample)";
  // The frames share their purpose and size text; the name alone differs.
  for (const char* name : kFrameNames) {
    g.push_back(Picture("", frame.c_str(), 94, 32, false, frameSize.c_str()));
    g.back().name = name;
  }
  g.push_back(Picture("balls.btm",
                      "what the glass lens shows: a 320x160 window of it drifts over the page "
                      "area",
                      640, 320, false, "at least 640x320"));
  // 320 times 160 is 51,200, one byte for each pixel of the lens.
  g.push_back(Other("glass.gry", "lens map", "320x160 grey PNG (51,200 bytes)",
                    "each byte shifts the lens's sample that many pixels right; 32 everywhere "
                    "is flat glass",
                    "pictures"));
  // Runs parallel to the song names below: morle.xm is F1 and tinko.xm is F4, so the two lists
  // must keep the same order.
  const char* songKeys[4] = {"F1", "F2", "F3", "F4"};
  for (int i = 0; i < 4; ++i) {
    const char* names[4] = {"morle.xm", "sparin.xm", "dulvaset.xm", "tinko.xm"};
    g.push_back(Other(names[i], "song", "any", "", "songs"));
    g.back().purpose = std::string("a background song, ") + songKeys[i] +
                       " (one of the four is drawn at start; F5 is silence)";
  }
  g.push_back(Other("mainmenu.vka", "document", "any",
                    "the first page shown, and the MENU button's", "documents"));
  g.push_back(
      Other("help.vka", "document", "any", "the HELP button opens its page 1", "documents"));
  g.push_back(
      Other("music.vka", "document", "any", "the MUSIC button opens its page 1", "documents"));
  g.push_back(Other("credits.vka", "document", "any",
                    "the corner (credits) button opens its page 1", "documents"));
  // The end.
  g.push_back(Picture("endcov.btm",
                      "the end picture, centred, for up to 6 seconds (a key or click ends it)", 640,
                      480, false));
  g.push_back(Other("total.txt", "closing text", "any (UTF-8 in the source)",
                    "printed to the terminal when the reader ends", "text"));
  return g;
}

}  // namespace

const std::vector<EntryGuide>& EntryGuides() {
  // Built on the first call and kept until the program ends, so references and pointers to its
  // rows stay good after a call returns.
  static const std::vector<EntryGuide> guides = MakeGuides();
  return guides;
}

const EntryGuide* FindEntryGuide(const std::string& name) {
  // The pointer returned is to a row of the shared table; the caller doesn't own it.
  for (const EntryGuide& g : EntryGuides())
    if (EqualsIgnoringCase(g.name, name)) return &g;
  return nullptr;
}

std::string EntryFix(const EntryGuide& g) {
  std::string how;
  // One "file =" line makes both files of a font, so a missing font2.vkf and a missing font2.vks
  // get the same advice about [font2]. The other branches name the entry itself, and whatever no
  // branch claims goes to [text].
  if (g.section.rfind("font", 0) == 0)
    how = "give [" + g.section + "] a file = TTF/OTF (it makes " + g.section + ".vkf and .vks)";
  else if (g.section == "pictures" && g.name.ends_with(".gry"))
    how = "add '" + g.name + " = PNG' to [pictures]";
  else if (g.section == "pictures")
    how = "add '" + g.name + " = PNG" + (g.keyed ? " keyed" : "") + "' to [pictures]";
  else if (g.section == "songs")
    how = "add '" + g.name + " = XM' to [songs]";
  else if (g.section == "documents")
    how = "add '" + g.name + " = TEXT' to [documents]";
  else
    how = "add '" + g.name + " = TEXT' to [text]";
  return how + ": " + g.purpose + " (" + g.kind + ", " + g.size + "); " +
         GuideSee(GuideSection::kEntries);
}

// Indexed by GuideSection, so the titles must stand in the enum's order. A section added to the
// enum without a title here would leave a null pointer for GuideSee to read.
const char* const kGuideSectionTitles[static_cast<int>(GuideSection::kCount)] = {
    "Every entry the reader asks for", "Pictures and keying", "Fonts",
    "Documents, links, songs and page turns", "The source folder"};

// For a program in /opt/vkmag/bin the first try is /opt/vkmag/share/doc/vkmag/NAME and the second
// /opt/vkmag/docs/NAME. The ".." is resolved in the text alone, before the disk is asked, and the
// error_code keeps a failed lookup from throwing.
std::string DocPath(const std::string& name) {
  std::error_code ec;
  const std::string bin = ProgramFolder();
  if (!bin.empty()) {
    for (const char* relative : {"/../share/doc/vkmag/", "/../docs/"}) {
      std::filesystem::path path = std::filesystem::path(bin + relative + name).lexically_normal();
      if (std::filesystem::is_regular_file(path, ec)) return path.string();
    }
  }
  // Also reached when the program's own folder is unknown.
  return "docs/" + name;
}

std::string GuideSee(GuideSection section) {
  // Looked up once and kept for the whole run, so a long list of problems doesn't search the disk
  // for each line. Only the file name of kGuidePath is passed on, because DocPath supplies the
  // folder.
  static const std::string guide = DocPath(std::filesystem::path(kGuidePath).filename().string());
  // `section` must be a real section: kCount would index one past the last title.
  return std::string("see ") + guide + ", \"" + kGuideSectionTitles[static_cast<int>(section)] +
         "\"";
}

std::string ExplainCheckProblem(const std::string& problem) {
  // The entry's name is the first word before any ": ". In "bgrnd.btm missing" there is no ": ",
  // so find returns npos and the whole line is kept; the cut at the first space then leaves
  // "bgrnd.btm".
  std::string where = problem.substr(0, problem.find(": "));
  const EntryGuide* g = FindEntryGuide(where.substr(0, where.find(' ')));
  if (!g) return problem;
  // Tells an absent entry, which needs a line added to the manifest, from one that is there but
  // wrong, which needs its existing line or section looked at.
  bool missing = problem.find(" missing") != std::string::npos;
  if (missing) return problem + "; " + EntryFix(*g);
  // A font's files have no line of their own in the manifest, so the whole section is named; any
  // other entry is sent to its line, as in "its line in [pictures]".
  std::string made = g->section.rfind("font", 0) == 0 ? "[" + g->section + "]"
                                                      : "its line in [" + g->section + "]";
  return problem + " (" + g->name + ": " + g->purpose + "; " + g->kind + ", " + g->size +
         "; made by " + made + " of magazine.ini; " + GuideSee(GuideSection::kEntries) + ")";
}

std::string EntryTableMarkdown() {
  // The heading's five columns must match the five fields joined for each row below. The fields
  // are not escaped, so a "|" in a purpose or size would split its cell.
  std::string t = "| entry | kind | size | what it is for | made from |\n|---|---|---|---|---|\n";
  for (const EntryGuide& g : EntryGuides())
    t += "| `" + g.name + "` | " + g.kind + " | " + g.size + " | " + g.purpose + " | [" +
         g.section + "] |\n";
  return t;
}
