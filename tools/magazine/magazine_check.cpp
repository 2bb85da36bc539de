#include "magazine/magazine_check.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "base/byte_reader.h"
#include "magazine/page_text.h"
#include "video/btm.h"

namespace {
constexpr int kCanvasWidth = 640, kCanvasHeight = 320;
constexpr int kTitleWidth = 400, kNumberWidth = 50;
constexpr size_t kLensBytes = 51200;
constexpr int kMaxLinks = 40;
const char kXmSignature[] = "Extended Module: ";

const char* const kFixedPictures[] = {"bgrnd.btm", "k_normal.btm", "k_left.btm", "k_right.btm",
                                      "help.btm",  "msx.btm",      "menu.btm",   "back.btm",
                                      "anim.btm",  "exit.btm"};
const char* const kSongs[] = {"intro.xm", "morle.xm", "sparin.xm", "dulvaset.xm", "tinko.xm"};

class Checker {
 public:
  explicit Checker(MagazineIndex& m) : m_(m) {}
  std::vector<std::string> Run();

 private:
  void Problem(const std::string& where, const std::string& what) {
    out_.push_back(where + ": " + what);
  }
  // A readable BTM picture whose size matches its header; its width and height.
  bool Picture(const std::string& name, const std::string& where, int* w, int* h);
  bool Song(const std::string& name);
  void Fonts();
  void Document(const std::string& name);
  void Page(const LoadedDocument& d, const VkaPage& p);
  void Glyphs(const std::string& where, int font, const std::string& text);

  MagazineIndex& m_;
  std::vector<std::string> out_;
  std::vector<uint8_t> sheets_[3];
  std::set<std::string> picturesChecked_;
};

bool Checker::Picture(const std::string& name, const std::string& where, int* w, int* h) {
  std::vector<uint8_t> b;
  if (!m_.Source().Read(name, &b)) return Problem(where, "picture " + name + " is missing"), false;
  if (b.size() < 4)
    return Problem(where, "picture " + name + " has " + std::to_string(b.size()) +
                              " bytes, not even a header"),
           false;
  *w = BtmWidth(b.data());
  *h = BtmHeight(b.data());
  size_t want = BtmBytes(static_cast<uint32_t>(*w), static_cast<uint32_t>(*h));
  if (b.size() != want) {
    Problem(where, "picture " + name + " says " + std::to_string(*w) + "x" + std::to_string(*h) +
                       " (" + std::to_string(want) + " bytes) but holds " +
                       std::to_string(b.size()) + " bytes");
    return b.size() >= want;
  }
  return true;
}

bool Checker::Song(const std::string& name) {
  std::vector<uint8_t> b;
  if (!m_.Source().Read(name, &b)) return false;
  return b.size() > 60 && std::memcmp(b.data(), kXmSignature, std::strlen(kXmSignature)) == 0;
}

void Checker::Fonts() {
  for (int f = 0; f < 3; ++f) {
    std::string base = "font" + std::to_string(f + 1);
    if (!m_.Source().Read(base + ".vkf", &sheets_[f]) || sheets_[f].empty())
      Problem(base + ".vkf", "missing or empty");
    const std::vector<uint8_t>& w = m_.Fonts().table[static_cast<size_t>(f)];
    if (w.empty()) Problem(base + ".vks", "missing or empty");
  }
}

// Every glyph drawn must lie inside its font's sheet and width table.
void Checker::Glyphs(const std::string& where, int font, const std::string& text) {
  size_t sheet = sheets_[font].size(), widths = m_.Fonts().table[static_cast<size_t>(font)].size();
  if (sheet == 0 || widths == 0) return;
  for (unsigned char c : text) {
    size_t g = static_cast<size_t>((c - 32) & 255);
    if ((g + 1) * 260 > sheet || g >= widths) {
      Problem(where, "character " + std::to_string(c) + " has no glyph in font" +
                         std::to_string(font + 1));
      return;
    }
  }
}

int StringWidth(const std::vector<uint8_t>& widths, const std::string& text) {
  // The right edge of the last cell: the reader copies 10 columns for every glyph.
  int x = 0, right = 0;
  for (unsigned char c : text) {
    size_t g = static_cast<size_t>((c - 32) & 255);
    right = std::max(right, x + 10);
    x += g < widths.size() ? widths[g] : 0;
  }
  return right;
}

void Checker::Page(const LoadedDocument& d, const VkaPage& p) {
  std::string where = d.name + " page " + std::to_string(p.number);
  if (!p.error.empty()) return Problem(where, p.error);
  if (static_cast<int>(p.links.size()) > kMaxLinks)
    Problem(where, std::to_string(p.links.size()) + " links, the reader holds at most 40");
  for (size_t i = 0; i < p.links.size(); ++i) {
    const VkaLink& l = p.links[i];
    std::string link = "link " + std::to_string(i + 1);
    if (!l.nameTerminated || l.name.size() > 12) {
      Problem(where, link + ": name longer than 12 characters");
      continue;
    }
    if (l.left + 1 >= l.right || l.top + 1 >= l.bottom)
      Problem(where, link + ": its rectangle is empty and can never be hit");
    if (l.page < 0) {
      Problem(where, link + ": page " + std::to_string(l.page) + " does not exist");
    } else if (l.page == 0) {
      if (l.name != "silence" && !Song(l.name))
        Problem(where, link + ": song " + l.name + " is missing or not an XM song");
    } else {
      const LoadedDocument& t = m_.Document(l.name);
      if (!t.found)
        Problem(where, link + ": document " + l.name + " is missing");
      else if (t.parsed && !t.doc.FindPage(l.page))
        Problem(where, link + ": " + l.name + " has no page " + std::to_string(l.page));
    }
  }
  for (const VkaPicture& pic : p.pictures) {
    if (!pic.nameTerminated || pic.name.size() > 12) {
      Problem(where, "picture name longer than 12 characters");
      continue;
    }
    int w = 0, h = 0;
    if (!Picture(pic.name, where, &w, &h)) continue;
    int64_t top = static_cast<int64_t>(pic.y) - kPictureRowOffset;
    if (pic.x < 0 || top < 0 || pic.x + static_cast<int64_t>(w) > kCanvasWidth ||
        top + h > kCanvasHeight)
      Problem(where, "picture " + pic.name + " at (" + std::to_string(pic.x) + ", " +
                         std::to_string(pic.y) + ") reaches outside the page (" +
                         std::to_string(w) + "x" + std::to_string(h) + ")");
  }
  WalkedPage walk = WalkText(p.text, m_.Fonts());
  for (const GlyphPlacement& g : walk.glyphs) {
    if (g.x + 10 > kCanvasWidth || g.row + 13 > kCanvasHeight) {
      Problem(where, "text runs outside the page on line " +
                         std::to_string((g.row - kPenStartRow) / kLineHeight + 1));
      break;
    }
  }
  for (const GlyphPlacement& g : walk.glyphs) {
    size_t glyph = static_cast<size_t>((g.code - 32) & 255);
    size_t sheet = sheets_[g.font].size(),
           widths = m_.Fonts().table[static_cast<size_t>(g.font)].size();
    if (sheet && widths && ((glyph + 1) * 260 > sheet || glyph >= widths)) {
      Problem(where, "character " + std::to_string(g.code) + " has no glyph in font" +
                         std::to_string(g.font + 1));
      break;
    }
  }
}

void Checker::Document(const std::string& name) {
  const LoadedDocument& d = m_.Document(name);
  if (!d.found) return Problem(name, "document is missing");
  if (!d.parsed) return Problem(name, d.error);
  if (d.doc.pages.empty()) return Problem(name, "has no pages");
  if (!d.doc.titleTerminated) Problem(name, "title has no end within its 80 bytes");
  const std::vector<uint8_t>& f1 = m_.Fonts().table[0];
  if (StringWidth(f1, d.doc.title) > kTitleWidth) Problem(name, "title is wider than 400 pixels");
  Glyphs(name + " title", 0, d.doc.title);
  int count = static_cast<int>(d.doc.pages.size());
  if (count > 999) Problem(name, "more than 999 pages");
  std::string widest = std::to_string(count) + "/" + std::to_string(count);
  if (StringWidth(f1, widest) > kNumberWidth)
    Problem(name, "page number " + widest + " is wider than 50 pixels");
  Glyphs(name + " page number", 0, "0123456789/");
  for (int n = 1; n <= count; ++n)
    if (!d.doc.FindPage(n))
      Problem(name, "page " + std::to_string(n) + " of " + std::to_string(count) +
                        " is not in the directory");
  for (const VkaPage& p : d.doc.pages) Page(d, p);
}

std::vector<std::string> Checker::Run() {
  int w = 0, h = 0;
  if (Picture("bgrnd.btm", "bgrnd.btm", &w, &h) && (w != 640 || h != 480))
    Problem("bgrnd.btm", "is " + std::to_string(w) + "x" + std::to_string(h) +
                             ", the main screen needs 640x480");
  for (const char* n : kFixedPictures)
    if (std::strcmp(n, "bgrnd.btm") != 0) Picture(n, n, &w, &h);
  for (int i = 1; i <= 15; ++i) {
    std::string n = (i < 10 ? "a0" : "a") + std::to_string(i) + ".btm";
    Picture(n, n, &w, &h);
  }
  for (int i = 0; i <= 9; ++i) {
    std::string n = "cov0" + std::to_string(i) + ".btm";
    Picture(n, n, &w, &h);
  }
  Picture("endcov.btm", "endcov.btm", &w, &h);
  if (Picture("balls.btm", "balls.btm", &w, &h) && (w < 640 || h < 320))
    Problem("balls.btm", "is " + std::to_string(w) + "x" + std::to_string(h) +
                             ", the lens needs at least 640x320");
  std::vector<uint8_t> b;
  if (!m_.Source().Read("glass.gry", &b))
    Problem("glass.gry", "missing");
  else if (b.size() != kLensBytes)
    Problem("glass.gry", std::to_string(b.size()) + " bytes, the lens map is 51200");
  for (const char* s : kSongs)
    if (!Song(s)) Problem(s, "missing or not an XM song");
  if (!m_.Source().Read("total.txt", &b))
    Problem("total.txt", "missing");
  else if (std::find(b.begin(), b.end(), 0) == b.end())
    Problem("total.txt", "has no closing zero byte");
  Fonts();
  std::vector<std::string> docs = m_.Reachable();
  for (const std::string& n : m_.Source().Names()) {
    bool vka = n.size() > 4 && AsciiLower(n.substr(n.size() - 4)) == ".vka";
    bool listed = std::any_of(docs.begin(), docs.end(),
                              [&](const std::string& d) { return AsciiLower(d) == AsciiLower(n); });
    if (vka && !listed) docs.push_back(n);
  }
  for (const std::string& n : m_.Source().Names())
    if (n.size() > 12) Problem(n, "name longer than 12 characters");
  for (const std::string& d : docs) Document(d);
  return out_;
}
}  // namespace

std::vector<std::string> CheckMagazine(MagazineIndex& magazine) {
  return Checker(magazine).Run();
}

std::vector<std::string> ShellEntries() {
  std::vector<std::string> names(std::begin(kFixedPictures), std::end(kFixedPictures));
  for (int i = 1; i <= 15; ++i) names.push_back((i < 10 ? "a0" : "a") + std::to_string(i) + ".btm");
  for (int i = 0; i <= 9; ++i) names.push_back("cov0" + std::to_string(i) + ".btm");
  names.insert(names.end(), {"endcov.btm", "balls.btm", "glass.gry", "total.txt"});
  names.insert(names.end(), std::begin(kSongs), std::end(kSongs));
  for (int f = 1; f <= 3; ++f) {
    names.push_back("font" + std::to_string(f) + ".vkf");
    names.push_back("font" + std::to_string(f) + ".vks");
  }
  return names;
}
