// A document opened at every page its directory names (and a few it does not), with the
// test magazine's fonts and pictures; then the page turns and the history.
#include <algorithm>
#include <cstring>

#include "base/byte_reader.h"
#include "fuzz_support.h"
#include "pages/docview.h"
#include "test_magazine.h"

namespace {

const char kDocument[] = "fuzz.vka";

CResource& Resources() {
  static CResource* res = [] {
    WriteStandardEntries();
    auto* r = new CResource;
    OpenFuzzResources(*r);
    return r;
  }();
  return *res;
}

void Visit(CDocView& doc, int32_t page) {
  doc.Open(kDocument, page, 1);
  volatile uint32_t sum = 0;
  for (int i = 0; i < kLinkCount; ++i)
    sum = sum + static_cast<uint32_t>(doc.Links()[i].left) +
          static_cast<uint8_t>(doc.Links()[i].name[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CResource& res = Resources();
  WriteEntry(kDocument, data, size);
  {
    CDocView doc;
    doc.LoadFonts(res);
    try {
      ByteReader rd(data, size);
      rd.Seek(4);
      const int32_t count = rd.I32();
      rd.Seek(88);
      Visit(doc, 1);
      for (int32_t i = 0; i < count && i < 12 && rd.Has(8); ++i) {
        const int32_t number = rd.I32();
        rd.U32();
        Visit(doc, number);
      }
      // The page past the last one, where the count leaves room for it.
      const int32_t past = count < INT32_MAX ? count + 1 : INT32_MIN;
      for (int32_t page : {0, -1, count, past, INT32_MAX, INT32_MIN}) Visit(doc, page);
      doc.NextPage();
      doc.PreviousPage();
      doc.Back();
      doc.Back();
    } catch (const FuzzEscape&) {
      // A picture name found nowhere: the reader would end the run here.
    }
    doc.ReleaseFonts();
  }
  ReleaseAllExcept(res);
  return 0;
}
