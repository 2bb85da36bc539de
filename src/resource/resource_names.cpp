/*
 * Matches entry names with case folded by AsciiLower and screens requested names for path
 * characters, both looking at no more than kNameLength characters.
 */
#include <cstddef>

#include "base/ascii.h"
#include "base/names.h"
#include "resource/resource.h"

bool ResourceNamesMatch(const char* a, const char* b) {
  if (!a || !b) return false;
  for (size_t i = 0; i < kNameLength; ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

bool IsPlainResourceName(const char* name) {
  if (!name || name[0] == '\0') return false;
  // Only the first 12 characters ever reach a path, so only they are judged.
  for (size_t i = 0; i < kNameLength && name[i] != '\0'; ++i) {
    char c = name[i];
    if (c == '/' || c == '\\' || c == ':') return false;
    // The bound comes first because a full-length name may have no terminator to look at.
    if (c == '.' && i + 1 < kNameLength && name[i + 1] == '.') return false;
  }
  return true;
}
