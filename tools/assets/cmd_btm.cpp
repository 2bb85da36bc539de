// vkmag-tool btm encode IN.png OUT.btm [--key] | btm decode IN.btm OUT.png [--key]
#include <cstring>
#include <string>

#include "assets/btm_convert.h"
#include "cli/commands.h"
#include "cli/file_util.h"
#include "cli/tool_error.h"
#include "host/output_file.h"

int RunBtm(int argc, char** argv) {
  if (argc < 4) return ToolUsageError("btm");
  std::string mode = argv[1], in = argv[2], out = argv[3];
  bool key = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--key") != 0)
      return ToolUsageError("btm", std::string("unknown option ") + argv[i]);
    key = true;
  }
  std::string error;
  if (mode == "encode") {
    RgbaImage image;
    if (!ReadPng(in, &image, &error)) return ToolFail(error);
    std::vector<uint8_t> btm = EncodeBtm(image, key);
    if (btm.empty()) return ToolFail(in + ": too large for a BTM picture");
    if (!WriteOutputFile(out, btm, &error)) return ToolFail("cannot write " + error);
    return 0;
  }
  if (mode == "decode") {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(in, &bytes, &error)) return ToolFail("cannot read " + error);
    RgbaImage image;
    if (!DecodeBtm(bytes, key, &image, &error)) return ToolFail(in + ": " + error);
    if (!WritePng(out, image, &error)) return ToolFail("cannot write " + error);
    return 0;
  }
  return ToolUsageError("btm", "btm needs encode or decode");
}
