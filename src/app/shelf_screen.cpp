/*
 * Shows a shelf of magazines as a scrolling grid with a text search, and returns the one chosen.
 * RunShelfScreen builds a ShelfView for a single showing; its loop takes in covers, keys and the
 * mouse, and repaints one full-screen canvas only when something changed, while the pointer is a
 * sprite of its own. shown_ is the filtered list and selected_ a position in it, not a magazine
 * number, so Filter has to run before either is used. ShelfTexts supplies the pages a search looks
 * through and outlives the view, so what it has read serves the next showing.
 */
#include "app/shelf_screen.h"

#include <algorithm>

#include "base/rgb565.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "host/text_raster.h"
#include "input/mouse.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "shelf/cover_cache.h"
#include "video/btm.h"
#include "video/video.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kColumns = 4, kRows = 3;
constexpr int kCellWidth = 160, kCellHeight = 128;
constexpr int kGridTop = 52;
constexpr int kCoverLeft = (kCellWidth - kCoverWidth) / 2, kCoverTop = 4;
// 52 + 3 * 128 = 436, which leaves 44 rows for the footer's two lines. The columns fill the width:
// 4 * 160 = 640.
constexpr int kFooterTop = kGridTop + kRows * kCellHeight;
constexpr size_t kHitsPerMagazine = 1;
constexpr size_t kQueryLimit = 60;

constexpr uint16_t kBackground = Rgb565(14, 18, 34);
constexpr uint16_t kPanel = Rgb565(24, 30, 56);
constexpr uint16_t kText = Rgb565(236, 230, 214);
constexpr uint16_t kDim = Rgb565(150, 160, 190);
constexpr uint16_t kAccent = Rgb565(255, 190, 74);
constexpr uint16_t kLink = Rgb565(143, 216, 255);
constexpr uint16_t kEmptyCover = Rgb565(40, 46, 76);
constexpr uint16_t kWarning = Rgb565(255, 120, 100);

// What the grid shows: every magazine, or those a search found, with the first page hit.
struct Shown {
  int magazine = 0;
  bool hit = false;
  std::string document = {};
  int32_t page = 0;
  std::string context = {};
};

// Clips to the canvas on all sides, so a rectangle may start or end outside it.
void Fill(BtmPicture& canvas, int x, int y, int w, int h, uint16_t colour) {
  for (int row = std::max(0, y); row < std::min<int>(canvas.height(), y + h); ++row)
    for (int col = std::max(0, x); col < std::min<int>(canvas.width(), x + w); ++col)
      canvas.pixels()[static_cast<size_t>(row) * canvas.width() + col] = colour;
}

void Frame(BtmPicture& canvas, int x, int y, int w, int h, int t, uint16_t colour) {
  Fill(canvas, x, y, w, t, colour);
  Fill(canvas, x, y + h - t, w, t, colour);
  Fill(canvas, x, y, t, h, colour);
  Fill(canvas, x + w - t, y, t, h, colour);
}

// The arrow the shelf points with: white inside, black around, the rest keyed out.
BtmPicture MakePointer() {
  constexpr int kW = 12, kH = 18;
  BtmPicture p(kW, kH);
  for (int y = 0; y < kH; ++y) {
    // The width grows by one a row to 12 at rows 11 and 12, then shrinks by two: 10 at row 13, 2
    // at row 17.
    const int span = y < 12 ? y + 1 : 12 - (y - 12) * 2;
    for (int x = 0; x < std::min(kW, span); ++x) {
      const bool edge = x == 0 || x == span - 1 || y == kH - 1 || (y >= 11 && y <= 12);
      p.pixels()[y * kW + x] = edge ? Rgb565(8, 8, 8) : Rgb565(255, 255, 255);
    }
  }
  return p;
}

// Shortens the text until it fits together with the three dots. When nothing fits, the dots come
// back alone, whatever their width.
std::string Clip(TextRaster& text, const std::string& s, int width) {
  if (text.Measure(s) <= width) return s;
  std::string out = s;
  while (!out.empty() && text.Measure(out + "...") > width) {
    out.pop_back();
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
  }
  return out + "...";
}

class ShelfView {
 public:
  ShelfView(Machine& pc, const ShelfScan& shelf, const std::string& title, CoverCache& covers,
            ShelfTexts& texts, const ShelfNotes& notes)
      : pc_(pc),
        shelf_(shelf),
        title_(title),
        covers_(covers),
        texts_(texts),
        notes_(notes),
        video_(pc),
        mouse_(pc),
        canvas_(kWidth, kHeight),
        pointer_(MakePointer()) {
    text_.Load(13);
    small_.Load(11);
  }

  bool Start() {
    if (!video_.Init()) return false;
    if (!mouse_.Init()) {
      // RunShelfScreen does not call Stop after a failed Start, so the display is closed here.
      video_.Close();
      return false;
    }
    // Draw paints into canvas_ and RedrawSprite then shows it, so this memory has to stay in place
    // until Stop has deleted the sprite.
    canvasSprite_ = video_.CreateSprite(canvas_.data(), Point{0, 0}, 0, SPRITE_VISIBLE);
    pointerSprite_ =
        video_.CreateSprite(pointer_.data(), Point{320, 240}, 10, SPRITE_VISIBLE | SPRITE_KEYED);
    return true;
  }

  void Stop() {
    video_.DeleteSprite(pointerSprite_);
    video_.DeleteSprite(canvasSprite_);
    mouse_.Close();
    video_.Close();
  }

  // Loops until a choice, an Esc that quits or a request to close. *selected comes in and goes out
  // as a magazine number and is written only on a choice; *query is written back on every way out,
  // so the caller can hand both to the next showing.
  ShelfChoice Run(int* selected, std::string* query) {
    selected_ = *selected;
    query_ = *query;
    Filter();
    // Keys and clicks left over from before this showing must not choose a magazine here.
    pc_.Keys().Clear();
    mouse_.DiscardPresses();
    ShelfChoice choice;
    bool dirty = true;
    while (!pc_.CloseRequested()) {
      mouse_.Poll();
      if (covers_.Work()) dirty = true;
      WarmTexts();
      bool chosen = false, quit = false;
      dirty |= Keys(&choice, &chosen, &quit);
      dirty |= Pointer(&choice, &chosen);
      if (quit) break;
      if (chosen) {
        *selected = shown_.empty() ? selected_ : shown_[static_cast<size_t>(selected_)].magazine;
        *query = query_;
        return choice;
      }
      if (dirty) {
        Draw();
        video_.RedrawSprite(canvasSprite_);
        dirty = false;
      }
      video_.MoveSprite(pointerSprite_, Point{mouse_.x, mouse_.y});
      video_.UpdateScreen();
    }
    *query = query_;
    return ShelfChoice{};
  }

 private:
  // Rebuilds shown_ for the query and keeps the selection on the same magazine if it is still
  // listed, else on the first cell. With magazines 2, 5 and 9 shown and selected_ at 1, magazine 5
  // is kept, and clearing the search puts selected_ at 5. While shown_ is empty, selected_ is
  // taken as a magazine number, which is how Run's starting value gets in.
  void Filter() {
    const int keep = shown_.empty() || selected_ < 0 || selected_ >= static_cast<int>(shown_.size())
                         ? selected_
                         : shown_[static_cast<size_t>(selected_)].magazine;
    shown_.clear();
    const int n = static_cast<int>(shelf_.magazines.size());
    if (SearchWords(query_).empty()) {
      for (int i = 0; i < n; ++i) shown_.push_back(Shown{i});
    } else {
      for (int i = 0; i < n; ++i) {
        const ShelfMagazine& m = shelf_.magazines[static_cast<size_t>(i)];
        const std::vector<MagazinePage>& pages = texts_.Pages(m);
        std::vector<PageHit> hits = SearchPages(pages, query_, kHitsPerMagazine);
        if (!hits.empty()) {
          const MagazinePage& p = pages[hits[0].page];
          shown_.push_back({i, true, p.document, p.page, hits[0].context});
        } else if (!SearchPages({MagazinePage{"", 0, m.name}}, query_, 1).empty()) {
          // Found by its name, searched as if it were a page's text. Without a hit the choice
          // names no page to open at.
          shown_.push_back(Shown{i});
        }
      }
    }
    selected_ = 0;
    for (size_t k = 0; k < shown_.size(); ++k)
      if (shown_[k].magazine == keep) selected_ = static_cast<int>(k);
    Scroll();
  }

  // The pages' text of a magazine or two each pass while nobody searches, so that the first
  // letter typed finds them read (a cold read of a large shelf would hold that letter up).
  void WarmTexts() {
    constexpr int kPerPass = 2;
    for (int i = 0; i < kPerPass && warmed_ < shelf_.magazines.size() && query_.empty(); ++i)
      texts_.Pages(shelf_.magazines[warmed_++]);
  }

  // Scrolls by no more rows than it takes to show the selection: selected_ 13 is in row 3, so
  // topRow_ goes from 0 to 1.
  void Scroll() {
    const int row = selected_ / kColumns;
    if (row < topRow_) topRow_ = row;
    if (row >= topRow_ + kRows) topRow_ = row - kRows + 1;
    if (topRow_ < 0) topRow_ = 0;
  }

  void Move(int by) {
    if (shown_.empty()) return;
    const int last = static_cast<int>(shown_.size()) - 1;
    selected_ = std::clamp(selected_ + by, 0, last);
    Scroll();
  }

  // Leaves choice untouched when nothing is shown, so a caller must not report a choice then: Keys
  // tests shown_ for this, and Pointer needs a cell under the mouse.
  void Choose(ShelfChoice* choice, bool fromStart) {
    if (shown_.empty()) return;
    const Shown& s = shown_[static_cast<size_t>(selected_)];
    choice->magazine = s.magazine;
    choice->fromStart = fromStart;
    // Opening from the start overrides a search hit; document and page are filled in all the same.
    choice->atPage = s.hit && !fromStart;
    choice->document = s.document;
    choice->page = s.page;
  }

  // Takes the waiting keys in order but stops at the first that chooses or quits, so that later
  // ones cannot alter the result. Returns true once a key was read, even one without effect, which
  // costs no more than a repaint.
  bool Keys(ShelfChoice* choice, bool* chosen, bool* quit) {
    bool changed = false;
    while (pc_.Keys().KeyWaiting() && !*chosen && !*quit) {
      const uint8_t key = pc_.Keys().ReadByte();
      changed = true;
      // A zero byte announces an extended key whose scan code is the next byte, so the two must be
      // read together.
      if (key == 0) {
        switch (pc_.Keys().ReadByte()) {
          case kScanLeft:
            Move(-1);
            break;
          case kScanRight:
            Move(1);
            break;
          case kScanUp:
            Move(-kColumns);
            break;
          case kScanDown:
            Move(kColumns);
            break;
          case kScanF2:
            Choose(choice, true);
            *chosen = !shown_.empty();
            break;
          default:
            break;
        }
      } else if (key == kKeyEnter) {
        Choose(choice, false);
        *chosen = !shown_.empty();
      } else if (key == kKeyEsc) {
        // With a search typed, Esc only clears it; it quits when there is none.
        if (query_.empty()) *quit = true;
        query_.clear();
        Filter();
      } else if (key == kKeyBackspace) {
        if (!query_.empty()) query_.pop_back();
        Filter();
      } else if (key >= 32 && key < 127 && query_.size() < kQueryLimit) {
        query_ += static_cast<char>(key);
        Filter();
      }
    }
    return changed;
  }

  // The cell under the pointer, or -1.
  int CellAt(int x, int y) const {
    // Tested before the division below, which rounds towards zero and would count a point just
    // above the grid as its first row.
    if (y < kGridTop || y >= kFooterTop || x < 0 || x >= kWidth) return -1;
    // With topRow_ 1, the point 330, 190 gives (1 + 138 / 128) * 4 + 330 / 160 = 10.
    const int k = (topRow_ + (y - kGridTop) / kCellHeight) * kColumns + x / kCellWidth;
    return k < static_cast<int>(shown_.size()) ? k : -1;
  }

  bool Pointer(ShelfChoice* choice, bool* chosen) {
    bool changed = false;
    // A pointer at rest must not take the selection back from the arrow keys, so only a move
    // selects.
    const bool moved = mouse_.x != lastX_ || mouse_.y != lastY_;
    lastX_ = mouse_.x;
    lastY_ = mouse_.y;
    const int cell = CellAt(mouse_.x, mouse_.y);
    if (cell >= 0 && moved && cell != selected_) {
      selected_ = cell;
      changed = true;
    }
    // A click needs no move before it: scrolling by keys may have brought another cell under a
    // resting pointer.
    if (mouse_.leftClick == 1 && cell >= 0) {
      selected_ = cell;
      Choose(choice, false);
      *chosen = true;
    }
    return changed;
  }

  RgbPicture Picture() { return RgbPicture{canvas_.pixels(), kWidth, kHeight, kWidth}; }

  // Paints entry k of shown_ with its cell's corner at x, y. The cover's rows are copied without
  // the clipping that Fill does, so the cover must lie wholly on the canvas.
  void DrawCell(int k, int x, int y) {
    const Shown& s = shown_[static_cast<size_t>(k)];
    const ShelfMagazine& m = shelf_.magazines[static_cast<size_t>(s.magazine)];
    const bool on = k == selected_;
    if (on) Fill(canvas_, x + 4, y, kCellWidth - 8, kCellHeight - 2, kPanel);
    const int cx = x + kCoverLeft, cy = y + kCoverTop;
    const Cover* cover = covers_.Find(m.hash);
    // Asked for as the cell is drawn, so scrolling brings in further covers. When Work reports
    // progress, Run repaints and the cover is looked up again.
    if (!cover) covers_.Want(m.hash, m.folder);
    if (cover) {
      for (int row = 0; row < kCoverHeight; ++row)
        std::copy_n(cover->pixels.data() + row * kCoverWidth, kCoverWidth,
                    canvas_.pixels() + static_cast<size_t>(cy + row) * kWidth + cx);
    } else {
      Fill(canvas_, cx, cy, kCoverWidth, kCoverHeight, kEmptyCover);
      const char* note = covers_.Failed(m.hash) || m.hash.empty() ? "no cover" : "...";
      small_.Draw(Picture(), cx + 8, cy + kCoverHeight / 2, note, kDim, kCoverWidth - 16);
    }
    if (on) Frame(canvas_, cx - 3, cy - 3, kCoverWidth + 6, kCoverHeight + 6, 2, kAccent);
    const int textWidth = kCellWidth - 12;
    text_.Draw(Picture(), x + 6, cy + kCoverHeight + 15, Clip(text_, m.name, textWidth),
               on ? kAccent : kText, textWidth);
    std::string second;
    uint16_t colour = kDim;
    auto place = notes_.places.find(m.hash);
    auto damaged = notes_.damaged.find(s.magazine);
    // There is room for one note: a search hit goes before damage, and damage before the place
    // left at. Damage is looked up by magazine number, places by content hash.
    if (s.hit) {
      second = s.document + " p." + std::to_string(s.page);
      colour = kLink;
    } else if (damaged != notes_.damaged.end()) {
      second = damaged->second.empty() ? "could not be opened" : "damaged: " + damaged->second;
      colour = kWarning;
    } else if (place != notes_.places.end()) {
      second = "left at " + place->second.document + " p." + std::to_string(place->second.page);
    }
    if (!second.empty())
      small_.Draw(Picture(), x + 6, cy + kCoverHeight + 27, Clip(small_, second, textWidth), colour,
                  textWidth);
  }

  void Draw() {
    canvas_.Clear();
    Fill(canvas_, 0, 0, kWidth, kHeight, kBackground);
    Fill(canvas_, 0, 0, kWidth, kGridTop - 6, kPanel);
    const int count = static_cast<int>(shelf_.magazines.size());
    text_.Draw(Picture(), 12, 18, Clip(text_, title_, 400), kText, 400);
    const std::string counted = std::to_string(shown_.size()) + " of " + std::to_string(count) +
                                (count == 1 ? " magazine" : " magazines");
    small_.Draw(Picture(), kWidth - 12 - small_.Measure(counted), 18, counted, kDim, 200);
    if (query_.empty())
      small_.Draw(Picture(), 12, 38, "Type to search the text of every page", kDim, 600);
    else
      text_.Draw(Picture(), 12, 39, "Search: " + query_ + "_", kAccent, 616);

    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const int k = (topRow_ + r) * kColumns + c;
        if (k >= static_cast<int>(shown_.size())) break;
        DrawCell(k, c * kCellWidth, kGridTop + r * kCellHeight);
      }
    }
    if (shown_.empty())
      text_.Draw(Picture(), 40, kGridTop + 60,
                 count == 0 ? "No magazines on this shelf" : "No page holds these words", kDim,
                 560);

    Fill(canvas_, 0, kFooterTop, kWidth, kHeight - kFooterTop, kPanel);
    std::string line1, line2;
    uint16_t colour1 = kText;
    // The emptiness test comes first because selected_ is 0 even when there is no entry to index.
    if (!shown_.empty() && shown_[static_cast<size_t>(selected_)].hit) {
      line1 = shown_[static_cast<size_t>(selected_)].context;
      line2 = "Enter opens this page   F2 opens it from the start   Esc clears the search";
    } else if (!notes_.message.empty()) {
      line1 = notes_.message;
      colour1 = kWarning;
      line2 = "F2 opens from the start   Esc ends   Ctrl+Q quits";
    } else {
      line1 = "Arrows or the pointer choose, Enter or a click opens where you left off";
      line2 = "F2 opens from the start   Esc ends   Ctrl+Q quits";
    }
    small_.Draw(Picture(), 12, kFooterTop + 18, Clip(small_, line1, 616), colour1, 616);
    small_.Draw(Picture(), 12, kFooterTop + 36, line2, kDim, 616);
  }

  Machine& pc_;
  // The scan, covers, texts and notes are held by reference: they belong to the caller and must
  // outlive the view.
  const ShelfScan& shelf_;
  std::string title_;
  CoverCache& covers_;
  ShelfTexts& texts_;
  const ShelfNotes& notes_;
  CVideo video_;
  CMouse mouse_;
  BtmPicture canvas_;
  BtmPicture pointer_;
  TextRaster text_, small_;
  int32_t canvasSprite_ = 0, pointerSprite_ = 0;
  std::vector<Shown> shown_;
  std::string query_;
  int selected_ = 0;
  int topRow_ = 0;
  int lastX_ = -1, lastY_ = -1;
  size_t warmed_ = 0;
};

}  // namespace

// Looks in memory, then in the cache folder's text file, then in the magazine itself, and keeps
// the result for the next call. The reference returned points into pages_, so it must not be used
// after this object is gone.
const std::vector<MagazinePage>& ShelfTexts::Pages(const ShelfMagazine& m) {
  auto it = pages_.find(m.hash);
  if (it != pages_.end()) return it->second;
  std::vector<MagazinePage> pages;
  const std::string file = folder_.empty() || m.hash.empty() ? "" : folder_ + "/text/" + m.hash;
  bool cached = false;
  if (!file.empty()) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (ReadRegularFile(file + ".tsv", kTextFileLimit, &bytes, &error)) {
      pages = ParseTextFile(std::string(bytes.begin(), bytes.end()));
      cached = true;
    }
  }
  if (!cached) {
    pages = ReadMagazinePages(m.folder);
    std::string error;
    OutputFolder out;
    // Failing to write the cache is not reported: the pages just read are returned all the same,
    // and a later run can read them from the magazine again.
    if (!file.empty() && out.Open(folder_ + "/text", true, &error))
      out.Write(m.hash + ".tsv", FormatTextFile(pages), &error);
  }
  return pages_.emplace(m.hash, std::move(pages)).first->second;
}

ShelfChoice RunShelfScreen(Machine& pc, const ShelfScan& shelf, const std::string& title,
                           CoverCache& covers, ShelfTexts& texts, const ShelfNotes& notes,
                           int* selected, std::string* query) {
  ShelfView view(pc, shelf, title, covers, texts, notes);
  if (!view.Start()) return ShelfChoice{};
  ShelfChoice choice = view.Run(selected, query);
  view.Stop();
  return choice;
}
