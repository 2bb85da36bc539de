/*
 * Turns markup text into document bytes in two passes. Run first splits the source into lines,
 * handles the document-wide directives and files the other lines under their page; it then goes
 * through each page's lines in order, where TextLine and PageDirective add text, pictures and
 * links. While text is stored, a pen position, row and font are tracked from the width tables, and
 * from these come the checks against the page bounds and the rectangles of links written around
 * text. Faults are collected with their line numbers and mostly do not stop the work, so one run
 * can report many. Bytes are produced only when no fault was recorded.
 */
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "assets/markup.h"
#include "base/ascii.h"
#include "base/integer.h"
#include "cli/cp437_text.h"
#include "cli/did_you_mean.h"

namespace {
struct SourceLine {
  int number;
  std::string text;
};

// One item of a text line: a stored byte or a tag for the compiler to act on.
struct Piece {
  // Chooses which of the next two fields counts: `tag` holds the text between the braces when this
  // is true, `byte` the stored code when it is false.
  bool isTag;
  uint8_t byte;
  std::string tag;
  int column = 0;  // where it starts in its line, 1-based, in characters
};

// One rectangle of a link. A link that runs over several lines yields one for each stretch of
// text, with the same key and rising segment numbers, and Run sorts by both.
struct OrderedLink {
  int key;
  int segment;
  VkaLink link;
};

// The compiler's view of one page while its lines are read.
struct PageBuilder {
  VkaPage page;
  std::vector<OrderedLink> links;
  std::vector<SourceLine> lines;  // text lines and @link/@pic lines, in source order
};

class Compiler {
 public:
  Compiler(const FontWidths& fonts, std::vector<std::string>* errors,
           const MarkupMagazine* magazine)
      : fonts_(fonts), errors_(errors), magazine_(magazine) {}

  bool Run(const std::string& source, std::vector<uint8_t>* out);

 private:
  void Error(int line, const std::string& what) {
    errors_->push_back(std::to_string(line) + ": " + what);
  }
  // A column of 0 is the whole line.
  void Error(int line, int column, const std::string& what) {
    if (column <= 0) return Error(line, what);
    errors_->push_back(std::to_string(line) + ":" + std::to_string(column) + ": " + what);
  }
  bool Directive(const SourceLine& line);
  void FinishPage();
  void TextLine(const SourceLine& line);
  void PageDirective(const SourceLine& line, PageBuilder& b);
  bool EncodeText(const std::string& text, int line, std::vector<Piece>* pieces,
                  int firstColumn = 1);
  bool EncodePlain(const std::string& text, int line, std::string* bytes, const char* what);
  void Advance(uint8_t byte);
  void CheckCell(int line);
  void CheckDrawn(int line, int column, uint8_t byte);
  void CheckPicture(const SourceLine& line, const VkaPicture& p);
  void CheckTarget(int line, int column, const VkaLink& l);
  void CloseSegment(int line);
  bool ParseRaw(const std::vector<SourceLine>& lines, size_t from, std::vector<uint8_t>* out);

  // The compiler borrows the widths, the error list and the magazine, so the caller must keep them
  // alive until Run returns.
  const FontWidths& fonts_;
  std::vector<std::string>* errors_;
  const MarkupMagazine* magazine_;
  int pageNumber_ = 0;
  bool outsideReported_ = false;  // one report a page is enough to find the line
  int rightReportedLine_ = 0;     // the source line last told to run off on the right
  VkaDocument doc_;
  std::vector<PageBuilder> pages_;
  // Points into pages_, which no longer grows once the second pass sets this.
  PageBuilder* current_ = nullptr;
  bool headSeen_ = false, titleSeen_ = false;
  // Layout of the page being compiled, for links around text.
  int penX_ = 0, row_ = 0, font_ = 0;
  int order_ = 0;
  bool linkOpen_ = false;
  VkaLink openLink_;
  // The key keeps the link's place among the page's links, openSegment_ numbers its rectangles,
  // and segmentStart_ is the pen column where its present stretch of text began. The line and
  // column are kept for the message about a link left open.
  int openKey_ = 0, openSegment_ = 0, segmentStart_ = 0, openLine_ = 0, openColumn_ = 0;
  // Set when a glyph's width is unknown, which makes penX_ useless for a link rectangle. Opening a
  // link clears it, so text before the link does not count.
  bool widthsMissing_ = false;
};

std::vector<std::string> Tokens(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  return t;
}

// The document's fields are 32 bits: a number may be written signed or as its unsigned
// bit pattern (0xFFFFFFFF for -1).
bool ParseInt(const std::string& s, int32_t* v) {
  // Read in 64 bits so that both forms fit: 4294967295 passes and the casts turn it into -1, while
  // 4294967296 is refused. On failure *v keeps its value.
  int64_t x;
  if (!ParseInteger(s, IntegerForm::kCLiteral, INT32_MIN, 0xFFFFFFFF, &x)) return false;
  *v = static_cast<int32_t>(static_cast<uint32_t>(x));
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr int kPageColumns = 640, kPageRows = 320, kCellColumns = 10, kCellRows = 13;

// What the page layout does with a byte instead of drawing it; null for a drawn byte.
const char* LayoutMeaning(uint8_t b) {
  switch (b) {
    case kTextFont1:
      return "{f1}";
    case kTextFont2:
      return "{f2}";
    case kTextFont3:
      return "{f3}";
    case kTextNothing:
      return "{nop}";
    case kTextBreak:
      return "a line break";
    case kTextEnd:
      return "the end of the text";
    default:
      return nullptr;
  }
}

// What to write instead of a typographer's character the code page lacks: word processors
// put curly quotes and long dashes in for the plain ones.
std::string AsciiFor(char32_t c) {
  // The result is the tail of an error message, or empty for a character with no plain form here.
  // U+2014 gives "; write '-' instead".
  struct Plain {
    char32_t from;
    const char* to;
  };
  static const Plain kPlain[] = {
      {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"}, {0x201B, "'"}, {0x201C, "\""},
      {0x201D, "\""}, {0x201E, "\""}, {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"},
      {0x2013, "-"},  {0x2014, "-"},  {0x2015, "-"}, {0x2212, "-"}, {0x2026, "..."},
      {0x2032, "'"},  {0x2033, "\""}, {0x00A0, " "}, {0x2009, " "}, {0x202F, " "},
  };
  for (const Plain& p : kPlain)
    if (p.from == c)
      return std::string("; write ") +
             (p.to[0] == ' ' ? "a plain space" : std::string("'") + p.to + "'") + " instead";
  return "";
}

std::string HexByte(uint8_t b) {
  const char* digits = "0123456789ABCDEF";
  return {digits[b >> 4], digits[b & 15]};
}

// "@word rest": the rest after the first blank.
std::string Rest(const std::string& line) {
  // Only the one blank is dropped, so further blanks stay part of the rest: "@title  A" gives "
  // A".
  size_t sp = line.find(' ');
  return sp == std::string::npos ? std::string() : line.substr(sp + 1);
}

// Encodes text that may hold no tags, such as a title or a link name. It appends to *bytes and may
// have added some before it meets a tag, so callers use the result only when it returns true.
bool Compiler::EncodePlain(const std::string& text, int line, std::string* bytes,
                           const char* what) {
  std::vector<Piece> pieces;
  if (!EncodeText(text, line, &pieces)) return false;
  for (const Piece& p : pieces) {
    if (p.isTag) return Error(line, std::string("tags in ") + what), false;
    *bytes += static_cast<char>(p.byte);
  }
  return true;
}

// Splits UTF-8 text into stored bytes and tags without acting on the tags, which is TextLine's
// part. The first fault ends the line, so a line gives at most one message from here.
bool Compiler::EncodeText(const std::string& text, int line, std::vector<Piece>* pieces,
                          int firstColumn) {
  int column = firstColumn;  // of text[i]
  auto skipTo = [&](size_t from, size_t to) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a two-byte letter
    // moves the column by one.
    for (size_t k = from; k < to; ++k)
      if ((static_cast<uint8_t>(text[k]) & 0xC0) != 0x80) ++column;
  };
  for (size_t i = 0; i < text.size();) {
    int here = column;
    // Must come before the tag test, or the first brace of "{{" would open a tag. "{{f1}" gives a
    // brace and then the plain text "f1}".
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      pieces->push_back({false, '{', {}, here});
      skipTo(i, i + 2);
      i += 2;
      continue;
    }
    if (text[i] == '{') {
      size_t close = text.find('}', i);
      if (close == std::string::npos)
        return Error(line, here, "'{' without '}' (write {{ for a brace)"), false;
      std::string tag = text.substr(i + 1, close - i - 1);
      skipTo(i, close + 1);
      i = close + 1;
      // "{}" stores nothing.
      if (tag.empty()) continue;
      // {x41} ends up the same as a typed A. Layout codes other than the end byte are let through,
      // and Advance then acts on them just as it does on those from named tags.
      if (tag.size() == 3 && tag[0] == 'x' && HexDigit(tag[1]) >= 0 && HexDigit(tag[2]) >= 0) {
        uint8_t b = static_cast<uint8_t>(HexDigit(tag[1]) * 16 + HexDigit(tag[2]));
        if (b == kTextEnd) return Error(line, here, "{xFF} would end the text"), false;
        pieces->push_back({false, b, {}, here});
        continue;
      }
      pieces->push_back({true, 0, tag, here});
      continue;
    }
    char32_t c;
    size_t at = i;
    if (!NextUtf8(text, &at, &c)) return Error(line, here, "text is not UTF-8"), false;
    skipTo(i, at);
    i = at;
    uint8_t b;
    if (c == '\t') return Error(line, here, "tab in text (use spaces)"), false;
    std::string u;
    AppendUtf8(&u, c);
    // Control characters are refused and ASCII stands for itself below. From 0x80 on,
    // UnicodeToCp437 both tests the character and fills in b, so b is set on each path that goes
    // on.
    if (c < 0x20 || (c >= 0x80 && !UnicodeToCp437(c, &b)))
      return Error(line, here, "'" + u + "' has no code page 437 character" + AsciiFor(c)), false;
    if (c < 0x80) b = static_cast<uint8_t>(c);
    // The pictures of the control codes are drawn by the font like any character (a smiley
    // is byte 01), except the bytes the page layout acts on instead of drawing.
    if (const char* meaning = LayoutMeaning(b))
      return Error(line, here,
                   "'" + u + "' is code page 437 byte " + HexByte(b) +
                       ", which the page layout reads as " + meaning + ", so no font draws it"),
             false;
    pieces->push_back({false, b, {}, here});
  }
  return true;
}

// Follows the page layout for one stored byte: font codes choose the width table, a break returns
// the pen to the left and moves down a line, and a glyph moves the pen by its width. TextLine must
// pass it each byte it stores, or the later checks and link rectangles would use a wrong position.
void Compiler::Advance(uint8_t byte) {
  switch (byte) {
    case kTextFont1:
      font_ = 0;
      return;
    case kTextFont2:
      font_ = 1;
      return;
    case kTextFont3:
      font_ = 2;
      return;
    case kTextNothing:
      return;
    case kTextBreak:
      penX_ = kPenStartX;
      row_ += kLineHeight;
      return;
    default: {
      const std::vector<uint8_t>& w = fonts_.table[static_cast<size_t>(font_)];
      // The same wrapped index as CellIndex: code 65 is entry 33, code 1 is entry 225.
      size_t g = static_cast<size_t>((byte - 32) & 255);
      if (g < w.size())
        penX_ += w[g];
      else
        widthsMissing_ = true;
    }
  }
}

// The reader copies a whole 10 x 13 cell for every glyph, so the cell, not the ink, must
// lie inside the 640 x 320 page.
void Compiler::CheckCell(int line) {
  // Stays silent after the page's first report of text running below it, after a report on the
  // right for the same source line, and when the font's widths are unknown, since the pen position
  // then means nothing.
  if (outsideReported_ || line == rightReportedLine_ ||
      fonts_.table[static_cast<size_t>(font_)].empty())
    return;
  int pageLine = (row_ - kPenStartRow) / kLineHeight + 1;
  std::string where =
      "page " + std::to_string(pageNumber_) + ", its line " + std::to_string(pageLine);
  // The pen is the cell's upper left corner. Row 307 is the last that fits (307 + 13 = 320) and
  // column 630 the last (630 + 10 = 640).
  if (row_ + kCellRows > kPageRows) {
    outsideReported_ = true;
    Error(line, "text runs below the page (" + where + "; " +
                    std::to_string((kPageRows - kPenStartRow) / kLineHeight) + " lines fit)");
  } else if (penX_ + kCellColumns > kPageColumns) {
    // Once a line: a font too wide for the pages shows in many, and `build` folds those
    // into one message about the font.
    rightReportedLine_ = line;
    Error(line, "text runs outside the page on the right (font " + std::to_string(font_ + 1) +
                    ", " + where + ", column " + std::to_string(penX_) +
                    "; a cell at column x needs x + 10 <= 640)");
  }
}

// A code the font's outline font lacks is drawn as a blank cell.
void Compiler::CheckDrawn(int line, int column, uint8_t byte) {
  // The list is empty when nothing is known about the outline font, and then nothing is reported.
  const std::vector<uint8_t>& lacking = fonts_.lacking[static_cast<size_t>(font_)];
  if (std::find(lacking.begin(), lacking.end(), byte) == lacking.end()) return;
  std::string u;
  AppendUtf8(&u, GlyphCharacter(byte));
  Error(line, column,
        "'" + u + "' is not in the outline font of font " + std::to_string(font_ + 1) +
            ", so it would show as a blank cell: draw it with another font ({f1} {f2} {f3}) "
            "or give this one a font that has it");
}

std::vector<std::string> Keys(const std::map<std::string, MarkupMagazine::Size>& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

void Compiler::CheckPicture(const SourceLine& line, const VkaPicture& p) {
  if (!magazine_) return;
  auto it = magazine_->pictures.find(AsciiLower(p.name));
  if (it == magazine_->pictures.end())
    return Error(line.number, "picture " + p.name + " is not in the magazine" +
                                  DidYouMean(p.name, Keys(magazine_->pictures)));
  int w = it->second.width, h = it->second.height;
  // Y is stored with an offset, so a y equal to kPictureRowOffset is row 0 of the page. The 64-bit
  // type keeps the subtraction from overflowing for a y near the lowest int32_t.
  int64_t top = static_cast<int64_t>(p.y) - kPictureRowOffset;
  // Handled apart because the message below would offer an impossible range: for a picture 700
  // wide, X from 0 to -60.
  if (w > kPageColumns || h > kPageRows)
    return Error(line.number, "picture " + p.name + " (" + std::to_string(w) + "x" +
                                  std::to_string(h) + ") is larger than the " +
                                  std::to_string(kPageColumns) + "x" + std::to_string(kPageRows) +
                                  " page, so no place keeps it inside: make it at most that");
  // The right and bottom limits are inclusive: a picture 100 wide fits at x 540 (540 + 100 = 640)
  // but not at 541. The sum is made in 64 bits because x can be any int32_t.
  if (p.x < 0 || top < 0 || p.x + static_cast<int64_t>(w) > kPageColumns || top + h > kPageRows)
    Error(line.number, "picture " + p.name + " (" + std::to_string(w) + "x" + std::to_string(h) +
                           ") at " + std::to_string(p.x) + " " + std::to_string(p.y) +
                           " reaches outside the page: X from 0 to " +
                           std::to_string(kPageColumns - w) + ", Y from 35 to " +
                           std::to_string(kPageRows - h + kPictureRowOffset) + " keep it inside");
}

void Compiler::CheckTarget(int line, int column, const VkaLink& l) {
  // Without a magazine there is nothing to compare names with, so any target is accepted.
  if (!magazine_) return;
  std::string name = AsciiLower(l.name);
  auto names = [](const std::set<std::string>& s) {
    return std::vector<std::string>(s.begin(), s.end());
  };
  // Page 0 marks the name as a song, and "silence" is accepted without being among the magazine's
  // songs. With another page number the name must be a document; its page is checked only when
  // that document has an entry in `pages`.
  if (l.page == 0) {
    if (name != "silence" && !magazine_->songs.count(name))
      Error(line, column,
            "song " + l.name + " is not in the magazine" +
                DidYouMean(l.name, names(magazine_->songs)));
  } else if (!magazine_->documents.count(name)) {
    Error(line, column,
          "document " + l.name + " is not in the magazine" +
              DidYouMean(l.name, names(magazine_->documents)));
  } else if (auto pages = magazine_->pages.find(name);
             pages != magazine_->pages.end() && !pages->second.count(l.page)) {
    std::string has;
    for (int n : pages->second) has += (has.empty() ? "" : ", ") + std::to_string(n);
    Error(line, column,
          l.name + " has no page " + std::to_string(l.page) +
              (has.empty() ? " (it has none)" : " (its pages: " + has + ")"));
  }
}

// Adds the rectangle for the link text between segmentStart_ and the pen, on the present row. It
// leaves linkOpen_ set, so after a line break the same link goes on with a new segment; the
// {/link} branch of TextLine does the closing.
void Compiler::CloseSegment(int line) {
  if (!linkOpen_) return;
  if (widthsMissing_) {
    widthsMissing_ = false;
    Error(line, "a link around text needs the width table of font " + std::to_string(font_ + 1) +
                    " (give --fonts DIR)");
    return;
  }
  // No text means no rectangle, as when a link is opened just before a line break.
  if (penX_ == segmentStart_) return;
  // With a start at column 100 and the pen at 130, the rectangle gets left 99 and right 130.
  VkaLink l = TextLinkRect(segmentStart_, penX_, row_);
  l.page = openLink_.page;
  l.name = openLink_.name;
  current_->links.push_back({openKey_, openSegment_++, l});
}

void Compiler::TextLine(const SourceLine& line) {
  std::string text = line.text;
  // A backslash at the end joins the next line to this one by leaving out the break: "ab\" and
  // "cd" come out as "abcd".
  bool join = !text.empty() && text.back() == '\\';
  if (join) text.pop_back();
  std::vector<Piece> pieces;
  if (!EncodeText(text, line.number, &pieces)) return;
  std::vector<uint8_t>& out = current_->page.text;
  auto store = [&](uint8_t byte, int column = 0) {
    out.push_back(byte);
    if (byte != kTextFont1 && byte != kTextFont2 && byte != kTextFont3 && byte != kTextNothing &&
        byte != kTextBreak) {
      // Both checks need the state before Advance, when the pen is still at this glyph's own cell.
      CheckCell(line.number);
      CheckDrawn(line.number, column, byte);
    }
    // The segment must be closed before Advance moves to the next row, or its rectangle would lie
    // on the wrong line. The new start is taken afterwards, once the pen is back at the left.
    if (byte == kTextBreak) CloseSegment(line.number);
    Advance(byte);
    if (byte == kTextBreak) segmentStart_ = penX_;
  };
  for (const Piece& p : pieces) {
    if (!p.isTag) {
      store(p.byte, p.column);
      continue;
    }
    const std::string& tag = p.tag;
    std::vector<std::string> t = Tokens(tag);
    if (tag == "f1")
      store(kTextFont1);
    else if (tag == "f2")
      store(kTextFont2);
    else if (tag == "f3")
      store(kTextFont3);
    else if (tag == "nop")
      store(kTextNothing);
    else if (tag == "br")
      store(kTextBreak);
    else if ((t.size() == 3 && t[0] == "link") || (t.size() == 2 && t[0] == "play")) {
      if (linkOpen_) {
        // Links may run over lines, so the one still open is the one at fault.
        Error(openLine_, openColumn_,
              "link to " + openLink_.name + " not closed before the next link (line " +
                  std::to_string(line.number) + "): write {/link} after its text");
        linkOpen_ = false;
        continue;
      }
      openLink_ = VkaLink();
      openLink_.name = t[1];
      // The page must be positive because CheckTarget reads 0 as a song. On failure the link is
      // not opened.
      if (t[0] == "link" && (!ParseInt(t[2], &openLink_.page) || openLink_.page <= 0)) {
        Error(line.number, "bad page '" + t[2] + "' (a song is {play NAME})");
        continue;
      }
      if (openLink_.name.size() >= kNameBytes)
        Error(line.number, "link name longer than 12 characters");
      else
        CheckTarget(line.number, p.column, openLink_);
      // The link opens even after a complaint about its name or target, so that its {/link} does
      // not cause a second message.
      linkOpen_ = true;
      // Drawn from the same counter as the keys of @link lines, so both kinds of link share one
      // order on the page.
      openKey_ = order_++;
      openSegment_ = 0;
      segmentStart_ = penX_;
      openLine_ = line.number;
      openColumn_ = p.column;
      widthsMissing_ = false;
    } else if (tag == "/link") {
      // Without an open link the CloseSegment call below returns at once.
      if (!linkOpen_) Error(line.number, "{/link} without a link");
      CloseSegment(line.number);
      linkOpen_ = false;
    } else {
      Error(line.number, "unknown tag {" + tag + "}");
    }
  }
  if (!join) store(kTextBreak);
}

// Handles the @pic and @link lines held back for the second pass. A faulty line adds nothing to
// the page, except that CheckPicture and CheckTarget only report: the picture or link is stored
// all the same.
void Compiler::PageDirective(const SourceLine& line, PageBuilder& b) {
  std::vector<std::string> t = Tokens(line.text);
  if (t[0] == "@pic") {
    VkaPicture p;
    if (t.size() < 4 || t.size() > 5 || !ParseInt(t[2], &p.x) || !ParseInt(t[3], &p.y))
      return Error(line.number, "@pic NAME X Y [keyed|opaque|N]");
    p.name = t[1];
    // Without a fifth word the picture keeps the default keying of VkaPicture; a number is stored
    // as given.
    if (t.size() == 5) {
      if (t[4] == "keyed")
        p.transparent = 1;
      else if (t[4] == "opaque")
        p.transparent = 0;
      else if (!ParseInt(t[4], &p.transparent))
        return Error(line.number, "bad keying '" + t[4] + "'");
    }
    if (p.name.size() >= kNameBytes)
      return Error(line.number, "picture name longer than 12 characters");
    CheckPicture(line, p);
    b.page.pictures.push_back(p);
    return;
  }
  // @link LEFT TOP RIGHT BOTTOM PAGE [NAME...]
  VkaLink l;
  if (t.size() < 6 || !ParseInt(t[1], &l.left) || !ParseInt(t[2], &l.top) ||
      !ParseInt(t[3], &l.right) || !ParseInt(t[4], &l.bottom) || !ParseInt(t[5], &l.page))
    return Error(line.number, "@link LEFT TOP RIGHT BOTTOM PAGE NAME");
  // The name may hold blanks, but it is put together from words, so a run of blanks shrinks to
  // one. It may also be absent, since six words are enough.
  std::string name;
  for (size_t i = 6; i < t.size(); ++i) name += (i > 6 ? " " : "") + t[i];
  if (!EncodePlain(name, line.number, &l.name, "a link name")) return;
  if (l.name.size() >= kNameBytes) return Error(line.number, "link name longer than 12 characters");
  CheckTarget(line.number, 0, l);
  b.links.push_back({order_++, 0, l});
}

// Pairs may stand together or apart, so "4142" and "41 42" give the same two bytes, but a blank
// inside a pair, as in "4 1", is an error. Bytes read before a fault stay in *out, and Run clears
// them.
bool Compiler::ParseRaw(const std::vector<SourceLine>& lines, size_t from,
                        std::vector<uint8_t>* out) {
  for (size_t i = from; i < lines.size(); ++i) {
    const std::string& s = lines[i].text;
    if (s.empty() || s[0] == '#') continue;
    for (size_t k = 0; k < s.size();) {
      if (s[k] == ' ') {
        ++k;
        continue;
      }
      if (k + 1 >= s.size() || HexDigit(s[k]) < 0 || HexDigit(s[k + 1]) < 0) {
        Error(lines[i].number, "raw bytes are pairs of hex digits");
        return false;
      }
      out->push_back(static_cast<uint8_t>(HexDigit(s[k]) * 16 + HexDigit(s[k + 1])));
      k += 2;
    }
  }
  return true;
}

bool Compiler::Run(const std::string& source, std::vector<uint8_t>* out) {
  std::vector<SourceLine> lines;
  {
    std::istringstream in(source);
    int n = 0;
    for (std::string s; std::getline(in, s);) {
      // getline leaves the carriage return of a CR LF line end, which EncodeText would refuse as a
      // control character.
      if (!s.empty() && s.back() == '\r') s.pop_back();
      lines.push_back({++n, s});
    }
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    const std::string& s = line.text;
    // Comment lines are dropped before lines are filed under pages, so one in the middle of a text
    // makes no line break. A # further along a line is ordinary text.
    if (!s.empty() && s[0] == '#') continue;
    if (!s.empty() && s[0] == '@') {
      std::vector<std::string> t = Tokens(s);
      if (t[0] == "@raw") {
        // The lines after @raw are the whole document, byte for byte, so neither a page nor @head
        // nor @title may come before it, and SerializeDocument is not used.
        if (!pages_.empty() || headSeen_ || titleSeen_)
          return Error(line.number, "@raw stands alone"), false;
        bool ok = ParseRaw(lines, i + 1, out);
        if (!ok) out->clear();
        return ok;
      }
      if (t[0] == "@title") {
        std::string bytes;
        // The length is tested after encoding, so it counts code page bytes: an accented letter
        // that takes two bytes in UTF-8 counts as one.
        if (EncodePlain(Rest(s), line.number, &bytes, "the title")) {
          if (bytes.size() > kDocumentTitleBytes) Error(line.number, "title longer than 80 bytes");
          doc_.title = bytes;
        }
        titleSeen_ = true;
      } else if (t[0] == "@head") {
        int32_t v;
        if (t.size() != 5) Error(line.number, "@head takes four bytes");
        // The values are hexadecimal without a prefix: "1F" is read as "0x1F", which is 31.
        for (size_t k = 1; k < t.size() && k <= 4; ++k) {
          if (!ParseInt("0x" + t[k], &v) || v < 0 || v > 255)
            Error(line.number, "bad byte '" + t[k] + "'");
          else
            doc_.head[k - 1] = static_cast<uint8_t>(v);
        }
        headSeen_ = true;
      } else if (t[0] == "@page") {
        PageBuilder b;
        if (t.size() != 2 || !ParseInt(t[1], &b.page.number)) Error(line.number, "@page NUMBER");
        // The page is added even when its number is bad; otherwise each line after it would also
        // be reported as standing before the first @page.
        pages_.push_back(std::move(b));
      } else if (t[0] == "@pic" || t[0] == "@link") {
        if (pages_.empty())
          Error(line.number, t[0] + " before the first @page");
        else
          pages_.back().lines.push_back(line);
      } else {
        Error(line.number, "unknown directive " + t[0]);
      }
      continue;
    }
    if (pages_.empty()) {
      if (!s.empty()) Error(line.number, "text before the first @page");
      continue;
    }
    // Blank lines are kept for now, because whether one counts as a line break depends on whether
    // text follows it on the page.
    pages_.back().lines.push_back(line);
  }

  for (PageBuilder& b : pages_) {
    // Blank lines between pages are for the author's eyes, not line breaks.
    size_t lastText = 0;
    bool anyText = false;
    // Finds the last line with text. Blank lines before it are laid out as breaks, those after it
    // are dropped: of "", "Hi", "", "Bye", "" the first four lines are kept.
    for (size_t k = 0; k < b.lines.size(); ++k)
      if (b.lines[k].text.empty() || b.lines[k].text[0] != '@')
        if (!b.lines[k].text.empty()) lastText = k, anyText = true;
    // Layout starts afresh on each page, in font 1 and with no open link; the check after the loop
    // reports a link left open before this reset could hide it.
    penX_ = kPenStartX;
    row_ = kPenStartRow;
    font_ = 0;
    linkOpen_ = false;
    order_ = 0;
    current_ = &b;
    pageNumber_ = b.page.number;
    outsideReported_ = false;
    for (size_t k = 0; k < b.lines.size(); ++k) {
      const SourceLine& line = b.lines[k];
      if (!line.text.empty() && line.text[0] == '@')
        PageDirective(line, b);
      else if (anyText && k <= lastText)
        TextLine(line);
    }
    if (linkOpen_)
      Error(openLine_, openColumn_,
            "link to " + openLink_.name + " not closed with {/link} on its page");
    // Rectangles are added when a stretch of text ends, not when its link opens. If a text link
    // opens with key 0 and an @link line with key 1 follows before {/link}, key 1 can be added
    // first, and the sort puts key 0 back in front.
    std::stable_sort(b.links.begin(), b.links.end(),
                     [](const OrderedLink& x, const OrderedLink& y) {
                       return x.key != y.key ? x.key < y.key : x.segment < y.segment;
                     });
    for (const OrderedLink& l : b.links) b.page.links.push_back(l.link);
    doc_.pages.push_back(b.page);
  }
  // Reported only when nothing else was, since text before the first @page already has its own
  // message.
  if (pages_.empty() && errors_->empty())
    Error(lines.empty() ? 1 : lines.back().number,
          "no @page: the reader shows a document's pages, so write @page 1 before its text");
  if (!errors_->empty()) return false;
  *out = SerializeDocument(doc_);
  return true;
}
}  // namespace

bool CompileMarkup(const std::string& source, const FontWidths& fonts, std::vector<uint8_t>* out,
                   std::vector<std::string>* errors, const MarkupMagazine* magazine) {
  out->clear();
  // Takes the messages when the caller passes no list, so the compiler can add to errors_ without
  // a null test.
  std::vector<std::string> own;
  std::vector<std::string>* errs = errors ? errors : &own;
  size_t before = errs->size();
  Compiler c(fonts, errs, magazine);
  // The count is compared as well because the @raw path returns the result of ParseRaw alone,
  // which is true even when an earlier line was reported.
  bool ok = c.Run(source, out) && errs->size() == before;
  if (!ok) out->clear();
  return ok;
}
