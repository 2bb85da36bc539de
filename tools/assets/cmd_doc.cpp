// vkmag-tool doc build IN.txt OUT.vka [--fonts DIR] | doc dump IN.vka
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/markup.h"
#include "cli/file_util.h"
#include "cli/toolkit_commands.h"
#include "magazine/magazine_source.h"

namespace {
int Usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: vkmag-tool doc build IN.txt OUT.vka [--fonts DIR]\n"
               "       vkmag-tool doc dump IN.vka\n"
               "  --fonts DIR: where font1.vks..font3.vks are (a folder of them, or a magazine:\n"
               "  a folder with vk_nerol.dat and/or data/, or an archive file)\n");
  return out == stderr ? 2 : 0;
}
}  // namespace

int RunDoc(int argc, char** argv) {
  if (HelpAsked(argc, argv)) return Usage(stdout);
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(argv[2], &bytes))
      return std::fprintf(stderr, "%s: cannot read\n", argv[2]), 1;
    std::string text = DumpMarkup(bytes.data(), bytes.size());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (argc < 4 || std::strcmp(argv[1], "build") != 0) return Usage();
  FontWidths fonts;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fonts") != 0 || i + 1 >= argc) return Usage();
    if (!LoadFontWidths(argv[++i], &fonts)) {
      std::fprintf(stderr, "doc build: no font1.vks..font3.vks in %s\n", argv[i]);
      return 1;
    }
  }
  std::vector<uint8_t> source;
  if (!ReadWholeFile(argv[2], &source))
    return std::fprintf(stderr, "%s: cannot read\n", argv[2]), 1;
  std::vector<uint8_t> out;
  std::vector<std::string> errors;
  if (!CompileMarkup(std::string(source.begin(), source.end()), fonts, &out, &errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s:%s\n", argv[2], e.c_str());
    return 1;
  }
  if (!WriteWholeFile(argv[3], out)) return std::fprintf(stderr, "%s: cannot write\n", argv[3]), 1;
  return 0;
}
