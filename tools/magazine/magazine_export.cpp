/*
 * Writes a magazine as plain web pages: for each page a PNG of the rendered screen with clickable
 * areas, the same text as HTML, and an index over all documents. Run walks the reachable documents
 * that parse and hands each openable page to ExportPage, which copies a song the first time a link
 * asks for it. File names are settled on first use and remembered, so a link written before its
 * target page still matches the file made later. The plain text form is built separately, from the
 * same choice of pages.
 */
#include "magazine/magazine_export.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "app/main_screen.h"
#include "app/music.h"
#include "base/ascii.h"
#include "cli/cp437_text.h"
#include "cli/tool_print.h"
#include "files/output_file.h"
#include "magazine/page_render.h"
#include "magazine/page_text.h"
#include "platform/ims.h"

namespace {
// The reader's own button areas, for the buttons that open a document; back, anim and exit
// have nothing to do on a web page.
struct ExportButton {
  const ButtonArea* area;
  const char* document;
};
std::vector<ExportButton> DocumentButtons() {
  std::vector<ExportButton> out;
  // The loop must bind by reference: the address of the table's own element is kept, and that of a
  // copy would dangle after the step.
  for (const ButtonArea& b : ButtonHitTable)
    if (const char* doc = ButtonDocumentName(b.hitCode)) out.push_back({&b, doc});
  return out;
}
const char* ButtonLabel(int32_t hitCode) {
  switch (hitCode) {
    case kHitHelp:
      return "help";
    case kHitMusic:
      return "music";
    case kHitMenu:
      return "menu";
    case kHitCredits:
      return "credits";
    default:
      return "button";
  }
}

// Every byte but the unreserved ones (RFC 3986) as %XX, so a name with '#', '?', '%' or a
// space still leads to its file.
std::string UrlEncoded(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a byte above 127 would otherwise be negative, which isalnum does not accept
  // and which would index outside kHex. '#' (0x23) becomes %23.
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// URL encoding goes first. In the other order the '&' and ';' of an HTML entity would themselves
// be turned into %XX.
std::string Href(const std::string& file) {
  return HtmlEscape(UrlEncoded(file));
}

// The file names of the pages: each document's name made safe, and made unique, so that
// two documents whose names differ only in the characters made safe never share a file.
class PageNames {
 public:
  // The first call for a document fixes its base; later calls return the same one whatever `pages`
  // holds. Letter case does not make a new document.
  std::string Base(const std::string& document, const std::vector<int>& pages) {
    std::string key = AsciiLower(document);
    if (auto it = bases_.find(key); it != bases_.end()) return it->second;
    std::string plain = PageFileBase(document, 1);
    // Takes off the page number just added: "foo-1" becomes "foo". Exactly two characters, which
    // holds because the page asked for is 1.
    plain.resize(plain.size() - 2);  // "-1"
    std::string base = plain;
    // "a b.vka" and "a_b.vka" both reduce to a_b; whichever comes second gets a_b_2, then a_b_3 if
    // that is taken too.
    for (int n = 2; Taken(base, pages); ++n) base = plain + "_" + std::to_string(n);
    // The full page names are reserved along with the base, so a document called "x-1" cannot
    // claim the file that page 1 of "x" uses.
    for (int p : pages) files_.insert(base + "-" + std::to_string(p));
    files_.insert(base);
    return bases_[key] = base;
  }

 private:
  bool Taken(const std::string& base, const std::vector<int>& pages) const {
    if (files_.count(base)) return true;
    for (int p : pages)
      if (files_.count(base + "-" + std::to_string(p))) return true;
    return false;
  }
  std::map<std::string, std::string> bases_;
  std::set<std::string> files_;
};

// Edges 10 and 20 give 11 and 19, matching what the reader itself would accept as a hit.
std::string Coords(int l, int t, int r, int b) {
  // The hit test is strict, so the clickable pixels are one inside each edge.
  return std::to_string(l + 1) + "," + std::to_string(t + 1) + "," + std::to_string(r - 1) + "," +
         std::to_string(b - 1);
}

// The page's text as HTML; `hrefs` holds, for each glyph in order, the address of the link
// the glyph lies in ("" for none), so a link in the text is a link in the HTML too.
std::string TextHtml(const std::vector<uint8_t>& text, const std::vector<std::string>& hrefs) {
  std::string out, line, href;
  int font = 0;
  // Index into `hrefs`. It must advance for exactly the bytes that WalkText places as glyphs, or
  // every later link would sit on the wrong letters.
  size_t glyph = 0;
  bool open = false;
  // Spans lie inside anchors, so a span has to be closed before an anchor is opened or closed;
  // otherwise the tags would cross.
  auto flush = [&]() {
    if (open) out += "</span>";
    open = false;
  };
  auto link = [&](const std::string& to) {
    // Neighbouring glyphs with the same address stay in one anchor instead of getting one each.
    if (to == href) return;
    flush();
    if (!href.empty()) out += "</a>";
    if (!to.empty()) out += "<a href=\"" + to + "\">";
    href = to;
  };
  for (uint8_t b : text) {
    if (b == kTextFont1 || b == kTextFont2 || b == kTextFont3) {
      flush();
      // Relies on the three font codes being consecutive: the second gives 1, which is written as
      // class f2.
      font = b - kTextFont1;
      continue;
    }
    if (b == kTextNothing) continue;
    if (b == kTextBreak) {
      // An anchor ends at the line's end. If the next line belongs to the same link, its first
      // glyph opens a new one.
      link("");
      out += "\n";
      continue;
    }
    link(glyph < hrefs.size() ? hrefs[glyph] : std::string());
    ++glyph;
    if (!open) out += "<span class=\"f" + std::to_string(font + 1) + "\">";
    open = true;
    std::string u;
    // Converted to a character first and escaped after, so a '<' in the page's text shows as
    // itself and does not start a tag.
    AppendUtf8(&u, GlyphCharacter(b));
    out += HtmlEscape(u);
  }
  // Closes a link still open at the end of the text; the flush after it closes a span that lay
  // outside any link.
  link("");
  flush();
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// For each glyph of the page, the address of the stored link whose rectangle holds the
// glyph cell's top-left corner (rows of stored links are screen rows less 40; the page
// picture starts at screen row 80), or "".
std::vector<std::string> GlyphLinks(const WalkedPage& walk, const std::vector<VkaLink>& links,
                                    const std::vector<std::string>& linkHrefs) {
  std::vector<std::string> hrefs(walk.glyphs.size());
  for (size_t i = 0; i < walk.glyphs.size(); ++i) {
    const GlyphPlacement& g = walk.glyphs[i];
    // Brings the glyph's row to the links' own scale: page row 20 is screen row 100 and stored row
    // 60.
    const int32_t stored = g.row + kPageTop - kLinkRowOffset;
    for (size_t k = 0; k < links.size() && k < linkHrefs.size(); ++k) {
      const VkaLink& l = links[k];
      // The edges do not count, as in the reader's hit test. The first matching link wins, but one
      // with no address is passed over, so a link beneath it may still apply.
      if (!linkHrefs[k].empty() && g.x > l.left && g.x < l.right && stored > l.top &&
          stored < l.bottom) {
        hrefs[i] = linkHrefs[k];
        break;
      }
    }
  }
  return hrefs;
}

// The classes f2 and f3 are the ones TextHtml writes; f1 has no rule and takes the body's look.
const char kStyle[] =
    "body{background:#101018;color:#e8e4d8;font-family:sans-serif;margin:2em}"
    "a{color:#f0c060}pre{font-size:15px;line-height:1.35;white-space:pre-wrap}"
    ".f2{font-weight:bold;color:#ffd890}.f3{font-style:italic;color:#90d0ff}"
    "nav{margin:1em 0}img{display:block;border:1px solid #333}";

// Both arguments go in as they are, so the caller must have escaped them.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
         "</title><style>" + kStyle + "</style></head>\n<body>\n" + body + "</body></html>\n";
}

// Every page number a reader can open, in order: 1 to the page count, as far as the
// directory has them.
std::vector<int> Pages(const VkaDocument& doc) {
  std::vector<int> pages;
  // A directory of 1, 2 and 4 has three pages, so 1 and 2 are returned: 3 is not there and 4 lies
  // beyond the count. Pages that failed to parse are left out too.
  for (int n = 1; n <= static_cast<int>(doc.pages.size()); ++n)
    if (const VkaPage* p = doc.FindPage(n); p && p->error.empty()) pages.push_back(n);
  return pages;
}
}  // namespace

// "Mag#1.VKA" page 3 gives "mag_1-3". Different names can give the same result; PageNames is what
// keeps them apart.
std::string PageFileBase(const std::string& document, int page) {
  std::string base = AsciiLower(document);
  if (base.size() > 4 && base.substr(base.size() - 4) == ".vka") base.resize(base.size() - 4);
  for (char& c : base)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
  return base + "-" + std::to_string(page);
}

namespace {

class Exporter {
 public:
  Exporter(MagazineIndex& magazine, std::FILE* progress, std::string* error,
           const std::string& live)
      : m_(magazine), progress_(progress), error_(error), live_(live) {}
  bool Run(const std::string& outDir);

 private:
  // Asked before a document link is written, so that ExportPage does not link to a page that is
  // left out.
  bool Exported(const std::string& doc, int page) {
    const LoadedDocument& d = m_.Document(doc);
    if (!d.parsed) return false;
    std::vector<int> pages = Pages(d.doc);
    return std::find(pages.begin(), pages.end(), page) != pages.end();
  }
  // Without an extension; the caller adds ".html" or ".png". The document should have passed
  // Exported or come from Run's list.
  std::string File(const std::string& doc, int page) {
    return names_.Base(doc, Pages(m_.Document(doc).doc)) + "-" + std::to_string(page);
  }
  // `href` and `alt` are placed between quotes unchanged and must already be escaped.
  std::string Area(int l, int t, int r, int b, const std::string& href, const std::string& alt) {
    return "<area shape=\"rect\" coords=\"" + Coords(l, t, r, b) + "\" href=\"" + href +
           "\" alt=\"" + alt + "\">\n";
  }
  // The song under songs/, copied once; false with no error when it is not published.
  bool Song(const std::string& name, std::string* file);
  bool ExportPage(const std::string& name, int n);

  MagazineIndex& m_;
  std::FILE* progress_;
  std::string* error_;
  std::string live_;  // the live edition's page, "" without one
  OutputFolder out_, songsFolder_;
  PageNames names_;
  // Refused songs are kept as well, so their notice is printed once and not at every link.
  std::map<std::string, std::string> songs_;  // lower-case name -> file, "" when refused
};

// False means a write failed and the export must stop. A song that may not be published or is
// faulty gives true with an empty *file, and the caller leaves its link out.
bool Exporter::Song(const std::string& name, std::string* file) {
  std::string key = AsciiLower(name);
  auto it = songs_.find(key);
  if (it == songs_.end()) {
    std::vector<uint8_t> bytes;
    std::string why;
    std::string published;
    if (!m_.Source().ReadPublishable(name, &bytes, &why)) {
      if (progress_ && !why.empty())
        ToolPrint(progress_, "export: song %s %s\n", name.c_str(), why.c_str());
    } else if (const char* problem = ImsSongProblem(bytes.data(), bytes.size())) {
      if (progress_)
        ToolPrint(progress_, "export: song %s %s, not published\n", name.c_str(), problem);
    } else {
      // Stored under the lower-case name, so links that spell a song differently share one file.
      if (!songsFolder_.Write(key, bytes, error_)) return false;
      published = key;
    }
    it = songs_.emplace(key, published).first;
  }
  *file = it->second;
  return true;
}

bool Exporter::ExportPage(const std::string& name, int n) {
  const LoadedDocument& d = m_.Document(name);
  if (progress_) ToolPrint(progress_, "export: %s page %d\n", name.c_str(), n);
  RenderedScreen screen;
  if (!RenderPage(m_.Source(), name, n, &screen, error_)) return false;
  std::string base = File(name, n);
  std::vector<uint8_t> png;
  // The picture is written before the page that shows it, so a failure here leaves no HTML
  // pointing at it.
  if (!EncodePng(ScreenImage(screen), &png, error_) || !out_.Write(base + ".png", png, error_))
    return false;
  std::string map, songList;
  // Where areas overlap, a browser takes the first one in the map. The page's links therefore come
  // first, then the buttons, and the two large page-turning halves last.
  for (const ScreenLink& l : screen.links) {
    if (l.page == 0) {
      // A web page has no music to stop, so silence is mentioned in the song list but gets no
      // area.
      if (l.name == kSilence) {
        songList += "<li>silence (the music stops)</li>\n";
        continue;
      }
      std::string file;
      if (!Song(l.name, &file)) return false;
      if (file.empty()) continue;
      map += Area(l.left, l.top, l.right, l.bottom, "songs/" + Href(file),
                  "plays " + HtmlEscape(l.name));
      songList += "<li><a href=\"songs/" + Href(file) + "\">" + HtmlEscape(l.name) + "</a></li>\n";
    } else if (Exported(l.name, l.page)) {
      map += Area(l.left, l.top, l.right, l.bottom, Href(File(l.name, l.page) + ".html"),
                  HtmlEscape(l.name) + " page " + std::to_string(l.page));
    }
  }
  // Buttons lead to page 1 of their document, and are left out when that page is not exported.
  for (const ExportButton& b : DocumentButtons())
    if (Exported(b.document, 1))
      map += Area(b.area->left, b.area->top, b.area->right, b.area->bottom,
                  Href(File(b.document, 1) + ".html"), ButtonLabel(b.area->hitCode));
  std::string nav = "<nav><a href=\"index.html\">contents</a>";
  // For page 1 this asks for page 0, which Pages does not return, so the first page has no link
  // back. A gap in the numbering ends the chain the same way.
  if (Exported(name, n - 1)) {
    // The left half of the 640 pixel wide picture, columns 0 to 319; the next page takes 320 to
    // 639.
    map += "<area shape=\"rect\" coords=\"0,0,319,479\" href=\"" +
           Href(File(name, n - 1) + ".html") + "\" alt=\"previous page\">\n";
    nav += " &middot; <a href=\"" + Href(File(name, n - 1) + ".html") + "\">previous page</a>";
  }
  if (Exported(name, n + 1)) {
    map += "<area shape=\"rect\" coords=\"320,0,639,479\" href=\"" +
           Href(File(name, n + 1) + ".html") + "\" alt=\"next page\">\n";
    nav += " &middot; <a href=\"" + Href(File(name, n + 1) + ".html") + "\">next page</a>";
  }
  // The live edition opens at the same place (its address: #doc=NAME&page=N).
  if (!live_.empty())
    nav += " &middot; <a href=\"" + HtmlEscape(live_) + "#doc=" + Href(name) +
           "&amp;page=" + std::to_string(n) + "\">read it live</a>";
  nav += "</nav>\n";
  // The total is the document's own page count, as the reader shows it, and may be larger than the
  // number of pages exported.
  std::string title = HtmlEscape(Cp437Text(d.doc.title)) + " &ndash; " + std::to_string(n) + "/" +
                      std::to_string(d.doc.pages.size());
  std::string body = "<h1>" + title + "</h1>\n" + nav + "<img src=\"" + Href(base + ".png") +
                     "\" width=\"640\" height=\"480\" usemap=\"#links\" alt=\"" + title +
                     "\">\n<map name=\"links\">\n" + map + "</map>\n";
  if (!songList.empty()) body += "<h2>Songs</h2>\n<ul>\n" + songList + "</ul>\n";
  // Dereferenced without a test, because Run passes only numbers from Pages, each of which
  // FindPage has already found.
  const VkaPage& page = *d.doc.FindPage(n);
  std::vector<std::string> linkHrefs;
  for (const VkaLink& l : page.links) {
    std::string to;
    if (l.page == 0) {
      std::string file;
      // Answered from songs_ when the map above has already dealt with the same song.
      if (l.name != kSilence && !Song(l.name, &file)) return false;
      if (!file.empty()) to = "songs/" + Href(file);
    } else if (Exported(l.name, l.page)) {
      to = Href(File(l.name, l.page) + ".html");
    }
    // Pushed even when empty: GlyphLinks pairs addresses with links by index, and a skipped one
    // would shift all that follow.
    linkHrefs.push_back(to);
  }
  const WalkedPage walk = WalkText(page.text, m_.Fonts());
  body += "<pre>" + TextHtml(page.text, GlyphLinks(walk, page.links, linkHrefs)) + "</pre>\n" + nav;
  return out_.Write(base + ".html", Page(title, body), error_);
}

bool Exporter::Run(const std::string& outDir) {
  if (!out_.Open(outDir, true, error_) || !out_.OpenFolder("songs", &songsFolder_, error_))
    return false;
  std::vector<std::string> docs;
  // Documents that do not parse are dropped here, so the loop below can use their titles and pages
  // freely.
  for (const std::string& n : m_.Reachable())
    if (m_.Document(n).parsed) docs.push_back(n);
  std::string title = HtmlEscape(m_.Source().Title());
  std::string index = "<h1>" + title + "</h1>\n<ul>\n";
  for (const std::string& name : docs) {
    const LoadedDocument& d = m_.Document(name);
    std::vector<int> pages = Pages(d.doc);
    index += "<li><a href=\"" + Href(File(name, pages.empty() ? 1 : pages.front()) + ".html") +
             "\">" + HtmlEscape(Cp437Text(d.doc.title)) + "</a> (" + HtmlEscape(name) + ", " +
             std::to_string(pages.size()) + (pages.size() == 1 ? " page)" : " pages)");
    index += "<br>";
    for (int n : pages)
      index += " <a href=\"" + Href(File(name, n) + ".html") + "\">" + std::to_string(n) + "</a>";
    index += "</li>\n";
    // Pages are exported while the index is still being put together; the first failure ends the
    // whole run.
    for (int n : pages)
      if (!ExportPage(name, n)) return false;
  }
  index += "</ul>\n";
  // Written last, so the index of a finished export has its pages beside it already.
  return out_.Write("index.html", Page(title, index), error_);
}

}  // namespace

bool ExportMagazine(MagazineIndex& magazine, const std::string& outDir, std::FILE* progress,
                    std::string* error, const std::string& livePage) {
  return Exporter(magazine, progress, error, livePage).Run(outDir);
}

std::string MagazineText(MagazineIndex& magazine) {
  std::string out;
  for (const std::string& name : magazine.Reachable()) {
    const LoadedDocument& d = magazine.Document(name);
    if (!d.parsed) continue;
    out += "== " + name + ": " + Cp437Text(d.doc.title) + "\n";
    for (int n : Pages(d.doc)) {
      out += "-- page " + std::to_string(n) + "\n";
      WalkedPage walk = WalkText(d.doc.FindPage(n)->text, magazine.Fonts());
      // Drops blank lines at the end, both empty ones and those made of spaces, until a line with
      // text is met; blank lines in between stay.
      while (!walk.lines.empty() && walk.lines.back().find_first_not_of(' ') == std::string::npos)
        walk.lines.pop_back();
      for (const std::string& line : walk.lines) out += Cp437Text(line) + "\n";
    }
  }
  return out;
}
