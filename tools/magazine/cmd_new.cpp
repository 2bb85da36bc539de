// vkmag-tool new DIR
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/tool_error.h"
#include "cli/tool_print.h"
#include "magazine/new_template.h"

int RunNew(int argc, char** argv) {
  if (argc != 2) return ToolUsageError("new");
  std::string error;
  // WriteMagazineTemplate's message is printed as it comes; no "new: " goes in front here, unlike
  // the line for success below.
  if (!WriteMagazineTemplate(argv[1], &error)) return ToolFail(error);
  ToolPrint(stderr, "new: %s written; next: vkmag-tool build %s OUT\n", argv[1], argv[1]);
  return 0;
}
