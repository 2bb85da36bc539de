// `check` and the magazine index on a whole random magazine: every entry the reader asks for
// judged, every reachable document walked, the names listed and the text dumped.
#include <string>

#include "fuzz_support.h"
#include "magazine/magazine_check.h"
#include "magazine/magazine_export.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MagazineSource source;
  if (!OpenFuzzMagazine(data, size, &source)) return 0;
  MagazineIndex index(source);
  std::vector<std::string> problems = CheckMagazine(index);
  for (const std::string& p : problems)
    if (p.empty()) __builtin_trap();
  std::vector<std::string> reachable = index.Reachable();
  if (reachable.empty()) __builtin_trap();  // the reader's own documents are always listed
  volatile size_t n = source.Names().size() + MagazineText(index).size();
  (void)n;
  CheckPageEntries(index, reachable.back(), 1);
  return 0;
}
