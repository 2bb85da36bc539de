#include "app/shelf_run.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "app/magazine_path.h"
#include "app/main_screen.h"
#include "app/shelf_screen.h"
#include "files/settings_file.h"
#include "platform/console.h"
#include "platform/host_link.h"
#include "platform/ims.h"
#include "platform/machine.h"
#include "process/child_process.h"
#include "shelf/cover_cache.h"
#include "shelf/shelf.h"

namespace {

std::vector<SettingLine> ReadPlaces(const PlaceStore& store) {
  if (store.settingsPath.empty()) return {};
  return ReadSettingsFile(store.settingsPath).settings;
}

void SavePlace(const PlaceStore& store, const std::string& hash, const ResumePlace& place) {
  if (!store.save || store.settingsPath.empty() || hash.empty()) return;
  SettingLine line;
  if (!ResumeLine(ReadPlaces(store), hash, place, &line)) return;
  std::string error;
  if (!WriteSettingsFile(store.settingsPath, {line}, &error))
    std::fprintf(stderr, "vkmag: cannot save the reading place in %s: %s\n",
                 store.settingsPath.c_str(), error.c_str());
}

// What the shelf shows of a run that has ended: a fault (its line and entry in UTF-8; no
// line = the run ended in order) marks the magazine and is the footer's line until the
// next run; a run that ends in order takes its mark away.
void NoteRun(int index, const std::string& line, const std::string& entry, ShelfNotes* notes) {
  notes->message = line;
  notes->damaged.erase(index);
  if (!line.empty()) notes->damaged[index] = entry;
}

std::string ShelfTitle(const std::string& folder) {
  std::filesystem::path p = std::filesystem::absolute(folder.empty() ? "." : folder);
  p = p.lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  return "Shelf: " + p.filename().string();
}

}  // namespace

Resume ResumeChoice(const CommandLine& options, Resume otherwise) {
  if (options.noResume) return Resume::kNever;
  if (options.resume) return Resume::kOpen;
  return otherwise;
}

ReadingPlaces PlacesFor(const PlaceStore& store, const std::string& hash, Resume resume,
                        ResumePlace* storage) {
  ReadingPlaces places;
  if (!store.save || hash.empty()) return places;
  if (resume != Resume::kNever && FindResumePlace(ReadPlaces(store), hash, storage))
    (resume == Resume::kOpen ? places.openAt : places.offered) = storage;
  places.leftAt = [store, hash](const ResumePlace& place) { SavePlace(store, hash, place); };
  return places;
}

bool IsShelfFolder(const std::string& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder.empty() ? "." : folder, ec)) return false;
  if (IsMagazineFolder(folder)) return false;
  return !ScanShelf(folder, false).magazines.empty();
}

int RunShelf(Machine& pc, const std::string& folder, const CommandLine& options,
             const SoundOptions& sound, const PlaceStore& store) {
  const ShelfScan shelf = ScanShelf(folder);
  const std::string cache = CacheFolder();
  CoverCache covers(cache, OwnProgramPath(), ProcessorCount());
  ShelfTexts texts(cache);
  const std::string title = ShelfTitle(folder);
  // A headless run is the same frames for the same input: every cover is there before the
  // first frame instead of arriving when its process happens to end.
  if (options.headless) {
    for (const ShelfMagazine& m : shelf.magazines)
      if (!covers.Find(m.hash)) covers.Want(m.hash, m.folder);
    covers.Finish();
  }

  // The sound set-up is chosen once, for the first magazine; the others start from it.
  SoundOptions each = sound;
  SoundSetup chosen{};
  bool chose = false;
  std::string chosenDevice;
  each.rememberSetup = [&](const SoundSetup& setup, const std::string& device) {
    chosen = setup;
    chosenDevice = device;
    chose = true;
    if (sound.rememberSetup) sound.rememberSetup(setup, device);
  };

  int selected = 0;
  std::string query;
  ShelfNotes notes;
  // A magazine that ended on a fault ends only its own run, but the shelf's status says so
  // when it ends, as a command that went on past a file it could not read does.
  int status = 0;
  while (!pc.CloseRequested()) {
    notes.places.clear();
    const std::vector<SettingLine> settings = ReadPlaces(store);
    for (const ShelfMagazine& m : shelf.magazines) {
      ResumePlace place;
      if (!m.hash.empty() && FindResumePlace(settings, m.hash, &place))
        notes.places[m.hash] = place;
    }
    const ShelfChoice choice =
        RunShelfScreen(pc, shelf, title, covers, texts, notes, &selected, &query);
    if (choice.magazine < 0 || pc.CloseRequested()) break;
    const ShelfMagazine& m = shelf.magazines[static_cast<size_t>(choice.magazine)];

    CommandLine one = options;
    std::string error;
    if (!CheckMagazinePath(m.folder, &one.dir, &error)) {
      // Gone or changed since the shelf was read: said as the reader says it of one
      // magazine, and the shelf stays.
      const std::string line = "vkmag: " + error;
      std::fprintf(stderr, "%s\n", line.c_str());
      NoteRun(choice.magazine, line, "", &notes);
      if (pc.Host()) pc.Host()->ShowStatus(notes.message);
      status = 1;
      continue;
    }
    ResumePlace storage;
    const Resume resume = choice.fromStart ? Resume::kNever : ResumeChoice(options, Resume::kOpen);
    ReadingPlaces reading = PlacesFor(store, m.hash, resume, &storage);
    ResumePlace found;
    if (choice.atPage) {
      // A search result opens at its page, with the main menu behind it.
      found.document = choice.document;
      found.page = choice.page;
      found.history.emplace_back(kFirstDocument, 1);
      reading.openAt = &found;
    }
    if (chose) {
      each.setup = &chosen;
      each.device = chosenDevice;
      each.interactive = false;
    }
    // The window's title names the magazine being read beside the shelf's, and then what
    // ended it, if anything did.
    if (pc.Host()) pc.Host()->ShowStatus(m.name);
    RunFault fault;
    const bool failed = RunViewer(pc, one, each, reading, &fault) != 0;
    std::string line;
    if (failed)  // a run that did not start (the mouse, the display) said why in its words
      line = fault.line.empty() ? "vkmag: " + m.relative + " could not be opened"
                                : Cp437ToUtf8(fault.line);
    NoteRun(choice.magazine, line, Cp437ToUtf8(fault.entry), &notes);
    if (pc.Host()) pc.Host()->ShowStatus(notes.message);
    if (failed) status = 1;
    // The set-up screen is shown once; later magazines start from what it chose.
    each.interactive = false;
  }
  return status;
}
