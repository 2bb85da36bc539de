/*
 * Walks one page record front to back: the text offset, the pictures, then the links. Each item
 * goes to its callback as soon as it is read, so whatever precedes a fault has already been
 * delivered. A fault among the pictures means no links are read.
 */
#include "pages/page_record.h"

#include "base/byte_reader.h"

namespace {

constexpr int32_t kListEnd = -1;

enum class ListStep { End, Entry, Unended };

// Reads the 4 bytes where the next list entry would begin: consumed at -1, left in place
// before an entry.
ListStep NextInList(ByteReader& rd) {
  if (!rd.Has(4)) return ListStep::Unended;
  const size_t at = rd.position();
  // These bytes double as an entry's first field, so a link whose left is -1 would end the list.
  if (rd.I32() == kListEnd) return ListStep::End;
  rd.Seek(at);
  return ListStep::Entry;
}

}  // namespace

PageRecordFault ReadPageRecord(const uint8_t* data, size_t size, uint32_t offset,
                               const PageRecordFields& fields) {
  ByteReader rd(data, size);
  if (!rd.Seek(offset)) return PageRecordFault::RecordOutside;
  const uint32_t textOffset = rd.U32();
  if (!rd.ok()) return PageRecordFault::RecordCutShort;
  // An unset callback only skips its item; the walk goes on.
  if (fields.text) fields.text(textOffset);

  for (ListStep step; (step = NextInList(rd)) != ListStep::End;) {
    if (step == ListStep::Unended) return PageRecordFault::PicturesUnended;
    PagePicture p;
    rd.Bytes(p.name, kNameFieldBytes);
    p.x = rd.I32();
    p.y = rd.I32();
    p.transparent = rd.I32();
    // Checked before the callback, so a partly read entry is not handed on.
    if (!rd.ok()) return PageRecordFault::PictureCutShort;
    if (fields.picture) fields.picture(p);
  }

  for (ListStep step; (step = NextInList(rd)) != ListStep::End;) {
    if (step == ListStep::Unended) return PageRecordFault::LinksUnended;
    PageLink l;
    l.left = rd.I32();
    l.top = rd.I32();
    l.right = rd.I32();
    l.bottom = rd.I32();
    l.page = rd.I32();
    rd.Bytes(l.name, kNameFieldBytes);
    if (!rd.ok()) return PageRecordFault::LinkCutShort;
    if (fields.link) fields.link(l);
  }
  return PageRecordFault::None;
}
