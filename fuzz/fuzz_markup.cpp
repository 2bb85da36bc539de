// The toolkit's `doc build` markup: any text compiled with the test fonts' widths; what
// compiles is parsed and dumped again (the raw form may build any bytes, so a compiled
// document need not parse). The same bytes are also dumped
// as if they were a .vka, since `doc dump` reads documents of any shape.
#include <string>
#include <vector>

#include "assets/markup.h"
#include "assets/vka_document.h"
#include "test_magazine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FontWidths fonts = [] {
    FontWidths f;
    for (int i = 0; i < 3; ++i) f.table[i] = TestFontWidths(i + 1);
    return f;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> vka;
  std::vector<std::string> errors;
  if (CompileMarkup(text, fonts, &vka, &errors)) {
    VkaDocument doc;
    std::string error;
    ParseDocument(vka.data(), vka.size(), &doc, &error);
    volatile size_t n = DumpMarkup(vka.data(), vka.size()).size();
    (void)n;
  } else if (errors.empty() || !vka.empty()) {
    __builtin_trap();  // a refusal says why and leaves nothing behind
  }
  volatile size_t dumped = DumpMarkup(data, size).size();
  (void)dumped;
  return 0;
}
