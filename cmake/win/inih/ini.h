/* The one call of libinih the settings reader makes, for a cross build whose mirror lacks
 * libinih's source (scripts/win-deps says when it is used). Same contract: lines come from
 * `reader` (a line of at most ini_max_line bytes with its newline, as fgets gives them), and for
 * each "name = value" (or "name: value") the handler gets the section, the name and the value,
 * without surrounding blanks and with a ";" comment after a blank cut off. Lines starting
 * with ';' or '#' are comments; "[name]" starts a section. Returns 0, or the number of the
 * first line that was neither (the others are still read). */
#ifndef VKMAG_INI_FALLBACK_H
#define VKMAG_INI_FALLBACK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*ini_handler)(void* user, const char* section, const char* name, const char* value);
typedef char* (*ini_reader)(char* str, int num, void* stream);

int ini_parse_stream(ini_reader reader, void* stream, ini_handler handler, void* user);

/* The longest line taken, with its line end and the terminating zero (as Debian's libinih
 * lets it be set while the program runs). */
extern int ini_max_line;

#ifdef __cplusplus
}
#endif

#endif
