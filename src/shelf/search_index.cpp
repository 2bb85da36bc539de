/*
 * Turns a magazine's documents into pages of UTF-8 text, writes and reads those pages as
 * tab-separated lines, and finds the pages that match a query. ReadMagazinePages and ParseTextFile
 * yield the same kind of page list, which SearchPages scans, so a search can run on a fresh
 * reading or on a stored file. Query and page text go through one word splitter, which is what
 * makes their words comparable. No state is kept between calls.
 */
#include "shelf/search_index.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "base/ascii.h"
#include "base/integer.h"
#include "pages/page_text.h"
#include "platform/console.h"
#include "resource/resource.h"

namespace fs = std::filesystem;

namespace {

constexpr char kFirstDocumentName[] = "mainmenu.vka";
// Counted in bytes from the start of the first match, so the 60 after it include the matched word
// itself.
constexpr size_t kContextBefore = 40, kContextAfter = 60;

// Bytes from 0x80 up all count as part of a word, so a multi-byte UTF-8 character is not split.
bool IsWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

struct Word {
  size_t at;
  std::string text;  // folded
};

// The places are byte offsets into `s` as given, so SearchPages can cut its context from the
// unfolded text. "Ab, c" gives "ab" at 0 and "c" at 4.
std::vector<Word> WordsWithPlaces(const std::string& s) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && !IsWordByte(static_cast<unsigned char>(s[i]))) ++i;
    const size_t start = i;
    while (i < s.size() && IsWordByte(static_cast<unsigned char>(s[i]))) ++i;
    if (i > start) words.push_back({start, AsciiLower(s.substr(start, i - start))});
  }
  return words;
}

// Tabs and line feeds separate fields and pages in the text file, so neither may survive inside a
// field. A tab or carriage return becomes a space, which Unescape cannot turn back.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t' || c == '\r')
      out += ' ';
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both bytes of a pair are consumed together, so an escaped backslash followed by an n reads
    // back as those two characters, not as a line break. A lone backslash at the very end is kept.
    if (s[i] == '\\' && i + 1 < s.size()) {
      out += s[i + 1] == 'n' ? '\n' : s[i + 1];
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The documents a magazine holds: its archive's entries, then loose files in data/.
std::vector<std::string> DocumentNames(CResource& resources) {
  std::set<std::string> seen;
  std::vector<std::string> names;
  auto add = [&](const std::string& name) {
    if (!HasExtensionIgnoringCase(name, ".vka")) return;
    // The first spelling met wins, so an archive entry hides a loose file whose name differs in
    // case alone.
    if (seen.insert(AsciiLower(name)).second) names.push_back(name);
  };
  for (int i = 0; i < resources.EntryCount(); ++i) {
    const ArchiveEntry& e = resources.Entries()[i];
    // A name that fills its whole field has no ending zero, hence the bounded length.
    add(std::string(e.name, strnlen(e.name, kNameLength)));
  }
  std::error_code ec;
  const fs::path data = resources.LooseFilePath("x").parent_path();
  for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind)) add(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const bool am = EqualsIgnoringCase(a, kFirstDocumentName);
    const bool bm = EqualsIgnoringCase(b, kFirstDocumentName);
    if (am != bm) return am;
    return AsciiLower(a) < AsciiLower(b);
  });
  return names;
}

}  // namespace

std::vector<MagazinePage> ReadMagazinePages(const std::string& folder) {
  std::vector<MagazinePage> pages;
  CResource resources;
  resources.SetFolder(folder);
  if (!resources.Open(kArchiveName)) resources.Open(nullptr);
  for (const std::string& name : DocumentNames(resources)) {
    int size = 0;
    uint8_t* bytes = resources.ReadFromArchive(name.c_str(), &size);
    if (!bytes) bytes = resources.ReadLooseFile(name.c_str(), &size);
    if (!bytes) continue;
    for (PageText& p : DocumentPageTexts(bytes, static_cast<uint32_t>(size)))
      pages.push_back({name, p.page, Cp437ToUtf8(p.text)});
    delete[] bytes;
  }
  return pages;
}

std::string FormatTextFile(const std::vector<MagazinePage>& pages) {
  std::string out;
  for (const MagazinePage& p : pages)
    out += Escape(p.document) + "\t" + std::to_string(p.page) + "\t" + Escape(p.text) + "\n";
  return out;
}

std::vector<MagazinePage> ParseTextFile(const std::string& text) {
  std::vector<MagazinePage> pages;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t a = line.find('\t');
    // The first two tabs divide the line; a later one stays in the text.
    const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;
    MagazinePage p;
    p.document = Unescape(line.substr(0, a));
    int64_t page = 0;
    if (!ParseInteger(line.substr(a + 1, b - a - 1), IntegerForm::kSigned, int64_t{INT32_MIN},
                      int64_t{INT32_MAX}, &page))
      continue;
    p.page = static_cast<int32_t>(page);
    p.text = Unescape(line.substr(b + 1));
    pages.push_back(std::move(p));
  }
  return pages;
}

std::vector<std::string> SearchWords(const std::string& utf8) {
  std::vector<std::string> out;
  for (Word& w : WordsWithPlaces(utf8)) out.push_back(std::move(w.text));
  return out;
}

std::vector<PageHit> SearchPages(const std::vector<MagazinePage>& pages, const std::string& query,
                                 size_t maxHits) {
  std::vector<PageHit> hits;
  const std::vector<std::string> wanted = SearchWords(query);
  if (wanted.empty()) return hits;
  for (size_t i = 0; i < pages.size() && hits.size() < maxHits; ++i) {
    const std::vector<Word> words = WordsWithPlaces(pages[i].text);
    size_t first = std::string::npos;
    bool all = true;
    for (const std::string& q : wanted) {
      // A prefix test: "cat" finds "catalogue", while a page word shorter than the query word
      // cannot match.
      auto it = std::find_if(words.begin(), words.end(),
                             [&](const Word& w) { return w.text.compare(0, q.size(), q) == 0; });
      if (it == words.end()) {
        all = false;
        break;
      }
      first = std::min(first, it->at);
    }
    if (!all) continue;
    const std::string& t = pages[i].text;
    // With the first match at byte 100 the context is bytes 60 to 159. Both ends then move
    // outwards past UTF-8 continuation bytes, so no character is cut.
    size_t from = first > kContextBefore ? first - kContextBefore : 0;
    while (from > 0 && (static_cast<unsigned char>(t[from]) & 0xC0) == 0x80) --from;
    size_t to = std::min(t.size(), first + kContextAfter);
    while (to < t.size() && (static_cast<unsigned char>(t[to]) & 0xC0) == 0x80) ++to;
    std::string context = t.substr(from, to - from);
    std::replace(context.begin(), context.end(), '\n', ' ');
    if (from > 0) context = "..." + context;
    if (to < t.size()) context += "...";
    hits.push_back({i, context});
  }
  return hits;
}
