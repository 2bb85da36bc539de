// A page's record in a document: the offset of its text stream, then the pictures placed on
// it and its links, each list ended by -1. The one reader of the record, for the reader's
// pages and the toolkit alike: it hands each field on as stored (a name's whole 13-byte
// field, a link's rows as stored, 40 above the screen's); what the reader makes of them is
// CDocView's (pages/docview.h), what the toolkit makes of them its own.
//
// Failure modes: the first fault ends the reading, and is returned; what was handed on
// before it stands. Nothing is read outside [data, data + size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/names.h"

struct PagePicture {
  char name[kNameFieldBytes];  // as stored: a NUL within it ends the name, if there is one
  int32_t x, y, transparent;
};

struct PageLink {
  int32_t left, top, right, bottom, page;
  char name[kNameFieldBytes];
};

enum class PageRecordFault {
  None,
  RecordOutside,    // the record's offset lies past the document's end
  RecordCutShort,   // no room for the text offset
  PicturesUnended,  // the picture list runs into the end without its -1
  PictureCutShort,  // a picture entry runs past the end
  LinksUnended,     // likewise the link list
  LinkCutShort,
};

struct PageRecordFields {
  std::function<void(uint32_t textOffset)> text;
  std::function<void(const PagePicture&)> picture;
  std::function<void(const PageLink&)> link;
};

// Reads the record at `offset`, calling `fields` in the record's order.
PageRecordFault ReadPageRecord(const uint8_t* data, size_t size, uint32_t offset,
                               const PageRecordFields& fields);
