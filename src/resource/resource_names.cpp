#include <cstddef>

#include "resource/resource.h"

namespace {

constexpr size_t kNameLength = 12;

char FoldLetter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool ResourceNamesMatch(const char* a, const char* b) {
  if (!a || !b) return false;
  for (size_t i = 0; i < kNameLength; ++i) {
    // Only A-Z fold: the magazine's names are plain ASCII, and folding bytes above 0x7F
    // would depend on a code page the archive never states.
    if (FoldLetter(a[i]) != FoldLetter(b[i])) return false;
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
    if (c == '.' && i + 1 < kNameLength && name[i + 1] == '.') return false;
  }
  return true;
}
