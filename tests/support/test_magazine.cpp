/*
 * Generates a complete small magazine in memory as a map from entry name to bytes, and puts it on
 * disk as loose files or as one archive. Pictures, fonts and the lens come from arithmetic on
 * positions, so a test can work out an expected pixel without reference files. StandardMagazine
 * gathers them, AddDocuments adds the linked pages, and the two folder writers both end in
 * WriteFile.
 */
#include "test_magazine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "archive/archive_writer.h"
#include "assets/vka_document.h"
#include "test_songs.h"

namespace fs = std::filesystem;

// The size is stored as two little-endian 16-bit numbers, followed by the pixels row by row from
// the top. A width of 640 is written as 0x80 0x02, and a 640x480 picture takes 614404 bytes. Sides
// above 65535 would not fit the header.
Bytes MakePicture(int width, int height, const std::function<uint16_t(int x, int y)>& pixel) {
  Bytes b(4 + 2 * static_cast<size_t>(width) * height);
  b[0] = static_cast<uint8_t>(width);
  b[1] = static_cast<uint8_t>(width >> 8);
  b[2] = static_cast<uint8_t>(height);
  b[3] = static_cast<uint8_t>(height >> 8);
  size_t at = 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint16_t v = pixel(x, y);
      b[at++] = static_cast<uint8_t>(v);
      b[at++] = static_cast<uint8_t>(v >> 8);
    }
  return b;
}

Bytes SolidPicture(int width, int height, uint16_t colour) {
  return MakePicture(width, height, [colour](int, int) { return colour; });
}

// A glyph takes 13 rows of 10 pixels at 2 bytes each, which is 260 bytes, so glyph g starts at g *
// 260.
Bytes TestFontSheet(int font) {
  Bytes sheet(256 * 260);
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < 13; ++r)
      for (int c = 0; c < 10; ++c) {
        // Lights every third cell along a row, shifted by the row and the glyph. The colour tells
        // font and glyph apart: font 1, glyph 2 is lit with 0x0841 * 2 + 2 = 0x1084.
        uint16_t v = ((c + r + g) % 3 == 0) ? static_cast<uint16_t>(0x0841 * (font + 1) + g) : 0;
        size_t at = static_cast<size_t>(g) * 260 + (r * 10 + c) * 2;
        sheet[at] = static_cast<uint8_t>(v);
        sheet[at + 1] = static_cast<uint8_t>(v >> 8);
      }
  return sheet;
}

Bytes TestFontWidths(int font) {
  Bytes w(256);
  // Widths run from 6 to 8, within the 10-pixel cell. The font number shifts the cycle: font 1
  // starts 7, 8, 6 and font 2 starts 8, 6, 7.
  for (int g = 0; g < 256; ++g) w[g] = static_cast<uint8_t>(6 + (g + font) % 3);
  return w;
}

namespace {

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

VkaPage Page(int32_t number, const std::string& text, std::vector<VkaPicture> pictures,
             std::vector<VkaLink> links) {
  VkaPage p;
  p.number = number;
  p.text.assign(text.begin(), text.end());
  p.pictures = std::move(pictures);
  p.links = std::move(links);
  return p;
}

VkaPicture Picture(const char* name, int32_t x, int32_t y, int32_t transparent) {
  VkaPicture p;
  p.name = name;
  p.x = x;
  p.y = y;
  p.transparent = transparent;
  return p;
}

VkaLink Link(int32_t l, int32_t t, int32_t r, int32_t b, int32_t page, const char* name) {
  VkaLink k;
  k.left = l;
  k.top = t;
  k.right = r;
  k.bottom = b;
  k.page = page;
  k.name = name;
  return k;
}

Bytes Document(const std::string& title, std::vector<VkaPage> pages) {
  VkaDocument doc;
  doc.title = title;
  doc.pages = std::move(pages);
  return SerializeDocument(doc);
}

// The names in these links and pictures must match entries that StandardMagazine adds, so rename
// them in both places. Song links carry page 0 and remain even when the magazine is built without
// songs. A hex escape swallows any hex digits after it, so the text following "\x02" must not
// begin with 0-9 or A-F.
void AddDocuments(MagazineFiles& m) {
  m["mainmenu.vka"] = Document(
      "Main menu",
      {Page(1, "\x02Welcome\rto the test magazine", {Picture("pic1.btm", 400, 100, 0)},
            {Link(100, 20, 300, 40, 1, "article.vka"), Link(100, 60, 300, 80, 0, "sparin.xm"),
             Link(100, 100, 300, 120, 0, "silence")}),
       Page(2, "\x03Second page", {}, {}),
       Page(3, "\x04Third page", {Picture("pic2.btm", 20, 60, 1)}, {})});
  m["article.vka"] = Document(
      "An article", {Page(1, "Article page one", {}, {Link(10, 10, 200, 30, 2, "mainmenu.vka")}),
                     Page(2, "Article page two", {}, {})});
  m["help.vka"] = Document("Help", {Page(1, "\x02How to use the reader", {}, {})});
  m["music.vka"] = Document(
      "Music", {Page(1, "Songs", {},
                     {Link(50, 20, 250, 40, 0, "morle.xm"), Link(50, 60, 250, 80, 0, "tinko.xm"),
                      Link(50, 100, 250, 120, 0, "silence")})});
  m["credits.vka"] = Document("Credits", {Page(1, "Made by the tests", {}, {})});
}

}  // namespace

MagazineFiles StandardMagazine(bool withSongs) {
  MagazineFiles m;
  m["bgrnd.btm"] = MakePicture(640, 480, [](int x, int y) {
    // Draws 8x8 squares. x / 8 reaches 79, more than the five red bits hold, and the cast drops
    // the excess, so the pattern repeats every 256 pixels across.
    return static_cast<uint16_t>(((x / 8) << 11) ^ ((y / 8) << 5) ^ 0x0421);
  });
  auto arrow = [](uint16_t colour) {
    // Fills the lower left triangle: row 0 has one coloured pixel, and from row 11 on the full
    // width of 12 is coloured.
    return MakePicture(12, 18, [colour](int x, int y) { return x <= y ? colour : 0; });
  };
  m["k_normal.btm"] = arrow(0xFFFF);
  m["k_left.btm"] = arrow(0xF800);
  m["k_right.btm"] = arrow(0x07E0);
  const char* highlights[6] = {"help.btm", "msx.btm",  "menu.btm",
                               "back.btm", "anim.btm", "exit.btm"};
  for (int i = 0; i < 6; ++i)
    m[highlights[i]] = SolidPicture(70, 10, static_cast<uint16_t>(0x1111 * (i + 1)));
  for (int i = 0; i < 15; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "a%02d.btm", i + 1);
    // Red grows by one step a picture over full blue, from 0x081F in a01.btm to 0x781F in a15.btm.
    m[name] = SolidPicture(90, 30, static_cast<uint16_t>(0x0800 * (i + 1) + 0x1F));
  }
  m["cov00.btm"] =
      MakePicture(640, 480, [](int x, int y) { return static_cast<uint16_t>(x + y * 3 + 1); });
  for (int i = 1; i < 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "cov%02d.btm", i);
    m[name] = MakePicture(40, 30, [i](int x, int y) {
      // Every fifth diagonal is 0. The other pixels share one nonzero colour, even for i = 8,
      // where the first term vanishes and 0x01F8 remains.
      return (x + y) % 5 == 0 ? 0 : static_cast<uint16_t>(0x2000 * (i % 8) + 0x3F * i);
    });
  }
  m["endcov.btm"] = SolidPicture(640, 480, 0xABCD);
  m["balls.btm"] = MakePicture(
      640, 320, [](int x, int y) { return static_cast<uint16_t>(x * 97 + y * 31 + 7); });
  Bytes lens(51200);
  // Yields levels from 0 to 22 in a cycle of 23 bytes.
  for (size_t i = 0; i < lens.size(); ++i) lens[i] = static_cast<uint8_t>((i * 7) % 23);
  m["glass.gry"] = lens;
  m["pic1.btm"] = SolidPicture(50, 40, 0x7BEF);
  m["pic2.btm"] =
      MakePicture(30, 30, [](int x, int y) { return (x / 5 + y / 5) % 2 ? 0xF81F : 0; });
  for (int f = 1; f <= 3; ++f) {
    m["font" + std::to_string(f) + ".vkf"] = TestFontSheet(f);
    m["font" + std::to_string(f) + ".vks"] = TestFontWidths(f);
  }
  AddDocuments(m);
  Bytes total = Text("Thank you for reading.\r\n");
  total.push_back(0);
  total.push_back('X');  // never printed: past the first zero byte
  m["total.txt"] = total;
  if (withSongs) {
    for (const char* song : {"morle.xm", "sparin.xm", "dulvaset.xm", "tinko.xm"})
      m[song] = TestLoopSong(song);
    m["intro.xm"] = TestIntroSong();
  }
  return m;
}

std::string MakeTempDir(const std::string& prefix) {
  static std::mt19937 rng(std::random_device{}());
  for (;;) {
    fs::path p = fs::temp_directory_path() / (prefix + "-" + std::to_string(rng()));
    std::error_code ec;
    // Returns false when the folder already exists, so the loop draws another number and the
    // caller gets a folder that was just created.
    if (fs::create_directories(p, ec)) return p.string();
  }
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  // Creates the parent folders first, which lets WriteDataFolder write into data/ without making
  // it.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteDataFolder(const MagazineFiles& files, const std::string& folder) {
  for (const auto& [name, bytes] : files) WriteFile(folder + "/data/" + name, bytes);
}

void WriteArchive(const MagazineFiles& files, const std::string& folder) {
  std::vector<ArchiveInput> inputs;
  // The map is walked in name order, so the inputs come in the same order on each run.
  for (const auto& [name, bytes] : files) inputs.push_back(ArchiveInput{name, bytes, -1});
  WriteFile(folder + "/vk_nerol.dat", BuildArchive(inputs));
}
