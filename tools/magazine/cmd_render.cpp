// vkmag-tool render MAGAZINE DOC PAGE OUT.png
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/integer.h"
#include "cli/toolkit_commands.h"
#include "magazine/page_render.h"

int RunRender(int argc, char** argv) {
  if (HelpAsked(argc, argv) || argc != 5) {
    std::fprintf(HelpAsked(argc, argv) ? stdout : stderr,
                 "usage: vkmag-tool render MAGAZINE DOC PAGE OUT.png\n");
    return HelpAsked(argc, argv) ? 0 : 2;
  }
  MagazineSource magazine;
  std::string error;
  if (!magazine.Open(argv[1], &error))
    return std::fprintf(stderr, "render: %s\n", error.c_str()), 1;
  int page = 0;
  if (!ParseInteger(argv[3], IntegerForm::kSigned, 1, INT32_MAX, &page))
    return std::fprintf(stderr, "render: bad page %s\n", argv[3]), 2;
  RenderedScreen screen;
  if (!RenderPage(magazine, argv[2], page, &screen, &error))
    return std::fprintf(stderr, "render: %s\n", error.c_str()), 1;
  if (!WritePng(argv[4], ScreenImage(screen), &error))
    return std::fprintf(stderr, "render: %s\n", error.c_str()), 1;
  return 0;
}
