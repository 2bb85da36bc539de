// vkmag-tool font build FONT.ttf OUTBASE [options] | font preview BASE OUT.png
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/font_builder.h"
#include "base/integer.h"
#include "cli/commands.h"
#include "cli/cp437_text.h"
#include "cli/tool_error.h"
#include "cli/tool_print.h"
#include "files/output_file.h"
#include "files/whole_file.h"

namespace {
int Usage(const std::string& problem = "") {
  return ToolUsageError("font", problem);
}

bool IntArg(const char* text, int lo, int hi, int* out) {
  return ParseInteger(text, IntegerForm::kSigned, lo, hi, out);
}

// Takes the font path from argv[2] and the output base from argv[3], so options start at argv[4].
// Cut and lacking glyphs are only reported on stderr: the two files are still written and the
// result is still 0.
int Build(int argc, char** argv) {
  FontLook look;
  bool matteGiven = false, fit = false;
  for (int i = 4; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--fit") {
      fit = true;
      continue;
    }
    // --fit is the one option without a value, so any other option standing last on the command
    // line is a usage error.
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    // For --shadow and --matte the comma expression sets the flag first and then yields the result
    // of the colour parse, so a bad colour still reaches the error below.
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
    if (!ok) return Usage("font build: bad value for " + opt + ": " + v);
  }
  // Waits until all options are read, so --shadow and --matte may come in either order.
  if (look.shadow && !matteGiven) look.matte = look.shadowColour;
  BuiltFont font;
  std::string error;
  if (!BuildFont(argv[2], look, &font, &error)) return ToolFail("font build: " + error);
  if (!font.cut.empty()) {
    ToolPrint(stderr, "font build: %s\n", DescribeCutFont(argv[2], look, font).c_str());
    // The search judges printable ASCII only, so the rebuilt font may still cut other glyphs,
    // which the second message then lists. A result of 0 (no size fits) or the present size (only
    // other glyphs are cut) keeps the first build.
    int fits = LargestFittingSize(argv[2], look, true);
    if (fit && fits > 0 && fits != look.sizePx) {
      look.sizePx = fits;
      if (!BuildFont(argv[2], look, &font, &error)) return ToolFail("font build: " + error);
      ToolPrint(stderr, "font build: built at %d px%s\n", fits,
                font.cut.empty() ? "" : (", still cutting " + DescribeCutGlyphs(font.cut)).c_str());
    }
  }
  // Comes after a possible rebuild, so the list belongs to the font that is written.
  if (!font.lacking.empty()) {
    std::string which;
    for (uint8_t code : font.lacking) AppendUtf8(&which, GlyphCharacter(code));
    ToolPrint(
        stderr,
        "font build: %s has no %s (%zu of the code page's characters); their cells are blank\n",
        argv[2], which.c_str(), font.lacking.size());
  }
  std::string base = argv[3];
  if (!WriteOutputFile(base + ".vkf", font.sheet, &error) ||
      !WriteOutputFile(base + ".vks", font.widths, &error))
    return ToolFail("font build: cannot write " + error);
  return 0;
}

int Preview(int argc, char** argv) {
  if (argc != 4) return Usage();
  std::string base = argv[2];
  std::vector<uint8_t> sheet, widths;
  std::string error;
  if (!ReadWholeFile(base + ".vkf", &sheet, &error) ||
      !ReadWholeFile(base + ".vks", &widths, &error))
    return ToolFail("font preview: cannot read " + error);
  // The file sizes are not checked here; FontPreview reads missing pixels and widths as 0.
  RgbaImage image =
      FontPreview(sheet, widths, "The quick brown fox jumps over the lazy dog. 0123456789", 3);
  if (!WritePng(argv[3], image, &error)) return ToolFail("font preview: cannot write " + error);
  return 0;
}
}  // namespace

int RunFont(int argc, char** argv) {
  // Build reads argv[2] and argv[3] without a check of its own, so the count is tested here.
  // Preview tests its own.
  if (argc >= 4 && std::strcmp(argv[1], "build") == 0) return Build(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "preview") == 0) return Preview(argc, argv);
  return Usage();
}
