/*
 * Turns the sources named in a manifest into the bytes a magazine stores. CompileEntrySource picks
 * a converter by the entry's kind, while fonts and documents have functions of their own: a
 * document is laid out with the fonts' advance tables, so the fonts must be made first. Faults are
 * appended to one problem list that the caller passes along. FoldFontOverflows works on that list
 * after the documents are compiled and recognises their messages by wording.
 */
#include "magazine/build_compile.h"

#include <cstring>
#include <filesystem>
#include <sstream>

#include "assets/btm_convert.h"
#include "base/integer.h"
#include "cli/cp437_text.h"
#include "pages/glass.h"

namespace fs = std::filesystem;

// Compares the paths as text, without asking the disk. With the folder "mag", "mag/docs/a.txt"
// becomes "docs/a.txt"; a path that does not lie under the folder comes back as it was given.
std::string SourcePath(const Manifest& manifest, const std::string& file) {
  std::error_code ec;
  fs::path rel = fs::path(file).lexically_relative(manifest.folder);
  if (rel.empty() || *rel.begin() == "..") return file;
  return rel.string();
}

namespace {
const char kXmSignature[] = "Extended Module: ";

// Callers write `return Add(...), false`: the comma operator files the problem and then yields the
// failure in one statement.
void Add(std::vector<BuildProblem>* problems, std::string file, int line, std::string what,
         bool warning = false) {
  problems->push_back({std::move(file), line, std::move(what), warning});
}

// Byte 3 is the alpha of the first RGBA pixel, and each step of 4 goes to the next pixel's. Alpha
// 127 counts as clear, 128 does not.
bool HasClearPixel(const RgbaImage& image) {
  for (size_t i = 3; i < image.rgba.size(); i += 4)
    if (image.rgba[i] < 128) return true;
  return false;
}

bool Picture(const Manifest& m, const EntrySource& e, std::vector<uint8_t>* out,
             std::vector<BuildProblem>* problems) {
  RgbaImage image;
  std::string error;
  bool hasAlpha = false;
  std::vector<uint8_t> png;
  if (!ReadSource(m, e, &png, &error) || !DecodePng(png, e.written, &image, &error, &hasAlpha))
    return Add(problems, m.name, e.line, e.entry + ": " + error), false;
  // A keyed picture must have something to leave out. A key colour skips both tests, since the
  // pixels are then chosen by colour instead of alpha.
  if (e.keyed && !e.keyColour && !hasAlpha)
    return Add(problems, m.name, e.line,
               e.entry + ": keyed, but " + e.written +
                   " has no alpha: keyed pictures leave out their transparent pixels, so paint "
                   "it with transparency or write key-colour RRGGBB"),
           false;
  if (e.keyed && !e.keyColour && !HasClearPixel(image))
    return Add(problems, m.name, e.line,
               e.entry + ": keyed, but " + e.written +
                   " has no transparent pixel, so nothing would be left out: paint it with "
                   "transparency, write key-colour RRGGBB, or leave out \"keyed\""),
           false;
  *out = e.keyColour ? EncodeBtmKeyColour(image, e.keyRgb) : EncodeBtm(image, e.keyed);
  // An empty result from either encoder is taken to mean that the picture is too large.
  if (out->empty())
    return Add(problems, m.name, e.line, e.entry + ": " + e.written + " is too large"), false;
  return true;
}

// The lens map's bytes are the picture's grey levels (its red channel), row by row.
bool LensMap(const Manifest& m, const EntrySource& e, std::vector<uint8_t>* out,
             std::vector<BuildProblem>* problems) {
  RgbaImage image;
  std::string error;
  std::vector<uint8_t> png;
  if (!ReadSource(m, e, &png, &error) || !DecodePng(png, e.written, &image, &error))
    return Add(problems, m.name, e.line, e.entry + ": " + error), false;
  // Only the grey bytes are stored, with no width or height beside them, so the size has to match
  // exactly.
  if (image.width != kLensColumns || image.height != kLensRows)
    return Add(problems, m.name, e.line,
               e.entry + ": " + e.written + " is " + std::to_string(image.width) + "x" +
                   std::to_string(image.height) + ", the lens map is " +
                   std::to_string(kLensColumns) + "x" + std::to_string(kLensRows)),
           false;
  out->clear();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) out->push_back(image.At(x, y)[0]);
  return true;
}

bool Song(const Manifest& m, const EntrySource& e, std::vector<uint8_t>* out,
          std::vector<BuildProblem>* problems) {
  std::string error;
  if (!ReadSource(m, e, out, &error))
    return Add(problems, m.name, e.line, e.entry + ": cannot read " + error), false;
  // The size test stands first, so that memcmp never reads past the end of a short file. The song
  // itself is stored unchanged.
  if (out->size() < 60 || std::memcmp(out->data(), kXmSignature, std::strlen(kXmSignature)) != 0)
    return Add(problems, m.name, e.line,
               e.entry + ": " + e.written + " is not an XM song (no \"Extended Module\" header)"),
           false;
  return true;
}

// The reader prints the closing text's bytes up to the first zero, in code page 437.
bool ClosingText(const Manifest& m, const EntrySource& e, std::vector<uint8_t>* out,
                 std::vector<BuildProblem>* problems) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadSource(m, e, &bytes, &error))
    return Add(problems, m.name, e.line, e.entry + ": cannot read " + error), false;
  std::string utf8(bytes.begin(), bytes.end());
  std::string path = SourcePath(m, e.file);
  out->clear();
  int line = 1;
  bool ok = true;
  // NextUtf8 moves i on, so the loop has no step of its own.
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    uint8_t b = 0;
    // A malformed sequence ends the work at once. A character without a code only clears ok and
    // the loop goes on, so that one run can tell several of them.
    if (!NextUtf8(utf8, &i, &c)) {
      Add(problems, path, line, "not UTF-8");
      return false;
    }
    if (c == '\n') ++line;
    // ASCII is kept as it is and anything from 0x80 up needs a table entry: "é", two bytes in
    // UTF-8, becomes the single byte 0x82.
    if (c == 0 || (c >= 0x80 && !UnicodeToCp437(c, &b))) {
      std::string u;
      AppendUtf8(&u, c);
      Add(problems, path, line,
          c == 0 ? "a zero byte would end the text there"
                 : "'" + u + "' has no code page 437 character");
      ok = false;
      continue;
    }
    out->push_back(c < 0x80 ? static_cast<uint8_t>(c) : b);
  }
  out->push_back(0);
  return ok;
}
}  // namespace

// Builds at the size asked for first and searches for another only when glyphs were cut and `fit`
// is set. `look` is a copy, so the manifest keeps the author's size and sizeMade tells the one
// used. index counts from 0, so 0 is [font1].
bool CompileFontSource(const Manifest& m, int index, BuiltFont* font, int* sizeMade,
                       std::vector<BuildProblem>* problems) {
  const FontSource& f = m.fonts[static_cast<size_t>(index)];
  std::string section = "[font" + std::to_string(index + 1) + "] ";
  FontLook look = f.look;
  std::string error;
  if (!BuildFont(f.file, look, font, &error))
    return Add(problems, m.name, f.fileLine, section + error), false;
  *sizeMade = look.sizePx;
  if (font->cut.empty() || !f.fit) return true;
  int line = f.sizeLine ? f.sizeLine : f.line;
  int fits = LargestFittingSize(f.file, look, true);
  // When no size fits, or the search gives the same size again, the first build stands with its
  // cut glyphs still listed.
  if (fits > 0 && fits != look.sizePx) {
    look.sizePx = fits;
    if (!BuildFont(f.file, look, font, &error))
      return Add(problems, m.name, f.fileLine, section + error), false;
    *sizeMade = fits;
    Add(problems, m.name, line,
        section + "built at " + std::to_string(fits) + " px, the largest size that fits", true);
  }
  return true;
}

bool CompileEntrySource(const Manifest& m, const EntrySource& e, std::vector<uint8_t>* out,
                        std::vector<BuildProblem>* problems) {
  switch (e.kind) {
    case SourceKind::kPicture:
      return Picture(m, e, out, problems);
    case SourceKind::kLensMap:
      return LensMap(m, e, out, problems);
    case SourceKind::kSong:
      return Song(m, e, out, problems);
    case SourceKind::kClosingText:
      return ClosingText(m, e, out, problems);
    case SourceKind::kFile: {
      std::string error;
      if (!ReadSource(m, e, out, &error))
        return Add(problems, m.name, e.line, e.entry + ": cannot read " + error), false;
      return true;
    }
    // These two need more than their own file and are made by the functions below; arriving here
    // gives false with no problem added.
    case SourceKind::kFont:
    case SourceKind::kDocument:
      break;
  }
  return false;
}

bool CompileDocumentSource(const Manifest& m, const EntrySource& e, const FontWidths& fonts,
                           const MarkupMagazine& magazine, std::vector<uint8_t>* out,
                           std::vector<BuildProblem>* problems) {
  // Without every font's advances the layout cannot be judged; the font's own problem says
  // why it is missing, and saying so again for every link would only bury it.
  for (const std::vector<uint8_t>& table : fonts.table)
    if (table.empty()) return false;
  std::vector<uint8_t> text;
  std::string error;
  if (!ReadSource(m, e, &text, &error))
    return Add(problems, m.name, e.line, e.entry + ": cannot read " + error), false;
  std::vector<std::string> errors;
  if (CompileMarkup(std::string(text.begin(), text.end()), fonts, out, &errors, &magazine))
    return true;
  std::string path = SourcePath(m, e.file);
  for (const std::string& fault : errors) {
    // The compiler's messages are "LINE: what" or "LINE:COLUMN: what".
    size_t colon = fault.find(": ");
    std::string at = colon != std::string::npos ? fault.substr(0, colon) : "";
    size_t split = at.find(':');
    int line = 0, column = 0;
    ParseInteger(at.substr(0, split), IntegerForm::kDigits, 1, INT32_MAX, &line);
    if (split != std::string::npos)
      ParseInteger(at.substr(split + 1), IntegerForm::kDigits, 1, INT32_MAX, &column);
    Add(problems, path, line, line > 0 ? fault.substr(colon + 2) : fault);
    // Add takes no column, so it is set on the problem just appended.
    problems->back().column = line > 0 ? column : 0;
  }
  return false;
}

bool DocumentPages(const Manifest& m, const EntrySource& e, std::set<int>* pages) {
  std::vector<uint8_t> text;
  std::string error;
  // An unreadable source adds no problem here; the caller learns of it by the result alone. Pages
  // found before an @raw line stay in the set, so the set counts only when the result is true.
  if (!ReadSource(m, e, &text, &error)) return false;
  std::istringstream in(std::string(text.begin(), text.end()));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string directive, number, more;
    words >> directive >> number;
    if (directive == "@raw") return false;
    // Both -1 and 4294967295 end up as page -1: the cast to uint32_t keeps the low 32 bits and the
    // cast to int32_t reads them as signed.
    int64_t value = 0;
    // A page number may be written signed or as its unsigned bit pattern, as the compiler
    // takes it.
    if (directive == "@page" && !(words >> more) &&
        ParseInteger(number, IntegerForm::kCLiteral, INT32_MIN, 0xFFFFFFFF, &value))
      pages->insert(static_cast<int32_t>(static_cast<uint32_t>(value)));
  }
  return true;
}

void FoldFontOverflows(const Manifest& m, const std::array<int, 3>& sizesMade,
                       std::vector<BuildProblem>* problems) {
  // Has to match the start of the markup compiler's message letter for letter; if that wording
  // changes, nothing is folded any more.
  const std::string off = "text runs outside the page on the right (font ";
  for (int font = 1; font <= 3; ++font) {
    std::string mine = off + std::to_string(font) + ",";
    std::vector<BuildProblem> kept;
    std::vector<std::string> places;
    size_t first = 0;
    for (const BuildProblem& p : *problems) {
      if (p.what.rfind(mine, 0) != 0) {
        kept.push_back(p);
        continue;
      }
      // Remembers where the first of these problems stood among those kept, so that the combined
      // one takes its place in the order.
      if (places.empty()) first = kept.size();
      places.push_back(p.file + ":" + std::to_string(p.line));
    }
    // Fewer than two places leave the list as it is: kept is a copy and is simply dropped.
    if (places.size() < 2) continue;
    const FontSource& f = m.fonts[static_cast<size_t>(font - 1)];
    std::string list;
    // Names six places at most; eight give six and "and 2 more".
    for (size_t i = 0; i < places.size() && i < 6; ++i) list += (i ? ", " : "") + places[i];
    if (places.size() > 6) list += " and " + std::to_string(places.size() - 6) + " more";
    std::string what = "[font" + std::to_string(font) + "] at " +
                       std::to_string(sizesMade[static_cast<size_t>(font - 1)]) +
                       " px: " + std::to_string(places.size()) +
                       " lines run off the page on the right (" + list +
                       "); a smaller size, or shorter lines, keep them inside";
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(first),
                BuildProblem{m.name, f.sizeLine ? f.sizeLine : f.line, what, false});
    *problems = std::move(kept);
  }
}
