// vkmag-tool btm encode IN.png OUT.btm [--key] | btm decode IN.btm OUT.png [--key]
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/btm_convert.h"
#include "cli/file_util.h"
#include "cli/toolkit_commands.h"

namespace {
int Usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: vkmag-tool btm encode IN.png OUT.btm [--key]\n"
               "       vkmag-tool btm decode IN.btm OUT.png [--key]\n");
  return out == stderr ? 2 : 0;
}
}  // namespace

int RunBtm(int argc, char** argv) {
  if (HelpAsked(argc, argv)) return Usage(stdout);
  if (argc < 4) return Usage();
  std::string mode = argv[1], in = argv[2], out = argv[3];
  bool key = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--key") == 0)
      key = true;
    else
      return Usage();
  }
  std::string error;
  if (mode == "encode") {
    RgbaImage image;
    if (!ReadPng(in, &image, &error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    std::vector<uint8_t> btm = EncodeBtm(image, key);
    if (btm.empty())
      return std::fprintf(stderr, "%s: too large for a BTM picture\n", in.c_str()), 1;
    if (!WriteWholeFile(out, btm))
      return std::fprintf(stderr, "%s: cannot write\n", out.c_str()), 1;
    return 0;
  }
  if (mode == "decode") {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(in, &bytes)) return std::fprintf(stderr, "%s: cannot read\n", in.c_str()), 1;
    RgbaImage image;
    if (!DecodeBtm(bytes, key, &image, &error))
      return std::fprintf(stderr, "%s: %s\n", in.c_str(), error.c_str()), 1;
    if (!WritePng(out, image, &error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    return 0;
  }
  return Usage();
}
