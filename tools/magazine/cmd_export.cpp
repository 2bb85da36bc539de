// vkmag-tool export MAGAZINE OUTDIR | text MAGAZINE | check MAGAZINE
#include <cstdio>
#include <string>

#include "cli/toolkit_commands.h"
#include "magazine/entry_guide.h"
#include "magazine/magazine_check.h"
#include "magazine/magazine_export.h"

namespace {
bool OpenMagazine(const char* command, const char* path, MagazineSource* source) {
  std::string error;
  if (source->Open(path, &error)) return true;
  std::fprintf(stderr, "%s: %s\n", command, error.c_str());
  return false;
}
}  // namespace

int RunExport(int argc, char** argv) {
  if (HelpAsked(argc, argv)) return std::printf("usage: vkmag-tool export MAGAZINE OUTDIR\n"), 0;
  if (argc != 3) return std::fprintf(stderr, "usage: vkmag-tool export MAGAZINE OUTDIR\n"), 2;
  MagazineSource source;
  if (!OpenMagazine("export", argv[1], &source)) return 1;
  MagazineIndex magazine(source);
  std::string error;
  if (!ExportMagazine(magazine, argv[2], stderr, &error))
    return std::fprintf(stderr, "export: %s\n", error.c_str()), 1;
  std::fprintf(stderr, "export: %s/index.html written\n", argv[2]);
  return 0;
}

int RunText(int argc, char** argv) {
  if (HelpAsked(argc, argv)) return std::printf("usage: vkmag-tool text MAGAZINE\n"), 0;
  if (argc != 2) return std::fprintf(stderr, "usage: vkmag-tool text MAGAZINE\n"), 2;
  MagazineSource source;
  if (!OpenMagazine("text", argv[1], &source)) return 1;
  MagazineIndex magazine(source);
  std::string text = MagazineText(magazine);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int RunCheck(int argc, char** argv) {
  if (HelpAsked(argc, argv)) return std::printf("usage: vkmag-tool check MAGAZINE\n"), 0;
  if (argc != 2) return std::fprintf(stderr, "usage: vkmag-tool check MAGAZINE\n"), 2;
  MagazineSource source;
  if (!OpenMagazine("check", argv[1], &source)) return 1;
  MagazineIndex magazine(source);
  std::vector<std::string> problems = CheckMagazine(magazine);
  for (const std::string& p : problems) std::printf("%s\n", ExplainCheckProblem(p).c_str());
  if (problems.empty()) std::fprintf(stderr, "check: %s is sound\n", argv[1]);
  return problems.empty() ? 0 : 1;
}
