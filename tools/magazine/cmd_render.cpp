// vkmag-tool render MAGAZINE DOC PAGE OUT.png
#include <cstdint>
#include <string>

#include "base/integer.h"
#include "cli/commands.h"
#include "cli/tool_error.h"
#include "magazine/page_render.h"

// Nothing is written until the magazine has opened, the page number has parsed and the page has
// been drawn, so a failure in those steps leaves an existing OUT.png alone.
int RunRender(int argc, char** argv) {
  if (argc != 5) return ToolUsageError("render");
  MagazineSource magazine;
  std::string error;
  if (!magazine.Open(argv[1], &error)) return ToolFail("render: " + error);
  int page = 0;
  // Pages count from 1; zero and negative numbers are refused here.
  if (!ParseInteger(argv[3], IntegerForm::kSigned, 1, INT32_MAX, &page))
    return ToolUsageError("render", std::string("render: bad page ") + argv[3]);
  RenderedScreen screen;
  if (!RenderPage(magazine, argv[2], page, &screen, &error)) return ToolFail("render: " + error);
  if (!WritePng(argv[4], ScreenImage(screen), &error))
    return ToolFail("render: cannot write " + error);
  return 0;
}
