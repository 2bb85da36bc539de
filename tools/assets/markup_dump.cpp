/*
 * Turns a document's bytes into editable markup text, or into a hex listing when the markup would
 * lose something. DumpMarkup parses the bytes, has Structured write them as directives and text
 * lines, then compiles that text again and compares the result with the input. Only an exact match
 * returns the structured form; otherwise it becomes comment lines above an @raw listing. LineText
 * and PlainText do the escaping, so that a stored byte is not read back as markup.
 */
#include <cstdio>

#include "assets/markup.h"
#include "cli/cp437_text.h"

namespace {
std::string Hex2(uint8_t b) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}

// Stored bytes as markup text: printable code page 437 as UTF-8, everything else as a tag.
std::string PlainText(const std::string& bytes, bool lineStart) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the
    // range tests below.
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    // Only the first byte of a line can be mistaken for a comment or directive, so "#1#" at a line
    // start becomes "{x23}1#".
    bool first = lineStart && i == 0;
    bool last = i + 1 == bytes.size();
    if (b == '{')
      out += "{{";
    else if ((first && (b == '#' || b == '@')) || (last && (b == '\\' || b == ' ')))
      out += "{x" + Hex2(b) + "}";
    else if (b >= 0x20 && b < 0x7F)
      out += static_cast<char>(b);
    else if (b >= 0x80 && b != kTextEnd)
      AppendUtf8(&out, GlyphCharacter(b));
    else
      out += "{x" + Hex2(b) + "}";
  }
  return out;
}

std::string LineText(const std::vector<uint8_t>& text, size_t from, size_t to) {
  std::string out, run;
  bool atStart = true;
  // Each run is escaped on its own, so a blank or backslash just before a font tag also counts as
  // last: "a " followed by kTextFont1 gives "a{x20}{f1}".
  auto flush = [&]() {
    out += PlainText(run, atStart);
    // An empty run writes nothing, so the line start is still ahead after it.
    atStart = atStart && run.empty();
    run.clear();
  };
  for (size_t i = from; i < to; ++i) {
    const char* tag = text[i] == kTextFont1     ? "{f1}"
                      : text[i] == kTextFont2   ? "{f2}"
                      : text[i] == kTextFont3   ? "{f3}"
                      : text[i] == kTextNothing ? "{nop}"
                                                : nullptr;
    if (!tag) {
      run += static_cast<char>(text[i]);
      continue;
    }
    flush();
    out += tag;
    // The tag now holds the line's first column, so a '#' or '@' after it needs no escape.
    atStart = false;
  }
  flush();
  return out;
}

std::string Structured(const VkaDocument& doc) {
  std::string out;
  out += "@head " + Hex2(doc.head[0]) + " " + Hex2(doc.head[1]) + " " + Hex2(doc.head[2]) + " " +
         Hex2(doc.head[3]) + "\n";
  // A leading blank of the title would be taken for the separator; keep it as a tag.
  std::string title = PlainText(doc.title, false);
  // The rest is cut from the stored title, not from the escaped one, because a title of a single
  // blank has already become a tag there.
  if (!doc.title.empty() && doc.title[0] == ' ')
    title = "{x20}" + PlainText(doc.title.substr(1), false);
  out += "@title " + title + "\n";
  for (const VkaPage& p : doc.pages) {
    out += "\n@page " + std::to_string(p.number) + "\n";
    for (const VkaPicture& pic : p.pictures)
      out += "@pic " + PlainText(pic.name, false) + " " + std::to_string(pic.x) + " " +
             std::to_string(pic.y) + " " +
             (pic.transparent == 0   ? "opaque"
              : pic.transparent == 1 ? "keyed"
                                     : std::to_string(pic.transparent)) +
             "\n";
    for (const VkaLink& l : p.links)
      out += "@link " + std::to_string(l.left) + " " + std::to_string(l.top) + " " +
             std::to_string(l.right) + " " + std::to_string(l.bottom) + " " +
             std::to_string(l.page) + (l.name.empty() ? "" : " " + PlainText(l.name, false)) + "\n";
    // Lines end at the line breaks; the part after the last break has none, so it ends in
    // '\'. Empty lines at the end would be dropped as spacing, so they are written as {}.
    std::vector<size_t> breaks;
    for (size_t i = 0; i < p.text.size(); ++i)
      if (p.text[i] == kTextBreak) breaks.push_back(i);
    // True when nothing follows the last break, or when the text is empty altogether.
    bool tailEmpty = breaks.empty() ? p.text.empty() : breaks.back() + 1 == p.text.size();
    size_t from = 0;
    std::vector<std::string> lines;
    for (size_t b : breaks) {
      lines.push_back(LineText(p.text, from, b));
      from = b + 1;
    }
    // Walks back from the last line and stops at the first one with content. The text "A", break,
    // break gives the lines "A" and "", and the second becomes {}. Empty lines further up stay
    // blank.
    for (size_t k = lines.size(); tailEmpty && k-- > 0 && lines[k].empty();) lines[k] = "{}";
    for (const std::string& line : lines) out += line + "\n";
    // A stored backslash at the end of this part is already {x5C}, so the one added here can only
    // mean that no break follows.
    if (from < p.text.size()) out += LineText(p.text, from, p.text.size()) + "\\\n";
  }
  return out;
}
}  // namespace

std::string DumpMarkup(const uint8_t* data, size_t size) {
  VkaDocument doc;
  std::string error;
  std::string structured;
  // A page that could not be read does not fail the parse; the comparison below catches what its
  // markup lacks.
  if (ParseDocument(data, size, &doc, &error)) {
    structured = Structured(doc);
    std::vector<uint8_t> again;
    // The sizes are compared first, so std::equal cannot run past the end of data.
    if (CompileMarkup(structured, FontWidths(), &again, nullptr) && again.size() == size &&
        std::equal(again.begin(), again.end(), data))
      return structured;
  }
  std::string out = "# This document is not laid out as the toolkit writes it";
  out += error.empty() ? "" : " (" + error + ")";
  out += ", so it is kept\n# byte for byte below. What the structured form would say:\n";
  // Structured ends each line with a newline, which this loop relies on: a missing one would make
  // nl npos, wrap i to 0 and never finish.
  for (size_t i = 0; i < structured.size();) {
    size_t nl = structured.find('\n', i);
    out += "#   " + structured.substr(i, nl - i) + "\n";
    i = nl + 1;
  }
  out += "@raw\n";
  for (size_t i = 0; i < size; ++i) {
    out += Hex2(data[i]);
    // Breaks after 32 bytes and after the last one, so 40 bytes give a line of 32 and a line of 8.
    out += (i % 32 == 31 || i + 1 == size) ? "\n" : " ";
  }
  return out;
}
