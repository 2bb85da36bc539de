// vkmag-tool new DIR
#include <cstdio>
#include <string>

#include "cli/toolkit_commands.h"
#include "magazine/new_template.h"

int RunNew(int argc, char** argv) {
  if (HelpAsked(argc, argv) || argc != 2) {
    std::fprintf(HelpAsked(argc, argv) ? stdout : stderr,
                 "usage: vkmag-tool new DIR\n"
                 "  writes a source folder that builds into a whole magazine at once\n"
                 "  (vkmag-tool build DIR OUT), every entry present with placeholder art\n");
    return HelpAsked(argc, argv) ? 0 : 2;
  }
  std::string error;
  if (!WriteMagazineTemplate(argv[1], &error))
    return std::fprintf(stderr, "new: %s\n", error.c_str()), 1;
  std::fprintf(stderr, "new: %s written; next: vkmag-tool build %s OUT\n", argv[1], argv[1]);
  return 0;
}
