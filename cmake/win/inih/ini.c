/* See ini.h: the settings reader's one call, for a build without libinih's source. */
#include "ini.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

/* Both sizes count the ending zero, so names longer than 49 characters are cut, and two that
   differ only after that reach the handler as the same. */
enum { kSectionBytes = 50, kNameBytes = 50 };

int ini_max_line = 200;

static char* SkipBlanks(char* s) {
  while (*s && isspace((unsigned char)*s)) ++s;
  return s;
}

static char* CutTrailingBlanks(char* s) {
  char* end = s + strlen(s);
  while (end > s && isspace((unsigned char)end[-1])) *--end = '\0';
  return s;
}

/* The first of `chars` in s, or a ';' after a blank (a comment), or the end. */
static char* FindCharsOrComment(char* s, const char* chars) {
  int wasBlank = 0;
  /* The end is tested first because strchr would also match the terminating zero. With empty
     `chars` only a comment or the end stops the scan: "a;b ;c" stops at the second ';'. */
  while (*s && !strchr(chars, *s) && !(wasBlank && *s == ';')) {
    wasBlank = isspace((unsigned char)*s);
    ++s;
  }
  return s;
}

static void CopyCut(char* dest, const char* src, size_t size) {
  /* strncpy writes no terminator when src fills the space, hence the explicit zero. */
  strncpy(dest, src, size - 1);
  dest[size - 1] = '\0';
}

int ini_parse_stream(ini_reader reader, void* stream, ini_handler handler, void* user) {
  const int lineBytes = ini_max_line > 2 ? ini_max_line : 2;
  char* line = malloc((size_t)lineBytes);
  /* Negative, so it can't be mistaken for a line number. */
  if (!line) return -2;
  char section[kSectionBytes] = "";
  char name[kNameBytes] = "";
  int number = 0;
  int error = 0;
  while (reader(line, lineBytes, stream) != NULL) {
    ++number;
    char* start = line;
    if (number == 1 && (unsigned char)start[0] == 0xEF && (unsigned char)start[1] == 0xBB &&
        (unsigned char)start[2] == 0xBF)
      start += 3;
    start = SkipBlanks(CutTrailingBlanks(start));
    if (*start == ';' || *start == '#' || *start == '\0') continue;
    if (*start == '[') {
      char* end = FindCharsOrComment(start + 1, "]");
      if (*end == ']') {
        *end = '\0';
        CopyCut(section, start + 1, sizeof section);
        name[0] = '\0';
      } else if (!error) {
        /* Only the first bad line's number is kept; parsing goes on. */
        error = number;
      }
      continue;
    }
    char* end = FindCharsOrComment(start, "=:");
    if (*end != '=' && *end != ':') {
      if (!error) error = number;
      continue;
    }
    *end = '\0';
    char* value = SkipBlanks(end + 1);
    /* A value that starts with ';' is kept, as no blank has been seen yet. */
    char* comment = FindCharsOrComment(value, "");
    *comment = '\0';
    CutTrailingBlanks(value);
    CopyCut(name, CutTrailingBlanks(start), sizeof name);
    /* `value` points into the line buffer, which the next read overwrites. */
    if (!handler(user, section, name, value) && !error) error = number;
  }
  free(line);
  return error;
}
