/*
 * Builds a small magazine in memory, with generated pictures, songs and fonts and a few linked
 * documents, and puts it on disk when Write is called. The constructor fills two maps: raw bytes
 * in entries and unserialised documents in documents. A test changes either map and then calls
 * Write, which serialises the documents into entries and stores the entries under folder/data. The
 * destructor deletes the whole folder, including what a test has added beside data.
 */
#include "magazine_fixture.h"

#include <random>

#include "app/reader_entries.h"
#include "base/byte_reader.h"
#include "files/output_file.h"
#include "files/whole_file.h"
#include "magazine/magazine_check.h"
#include "test_songs.h"

namespace fs = std::filesystem;

VkaPage TextPage(int number, const std::string& text) {
  VkaPage p;
  p.number = number;
  p.text.assign(text.begin(), text.end());
  return p;
}

VkaLink Link(int page, const std::string& name) {
  VkaLink l;
  l.left = 60;
  l.top = 50;
  l.right = 120;
  l.bottom = 64;
  l.page = page;
  l.name = name;
  return l;
}

// Two 16-bit sizes, then one 16-bit colour for each pixel: 8 x 6 gives 4 + 2 x 48 = 100 bytes.
std::vector<uint8_t> MagazineFixture::Picture(int w, int h, uint16_t colour) const {
  std::vector<uint8_t> b(4 + 2 * static_cast<size_t>(w) * h);
  PutU16(&b[0], static_cast<uint16_t>(w));
  PutU16(&b[2], static_cast<uint16_t>(h));
  for (size_t i = 4; i + 1 < b.size(); i += 2) PutU16(&b[i], colour);
  return b;
}

MagazineFixture::MagazineFixture() {
  // The random number keeps test processes apart, the serial keeps fixtures within one process
  // apart.
  static int serial = 0;
  folder = fs::temp_directory_path() / ("vkmag_magazine_" + std::to_string(std::random_device()()) +
                                        "_" + std::to_string(serial++));
  for (const ReaderEntry& e : ReaderEntries()) {
    if (e.kind == EntryKind::kPicture)
      entries[e.name] =
          e.rule == SizeRule::kExact ? Picture(e.width, e.height, 0x1234) : Picture(8, 6, 0x1234);
    if (e.kind == EntryKind::kSong) entries[e.name] = TestLoopSong(e.name);
  }
  entries["intro.xm"] = TestIntroSong();  // its patterns must hold the intro's rows
  entries["bgrnd.btm"] = Picture(640, 480, 0x2104);
  entries["balls.btm"] = Picture(640, 320, 0xF800);
  entries["glass.gry"].assign(51200, 3);
  std::string total = "Goodbye.\r\n";
  entries["total.txt"].assign(total.begin(), total.end());
  entries["total.txt"].push_back(0);
  for (int f = 1; f <= 3; ++f) {
    // 66560 bytes are 256 cells of 10 x 13 pixels at two bytes each.
    std::vector<uint8_t> sheet(66560, 0);
    for (size_t i = 0; i < sheet.size(); i += 2)
      PutU16(&sheet[i], static_cast<uint16_t>(0x1111 * f));
    entries["font" + std::to_string(f) + ".vkf"] = sheet;
    entries["font" + std::to_string(f) + ".vks"].assign(256, 6);
  }
  entries["pic.btm"] = Picture(40, 30, 0x07E0);

  VkaDocument menu;
  menu.title = "Contents";
  VkaPage first = TextPage(1, "\x02Welcome\rRead on.");
  first.links = {Link(1, "story.vka"), Link(2, "story.vka"), Link(0, "morle.xm"),
                 Link(0, "silence")};
  first.pictures.push_back({"pic.btm", 500, 60, 1, true});
  menu.pages = {first, TextPage(2, "The second page.")};
  documents["mainmenu.vka"] = menu;
  VkaDocument story;
  story.title = "A story";
  VkaPage s1 = TextPage(1, "Once upon a time");
  s1.links = {Link(1, "mainmenu.vka")};
  // Pages in the directory out of order, as a foreign tool may write them.
  story.pages = {TextPage(2, "The end."), s1};
  documents["story.vka"] = story;
  for (const char* name : {"help.vka", "music.vka", "credits.vka"}) {
    VkaDocument d;
    d.title = name;
    VkaPage p = TextPage(1, "Some words.");
    p.links = {Link(1, "mainmenu.vka")};
    d.pages = {p};
    documents[name] = d;
  }
}

MagazineFixture::~MagazineFixture() {
  // With an error code, a folder that was never written or cannot be removed raises no filesystem
  // exception in the destructor.
  std::error_code ec;
  fs::remove_all(folder, ec);
}

void MagazineFixture::Write() {
  std::error_code ec;
  fs::remove_all(folder / "data", ec);
  fs::create_directories(folder / "data");
  // A document replaces what entries holds under its name, so bytes set by hand for mainmenu.vka
  // reach the disk only if that name is first erased from documents.
  for (const auto& [name, doc] : documents) entries[name] = SerializeDocument(doc);
  std::string ignored;
  for (const auto& [name, bytes] : entries)
    WriteOutputFile((folder / "data" / name).string(), bytes, &ignored);
}
