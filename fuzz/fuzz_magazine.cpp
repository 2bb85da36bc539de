// The page renderer and the exporter on a whole random magazine: the first page of the main
// menu drawn as `render` draws it, then the whole static edition. Nothing here may end the
// process: a damaged entry is an answer (false and a reason), so an exit is a finding.
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "magazine/magazine_export.h"
#include "magazine/page_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MagazineSource source;
  if (!OpenFuzzMagazine(data, size, &source)) return 0;
  const std::string& folder = FuzzFolder();
  std::string error;
  MagazineIndex index(source);
  RenderedScreen screen;
  if (RenderPage(source, "mainmenu.vka", 1, &screen, &error) &&
      (screen.pixels.size() != 640u * 480u || screen.links.size() > 40))
    __builtin_trap();
  std::error_code ec;
  std::filesystem::remove_all(folder + "/web", ec);
  ExportMagazine(index, folder + "/web", nullptr, &error);
  return 0;
}
