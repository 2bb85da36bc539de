#include "magazine/magazine_export.h"

#include <filesystem>
#include <set>

#include "cli/cp437_text.h"
#include "cli/file_util.h"
#include "magazine/page_render.h"
#include "magazine/page_text.h"

namespace fs = std::filesystem;

namespace {
struct ButtonArea {
  int left, top, right, bottom;
  const char* document;  // null: no page to go to in a static edition
  const char* label;
};
// The button bar's hit areas; back, anim and exit have nothing to do on a web page.
const ButtonArea kButtons[] = {
    {22, 430, 99, 448, "help.vka", "help"},
    {101, 430, 178, 448, "music.vka", "music"},
    {180, 430, 257, 448, "mainmenu.vka", "menu"},
    {520, 432, 621, 472, "credits.vka", "credits"},
};

std::string Coords(int l, int t, int r, int b) {
  // The hit test is strict, so the clickable pixels are one inside each edge.
  return std::to_string(l + 1) + "," + std::to_string(t + 1) + "," + std::to_string(r - 1) + "," +
         std::to_string(b - 1);
}

std::string TextHtml(const std::vector<uint8_t>& text) {
  std::string out, line;
  int font = 0;
  bool open = false;
  auto flush = [&]() {
    if (open) out += "</span>";
    open = false;
  };
  for (uint8_t b : text) {
    if (b == kTextFont1 || b == kTextFont2 || b == kTextFont3) {
      flush();
      font = b - kTextFont1;
      continue;
    }
    if (b == kTextNothing) continue;
    if (b == kTextBreak) {
      flush();
      out += "\n";
      continue;
    }
    if (!open) out += "<span class=\"f" + std::to_string(font + 1) + "\">";
    open = true;
    std::string u;
    AppendUtf8(&u, GlyphCharacter(b));
    out += HtmlEscape(u);
  }
  flush();
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

const char kStyle[] =
    "body{background:#101018;color:#e8e4d8;font-family:sans-serif;margin:2em}"
    "a{color:#f0c060}pre{font-size:15px;line-height:1.35;white-space:pre-wrap}"
    ".f2{font-weight:bold;color:#ffd890}.f3{font-style:italic;color:#90d0ff}"
    "nav{margin:1em 0}img{display:block;border:1px solid #333}";

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
         "</title><style>" + kStyle + "</style></head>\n<body>\n" + body + "</body></html>\n";
}

// Every page number a reader can open, in order: 1 to the page count, as far as the
// directory has them.
std::vector<int> Pages(const VkaDocument& doc) {
  std::vector<int> pages;
  for (int n = 1; n <= static_cast<int>(doc.pages.size()); ++n)
    if (const VkaPage* p = doc.FindPage(n); p && p->error.empty()) pages.push_back(n);
  return pages;
}
}  // namespace

std::string PageFileBase(const std::string& document, int page) {
  std::string base = AsciiLower(document);
  if (base.size() > 4 && base.substr(base.size() - 4) == ".vka") base.resize(base.size() - 4);
  for (char& c : base)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
  return base + "-" + std::to_string(page);
}

bool ExportMagazine(MagazineIndex& magazine, const std::string& outDir, std::FILE* progress,
                    std::string* error) {
  std::error_code ec;
  fs::create_directories(fs::path(outDir) / "songs", ec);
  if (ec) return *error = outDir + ": " + ec.message(), false;
  std::vector<std::string> docs;
  for (const std::string& n : magazine.Reachable())
    if (magazine.Document(n).parsed) docs.push_back(n);
  auto exported = [&](const std::string& doc, int page) {
    const LoadedDocument& d = magazine.Document(doc);
    if (!d.parsed) return false;
    std::vector<int> pages = Pages(d.doc);
    return std::find(pages.begin(), pages.end(), page) != pages.end();
  };
  std::set<std::string> songs;
  std::string index =
      "<h1>" + HtmlEscape(Cp437Text(magazine.Document("mainmenu.vka").doc.title)) + "</h1>\n<ul>\n";
  for (const std::string& name : docs) {
    const LoadedDocument& d = magazine.Document(name);
    std::vector<int> pages = Pages(d.doc);
    index += "<li><a href=\"" + PageFileBase(name, pages.empty() ? 1 : pages.front()) + ".html\">" +
             HtmlEscape(Cp437Text(d.doc.title)) + "</a> (" + HtmlEscape(name) + ", " +
             std::to_string(pages.size()) + (pages.size() == 1 ? " page)" : " pages)");
    index += "<br>";
    for (int n : pages)
      index += " <a href=\"" + PageFileBase(name, n) + ".html\">" + std::to_string(n) + "</a>";
    index += "</li>\n";
    for (int n : pages) {
      if (progress) std::fprintf(progress, "export: %s page %d\n", name.c_str(), n);
      RenderedScreen screen;
      if (!RenderPage(magazine.Source(), name, n, &screen, error)) return false;
      std::string base = PageFileBase(name, n);
      if (!WritePng((fs::path(outDir) / (base + ".png")).string(), ScreenImage(screen), error))
        return false;
      std::string map, songList;
      for (const ScreenLink& l : screen.links) {
        if (l.page == 0) {
          if (l.name == "silence") {
            songList += "<li>silence (the music stops)</li>\n";
            continue;
          }
          if (!songs.count(AsciiLower(l.name))) {
            std::vector<uint8_t> bytes;
            if (!magazine.Source().Read(l.name, &bytes)) continue;
            if (!WriteWholeFile((fs::path(outDir) / "songs" / AsciiLower(l.name)).string(), bytes))
              return *error = "cannot write songs/" + l.name, false;
            songs.insert(AsciiLower(l.name));
          }
          map += "<area shape=\"rect\" coords=\"" + Coords(l.left, l.top, l.right, l.bottom) +
                 "\" href=\"songs/" + HtmlEscape(AsciiLower(l.name)) + "\" alt=\"plays " +
                 HtmlEscape(l.name) + "\">\n";
          songList += "<li><a href=\"songs/" + HtmlEscape(AsciiLower(l.name)) + "\">" +
                      HtmlEscape(l.name) + "</a></li>\n";
        } else if (exported(l.name, l.page)) {
          map += "<area shape=\"rect\" coords=\"" + Coords(l.left, l.top, l.right, l.bottom) +
                 "\" href=\"" + PageFileBase(l.name, l.page) + ".html\" alt=\"" +
                 HtmlEscape(l.name) + " page " + std::to_string(l.page) + "\">\n";
        }
      }
      for (const ButtonArea& b : kButtons)
        if (exported(b.document, 1))
          map += "<area shape=\"rect\" coords=\"" + Coords(b.left, b.top, b.right, b.bottom) +
                 "\" href=\"" + PageFileBase(b.document, 1) + ".html\" alt=\"" + b.label + "\">\n";
      std::string nav = "<nav><a href=\"index.html\">contents</a>";
      if (exported(name, n - 1)) {
        map += "<area shape=\"rect\" coords=\"0,0,319,479\" href=\"" + PageFileBase(name, n - 1) +
               ".html\" alt=\"previous page\">\n";
        nav += " &middot; <a href=\"" + PageFileBase(name, n - 1) + ".html\">previous page</a>";
      }
      if (exported(name, n + 1)) {
        map += "<area shape=\"rect\" coords=\"320,0,639,479\" href=\"" + PageFileBase(name, n + 1) +
               ".html\" alt=\"next page\">\n";
        nav += " &middot; <a href=\"" + PageFileBase(name, n + 1) + ".html\">next page</a>";
      }
      nav += "</nav>\n";
      std::string title = HtmlEscape(Cp437Text(d.doc.title)) + " &ndash; " + std::to_string(n) +
                          "/" + std::to_string(d.doc.pages.size());
      std::string body = "<h1>" + title + "</h1>\n" + nav + "<img src=\"" + base +
                         ".png\" width=\"640\" height=\"480\" usemap=\"#links\" alt=\"" + title +
                         "\">\n<map name=\"links\">\n" + map + "</map>\n";
      if (!songList.empty()) body += "<h2>Songs</h2>\n<ul>\n" + songList + "</ul>\n";
      body += "<pre>" + TextHtml(d.doc.FindPage(n)->text) + "</pre>\n" + nav;
      if (!WriteTextFile((fs::path(outDir) / (base + ".html")).string(), Page(title, body)))
        return *error = "cannot write " + base + ".html", false;
    }
  }
  index += "</ul>\n";
  if (!WriteTextFile((fs::path(outDir) / "index.html").string(), Page("Contents", index)))
    return *error = "cannot write index.html", false;
  return true;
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
      while (!walk.lines.empty() && walk.lines.back().find_first_not_of(' ') == std::string::npos)
        walk.lines.pop_back();
      for (const std::string& line : walk.lines) out += Cp437Text(line) + "\n";
    }
  }
  return out;
}
