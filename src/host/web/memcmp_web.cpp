// memcmp for the web build. The C library emscripten links compares a byte at a time; the
// card's and the hosts' "did this row change" checks compare whole frames every pass, which
// made memcmp a tenth of a pass. Eight bytes a step, and the first differing byte decides,
// as the standard says.
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(a);
  const unsigned char* q = static_cast<const unsigned char*>(b);
  while (n >= 8) {
    uint64_t x, y;
    __builtin_memcpy(&x, p, 8);
    __builtin_memcpy(&y, q, 8);
    if (x != y) break;
    p += 8;
    q += 8;
    n -= 8;
  }
  for (; n > 0; ++p, ++q, --n) {
    if (*p != *q) return *p < *q ? -1 : 1;
  }
  return 0;
}
