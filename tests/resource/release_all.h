// Tests hand back what they loaded before the CResource goes: Close (rightly) keeps blocks
// still held alive for good, which a leak checker would report against the test.
#pragma once

#include "resource/resource.h"

inline void ReleaseAll(CResource& resource) {
  while (const CacheNode* head = resource.CacheHead()) {
    char name[13] = {};
    for (int i = 0; i < 12; ++i) name[i] = head->name[i];
    resource.Release(name);
  }
}
