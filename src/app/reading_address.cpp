/*
 * Carries the reading place between the viewer and the address of the page around it. Both
 * directions use lines of a name, a tab and a page number: ShowChanges sends the current place and
 * then the history, oldest first, and FollowAsked takes such a list in under a first line that
 * says open or restore. shown_ holds the lines last sent, so an unchanged reading is not sent
 * again.
 */
#include "app/reading_address.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/viewer_state.h"
#include "base/ascii.h"
#include "base/integer.h"
#include "base/names.h"
#include "host/page_address.h"

namespace {

struct Place {
  std::string name;
  int32_t page = 0;
};

// A name the lines can carry as it is: 1 to 12 printable ASCII characters.
bool Writable(const char* name) {
  // Tab and line feed lie below 0x21, so a name that passes cannot break the line format; a space
  // is refused too.
  size_t n = 0;
  for (; name[n] != 0; ++n)
    if (n >= kNameLength || name[n] < 0x21 || name[n] > 0x7E) return false;
  return n > 0;
}

// A document the magazine holds, found without ending the run when it does not.
bool HasDocument(const CResource& resources, const std::string& name) {
  if (!HasExtensionIgnoringCase(name, ".vka") || !Writable(name.c_str()) ||
      !IsPlainResourceName(name.c_str()))
    return false;
  for (int i = 0; i < resources.EntryCount(); ++i)
    if (ResourceNamesMatch(resources.Entries()[i].name, name.c_str())) return true;
  std::error_code ec;
  const std::filesystem::path loose = resources.LooseFilePath(name.c_str());
  return !loose.empty() && std::filesystem::is_regular_file(loose, ec);
}

// Splits at the last tab and takes digits only: a name, a tab and 3 gives page 3, while page 0 or
// a missing tab fails. The name is not checked here; HasDocument does that.
bool ParsePlace(const std::string& line, Place* place) {
  const size_t tab = line.rfind('\t');
  if (tab == std::string::npos) return false;
  place->name = line.substr(0, tab);
  return ParseInteger(line.substr(tab + 1), IntegerForm::kDigits, 1, INT32_MAX, &place->page);
}

void OpenWithin(ViewerState& s, const Place& place, int remember) {
  s.docView.Open(place.name.c_str(), place.page, remember);
  // An address may name a page past the document's end: its last page instead.
  const int32_t last = s.docView.PageCount();
  // The page count is that of the document just opened, hence a second Open. With 12 pages, asking
  // for 40 ends at 12.
  if (last >= 1 && place.page > last) s.docView.Open(place.name.c_str(), last, 0);
  s.video.RedrawSprite(s.sprites[kSprPage]);
  s.video.RedrawSprite(s.sprites[kSprTitle]);
  s.video.RedrawSprite(s.sprites[kSprPageNumber]);
}

}  // namespace

std::string ReadingLines(const ViewerState& s) {
  const CDocView& view = s.docView;
  if (!Writable(view.DocumentName())) return "";
  std::string lines = std::string(view.DocumentName()) + "\t" + std::to_string(view.CurrentPage());
  for (const HistoryEntry* e = view.HistoryOldest(); e; e = e->newer) {
    // One name that cannot be written withholds the whole list, not just its own line.
    if (!Writable(e->name)) return "";
    lines += "\n" + std::string(e->name) + "\t" + std::to_string(e->page);
  }
  return lines + "\n";
}

void ReadingAddress::FollowAsked(ViewerState& s) {
  if (!PageHasAddress()) return;
  const std::string asked = TakeAskedPlace();
  if (asked.empty()) return;
  std::istringstream in(asked);
  std::string how, line;
  std::getline(in, how);
  Place place;
  if (!std::getline(in, line) || !ParsePlace(line, &place) || (how != "open" && how != "restore"))
    return;
  if (!HasDocument(s.resources, place.name)) {
    std::fprintf(stderr,
                 "vkmag: this magazine has no document \"%s\"; the reading stays where it is\n",
                 place.name.c_str());
    shown_.clear();  // the page shows what it asked: it must hear where the reader is
    return;
  }
  if (how == "open") {
    OpenWithin(s, place, 1);
    return;
  }
  std::vector<Place> history;
  while (std::getline(in, line)) {
    Place step;
    if (ParsePlace(line, &step) && HasDocument(s.resources, step.name)) history.push_back(step);
  }
  // Emptied first, so that only the steps pushed below are left, oldest first as ReadingLines
  // writes them.
  while (s.docView.PopHistory(nullptr, nullptr)) {
  }
  for (const Place& step : history) s.docView.PushHistory(step.name.c_str(), step.page);
  OpenWithin(s, place, 0);
}

void ReadingAddress::ShowChanges(ViewerState& s) {
  if (!PageHasAddress()) return;
  std::string lines = ReadingLines(s);
  if (lines.empty() || lines == shown_) return;
  shown_ = lines;
  ShowReadingPlace(lines);
}
