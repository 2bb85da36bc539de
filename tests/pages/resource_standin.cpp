// TEMPORARY stand-in for CResource (directory mode only) until the resource subsystem lands.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "resource/resource.h"

// Compares names without regard to case over at most 12 bytes, so a full 12-byte name needs no
// terminator. "A.VKA" and "a.vka" match when both reach their zero at index 5.
bool ResourceNamesMatch(const char* a, const char* b) {
  for (int i = 0; i < 12; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    if (!a[i]) return true;
  }
  return true;
}
bool IsPlainResourceName(const char* name) { return !std::strchr(name, '/'); }

int CResource::Open(const char* name) {
  if (openFlag) return 1;
  openFlag = 1;
  fileHandle = -1;
  return 1;
}
// Frees every cached buffer whatever its reference count, so pointers obtained from Load dangle
// afterwards.
int CResource::Close() {
  while (cacheList) {
    CacheNode* n = cacheList->next;
    delete[] cacheList->data;
    delete cacheList;
    cacheList = n;
  }
  openFlag = 0;
  return 1;
}
uint8_t* CResource::ReadFromArchive(const char*, int*) { return nullptr; }
// The lowercased name is looked up under the data folder. On success the caller owns the new[]
// buffer; on failure *size is left unwritten.
uint8_t* CResource::ReadLooseFile(const char* name, int* size) {
  std::string lower;
  for (const char* p = name; *p; ++p) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  std::ifstream in(folder_ + "/data/" + lower, std::ios::binary);
  if (!in) return nullptr;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file counts as missing, which Load treats as fatal.
  if (bytes.empty()) return nullptr;
  uint8_t* data = new uint8_t[bytes.size()];
  std::memcpy(data, bytes.data(), bytes.size());
  *size = static_cast<int>(bytes.size());
  return data;
}
uint8_t* CResource::Load(const char* name, uint32_t* size) {
  // A hit shares the cached buffer and raises its count, so each Load needs its own Release.
  for (CacheNode* n = cacheList; n; n = n->next) {
    if (ResourceNamesMatch(n->name, name)) {
      ++n->referenceCount;
      if (size) *size = n->size;
      return n->data;
    }
  }
  int s = 0;
  uint8_t* data = ReadLooseFile(name, &s);
  if (!data) {
    // The handler may return; the exit below still keeps Load from ever returning null.
    if (fatal_) fatal_(name);
    std::fprintf(stderr, "missing %s\n", name);
    std::exit(1);
  }
  CacheNode* n = new CacheNode{};
  // The node starts zeroed, so a name shorter than 12 bytes stays terminated for
  // ResourceNamesMatch.
  std::memcpy(n->name, name, strnlen(name, 12));
  n->data = data;
  n->referenceCount = 1;
  n->size = static_cast<uint32_t>(s);
  n->next = cacheList;
  cacheList = n;
  if (size) *size = n->size;
  return data;
}
int CResource::Release(const char* name) {
  // p addresses the link itself, so unlinking the head needs no special case.
  for (CacheNode** p = &cacheList; *p; p = &(*p)->next) {
    if (ResourceNamesMatch((*p)->name, name)) {
      if (--(*p)->referenceCount <= 0) {
        CacheNode* n = *p;
        *p = n->next;
        delete[] n->data;
        delete n;
      }
      return 1;
    }
  }
  return 0;
}
void CResource::FailEntry(const char* name) {
  if (fatal_) fatal_(name);
  std::fprintf(stderr, "damaged %s\n", name);
  std::exit(1);
}
