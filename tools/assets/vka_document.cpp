/*
 * Turns a document's bytes into a model of pages and writes such a model back as bytes.
 * ParseDocument reads the header and directory in sequence, then ParsePage follows each entry's
 * offset into the same buffer. A fault in the header or directory ends the parse, while a fault in
 * a page is stored with that page. SerializeDocument ignores the stored offsets and works out new
 * ones as it appends.
 */
#include "assets/vka_document.h"

#include <cstring>

#include "base/byte_reader.h"
#include "pages/page_record.h"

namespace {
std::string NameField(ByteReader& r, size_t field, bool* terminated) {
  const uint8_t* at = r.Here();
  std::string s = r.FixedString(field);
  *terminated = at && s.size() < field;
  return s;
}

// A name field as the toolkit keeps it: up to its NUL, and whether it had one.
std::string NameOf(const char (&field)[kNameBytes], bool* terminated) {
  // strnlen stops at the field's end, so a name that fills its field without a NUL is not read
  // past it.
  const size_t n = strnlen(field, kNameBytes);
  *terminated = n < kNameBytes;
  return std::string(field, n);
}

// The record's fault as the toolkit words it (empty when there is none).
std::string FaultText(PageRecordFault fault, uint32_t recordOffset) {
  switch (fault) {
    case PageRecordFault::None:
      return "";
    case PageRecordFault::RecordOutside:
      return "page record offset " + std::to_string(recordOffset) + " lies outside the document";
    case PageRecordFault::RecordCutShort:
      return "page record cut short";
    case PageRecordFault::PicturesUnended:
      return "picture list has no end (-1)";
    case PageRecordFault::PictureCutShort:
      return "picture entry cut short";
    case PageRecordFault::LinksUnended:
      return "link list has no end (-1)";
    case PageRecordFault::LinkCutShort:
      return "link entry cut short";
  }
  // Reached only by a value without a case above; the text must not be empty, because ParsePage
  // takes an empty one for success.
  return "page record unreadable";
}

// The callbacks fill the page while ReadPageRecord walks the record, so the pictures and links met
// before a fault stay in it.
void ParsePage(const uint8_t* data, size_t size, VkaPage* page) {
  // The reader's own parser of the record, its fields as stored.
  PageRecordFields fields;
  fields.text = [page](uint32_t textOffset) { page->textOffset = textOffset; };
  fields.picture = [page](const PagePicture& stored) {
    VkaPicture p;
    p.name = NameOf(stored.name, &p.nameTerminated);
    p.x = stored.x;
    p.y = stored.y;
    p.transparent = stored.transparent;
    page->pictures.push_back(p);
  };
  fields.link = [page](const PageLink& stored) {
    VkaLink l;
    l.left = stored.left;
    l.top = stored.top;
    l.right = stored.right;
    l.bottom = stored.bottom;
    l.page = stored.page;
    l.name = NameOf(stored.name, &l.nameTerminated);
    page->links.push_back(l);
  };
  page->error =
      FaultText(ReadPageRecord(data, size, page->recordOffset, fields), page->recordOffset);
  if (!page->error.empty()) return;
  // Checked before the pointer is formed; it also keeps size - textOffset below from wrapping and
  // leaves at least one byte to search.
  if (page->textOffset >= size)
    return void(page->error = "text offset " + std::to_string(page->textOffset) +
                              " lies outside the document");
  const uint8_t* text = data + page->textOffset;
  // The search is bounded by the document's end, not by the next record, and the first end byte
  // closes the text.
  const void* end = std::memchr(text, kTextEnd, size - page->textOffset);
  if (!end) return void(page->error = "text has no end byte (0xFF)");
  page->text.assign(text, static_cast<const uint8_t*>(end));
}
}  // namespace

// The pointer leads into `pages`, so it is good only until that vector changes.
const VkaPage* VkaDocument::FindPage(int32_t number) const {
  for (const VkaPage& p : pages)
    if (p.number == number) return &p;
  return nullptr;
}

bool ParseDocument(const uint8_t* data, size_t size, VkaDocument* doc, std::string* error) {
  *doc = VkaDocument();
  ByteReader r(data, size);
  r.Bytes(doc->head.data(), 4);
  int32_t count = r.I32();
  doc->title = NameField(r, kDocumentTitleBytes, &doc->titleTerminated);
  // One check covers the three reads above, 4 + 4 + 80 bytes; count is not used before it.
  if (!r.ok()) return *error = "shorter than the 88-byte header", false;
  if (count < 0) return *error = "negative page count " + std::to_string(count), false;
  // Widening to 64 bits keeps the product from wrapping, and negative counts are already gone.
  // This bounds the loop below by the bytes really present.
  if (static_cast<uint64_t>(count) * kDocumentDirectoryEntryBytes > r.remaining())
    return *error = "page directory of " + std::to_string(count) + " pages runs past the end",
           false;
  for (int32_t i = 0; i < count; ++i) {
    VkaPage p;
    p.number = r.I32();
    p.recordOffset = r.U32();
    doc->pages.push_back(p);
  }
  // A page's fault does not change the result, so callers have to look at each page's `error`.
  for (VkaPage& p : doc->pages) ParsePage(data, size, &p);
  return true;
}

namespace {
void PutName(std::vector<uint8_t>& out, const std::string& name, size_t field) {
  size_t at = out.size();
  // The zero fill supplies both padding and terminator; a name as long as the field or longer
  // leaves no room for a NUL.
  out.resize(at + field, 0);
  std::memcpy(&out[at], name.data(), std::min(name.size(), field));
}
void PutI32(std::vector<uint8_t>& out, int32_t v) {
  // An offset is kept rather than a pointer, since resize may move the storage.
  size_t at = out.size();
  out.resize(at + 4);
  PutU32(&out[at], static_cast<uint32_t>(v));
}
}  // namespace

std::vector<uint8_t> SerializeDocument(const VkaDocument& doc) {
  std::vector<uint8_t> out(doc.head.begin(), doc.head.end());
  PutI32(out, static_cast<int32_t>(doc.pages.size()));
  PutName(out, doc.title, kDocumentTitleBytes);
  size_t directory = out.size();
  // The directory is reserved first and filled in later, because a record's offset is known only
  // when its turn comes.
  out.resize(directory + kDocumentDirectoryEntryBytes * doc.pages.size(), 0);
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    const VkaPage& p = doc.pages[i];
    uint32_t record = static_cast<uint32_t>(out.size());
    // Valid only until the next append, so both entry fields are written before the record is.
    uint8_t* entry = &out[directory + kDocumentDirectoryEntryBytes * i];
    PutU32(entry, static_cast<uint32_t>(p.number));
    PutU32(entry + 4, record);
    // This sum must match the bytes appended below: the text offset, the pictures, an end mark,
    // the links and another end mark. With one picture and two links, a record at 200 has its text
    // at 200 + 4 + 25 + 4 + 66 + 4 = 303.
    uint32_t text = record + 4 +
                    static_cast<uint32_t>(p.pictures.size() * kPictureBytes + 4 +
                                          p.links.size() * kLinkBytes + 4);
    PutI32(out, static_cast<int32_t>(text));
    for (const VkaPicture& pic : p.pictures) {
      PutName(out, pic.name, kNameBytes);
      PutI32(out, pic.x);
      PutI32(out, pic.y);
      PutI32(out, pic.transparent);
    }
    PutI32(out, -1);
    for (const VkaLink& l : p.links) {
      PutI32(out, l.left);
      PutI32(out, l.top);
      PutI32(out, l.right);
      PutI32(out, l.bottom);
      PutI32(out, l.page);
      PutName(out, l.name, kNameBytes);
    }
    PutI32(out, -1);
    out.insert(out.end(), p.text.begin(), p.text.end());
    out.push_back(kTextEnd);
  }
  return out;
}
