// vkmag-tool render MAGAZINE DOC PAGE OUT.png
#include <cstdlib>
#include <string>

#include "cli/commands.h"
#include "cli/tool_error.h"
#include "magazine/page_render.h"

int RunRender(int argc, char** argv) {
  if (argc != 5) return ToolUsageError("render");
  MagazineSource magazine;
  std::string error;
  if (!magazine.Open(argv[1], &error)) return ToolFail("render: " + error);
  char* end = nullptr;
  long page = std::strtol(argv[3], &end, 10);
  if (!*argv[3] || *end || page < 1 || page > 99999)
    return ToolUsageError("render", std::string("render: bad page ") + argv[3]);
  RenderedScreen screen;
  if (!RenderPage(magazine, argv[2], static_cast<int>(page), &screen, &error))
    return ToolFail("render: " + error);
  if (!WritePng(argv[4], ScreenImage(screen), &error))
    return ToolFail("render: cannot write " + error);
  return 0;
}
