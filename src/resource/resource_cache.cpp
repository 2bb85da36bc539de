// The cache of CResource: one node per loaded name, newest first, shared by count.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "resource/resource.h"

void WriteResourceFailure(const char* name, const char* reason) {
  std::fprintf(stderr, "vkmag: entry \"%.12s\" %s\n", name ? name : "", reason ? reason : "");
  std::fflush(stderr);
}

void CResource::Fatal(const char* name, const char* reason) {
  const char* shown = name ? name : "";
  if (fatal_) {
    fatal_(shown, reason);
  } else {
    WriteResourceFailure(shown, reason);
  }
  // A handler that returns still ends the run: Load has no block to hand out.
  std::exit(1);
}

void CResource::FailEntry(const char* name) {
  Fatal(name, kResourceDamaged);
}

uint8_t* CResource::Load(const char* name, uint32_t* size) {
  for (CacheNode* node = cacheList; node; node = node->next) {
    if (ResourceNamesMatch(node->name, name)) {
      ++node->referenceCount;
      if (size) *size = node->size;
      return node->data;
    }
  }

  int length = 0;
  uint8_t* block = ReadFromArchive(name, &length);
  if (!block) block = ReadLooseFile(name, &length);
  if (!block) Fatal(name, kResourceMissing);

  CacheNode* node = new (std::nothrow) CacheNode{};
  if (!node) {
    delete[] block;
    Fatal(name, kResourceNoMemory);
  }
  std::memcpy(node->name, name, strnlen(name, kNameLength));
  node->data = block;
  node->referenceCount = 1;
  node->size = static_cast<uint32_t>(length);
  node->next = cacheList;
  cacheList = node;
  if (size) *size = node->size;
  return block;
}

int CResource::Release(const char* name) {
  CacheNode* previous = nullptr;
  for (CacheNode* node = cacheList; node; previous = node, node = node->next) {
    if (!ResourceNamesMatch(node->name, name)) continue;
    if (--node->referenceCount <= 0) {
      (previous ? previous->next : cacheList) = node->next;
      delete[] node->data;
      delete node;
    }
    return 1;
  }
  return 0;
}
