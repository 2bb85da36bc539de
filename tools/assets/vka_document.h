// Documents (.vka) as the toolkit sees them: a parsed model and the one canonical layout the
// toolkit writes.
//
// Canonical layout: the 88-byte header, the page directory, then for every page in
// directory order its PageRecord immediately followed by its text stream (ending in 0xFF).
// A document laid out otherwise (shared records, gaps, bytes after the end, names with
// bytes after their terminator) parses, but serialising the model does not give its bytes
// back; the markup dump then falls back to a raw form.
//
// Failure modes: ParseDocument returns false with `error` naming the first fault of the
// header or directory. A page whose record or text cannot be read is kept with its `error`
// set and whatever was read before the fault; the other pages are still parsed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/names.h"
#include "pages/docview.h"

constexpr size_t kNameBytes = kNameFieldBytes;
constexpr size_t kPictureBytes = 25;
constexpr size_t kLinkBytes = 33;

// The header's layout (kDocumentTitleBytes ...), the text bytes (kTextFont1 ...) and the
// layout's offsets (kLinkRowOffset, kPageTop, kPictureRowOffset) are the reader's, from
// pages/docview.h.

struct VkaPicture {
  std::string name;
  int32_t x = 0;
  int32_t y = 0;               // the picture's top lands on PageCanvas row y - 35
  int32_t transparent = 0;     // 0 opaque, other values keyed
  bool nameTerminated = true;  // a NUL within the 13-byte field
};

struct VkaLink {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // as stored: rows are screen row - 40
  int32_t page = 0;                                  // 0: `name` is a song
  std::string name;
  bool nameTerminated = true;
};

struct VkaPage {
  int32_t number = 0;
  uint32_t recordOffset = 0;
  uint32_t textOffset = 0;
  std::vector<VkaPicture> pictures;
  std::vector<VkaLink> links;
  std::vector<uint8_t> text;  // without the closing 0xFF
  std::string error;          // empty when the whole page was read
};

struct VkaDocument {
  std::array<uint8_t, 4> head{};  // never read by the reader; kept so dumps round-trip
  std::string title;              // code page 437, without its NUL
  bool titleTerminated = true;
  std::vector<VkaPage> pages;  // directory order

  // The first directory entry with that number, as the reader finds it; null if none.
  const VkaPage* FindPage(int32_t number) const;
};

bool ParseDocument(const uint8_t* data, size_t size, VkaDocument* doc, std::string* error);
// The canonical layout. Names and the title are cut to their fields (a full 13-byte name or
// 80-byte title keeps no terminator).
std::vector<uint8_t> SerializeDocument(const VkaDocument& doc);
