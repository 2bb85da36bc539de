// vkmag-tool export MAGAZINE OUTDIR | text MAGAZINE | check MAGAZINE
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/tool_error.h"
#include "magazine/entry_guide.h"
#include "magazine/magazine_check.h"
#include "magazine/magazine_export.h"

namespace {
bool OpenMagazine(const char* command, const char* path, MagazineSource* source) {
  std::string error;
  if (source->Open(path, &error)) return true;
  ToolFail(std::string(command) + ": " + error);
  return false;
}
}  // namespace

int RunExport(int argc, char** argv) {
  if (argc != 3) return ToolUsageError("export");
  MagazineSource source;
  if (!OpenMagazine("export", argv[1], &source)) return 1;
  MagazineIndex magazine(source);
  std::string error;
  if (!ExportMagazine(magazine, argv[2], stderr, &error)) return ToolFail("export: " + error);
  std::fprintf(stderr, "export: %s/index.html written\n", argv[2]);
  return 0;
}

int RunText(int argc, char** argv) {
  if (argc != 2) return ToolUsageError("text");
  MagazineSource source;
  if (!OpenMagazine("text", argv[1], &source)) return 1;
  MagazineIndex magazine(source);
  std::string text = MagazineText(magazine);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int RunCheck(int argc, char** argv) {
  if (argc != 2) return ToolUsageError("check");
  MagazineSource source;
  if (!OpenMagazine("check", argv[1], &source)) return 1;
  MagazineIndex magazine(source);
  std::vector<std::string> problems = CheckMagazine(magazine);
  for (const std::string& p : problems) std::printf("%s\n", ExplainCheckProblem(p).c_str());
  if (problems.empty()) std::fprintf(stderr, "check: %s is sound\n", argv[1]);
  return problems.empty() ? 0 : 1;
}
