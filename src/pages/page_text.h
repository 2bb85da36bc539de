// The words of a document's pages as the reader lays them out: the glyph bytes of each
// page's text stream, a line break where the pen goes to the next line, font changes and
// the byte that draws nothing left out. For search indexes; code page 437 bytes.
//
// Failure modes: as the document view reads documents: a page whose record or text lies
// outside the entry has no text; at most the document's page count of pages is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PageText {
  int32_t page = 0;
  std::string text;  // code page 437; lines separated by '\n'
};

std::vector<PageText> DocumentPageTexts(const uint8_t* document, uint32_t size);
