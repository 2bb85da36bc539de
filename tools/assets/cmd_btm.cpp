// vkmag-tool btm encode IN.png OUT.btm [--key | --key-colour RRGGBB] | btm decode IN.btm OUT.png
#include <cstring>
#include <string>

#include "assets/btm_convert.h"
#include "cli/commands.h"
#include "cli/tool_error.h"
#include "files/output_file.h"
#include "files/whole_file.h"

namespace {
int Usage(const std::string& problem = "") {
  return ToolUsageError("btm", problem);
}

// Returns the exit status. `colour` matters only with `keyColour`, and RunBtm has already refused
// `key` together with it.
int Encode(const std::string& in, const std::string& out, bool key, bool keyColour,
           uint32_t colour) {
  std::string error;
  RgbaImage image;
  bool hasAlpha = false;
  if (!ReadPng(in, &image, &error, &hasAlpha)) return ToolFail(error);
  // Without alpha no pixel would fall below the threshold, so the picture would come out with
  // nothing transparent.
  if (key && !hasAlpha)
    return ToolFail(in +
                    ": --key keys the transparent pixels, and this PNG has no alpha; "
                    "paint it with transparency or give --key-colour RRGGBB");
  std::vector<uint8_t> btm = keyColour ? EncodeBtmKeyColour(image, colour) : EncodeBtm(image, key);
  // Tested before writing, so a picture over 65535 in either direction leaves no output file.
  if (btm.empty()) return ToolFail(in + ": too large for a BTM picture");
  if (!WriteOutputFile(out, btm, &error)) return ToolFail("cannot write " + error);
  return 0;
}
}  // namespace

int RunBtm(int argc, char** argv) {
  // argv[1] to argv[3] are the mode, the input and the output; options start at argv[4].
  if (argc < 4) return Usage();
  std::string mode = argv[1], in = argv[2], out = argv[3];
  bool key = false, keyColour = false;
  uint32_t colour = 0;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--key") == 0) {
      key = true;
    } else if (std::strcmp(argv[i], "--key-colour") == 0 && i + 1 < argc && mode == "encode") {
      // The increment consumes the value, so argv[i] in the message is the bad colour and the loop
      // goes on after it.
      if (!ParseHexRgb(argv[++i], &colour))
        return Usage(std::string("btm: bad colour ") + argv[i] + " (RRGGBB)");
      keyColour = true;
    } else {
      // Also reached by --key-colour when it is the last argument or the mode is not encode.
      return Usage(std::string("btm: unknown option ") + argv[i]);
    }
  }
  if (key && keyColour) return Usage("btm: --key and --key-colour exclude each other");
  std::string error;
  if (mode == "encode") return Encode(in, out, key, keyColour, colour);
  if (mode == "decode") {
    if (keyColour) return Usage();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(in, &bytes, &error)) return ToolFail("cannot read " + error);
    RgbaImage image;
    // Here --key only tells DecodeBtm that the picture is keyed; the alpha check applies to
    // encoding alone.
    if (!DecodeBtm(bytes, key, &image, &error)) return ToolFail(in + ": " + error);
    if (!WritePng(out, image, &error)) return ToolFail("cannot write " + error);
    return 0;
  }
  return Usage("btm needs encode or decode");
}
