// vkmag-tool render MAGAZINE DOC PAGE OUT.png [--overlay]
// vkmag-tool render MAGAZINE intro N OUT.png [--overlay]
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/integer.h"
#include "cli/commands.h"
#include "cli/tool_error.h"
#include "magazine/layout_overlay.h"
#include "magazine/page_render.h"

int RunRender(int argc, char** argv) {
  std::vector<const char*> words;
  bool overlay = false;
  for (int i = 1; i < argc; ++i) {
    // Options may stand anywhere among the words. Only a double dash marks one, so "-1" is kept as
    // a word and is turned down later as a bad number.
    if (std::strcmp(argv[i], "--overlay") == 0)
      overlay = true;
    else if (argv[i][0] == '-' && argv[i][1] == '-')
      return ToolUsageError("render", std::string("render: unknown option ") + argv[i]);
    else
      words.push_back(argv[i]);
  }
  if (words.size() != 4) return ToolUsageError("render");
  MagazineSource magazine;
  std::string error;
  if (!magazine.Open(words[0], &error)) return ToolFail("render: " + error);
  // The exact word "intro" selects the covers and is never looked up as a document name.
  bool intro = std::strcmp(words[1], "intro") == 0;
  int n = 0;
  // Covers count from 0 (cov00) and pages from 1, so 0 is accepted after "intro" and refused after
  // a document.
  if (!ParseInteger(words[2], IntegerForm::kSigned, intro ? 0 : 1, INT32_MAX, &n))
    return ToolUsageError("render",
                          std::string("render: bad ") + (intro ? "cover " : "page ") + words[2]);
  RenderedScreen screen;
  bool ok = intro ? RenderIntro(magazine, n, &screen, &error)
                  : RenderPage(magazine, words[1], n, &screen, &error);
  if (!ok) return ToolFail("render: " + error);
  RgbaImage image = ScreenImage(screen);
  // The overlay is drawn on the finished image, so it has to follow ScreenImage and precede
  // WritePng.
  if (overlay && !DrawLayoutOverlay(screen, !intro, &image, &error))
    return ToolFail("render: " + error);
  if (!WritePng(words[3], image, &error)) return ToolFail("render: cannot write " + error);
  return 0;
}
