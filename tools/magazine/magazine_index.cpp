/*
 * Loads documents on demand, keeps each result under its lower-case name, and follows their links
 * to list what can be reached. Reachable fetches through Document, so later lookups find those
 * documents already parsed.
 */
#include "magazine/magazine_index.h"

#include <deque>
#include <set>

#include "app/reader_entries.h"

const LoadedDocument& MagazineIndex::Document(const std::string& name) {
  std::string key = AsciiLower(name);
  auto it = docs_.find(key);
  if (it != docs_.end()) return it->second;
  LoadedDocument d;
  d.name = name;
  d.found = source_.Read(name, &d.bytes, &d.error);
  if (d.found) d.parsed = ParseDocument(d.bytes.data(), d.bytes.size(), &d.doc, &d.error);
  // Failures are stored too, so a missing document is not looked for again. References handed out
  // stay valid, since adding to a std::map moves no existing element.
  return docs_.emplace(key, std::move(d)).first->second;
}

std::vector<std::string> MagazineIndex::Reachable() {
  std::vector<std::string> order;
  std::set<std::string> seen;
  std::deque<std::string> queue;
  auto visit = [&](const std::string& n) {
    // A name is marked when queued, so two links to one document queue it once.
    if (seen.insert(AsciiLower(n)).second) queue.push_back(n);
  };
  for (const ReaderEntry& e : ReaderEntries())
    if (e.kind == EntryKind::kDocument) visit(e.name);
  while (!queue.empty()) {
    std::string n = queue.front();
    queue.pop_front();
    order.push_back(n);
    const LoadedDocument& d = Document(n);
    if (!d.parsed) continue;
    for (const VkaPage& p : d.doc.pages)
      for (const VkaLink& l : p.links)
        if (IsDocumentLink(l) && !l.name.empty()) visit(l.name);
  }
  return order;
}

const FontWidths& MagazineIndex::Fonts() {
  if (!fontsRead_) {
    for (int f = 0; f < 3; ++f)
      source_.Read("font" + std::to_string(f + 1) + ".vks", &fonts_.table[static_cast<size_t>(f)]);
    fontsRead_ = true;
  }
  return fonts_;
}
