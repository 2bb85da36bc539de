// The cache of CResource: one node per loaded name, newest first, shared by count.
#include <algorithm>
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

  // The whole cache is bounded, not only each entry, so that no magazine can make the
  // reader hold more than kCacheLimitBytes however many entries it keeps.
  const uint64_t room = kCacheLimitBytes - std::min(cachedBytes_, kCacheLimitBytes);
  int length = 0;
  uint8_t* block = ReadFromArchive(name, &length, room);
  const std::string archiveProblem = problem_;
  if (!block) block = ReadLooseFile(name, &length, room);
  if (!block) {
    // The loose file's reason when there was one, else the archive's: the entry was found
    // somewhere and that is what failed.
    if (problem_.empty()) problem_ = archiveProblem;
    Fatal(name, problem_.empty() ? kResourceMissing : problem_.c_str());
  }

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
  cachedBytes_ += node->size;
  if (size) *size = node->size;
  return block;
}

int CResource::Release(const char* name) {
  CacheNode* previous = nullptr;
  for (CacheNode* node = cacheList; node; previous = node, node = node->next) {
    if (!ResourceNamesMatch(node->name, name)) continue;
    if (--node->referenceCount <= 0) {
      (previous ? previous->next : cacheList) = node->next;
      cachedBytes_ -= std::min<uint64_t>(cachedBytes_, node->size);
      delete[] node->data;
      delete node;
    }
    return 1;
  }
  return 0;
}
