// The sample magazine's generator: paints every picture, builds the three fonts from DejaVu,
// compiles the documents, writes the songs and packs it all into one archive.
//
//   vkmag-magazine SOURCE_DIR OUT_DIR [FONT_DIR]
//
// SOURCE_DIR holds docs/*.txt and total.txt; OUT_DIR receives vk_nerol.dat.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "archive/archive_writer.h"
#include "art.h"
#include "assets/font_builder.h"
#include "assets/markup.h"
#include "cli/cp437_text.h"
#include "cli/file_util.h"
#include "host/output_file.h"
#include "songs.h"

namespace fs = std::filesystem;

namespace {
bool Fail(const std::string& what) {
  std::fprintf(stderr, "vkmag-magazine: %s\n", what.c_str());
  return false;
}

struct FontPlan {
  const char* base;
  std::string ttf;
  FontLook look;
};

bool MakeFonts(const ArtFonts& fonts, Entries* out, FontWidths* widths) {
  FontLook body;  // cream body text with a dark shadow, for reading over the lens
  body.sizePx = 11;
  ParseHexColour("f2ead8", &body.colour);
  body.shadow = true;
  ParseHexColour("06080f", &body.shadowColour);
  body.matte = body.shadowColour;
  FontLook heading = body;  // amber headings
  heading.sizePx = 12;
  heading.baseline = 10;
  ParseHexColour("ffbe4a", &heading.colour);
  FontLook accent = body;  // sky-blue accent, used for links
  ParseHexColour("8fd8ff", &accent.colour);
  const FontPlan plans[] = {{"font1", fonts.sans, body},
                            {"font2", fonts.condensedBold, heading},
                            {"font3", fonts.sans, accent}};
  for (size_t i = 0; i < 3; ++i) {
    BuiltFont f;
    std::string error;
    if (!BuildFont(plans[i].ttf, plans[i].look, &f, &error)) return Fail(error);
    widths->table[i] = f.widths;
    out->push_back({std::string(plans[i].base) + ".vkf", f.sheet});
    out->push_back({std::string(plans[i].base) + ".vks", f.widths});
  }
  return true;
}

bool MakeDocuments(const fs::path& source, const FontWidths& widths, Entries* out) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(source / "docs"))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::vector<uint8_t> text, bytes;
    if (!ReadWholeFile(file.string(), &text)) return Fail("cannot read " + file.string());
    std::vector<std::string> errors;
    if (!CompileMarkup(std::string(text.begin(), text.end()), widths, &bytes, &errors)) {
      for (const std::string& e : errors)
        std::fprintf(stderr, "%s:%s\n", file.string().c_str(), e.c_str());
      return false;
    }
    out->push_back({file.stem().string() + ".vka", bytes});
  }
  return true;
}

bool MakeClosingText(const fs::path& source, Entries* out) {
  std::vector<uint8_t> text;
  if (!ReadWholeFile((source / "total.txt").string(), &text)) return Fail("cannot read total.txt");
  std::string utf8(text.begin(), text.end());
  std::vector<uint8_t> cp437;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    uint8_t b;
    if (!NextUtf8(utf8, &i, &c) || !UnicodeToCp437(c, &b))
      return Fail("total.txt: a character without a code page 437 byte");
    cp437.push_back(b);
  }
  cp437.push_back(0);  // the reader prints up to the first zero byte
  out->push_back({"total.txt", cp437});
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vkmag-magazine SOURCE_DIR OUT_DIR [FONT_DIR]\n");
    return 2;
  }
  fs::path source = argv[1], outDir = argv[2];
  fs::path fontDir = argc > 3 ? argv[3] : "/usr/share/fonts/truetype/dejavu";
  ArtFonts fonts{(fontDir / "DejaVuSans.ttf").string(), (fontDir / "DejaVuSans-Bold.ttf").string(),
                 (fontDir / "DejaVuSerif.ttf").string(),
                 (fontDir / "DejaVuSerif-Italic.ttf").string(),
                 (fontDir / "DejaVuSansCondensed-Bold.ttf").string()};
  for (const std::string& f : {fonts.sans, fonts.sansBold, fonts.serifItalic, fonts.condensedBold})
    if (!fs::exists(f)) return Fail(f + " is missing (install fonts-dejavu-core)"), 1;

  Entries entries;
  FontWidths widths;
  if (!MakeFonts(fonts, &entries, &widths)) return 1;
  MakeMainScreen(fonts, &entries);
  MakeCovers(fonts, &entries);
  MakeLens(&entries);
  MakeArticlePictures(fonts, &entries);
  if (!MakeSongs(&entries)) return Fail("a song could not be written"), 1;
  if (!MakeDocuments(source, widths, &entries)) return 1;
  if (!MakeClosingText(source, &entries)) return 1;

  std::vector<ArchiveInput> inputs;
  for (Entry& e : entries) inputs.push_back({e.first, std::move(e.second), -1});
  std::string problem = CheckArchiveNames(inputs);
  if (!problem.empty()) return Fail(problem), 1;
  std::error_code ec;
  fs::create_directories(outDir, ec);
  std::string error;
  if (!WriteOutputFile((outDir / "vk_nerol.dat").string(), BuildArchive(inputs), &error))
    return Fail(error), 1;
  std::fprintf(stderr, "vkmag-magazine: %zu entries in %s\n", inputs.size(),
               (outDir / "vk_nerol.dat").string().c_str());
  return 0;
}
