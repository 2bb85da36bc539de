// vkmag-tool btm encode IN.png OUT.btm [--key | --key-colour RRGGBB] | btm decode IN.btm OUT.png
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/btm_convert.h"
#include "cli/file_util.h"
#include "cli/toolkit_commands.h"

namespace {
int Usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: vkmag-tool btm encode IN.png OUT.btm [--key | --key-colour RRGGBB]\n"
               "       vkmag-tool btm decode IN.btm OUT.png [--key]\n"
               "  encode --key: the PNG's transparent pixels (alpha below 128) become the key\n"
               "    colour 0000, which a keyed picture does not draw; the PNG needs alpha\n"
               "  encode --key-colour RRGGBB: pixels of exactly that colour become the key\n"
               "  (either way an opaque pixel that would be 0000 is stored as 0001)\n"
               "  decode --key: the key colour 0000 becomes transparent in the PNG\n");
  return out == stderr ? 2 : 0;
}

int Encode(const std::string& in, const std::string& out, bool key, bool keyColour,
           uint32_t colour) {
  std::string error;
  RgbaImage image;
  bool hasAlpha = false;
  if (!ReadPng(in, &image, &error, &hasAlpha))
    return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  if (key && !hasAlpha)
    return std::fprintf(stderr,
                        "%s: --key keys the transparent pixels, and this PNG has no alpha; "
                        "paint it with transparency or give --key-colour RRGGBB\n",
                        in.c_str()),
           1;
  std::vector<uint8_t> btm = keyColour ? EncodeBtmKeyColour(image, colour) : EncodeBtm(image, key);
  if (btm.empty()) return std::fprintf(stderr, "%s: too large for a BTM picture\n", in.c_str()), 1;
  if (!WriteWholeFile(out, btm)) return std::fprintf(stderr, "%s: cannot write\n", out.c_str()), 1;
  return 0;
}
}  // namespace

int RunBtm(int argc, char** argv) {
  if (HelpAsked(argc, argv)) return Usage(stdout);
  if (argc < 4) return Usage();
  std::string mode = argv[1], in = argv[2], out = argv[3];
  bool key = false, keyColour = false;
  uint32_t colour = 0;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--key") == 0) {
      key = true;
    } else if (std::strcmp(argv[i], "--key-colour") == 0 && i + 1 < argc && mode == "encode") {
      if (!ParseHexRgb(argv[++i], &colour))
        return std::fprintf(stderr, "btm: bad colour %s (RRGGBB)\n", argv[i]), 2;
      keyColour = true;
    } else {
      return Usage();
    }
  }
  if (key && keyColour) return Usage();
  std::string error;
  if (mode == "encode") return Encode(in, out, key, keyColour, colour);
  if (mode == "decode") {
    if (keyColour) return Usage();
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
