// A word the user may type for a setting and what it means, kept in tables where a word's
// position is the value it stands for, so an enum, its names and its help are written once.
#pragma once

#include <span>
#include <string_view>

struct NamedChoice {
  const char* name;
  const char* help;
};

// The position of `word` in `table` (exact match), or -1 when it is none of them.
inline int FindChoice(std::span<const NamedChoice> table, std::string_view word) {
  for (size_t i = 0; i < table.size(); ++i)
    if (word == table[i].name) return static_cast<int>(i);
  return -1;
}
