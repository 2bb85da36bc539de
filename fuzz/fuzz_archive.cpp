// The archive reader: Open on any bytes, then every name of the directory read through
// ReadFromArchive and Load (a name that reads nowhere escapes through the fatal handler).
#include <cstring>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteArchiveFile(data, size);
  CResource res;
  if (!OpenFuzzResources(res, "vk_nerol.dat")) return 0;
  const int count = res.EntryCount();
  for (int i = 0; i < count && i < 64; ++i) {
    char name[13] = {};
    std::memcpy(name, res.Entries()[i].name, 12);
    int length = 0;
    uint8_t* block = res.ReadFromArchive(name, &length);
    if (block) {
      // Touch the whole block: its length must be what was allocated.
      volatile uint8_t sum = 0;
      for (int j = 0; j < length; ++j) sum = static_cast<uint8_t>(sum + block[j]);
      delete[] block;
    }
    try {
      uint32_t loaded = 0;
      const uint8_t* shared = res.Load(name, &loaded);
      if (loaded) {
        volatile uint8_t last = shared[loaded - 1];
        (void)last;
      }
    } catch (const FuzzEscape&) {
    }
  }
  ReleaseAllExcept(res);
  res.Close();
  return 0;
}
