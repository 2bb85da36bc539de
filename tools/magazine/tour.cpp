/*
 * Turns a magazine into a timed script of pointer moves, clicks and keys. FindRoutes renders the
 * pages to learn where their links lie and notes the first link leading to each document. Visit
 * then uses those routes to reach a document, turn its pages and play its songs, so FindRoutes has
 * to run first. The script's frame counter and `currentPage_` are carried from step to step, and
 * the latter must match what the reader would be showing.
 */
#include "magazine/tour.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/ascii.h"
#include "magazine/page_render.h"

namespace {

// One step of a route: turn to `page` of `from`, then click the middle of `link`.
struct Hop {
  std::string from;  // the document the link is on
  int page = 1;
  ScreenLink link;
};

// Document names must be lower case, because they are compared directly with lowered names.
struct ButtonSpot {
  const char* document;
  int x, y;
};
// The middle of the bar's buttons (and the credits corner) that open the shell's documents.
const ButtonSpot kButtons[] = {
    {"mainmenu.vka", 218, 439},
    {"help.vka", 60, 439},
    {"music.vka", 139, 439},
    {"credits.vka", 570, 452},
};
// Out of the page, the title, the buttons and the corner animation.
constexpr int kParkX = 636, kParkY = 476;

// Stamps each event with the current frame. Line itself does not advance the counter, so events
// share a frame until a Wait.
class ScriptWriter {
 public:
  explicit ScriptWriter(int fps) : fps_(fps) {}
  // Never less than one frame, however short the time; 0.5 s at 60 fps gives 30.
  int Frames(double seconds) const {
    return std::max(1, static_cast<int>(std::lround(seconds * fps_)));
  }
  void Wait(int frames) { frame_ += frames; }
  void Line(const std::string& event) { text_ += std::to_string(frame_) + " " + event + "\n"; }
  void Comment(const std::string& text) { text_ += ScriptComment(text); }
  void Move(int x, int y) { Line("move " + std::to_string(x) + " " + std::to_string(y)); }
  void Hold() { Line("hold"); }
  // Rests the pointer on the spot, then clicks.
  void ClickAt(int x, int y) {
    // From frame 100 at 60 fps, the move is at 100, the click at 130, and the next event at 132.
    Move(x, y);
    Wait(Frames(0.5));
    Line("click left");
    Wait(2);
  }
  void Key(const std::string& name) {
    Line("key " + name);
    Wait(2);
  }
  int frame() const { return frame_; }
  void SetFrame(int f) { frame_ = f; }
  const std::string& text() const { return text_; }

 private:
  int fps_;
  int frame_ = 1;
  std::string text_;
};

// Sorted and without repeats: pages stored as 3, 1, 3 give 1, 3.
std::vector<int> PageNumbers(const LoadedDocument& d) {
  std::vector<int> numbers;
  for (const VkaPage& p : d.doc.pages) numbers.push_back(p.number);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

class Planner {
 public:
  Planner(MagazineIndex& index, const TourOptions& options)
      : index_(index), options_(options), script_(options.fps) {}

  bool Plan(TourPlan* plan, std::string* error);

 private:
  const std::vector<ScreenLink>& LinksOn(const std::string& doc, int page);
  void FindRoutes(const std::vector<std::string>& order);
  void GoTo(const std::string& doc);
  void TurnTo(int page);
  void Visit(const std::string& doc, TourPlan* plan);

  MagazineIndex& index_;
  TourOptions options_;
  ScriptWriter script_;
  std::map<std::pair<std::string, int>, std::vector<ScreenLink>> links_;
  std::map<std::string, Hop> parent_;  // how each non-shell document is first reached
  int currentPage_ = 1;
};

// Each page is rendered once and its links kept under the lowered name. A page that fails to
// render is remembered as having none. Map entries do not move, so the returned reference survives
// later insertions.
const std::vector<ScreenLink>& Planner::LinksOn(const std::string& doc, int page) {
  auto key = std::make_pair(AsciiLower(doc), page);
  auto it = links_.find(key);
  if (it != links_.end()) return it->second;
  RenderedScreen screen;
  std::string ignored;
  std::vector<ScreenLink> links;
  if (RenderPage(index_.Source(), doc, page, &screen, &ignored)) links = screen.links;
  return links_.emplace(key, std::move(links)).first->second;
}

// The first link found wins: if two documents link to a third, the route goes through the one
// earlier in `order`. Button documents are known from the start and so never get a parent, which
// is where GoTo's climb ends.
void Planner::FindRoutes(const std::vector<std::string>& order) {
  std::set<std::string> known;
  for (const ButtonSpot& b : kButtons) known.insert(b.document);
  for (const std::string& doc : order) {
    const LoadedDocument& d = index_.Document(doc);
    if (!d.parsed) continue;
    for (int page : PageNumbers(d))
      for (const ScreenLink& l : LinksOn(doc, page)) {
        // Page 0 marks a song, which is no route to a document.
        if (l.page == 0 || l.name.empty()) continue;
        if (known.insert(AsciiLower(l.name)).second)
          parent_[AsciiLower(l.name)] = Hop{doc, page, l};
      }
  }
}

// Presses one key per step in page number, so going from 2 to 5 is three presses of "right".
void Planner::TurnTo(int page) {
  for (; currentPage_ < page; ++currentPage_) script_.Key("right");
  for (; currentPage_ > page; --currentPage_) script_.Key("left");
}

// Climbs from the document to its button, then replays the hops in forward order. If page 2 of
// help.vka links to page 3 of another document, the script clicks (60, 439), presses "right" once,
// clicks the link and takes the current page to be 3.
void Planner::GoTo(const std::string& doc) {
  std::vector<Hop> chain;
  std::string at = AsciiLower(doc);
  while (parent_.count(at)) {
    chain.push_back(parent_[at]);
    at = AsciiLower(chain.back().from);
  }
  std::reverse(chain.begin(), chain.end());
  for (const ButtonSpot& b : kButtons)
    if (at == b.document) script_.ClickAt(b.x, b.y);
  // A document opened by its button is taken to start at page 1.
  currentPage_ = 1;
  for (const Hop& hop : chain) {
    TurnTo(hop.page);
    script_.ClickAt((hop.link.left + hop.link.right) / 2, (hop.link.top + hop.link.bottom) / 2);
    currentPage_ = hop.link.page;
  }
}

void Planner::Visit(const std::string& doc, TourPlan* plan) {
  const LoadedDocument& d = index_.Document(doc);
  const std::vector<int> pages = PageNumbers(d);
  if (pages.empty()) return;
  script_.Comment(doc);
  GoTo(doc);
  TurnTo(pages.front());
  for (int page : pages) {
    TurnTo(page);
    script_.Move(kParkX, kParkY);
    script_.Wait(script_.Frames(options_.secondsPerPage));
    ++plan->pagesShown;
    // Links to documents are passed over, as those get their own visit. At 60 fps and 3 s, a page
    // with two songs takes 180 + 2 * (30 + 2 + 180) = 604 frames.
    for (const ScreenLink& l : LinksOn(doc, page)) {
      if (l.page != 0 || l.name.empty()) continue;
      script_.Comment("the song " + l.name);
      script_.ClickAt((l.left + l.right) / 2, (l.top + l.bottom) / 2);
      script_.Move(kParkX, kParkY);
      script_.Wait(script_.Frames(options_.secondsPerPage));
      ++plan->songsPlayed;
    }
  }
}

// Only an unreadable main menu fails the plan; other documents that did not parse are skipped.
bool Planner::Plan(TourPlan* plan, std::string* error) {
  const LoadedDocument& menu = index_.Document("mainmenu.vka");
  if (!menu.parsed) {
    *error = "the magazine has no readable mainmenu.vka to start from";
    return false;
  }
  const std::vector<std::string> order = index_.Reachable();
  FindRoutes(order);
  script_.Comment("A walk-through: every document and page in reading order, then the way out.");
  // Input during the intro is dropped, so the tour starts once the main screen is up.
  script_.SetFrame(options_.intro ? 40 : 1);
  script_.Move(kParkX, kParkY);
  script_.Wait(script_.Frames(1));
  for (const std::string& doc : order)
    if (index_.Document(doc).parsed) Visit(doc, plan);
  script_.Comment("Esc twice leaves; the end picture stays for its six seconds");
  script_.Key("esc");
  script_.Key("esc");
  // A hold well after the end keeps the script from closing the run before the reader leaves.
  script_.Wait(script_.Frames(30));
  // At 60 fps the wait before this is 1800 frames, against 360 for the end picture.
  script_.Hold();
  plan->script = script_.text();
  return true;
}

}  // namespace

std::string ScriptComment(const std::string& text) {
  std::string line = "# ";
  for (unsigned char c : text) {
    // Bytes from 0x80 up pass unchanged, so code page 437 letters survive. The loop variable is
    // unsigned so that they do not compare as negative.
    if (c >= 0x20 && c != 0x7F) {
      line += static_cast<char>(c);
      continue;
    }
    const char hex[] = "0123456789abcdef";
    // A line feed, 0x0A, has halves 0 and 10 and becomes "\x0a".
    line += std::string("\\x") + hex[c >> 4] + hex[c & 15];
  }
  return line + "\n";
}

bool PlanTour(MagazineIndex& index, const TourOptions& options, TourPlan* plan,
              std::string* error) {
  *plan = TourPlan{};
  // The plan was reset just above because Visit only adds to its counts; a failed call leaves it
  // empty.
  Planner planner(index, options);
  return planner.Plan(plan, error);
}
