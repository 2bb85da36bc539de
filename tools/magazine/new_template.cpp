/*
 * Writes a complete starter magazine into a new or empty folder: a manifest, placeholder pictures,
 * short songs, documents and the closing text. WriteMagazineTemplate walks EntryGuides to pick a
 * drawing function for each picture, holds the results in memory, and only then opens the output
 * folder and writes pictures, texts and songs in that order. The manifest is fixed text, so the
 * paths in it must agree with the names built at write time. Button and corner pictures are
 * numbered by counting, so they depend on the order of EntryGuides.
 */
#include "magazine/new_template.h"

#include <filesystem>
#include <map>

#include "app/main_screen.h"
#include "assets/font_builder.h"
#include "assets/xm_writer.h"
#include "files/output_file.h"
#include "magazine/build_manifest.h"
#include "magazine/entry_guide.h"
#include "magazine/label_font.h"

namespace fs = std::filesystem;

namespace {

const Rgb kGround{16, 20, 44}, kPanel{30, 38, 80}, kLine{120, 130, 190}, kText{235, 230, 210},
    kAmber{255, 190, 74}, kDark{8, 8, 16};

// The order is shared: index i labels ButtonHitTable[i] in Background and the i-th pressed button
// in Highlight. Reordering one without the others puts the wrong word on a button.
const char* const kButtonLabels[6] = {"HELP", "MUSIC", "MENU", "BACK", "ANIM", "EXIT"};

// Fill and Frame take inclusive corners, so 639 and 479 are the last column and row. The panels go
// down first and the text and frames over them; the coordinates written in the text must be kept
// in step with those drawn.
RgbaImage Background(const Labeller& l) {
  RgbaImage c(640, 480);
  Fill(c, 0, 0, 639, 479, kGround);
  Fill(c, 0, 0, 639, 79, kPanel);
  l.Draw(c, 12, 8, "bgrnd.btm  640x480  the main screen's background", kAmber);
  l.Draw(c, 12, 26, "rows 0-79: your masthead. Rows 80-399: the page, over the glass lens.", kText);
  l.Draw(c, 12, 44, "Row 410: the title (30..430) and the page number (588..638).", kText);
  l.Draw(c, 12, 58, "Rows 430-448: the buttons. The corner at (524, 437): the animation.", kText);
  Frame(c, 0, 80, 639, 399, kLine);
  Fill(c, 0, 400, 639, 479, kPanel);
  Frame(c, 28, 408, 432, 424, kLine);
  Frame(c, 586, 408, 638, 424, kLine);
  for (int i = 0; i < 6; ++i) {
    const ButtonArea& b = ButtonHitTable[i];
    Fill(c, b.left + 1, b.top + 6, b.right - 1, b.bottom - 1, kDark);
    Frame(c, b.left + 1, b.top + 6, b.right - 1, b.bottom - 1, kLine);
    // Centres the label between the button's edges: with left 100, right 180 and a label 40 wide,
    // x is (280 - 40) / 2 = 120.
    l.Draw(c, (b.left + b.right - l.Width(kButtonLabels[i])) / 2, 435, kButtonLabels[i], kText);
  }
  // Entry 6, after the six buttons, is the corner that opens the credits. It gets only a frame,
  // since the animation's frames are shown there.
  const ButtonArea& credits = ButtonHitTable[6];
  Frame(c, credits.left + 1, credits.top + 1, credits.right - 1, credits.bottom - 1, kLine);
  l.Draw(c, 24, 462, "F1-F4 music, F5 silence, arrows turn pages, right click goes back", kLine);
  return c;
}

// `index` must be below 6, the number of labels. The label starts at y -1, partly above the
// picture, so Draw has to accept a position outside it.
RgbaImage Highlight(const Labeller& l, const EntryGuide& g, int index) {
  RgbaImage c(g.width, g.height);
  Fill(c, 0, 0, g.width - 1, g.height - 1, kAmber);
  l.Draw(c, (g.width - l.Width(kButtonLabels[index])) / 2, -1, kButtonLabels[index], kDark);
  return c;
}

// An arrow whose top-left pixel is the hot spot; the rest of the square is transparent.
RgbaImage Pointer(int kind) {
  RgbaImage c(20, 22);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x <= y * 2 / 3 && x < 12; ++x) {
      // Dark pixels outline the arrow: its left column, its slanted side and its bottom row. Row 9
      // covers x 0 to 6 with 0 and 6 dark, and row 16, the widest, covers 0 to 10.
      bool edge = x == 0 || x == y * 2 / 3 || y == 16;
      Fill(c, x, y, x, y, edge ? kDark : Rgb{255, 255, 255});
    }
  if (kind != 0)
    for (int y = 12; y < 21; ++y) {
      int half = 4 - std::abs(y - 16);
      for (int d = 0; d <= half; ++d)
        Fill(c, kind == 1 ? 12 + d : 19 - d, y, kind == 1 ? 12 + d : 19 - d, y, kAmber);
    }
  return c;
}

// A keyed placeholder keeps a transparent margin, so the keying shows.
RgbaImage Labelled(const Labeller& l, const EntryGuide& g, Rgb ground) {
  // The two untouched pixels on each side stay transparent, and the manifest must mark the same
  // entry "keyed" for them to be left out when it is drawn.
  RgbaImage c(g.width, g.height);
  int m = g.keyed ? 2 : 0;
  Fill(c, m, m, g.width - 1 - m, g.height - 1 - m, ground);
  Frame(c, m, m, g.width - 1 - m, g.height - 1 - m, kLine);
  // A small picture shows as much of its name as it holds: "cov06.btm", "cov06", "06".
  std::string label = g.name;
  // Each pass tests the label chosen so far and moves to the next shorter one if it is too wide,
  // so the last choice is used without a test of its own. substr(3, 2) throws for a name of fewer
  // than three characters, so a new entry that reaches this function needs a longer one.
  for (std::string shorter : {fs::path(g.name).stem().string(), g.name.substr(3, 2)})
    if (l.Width(label) + 6 > g.width) label = shorter;
  l.Draw(c, 4, 2, label, kAmber);
  // The second line starts at row 16, so a picture lower than 32 pixels shows only its name.
  if (g.height >= 32)
    l.Draw(c, 4, 16, std::to_string(g.width) + "x" + std::to_string(g.height), kText);
  return c;
}

RgbaImage CornerFrame(const Labeller& l, int frame) {
  RgbaImage c(94, 32);
  Fill(c, 0, 0, 93, 31, kDark);
  // The square moves 5 pixels a frame: frame 0 covers x 6 to 12 and frame 14, the last of the 15,
  // covers 76 to 82, still inside the 94 columns. More frames or a larger step would have to be
  // checked against that width.
  int x = 6 + frame * 5;
  Fill(c, x, 12, x + 6, 18, kAmber);
  l.Draw(c, 30, 1, "credits", kText);
  l.Draw(c, 30, 16, "frame " + std::to_string(frame + 1), kLine);
  return c;
}

RgbaImage FullScreen(const Labeller& l, const EntryGuide& g, Rgb ground) {
  RgbaImage c(640, 480);
  Fill(c, 0, 0, 639, 479, ground);
  l.Draw(c, 40, 200, g.name + "  640x480", kAmber);
  l.Draw(c, 40, 220, g.purpose, kText);
  return c;
}

// What the lens shows: soft stripes, so its drift can be seen.
RgbaImage LensSource() {
  RgbaImage c(640, 320);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 640; ++x) {
      // x + y is constant along a diagonal, so the stripes slant. Sums 0 to 23 are light, 24 to 47
      // dark, and the pattern repeats every 48 pixels.
      bool band = ((x + y) / 24) % 2 == 0;
      Fill(c, x, y, x, y, band ? Rgb{24, 30, 64} : Rgb{14, 18, 40});
    }
  return c;
}

// Every sample 32 pixels to the right: flat glass, the stripes only drift.
RgbaImage LensMap() {
  RgbaImage c(320, 160);
  // The same grey level everywhere shifts all samples equally, so the picture is moved but not
  // bent. Differing levels are what would distort it.
  Fill(c, 0, 0, 319, 159, {32, 32, 32});
  return c;
}

// A short loop of one square-wave tone a beat, on the song's own note; 64 rows, so the
// intro's timeline (rows 23 to 52, then row 3 again) plays out over one pattern.
std::vector<uint8_t> Song(const std::string& name, int note) {
  XmSong s;
  // An XM module name has room for 20 characters, and "placeholder dulvaset" fills it exactly.
  s.name = "placeholder " + name;
  s.channels = 2;
  s.orders = {0};
  XmPattern p(64, 2);
  for (int row = 0; row < 64; row += 8) {
    // The pitch climbs in steps of two semitones and starts again after four tones. From note 49
    // the eight tones are 49, 51, 53, 55 and the same four once more.
    p.At(row, 0).note = static_cast<uint8_t>(note + (row / 8) % 4 * 2);
    // XM counts instruments from 1, with 0 meaning none, so this is the first one pushed below.
    p.At(row, 0).instrument = 1;
    // In XM's volume column, 0x10 to 0x50 set a volume of 0 to 64, so each tone plays at 24.
    p.At(row, 0).volume = 0x10 + 24;
  }
  s.patterns.push_back(p);
  XmInstrument tone;
  tone.name = "square";
  tone.sample = XmSquareWave(32, false);
  s.instruments.push_back(tone);
  return WriteXm(s);
}

// Each path on the right must be one that WriteMagazineTemplate writes, or a build of the fresh
// folder would look for a file that is not there. WithDocPaths replaces the @...@ marks before the
// text is written. The raw string ends at the first closing parenthesis followed by a double
// quote, so the text must not contain that pair.
const char kManifest[] =
    R"(; magazine.ini: what `vkmag-tool build` makes every entry of the magazine from.
; Paths are relative to this folder. The guide explains every entry (@GUIDE@); the
; placeholder pictures in art/ say their own size and purpose too: paint over them.
;   vkmag-tool build . OUT     makes OUT/vk_nerol.dat and checks it
;   vkmag OUT                  reads it

; The magazine's name, for the web editions' title (without it, this folder's name).
[magazine]
title = My first magazine

; The three fonts. file = a TTF or OTF (a bare name is also found in the system's font
; folders); size = pixels; colour = RRGGBB. Every glyph is a 10x13 cell: the build names
; the glyphs that do not fit and the size that would (fit = yes takes it).
; Optional: shadow = RRGGBB (one pixel right and down), matte = RRGGBB, baseline = ROW,
; threshold = 0-255, spacing = PX.
[font1]
; the text of the pages, and the title and page number under the page
file = DejaVuSans.ttf
size = 10
colour = ebe6d2

[font2]
; headings: {f2} in a document
file = DejaVuSans-Bold.ttf
size = 9
colour = ffbe4a

[font3]
; links: {f3} in a document
file = DejaVuSans.ttf
size = 10
colour = 8fd8ff

; ENTRY = PNG. "keyed": the PNG's transparent pixels are left out when it is drawn (the
; toolkit stores them as the key colour 0000); "key-colour RRGGBB" keys one colour instead.
[pictures]
; the main screen: its background (the button bar is part of it) and the pressed buttons
bgrnd.btm = art/bgrnd.png
help.btm = art/help.png
msx.btm = art/msx.png
menu.btm = art/menu.png
back.btm = art/back.png
anim.btm = art/anim.png
exit.btm = art/exit.png
; the mouse pointer: normal, over the left half (back), over the right half (forward)
k_normal.btm = art/k_normal.png keyed
k_left.btm = art/k_left.png keyed
k_right.btm = art/k_right.png keyed
; the corner animation's 15 frames, shown at (524, 437)
a01.btm = art/a01.png
a02.btm = art/a02.png
a03.btm = art/a03.png
a04.btm = art/a04.png
a05.btm = art/a05.png
a06.btm = art/a06.png
a07.btm = art/a07.png
a08.btm = art/a08.png
a09.btm = art/a09.png
a10.btm = art/a10.png
a11.btm = art/a11.png
a12.btm = art/a12.png
a13.btm = art/a13.png
a14.btm = art/a14.png
a15.btm = art/a15.png
; the intro: cov00 fills the screen, the others appear on the rows of intro.xm
cov00.btm = art/cov00.png
cov01.btm = art/cov01.png keyed
cov02.btm = art/cov02.png keyed
cov03.btm = art/cov03.png keyed
cov04.btm = art/cov04.png keyed
cov05.btm = art/cov05.png keyed
cov06.btm = art/cov06.png keyed
cov07.btm = art/cov07.png keyed
cov08.btm = art/cov08.png keyed
cov09.btm = art/cov09.png keyed
; the end picture
endcov.btm = art/endcov.png
; the glass lens: the picture it shows (640x320 or more) and its map (a 320x160 grey PNG:
; each grey level shifts a sample that many pixels right; 32 everywhere is flat glass)
balls.btm = art/balls.png
glass.gry = art/glass.png

[songs]
; intro.xm plays under the intro and times it; F1-F4 play the other four
intro.xm = songs/intro.xm
morle.xm = songs/morle.xm
sparin.xm = songs/sparin.xm
dulvaset.xm = songs/dulvaset.xm
tinko.xm = songs/tinko.xm

[documents]
; the markup of @MARKUP@. mainmenu opens first and on MENU; the HELP and MUSIC
; buttons open help and music, the corner opens credits
mainmenu.vka = docs/mainmenu.txt
help.vka = docs/help.txt
music.vka = docs/music.txt
credits.vka = docs/credits.txt

[text]
; printed to the terminal when the reader ends
total.txt = total.txt
)";

// The links name entries from the manifest's [documents] and [songs], not the .txt files they are
// made from. Renaming an entry there means changing it here and in the other documents too.
const char kMainMenu[] =
    R"(# The contents page: the reader opens its page 1 first, and the MENU button brings it back.
# Lines are the page's lines (24 fit); {f1} {f2} {f3} choose the font; a link is written
# around its text. Click the right half of a page to turn forward, the left half to go back.
@title My magazine
@page 1
{f2}Welcome
{f1}This is a new magazine, made with vkmag-tool new.
{f1}Every picture is a placeholder that says what it is: paint over it.

{f3}{link mainmenu.vka 2}The second page{/link}
{f3}{link help.vka 1}Help{/link}
{f3}{link music.vka 1}Music{/link}
{f3}{link credits.vka 1}Credits{/link}
{f3}{play morle.xm}Play a song{/link}{f1} or {f3}{play silence}silence{/link}
@page 2
{f2}The second page
{f1}Write articles in docs/, name them in magazine.ini under [documents],
{f1}and link to them from here.
{f3}{link mainmenu.vka 1}Back to the contents{/link}
)";

const char kHelp[] = R"(# The HELP button opens page 1 of this document.
@title Help
@page 1
{f2}How to read this magazine
{f1}Click a link (in blue) to follow it. Click the right half of the page to
{f1}turn forward and the left half to turn back; a right click goes back.
{f1}F1 to F4 choose a song and F5 stops the music. Press EXIT twice to leave.
{f3}{link mainmenu.vka 1}Contents{/link}
)";

// The F-key beside each song repeats the order given in the manifest's [songs], so the two lists
// have to change together.
const char kMusic[] =
    R"(# The MUSIC button opens page 1 of this document. A link whose target is a song plays it.
@title Music
@page 1
{f2}The music room
{f3}{play morle.xm}morle.xm{/link}{f1}  (F1)
{f3}{play sparin.xm}sparin.xm{/link}{f1}  (F2)
{f3}{play dulvaset.xm}dulvaset.xm{/link}{f1}  (F3)
{f3}{play tinko.xm}tinko.xm{/link}{f1}  (F4)
{f3}{play silence}silence{/link}{f1}  (F5)
{f3}{link mainmenu.vka 1}Contents{/link}
)";

const char kCredits[] = R"(# The corner animation is a button: it opens page 1 of this document.
@title Credits
@page 1
{f2}Credits
{f1}Made by you, with vkmag-tool.
{f3}{link mainmenu.vka 1}Contents{/link}
)";

const char kClosing[] = "Thank you for reading.\n";

const char kReadme[] = R"(A magazine source folder, made by `vkmag-tool new`.

  magazine.ini   the manifest: which file makes which entry of the magazine
  art/           the pictures (PNG); each placeholder shows its entry, size and purpose
  songs/         the songs (XM): intro.xm times the intro, the other four are F1-F4
  docs/          the documents, in the markup of @MARKUP@
  total.txt      the closing text, printed when the reader ends

  vkmag-tool build . OUT    make OUT/vk_nerol.dat (only what changed is made again)
  vkmag OUT                 read it; vkmag-tool export OUT WEB makes a web edition

The guide, @GUIDE@, has the screen's map and every entry's size.
)";

// The template's text with the documentation's paths filled in.
std::string WithDocPaths(std::string text) {
  const std::pair<const char*, std::string> kPaths[] = {
      {"@GUIDE@", DocPath("making-a-magazine.md")}, {"@MARKUP@", DocPath("markup.md")}};
  // The search resumes after the inserted path, so a path that happened to contain the mark could
  // not make the loop run forever. Each mark starts again from the beginning of the text.
  for (const auto& [mark, path] : kPaths)
    for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += path.size())
      text.replace(at, std::string(mark).size(), path);
  return text;
}

}  // namespace

// Everything that can fail without touching the disk comes first, so a label font that cannot be
// opened leaves no half-made folder. A later failure stops at once, and the files already written
// stay.
bool WriteMagazineTemplate(const std::string& dir, std::string* error) {
  std::error_code ec;
  // A missing path is accepted, and so is an empty folder. is_empty answers false when it cannot
  // read the folder, so that case is refused as well.
  if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec)))
    return *error = dir + " exists and is not an empty folder; nothing was written", false;
  Labeller labels;
  if (!labels.Open(error)) return false;

  std::vector<std::pair<std::string, RgbaImage>> art;
  // These count the pressed buttons and corner frames as they come up in EntryGuides. The pressed
  // buttons must therefore appear there in the order of kButtonLabels, and a01 to a15 in ascending
  // order.
  int button = 0, frame = 0;
  for (const EntryGuide& g : EntryGuides()) {
    // The lens map is a table of shifts and not a picture to label, so it is left out here and
    // added from LensMap after the loop.
    if (g.section != "pictures" || g.name == "glass.gry") continue;
    std::string stem = fs::path(g.name).stem().string();
    RgbaImage image;
    // The order of the tests matters. "anim.btm" also begins with 'a', so the height test for
    // pressed buttons has to come before the one for corner frames; the special names come before
    // the general case at the end.
    if (g.name == "bgrnd.btm")
      image = Background(labels);
    else if (g.name == "cov00.btm" || g.name == "endcov.btm")
      image = FullScreen(labels, g, g.name == "cov00.btm" ? Rgb{40, 20, 60} : Rgb{10, 14, 40});
    else if (g.name == "balls.btm")
      image = LensSource();
    else if (g.name.rfind("k_", 0) == 0)
      image = Pointer(g.name == "k_left.btm" ? 1 : g.name == "k_right.btm" ? 2 : 0);
    else if (g.height == 12)
      image = Highlight(labels, g, button++);
    else if (g.name[0] == 'a')
      image = CornerFrame(labels, frame++);
    else
      image = Labelled(labels, g, Rgb{70, 40, 100});
    // The stem becomes the file name, so a01.btm is written as art/a01.png, the path the manifest
    // gives for it.
    art.emplace_back("art/" + stem + ".png", std::move(image));
  }
  art.emplace_back("art/glass.png", LensMap());

  std::vector<std::pair<std::string, std::string>> texts = {
      {"magazine.ini", kManifest}, {"docs/mainmenu.txt", kMainMenu}, {"docs/help.txt", kHelp},
      {"docs/music.txt", kMusic},  {"docs/credits.txt", kCredits},   {"total.txt", kClosing},
      {"README.txt", kReadme}};
  // The number is the song's first note as XM counts them, where 49 is C-4. Song adds up to 6 to
  // it, so the highest note used is 55.
  const std::pair<const char*, int> songs[] = {
      {"intro", 49}, {"morle", 37}, {"sparin", 41}, {"dulvaset", 44}, {"tinko", 46}};

  OutputFolder root;
  if (!root.Open(dir, true, error)) return false;
  std::map<std::string, OutputFolder> sub;
  // Every folder used in a path below has to be opened here. The lambda looks it up with sub[...],
  // which would quietly create an unopened OutputFolder for any other name.
  for (const char* name : {"art", "songs", "docs"})
    if (!root.OpenFolder(name, &sub[name], error)) return false;
  // "art/x.png" is x.png in the folder art.
  auto write = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    // Only the first slash splits the path, so the template can have one level of folders. A name
    // without a slash, such as magazine.ini, goes to the root.
    size_t slash = path.find('/');
    if (slash == std::string::npos) return root.Write(path, bytes, error);
    return sub[path.substr(0, slash)].Write(path.substr(slash + 1), bytes, error);
  };
  for (const auto& [name, image] : art) {
    std::vector<uint8_t> png;
    if (!EncodePng(image, &png, error) || !write(name, png)) return false;
  }
  for (const auto& [name, text] : texts) {
    // All texts pass through here, including those without a mark, which come out unchanged.
    const std::string filled = WithDocPaths(text);
    if (!write(name, std::vector<uint8_t>(filled.begin(), filled.end()))) return false;
  }
  for (const auto& [name, note] : songs)
    if (!write("songs/" + std::string(name) + ".xm", Song(name, note))) return false;
  return true;
}
