// Writes the seed corpus of every fuzz target into DIR/<target>/, made with the tests' own
// builders: whole and damaged archives, documents, pictures, fonts, lens maps, songs and
// scripts. Run again to refresh; the seeds are small so that mutations stay fast.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "archive/archive_writer.h"
#include "assets/markup.h"
#include "assets/png_io.h"
#include "magazine/build_state.h"
#include "magazine/new_template.h"
#include "robustness/simple_vka.h"
#include "test_magazine.h"
#include "test_songs.h"

namespace fs = std::filesystem;

namespace {

// main sets this before the first seed function runs. Seed puts it in front of the path, so a call
// made earlier would aim at "/<target>/<name>" from the root of the file system.
std::string g_root;

// Target and name alone make up the path, so two seeds of one target need different names or the
// later one takes the other's place.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  WriteFile(g_root + "/" + target + "/" + name, bytes);
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

void ArchiveSeeds(const MagazineFiles& m) {
  std::vector<ArchiveInput> small;
  for (const char* name : {"mainmenu.vka", "total.txt", "pic2.btm", "help.vka"})
    small.push_back({name, m.at(name), -1});
  Seed("archive", "packed", BuildArchive(small));
  // Only the compress field changes, so "packed" and "plain" hold the same four entries and differ
  // just in how these are stored.
  for (ArchiveInput& in : small) in.compress = 0;
  Seed("archive", "plain", BuildArchive(small));
  // Prepared entries let the stored bytes and the size field be altered separately, which the
  // damaged seeds below depend on.
  std::vector<RawArchiveEntry> raw = PrepareArchiveEntries(
      {{"pic1.btm", m.at("pic1.btm"), 1}, {"total.txt", m.at("total.txt"), 0}});
  // Two entries follow a count of 2147483647, the largest a signed 32-bit number can hold; the
  // next seed takes the count below zero instead.
  Seed("archive", "huge-count", BuildRawArchive(raw, 0x7FFFFFFF));
  Seed("archive", "negative-count", BuildRawArchive(raw, -3));
  // The damage adds up from here: only the stored bytes are halved while the entry's size field
  // stays, and "huge-size" below still carries this shortened entry. Build any seed that needs
  // sound entries above this line.
  raw[0].stored.resize(raw[0].stored.size() / 2);
  Seed("archive", "short-stream", BuildRawArchive(raw));
  // This is 16 below 2^32, so adding an offset of 16 or more wraps round in 32 bits, and read as a
  // signed number it is -16.
  raw[1].size = 0xFFFFFFF0u;
  Seed("archive", "huge-size", BuildRawArchive(raw));
}

void DocumentSeeds(const MagazineFiles& m) {
  for (const char* name : {"mainmenu.vka", "article.vka", "music.vka"})
    Seed("docview", name, m.at(name));
  // The run of 300 letters has no space at which a line could be broken, and two carriage returns
  // in a row leave nothing between them.
  SimplePage page{
      7, "\x03" + std::string(300, 'W') + "\r\r\x04tail", {{"pic1.btm", 630, 350, 1}}, {}};
  // The four numbers move on by one per link while the span stays 5, so neighbours overlap: link 0
  // is 0,0,5,5 and link 1 is 1,1,6,6. The fifth number cycles through 0, 1 and 2.
  for (int i = 0; i < 41; ++i)
    page.links.push_back(VkaLink{i, i, i + 5, i + 5, i % 3, "article.vka"});
  Bytes odd = SimpleVka(std::string(80, 'T'), {page, {-2, "", {}, {}}});
  // Patched after building, because the builder is given two pages and its output has to be made
  // to disagree with them.
  odd[4] = 5;  // a page count larger than the directory
  Seed("docview", "odd.vka", odd);
  Bytes cut = m.at("mainmenu.vka");
  cut.resize(cut.size() / 2);
  Seed("docview", "cut.vka", cut);
}

// The markup of the test magazine's documents, as `doc dump` writes it.
void MarkupSeeds(const MagazineFiles& m) {
  for (const char* name : {"mainmenu.vka", "article.vka", "music.vka"}) {
    std::string text = DumpMarkup(m.at(name).data(), m.at(name).size());
    Seed("markup", std::string(name) + ".txt", Bytes(text.begin(), text.end()));
  }
}

void PictureSeeds() {
  // The six pixels all differ (0, 7, 14 in the first row, 1, 8, 15 in the second), so swapped rows
  // or columns would show.
  Seed("picture", "3x2",
       MakePicture(3, 2, [](int x, int y) { return static_cast<uint16_t>(x * 7 + y); }));
  // Pixels are zero where x + y divides by 3, which gives diagonal stripes of zero among the
  // coloured ones.
  Seed("picture", "keyed",
       MakePicture(20, 9, [](int x, int y) { return (x + y) % 3 ? 0xF800 : 0; }));
  Seed("picture", "wide", SolidPicture(700, 2, 0x1234));
  // With a width of zero there is no pixel to ask a painter for, hence the null function here and
  // in the next seed, where only the height is not zero.
  Seed("picture", "empty-0x0", MakePicture(0, 0, nullptr));
  Seed("picture", "empty-0x5", MakePicture(0, 5, nullptr));
  Bytes claims = SolidPicture(10, 10, 0x0F0F);
  // A hundred 16-bit pixels take 200 bytes by themselves, so the 50 bytes left hold less than a
  // quarter of what 10 by 10 calls for.
  claims.resize(50);
  Seed("picture", "short", claims);
}

void FontSeeds() {
  // Lays out the input as a two-byte count of widths, low byte first, then the widths, then the
  // sheet: 40 widths begin 28 00 and 256 begin 00 01. The count comes from the widths alone, so
  // the sheet may disagree with it.
  auto font = [](const Bytes& widths, const Bytes& sheet) {
    Bytes b = {static_cast<uint8_t>(widths.size()), static_cast<uint8_t>(widths.size() >> 8)};
    b.insert(b.end(), widths.begin(), widths.end());
    b.insert(b.end(), sheet.begin(), sheet.end());
    return b;
  };
  // The slices below need at least 40 widths and 40 * 260 = 10400 sheet bytes from these builders;
  // with less, the iterators would run past the end.
  Bytes sheet = TestFontSheet(1), widths = TestFontWidths(1);
  Seed("font", "one-glyph",
       font(Bytes(widths.begin(), widths.begin() + 1), Bytes(sheet.begin(), sheet.begin() + 260)));
  Seed("font", "forty-glyphs",
       font(Bytes(widths.begin(), widths.begin() + 40),
            Bytes(sheet.begin(), sheet.begin() + 40 * 260)));
  // Three glyphs at 260 bytes would take 780, so the last one is three bytes short.
  Seed("font", "odd-sheet",
       font(Bytes(widths.begin(), widths.begin() + 3), Bytes(sheet.begin(), sheet.begin() + 777)));
  // Here 256 widths of 255 stand over a sheet of only ten glyphs (2600 bytes), and the count needs
  // its high byte.
  Seed("font", "wide-advances", font(Bytes(256, 0xFF), Bytes(sheet.begin(), sheet.begin() + 2600)));
}

void GlassSeeds(const MagazineFiles& m) {
  // The first byte tells the two kinds of input apart: 0 goes before a lens map, 1 before the
  // description of a balls picture.
  Bytes lens = {0};
  lens.insert(lens.end(), m.at("glass.gry").begin(), m.at("glass.gry").end());
  Seed("glass", "lens", lens);
  Seed("glass", "lens-10-bytes", Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  Bytes full = lens;
  // Starts at 1 to leave the leading 0 alone; overwriting it would change the kind of input and
  // not just the map.
  for (size_t i = 1; i < full.size(); ++i) full[i] = 255;
  Seed("glass", "lens-255", full);
  // Comes to 409604, or 0x064004, written below as 04 40 06. The width 640 (80 02) and height 320
  // (40 01) follow, so eight bytes stand for a picture of 400 KB and the seed stays small.
  const uint32_t ballsBytes = 4 + 2 * 640 * 320;
  Seed("glass", "balls",
       Bytes{1, static_cast<uint8_t>(ballsBytes), static_cast<uint8_t>(ballsBytes >> 8),
             static_cast<uint8_t>(ballsBytes >> 16), 0x80, 0x02, 0x40, 0x01});
  // The same picture size with a length of 10000 (10 27 00), far below the 409604 bytes that 640
  // by 320 needs.
  Seed("glass", "balls-short", Bytes{1, 0x10, 0x27, 0x00, 0x80, 0x02, 0x40, 0x01});
}

void SongSeeds(const MagazineFiles& m) {
  Seed("xm", "loop.xm", TestLoopSong("morle.xm"));
  Seed("xm", "intro.xm", TestIntroSong());
  Bytes cut = TestIntroSong();
  cut.resize(cut.size() / 3);
  Seed("xm", "cut.xm", cut);
  Seed("xm", "not-xm", m.at("total.txt"));
}

void ScriptSeeds() {
  Seed("script", "moves",
       Text("1 move 150 70\n2 click left\n3 key right\n4 key esc\n# done\n5 close\n"));
  Seed("script", "keys", Text("1 key f1\n1 key a\n2 down right\n3 up right\n4 key backspace\n"));
  Seed("script", "shot", Text("10 shot /tmp/x.btm\n11 shot y.png\n"));
  Seed("script", "bad", Text("0 move 1 1\n1 jump\n"));
}

// Archives laid over the test magazine's loose files (the magazine, check and reader
// targets): a few entries replaced, sound or damaged.
Bytes Over(const MagazineFiles& m, std::initializer_list<const char*> names,
           const std::function<void(std::vector<ArchiveInput>&)>& change = nullptr) {
  std::vector<ArchiveInput> in;
  for (const char* n : names) in.push_back({n, m.at(n), -1});
  // The change is made before the archive is built, so the archive itself is well formed and the
  // damage lies inside an entry.
  if (change) change(in);
  return BuildArchive(in);
}

void MagazineSeeds(const MagazineFiles& m) {
  // The reader seeds below pick archives from this list by position (0, 1 and 2), so add new ones
  // at the end.
  std::vector<std::pair<std::string, Bytes>> seeds = {
      {"no-archive", Text("not an archive")},
      {"documents", Over(m, {"mainmenu.vka", "article.vka", "help.vka"})},
      {"pictures", Over(m, {"pic1.btm", "pic2.btm", "a01.btm"})},
      {"fonts", Over(m, {"font1.vks", "font2.vks", "total.txt"})},
      {"frame-claims-65535-square", Over(m, {"a01.btm"},
                                         [](std::vector<ArchiveInput>& in) {
                                           // Two 16-bit sizes of 65535 and not one pixel after
                                           // them.
                                           in[0].data = {0xFF, 0xFF, 0xFF, 0xFF};
                                         })},
      {"menu-cut",
       Over(m, {"mainmenu.vka"},
            [](std::vector<ArchiveInput>& in) { in[0].data.resize(in[0].data.size() / 2); })},
  };
  for (const auto& [name, bytes] : seeds) {
    Seed("magazine", name, bytes);
    Seed("check", name, bytes);
  }
  // Puts the switches in one byte, the script's length in two, low byte first, then the script and
  // the archive. The 20-byte script of "intro-then-esc" gives 00 14 00. A script must stay below
  // 65536 bytes, or its length would be cut off and its tail taken for the archive.
  auto reader = [&](uint8_t switches, const std::string& script, const Bytes& archive) {
    Bytes b = {switches, static_cast<uint8_t>(script.size()),
               static_cast<uint8_t>(script.size() >> 8)};
    b.insert(b.end(), script.begin(), script.end());
    b.insert(b.end(), archive.begin(), archive.end());
    return b;
  };
  Seed("reader", "no-intro-clicks",
       reader(1,
              "1 move 60 440\n2 click left\n5 move 400 200\n6 click left\n9 key f2\n"
              "12 key backspace\n14 move 470 440\n15 click left\n16 click left\n",
              seeds[1].second));
  Seed("reader", "intro-then-esc", reader(0, "3 key esc\n4 key esc\n", seeds[0].second));
  Seed("reader", "no-anim-pages",
       reader(3, "1 key right\n2 key right\n3 key left\n4 click right\n8 shot s.png\n9 close\n",
              seeds[2].second));
}

void PngSeeds() {
  auto png = [](int w, int h, bool alpha) {
    RgbaImage image(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = image.At(x, y);
        // The factor 40 keeps the largest picture within a byte: x goes up to 6, which gives 240.
        p[0] = static_cast<uint8_t>(x * 40), p[1] = static_cast<uint8_t>(y * 40), p[2] = 90;
        // Reads as (alpha && odd) ? 0 : 255, so with alpha the transparent pixels form a
        // chequerboard, and without it all are opaque.
        p[3] = alpha && (x + y) % 2 ? 0 : 255;
      }
    Bytes bytes;
    std::string error;
    EncodePng(image, &bytes, &error);
    return bytes;
  };
  Seed("png", "3x2", png(3, 2, false));
  Seed("png", "keyed-7x5", png(7, 5, true));
  Seed("png", "1x1", png(1, 1, false));
}

void FontFileSeeds() {
  // A bitmap font in text form, small enough to mutate quickly, and a real outline font
  // with its first kilobytes alone.
  Seed("fontbuild", "tiny.bdf",
       Text("STARTFONT 2.1\nFONT tiny\nSIZE 8 75 75\nFONTBOUNDINGBOX 4 6 0 -1\n"
            "CHARS 2\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 5 0\nBBX 4 6 0 -1\n"
            "BITMAP\n60\n90\nF0\n90\n90\n00\nENDCHAR\nSTARTCHAR space\nENCODING 32\n"
            "SWIDTH 500 0\nDWIDTH 5 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\nENDFONT\n"));
  Bytes ttf = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  // On a machine without this font only the two outline seeds are left out; the bitmap one is
  // already written.
  if (ttf.empty()) return;
  Seed("fontbuild", "dejavu-mono.ttf", ttf);
  // The min matters for a font under 16384 bytes, which resize would otherwise pad with zeros.
  ttf.resize(std::min<size_t>(ttf.size(), 16384));
  Seed("fontbuild", "dejavu-mono-head.ttf", ttf);
}

// A template source folder's manifest, and the state a build of it leaves, as the build
// state target takes them: the manifest, a line "%%", the state.
void BuildStateSeeds() {
  const std::string dir = MakeTempDir("vkmag-seeds");
  std::string error;
  // Stands in when the template cannot be written, so that "template-archive" gets a manifest
  // either way.
  std::string manifest =
      "[font1]\nfile = DejaVuSans.ttf\nsize = 10\ncolour = ffffff\n"
      "[pictures]\nbgrnd.btm = art/bgrnd.png keyed\n[files]\nx.bin = x\n";
  if (WriteMagazineTemplate(dir + "/src", &error)) manifest = ReadText(dir + "/src/magazine.ini");
  fs::remove_all(dir);
  BuildState state;
  state.entries["a01.btm"] = {"00112233445566ff", {6020, "0123456789abcdef"}};
  // Pairs with the manifest of "small-loose" below, which lists an entry of this same name.
  state.entries["state"] = {"00112233445566ff", {12, "0123456789abcdef"}};
  state.cuts["font1"] = {"fedcba9876543210", {3, "1111111111111111"}};
  state.output = "992d548b113e360a";
  state.checked = true;
  BuildState archive = state;
  archive.archive = {62224, "489e567553ba6afa"};
  // Copied from the common state and not from `archive`, so a loose build carries no archive size
  // or digest.
  BuildState loose = state;
  loose.loose = true;
  loose.written["a01.btm"] = {6020, "0123456789abcdef"};
  loose.written["help.vka"] = {300, "aaaaaaaaaaaaaaaa"};
  Seed("buildstate", "template-archive", Text(manifest + "\n%%\n" + BuildStateText(archive)));
  Seed("buildstate", "small-loose",
       Text("[files]\nstate = total.txt\n\n%%\n" + BuildStateText(loose)));
  // Written by hand instead of through BuildStateText; names that climb out of their folder stand
  // in both halves, the manifest and the state.
  Seed("buildstate", "climbing",
       Text("[files]\na = ../x\n\n%%\nvkmag-build 2\nloose ../../x 1 0000000000000000\n"));
}

void SettingsSeeds() {
  // The key rate appears twice in one section with different values, and fps has a remark behind
  // its value.
  Seed("settings", "readme",
       Text("# options\nscaling = integer\nfps = 60 ; the old laptop\naudio-device = default\n\n"
            "[sound]\nrate = 44100\nbits = 16\nchannels = stereo\nrate = 22050\n\n"
            "[window]\nx = 320\ny = 180\nwidth = 1280\nheight = 960\n"));
  Seed("settings", "crlf", Text("fps = 30\r\n[sound]\r\nrate = 8000\r\n"));
  Seed("settings", "odd", Text("  indented = 1\n[broken\n= novalue\nkey : colon\n[window]\n"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vkmag_fuzz_seeds DIR\n");
    return 2;
  }
  g_root = argv[1];
  fs::create_directories(g_root);
  MagazineFiles m = StandardMagazine(false);
  ArchiveSeeds(m);
  DocumentSeeds(m);
  PictureSeeds();
  FontSeeds();
  GlassSeeds(m);
  SongSeeds(m);
  ScriptSeeds();
  MarkupSeeds(m);
  MagazineSeeds(m);
  PngSeeds();
  FontFileSeeds();
  BuildStateSeeds();
  SettingsSeeds();
  return 0;
}
