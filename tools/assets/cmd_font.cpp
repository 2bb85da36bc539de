// vkmag-tool font build FONT.ttf OUTBASE [options] | font preview BASE OUT.png
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/font_builder.h"
#include "base/integer.h"
#include "cli/file_util.h"
#include "cli/toolkit_commands.h"

namespace {
int Usage(std::FILE* out = stderr) {
  std::fprintf(
      out,
      "usage: vkmag-tool font build FONT.ttf OUTBASE [--size PX] [--color RRGGBB]\n"
      "           [--shadow RRGGBB] [--matte RRGGBB] [--baseline ROW] [--threshold 0-255]\n"
      "           [--spacing PX] [--fit]   writes OUTBASE.vkf and OUTBASE.vks\n"
      "  every glyph is measured against the 10 x 13 cell: glyphs the cell cuts are named\n"
      "  with the largest sizes that fit; --fit builds at the largest size that fits every\n"
      "  printable ASCII character\n"
      "       vkmag-tool font preview BASE OUT.png   (reads BASE.vkf and BASE.vks)\n");
  return out == stderr ? 2 : 0;
}

bool IntArg(const char* text, int lo, int hi, int* out) {
  return ParseInteger(text, IntegerForm::kSigned, lo, hi, out);
}

int Build(int argc, char** argv) {
  FontLook look;
  bool matteGiven = false, fit = false;
  for (int i = 4; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--fit") {
      fit = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    bool ok = true;
    if (opt == "--size")
      ok = IntArg(v, 4, 40, &look.sizePx);
    else if (opt == "--color" || opt == "--colour")
      ok = ParseHexColour(v, &look.colour);
    else if (opt == "--shadow")
      ok = (look.shadow = true, ParseHexColour(v, &look.shadowColour));
    else if (opt == "--matte")
      ok = (matteGiven = true, ParseHexColour(v, &look.matte));
    else if (opt == "--baseline")
      ok = IntArg(v, 1, kCellHeight - 1, &look.baseline);
    else if (opt == "--threshold")
      ok = IntArg(v, 1, 255, &look.threshold);
    else if (opt == "--spacing")
      ok = IntArg(v, -5, 5, &look.letterSpacing);
    else
      return Usage();
    if (!ok) {
      std::fprintf(stderr, "font build: bad value for %s: %s\n", opt.c_str(), v);
      return 2;
    }
  }
  if (look.shadow && !matteGiven) look.matte = look.shadowColour;
  BuiltFont font;
  std::string error;
  if (!BuildFont(argv[2], look, &font, &error))
    return std::fprintf(stderr, "font build: %s\n", error.c_str()), 1;
  if (!font.cut.empty()) {
    std::fprintf(stderr, "font build: %s\n", DescribeCutFont(argv[2], look, font).c_str());
    int fits = LargestFittingSize(argv[2], look, true);
    if (fit && fits > 0 && fits != look.sizePx) {
      look.sizePx = fits;
      if (!BuildFont(argv[2], look, &font, &error))
        return std::fprintf(stderr, "font build: %s\n", error.c_str()), 1;
      std::fprintf(
          stderr, "font build: built at %d px%s\n", fits,
          font.cut.empty() ? "" : (", still cutting " + DescribeCutGlyphs(font.cut)).c_str());
    }
  }
  std::string base = argv[3];
  if (!WriteWholeFile(base + ".vkf", font.sheet) || !WriteWholeFile(base + ".vks", font.widths))
    return std::fprintf(stderr, "font build: cannot write %s.vkf/.vks\n", base.c_str()), 1;
  return 0;
}

int Preview(int argc, char** argv) {
  if (argc != 4) return Usage();
  std::string base = argv[2];
  std::vector<uint8_t> sheet, widths;
  if (!ReadWholeFile(base + ".vkf", &sheet) || !ReadWholeFile(base + ".vks", &widths))
    return std::fprintf(stderr, "font preview: cannot read %s.vkf/.vks\n", base.c_str()), 1;
  RgbaImage image =
      FontPreview(sheet, widths, "The quick brown fox jumps over the lazy dog. 0123456789", 3);
  std::string error;
  if (!WritePng(argv[3], image, &error))
    return std::fprintf(stderr, "font preview: %s\n", error.c_str()), 1;
  return 0;
}
}  // namespace

int RunFont(int argc, char** argv) {
  if (HelpAsked(argc, argv)) return Usage(stdout);
  if (argc >= 4 && std::strcmp(argv[1], "build") == 0) return Build(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "preview") == 0) return Preview(argc, argv);
  return Usage();
}
