// vkmag-tool doc build IN.txt OUT.vka [--fonts DIR] | doc dump IN.vka
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/markup.h"
#include "cli/commands.h"
#include "cli/cp437_text.h"
#include "cli/tool_error.h"
#include "cli/tool_print.h"
#include "files/output_file.h"
#include "files/whole_file.h"
#include "magazine/magazine_source.h"

int RunDoc(int argc, char** argv) {
  std::string error;
  // Dump takes exactly one file; with any further argument it falls through to the usage error
  // below.
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(argv[2], &bytes, &error)) return ToolFail("cannot read " + error);
    std::string text = DumpMarkup(bytes.data(), bytes.size());
    ToolPrintText(stdout, text);
    return 0;
  }
  if (argc < 4 || std::strcmp(argv[1], "build") != 0) return ToolUsageError("doc");
  // Stays as constructed when no --fonts is given.
  FontWidths fonts;
  // Options are handled before the source is read, so a bad font folder ends the command first.
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fonts") != 0 || i + 1 >= argc) return ToolUsageError("doc");
    if (!LoadFontWidths(argv[++i], &fonts))
      return ToolFail(std::string("doc build: no font1.vks..font3.vks in ") + argv[i]);
  }
  std::vector<uint8_t> source;
  if (!ReadWholeFile(argv[2], &source, &error)) return ToolFail("cannot read " + error);
  std::vector<uint8_t> out;
  std::vector<std::string> errors;
  // Each message gets the source path and a colon in front, so "x" for IN.txt prints as
  // "IN.txt:x". The return comes before the write, so a failed compile leaves the output file
  // untouched.
  if (!CompileMarkup(std::string(source.begin(), source.end()), fonts, &out, &errors)) {
    for (const std::string& e : errors)
      ToolPrint(stderr, "%s\n", (std::string(argv[2]) + ":" + e).c_str());
    return 1;
  }
  if (!WriteOutputFile(argv[3], out, &error)) return ToolFail("cannot write " + error);
  return 0;
}
