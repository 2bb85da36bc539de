// The sample magazine's painter: it paints every picture and writes every song of the
// sample into a source folder, beside a copy of the hand-written sources (magazine.ini,
// docs/, total.txt); `vkmag-tool build` then makes the magazine from that folder, as it
// would any author's.
//
//   vkmag-magazine SOURCE_DIR SOURCE_OUT [FONT_DIR]
//
// SOURCE_DIR is magazine/ of the repository; SOURCE_OUT receives the whole source folder
// (art/*.png, songs/*.xm and the copies). A file is rewritten only when its bytes change.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "art.h"
#include "files/output_file.h"
#include "files/whole_file.h"
#include "songs.h"

namespace fs = std::filesystem;

namespace {
bool Fail(const std::string& what) {
  std::fprintf(stderr, "vkmag-magazine: %s\n", what.c_str());
  return false;
}

bool Store(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> old;
  if (ReadWholeFile(path.string(), &old) && old == bytes) return true;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::string error;
  if (!WriteOutputFile(path.string(), bytes, &error)) return Fail(error);
  return true;
}

bool StorePng(const fs::path& path, const RgbaImage& image) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!EncodePng(image, &bytes, &error)) return Fail(error);
  return Store(path, bytes);
}

bool CopySources(const fs::path& source, const fs::path& out) {
  std::vector<fs::path> files = {"magazine.ini", "total.txt"};
  for (const fs::directory_entry& e : fs::directory_iterator(source / "docs"))
    if (e.path().extension() == ".txt") files.push_back(fs::path("docs") / e.path().filename());
  for (const fs::path& f : files) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile((source / f).string(), &bytes)) return Fail("cannot read " + f.string());
    if (!Store(out / f, bytes)) return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vkmag-magazine SOURCE_DIR SOURCE_OUT [FONT_DIR]\n");
    return 2;
  }
  fs::path source = argv[1], out = argv[2];
  fs::path fontDir = argc > 3 ? argv[3] : "/usr/share/fonts/truetype/dejavu";
  // Each font with the Debian package that holds it, so a missing one names what to install.
  struct FontFile {
    const char* name;
    const char* package;
    std::string ArtFonts::*slot;
  };
  const FontFile kFontFiles[] = {
      {"DejaVuSans.ttf", "fonts-dejavu-core", &ArtFonts::sans},
      {"DejaVuSans-Bold.ttf", "fonts-dejavu-core", &ArtFonts::sansBold},
      {"DejaVuSerif.ttf", "fonts-dejavu-core", &ArtFonts::serif},
      {"DejaVuSerif-Italic.ttf", "fonts-dejavu-extra", &ArtFonts::serifItalic},
      {"DejaVuSansCondensed-Bold.ttf", "fonts-dejavu-extra", &ArtFonts::condensedBold},
  };
  ArtFonts fonts;
  for (const FontFile& f : kFontFiles) {
    fonts.*f.slot = (fontDir / f.name).string();
    if (!fs::exists(fonts.*f.slot))
      return Fail(fonts.*f.slot + " is missing (install " + f.package + ")"), 1;
  }

  Pictures pictures;
  MakeMainScreen(fonts, &pictures);
  MakeCovers(fonts, &pictures);
  MakeLens(&pictures);
  MakeArticlePictures(fonts, &pictures);
  Entries songs;
  if (!MakeSongs(&songs)) return Fail("a song could not be written"), 1;

  if (!CopySources(source, out)) return 1;
  for (const Picture& p : pictures)
    if (!StorePng(out / "art" / fs::path(p.first).replace_extension(".png"), p.second)) return 1;
  for (const Entry& s : songs)
    if (!Store(out / "songs" / s.first, s.second)) return 1;
  std::fprintf(stderr, "vkmag-magazine: %zu pictures and %zu songs painted into %s\n",
               pictures.size(), songs.size(), out.string().c_str());
  return 0;
}
