#include "magazine/magazine_build.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "archive/archive_writer.h"
#include "archive/packed_cache.h"
#include "base/ascii.h"
#include "base/integer.h"
#include "cli/tool_print.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "magazine/build_compile.h"
#include "magazine/build_output.h"
#include "magazine/build_state.h"
#include "magazine/entry_guide.h"
#include "magazine/magazine_check.h"
#include "magazine/page_text.h"
#include "resource/resource.h"
#include "video/btm.h"

namespace fs = std::filesystem;

// Warnings alone do not count, and an empty list has no errors.
bool HasErrors(const std::vector<BuildProblem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const BuildProblem& p) { return !p.warning; });
}

namespace {

constexpr char kPackedFolder[] = "packed";  // packed_cache.h
constexpr uint8_t kLacking = 8;             // in a font's cuts: a code its outline font lacks

// An entry made or kept. Its bytes are held only where the build needs them again (a
// document, for the glyphs it draws) or could not be cached; the rest are read back from
// the cache when they are written, one at a time, so no magazine is ever held whole.
struct Made {
  std::string name;
  std::string hash;
  std::vector<uint8_t> bytes;
  bool held = true;
  FileDigest digest;
  int width = 0, height = 0;  // a picture's
};

class Builder {
 public:
  Builder(const std::string& source, const std::string& out, const BuildOptions& options,
          BuildReport* report)
      : out_(out), options_(options), report_(*report) {
    manifest_.folder = source;
  }
  bool Run();

 private:
  void Progress(const std::string& what) {
    if (options_.progress) ToolPrint(options_.progress, "build: %s\n", what.c_str());
  }
  void Problem(std::string file, int line, std::string what) {
    report_.problems.push_back({std::move(file), line, std::move(what), false});
  }
  // Where a cached entry or cut lives, and what the state says of it.
  struct Store {
    const OutputFolder* folder;
    std::map<std::string, BuildState::Kept> BuildState::*kept;
  };
  Store Entries() const { return {&entriesFolder_, &BuildState::entries}; }
  Store Cuts() const { return {&cutsFolder_, &BuildState::cuts}; }
  // The entry remembered under `hash`, when it is still there as it was written.
  bool Kept(Store store, const std::string& name, const std::string& hash,
            std::vector<uint8_t>* bytes);
  // True when the entry is in the cache now.
  bool Remember(Store store, const std::string& name, const std::string& hash,
                const std::vector<uint8_t>& bytes);
  void AddMade(std::string name, std::string hash, std::vector<uint8_t> bytes, bool cached);
  bool Load(const Made& m, std::vector<uint8_t>* bytes) const;
  // A source file's bytes into `h`, read a piece at a time.
  void HashSource(BuildHasher* h, const std::string& folder, const std::string& relative,
                  uint64_t limit) const;
  bool OpenFolders();
  bool Publish(const std::string& outputHash);
  void KeepOutputOfBefore();
  void Fonts();
  void CutGlyphsInUse();
  void MakeEntries(bool documents);
  MarkupMagazine Surroundings() const;
  void Check(const std::string& path);
  // The magazine's title, last in the archive, for the exports.
  void AddTitle() {
    std::vector<uint8_t> title(manifest_.title.begin(), manifest_.title.end());
    AddMade(kTitleEntry, BuildHasher().Add(title).Hex(), std::move(title), false);
  }
  void MapCheckProblem(const std::string& problem);
  const EntrySource* SourceOf(const std::string& entry) const;
  size_t Order(const std::string& entry) const;
  int PageLine(const EntrySource& doc, int page) const;

  fs::path out_;
  // written without following links
  OutputFolder outFolder_, buildFolder_, entriesFolder_, cutsFolder_;
  BuildOptions options_;
  BuildReport& report_;
  Manifest manifest_;
  BuildState before_, now_;
  std::vector<Made> made_;  // in archive order
  FontWidths widths_;
  std::array<std::vector<CutGlyph>, 3> cuts_;
  std::array<int, 3> sizes_{};
  bool failed_ = false;
};

bool Builder::Kept(Store store, const std::string& name, const std::string& hash,
                   std::vector<uint8_t>* bytes) {
  const std::string key = AsciiLower(name);
  auto it = (before_.*store.kept).find(key);
  if (it == (before_.*store.kept).end() || it->second.source != hash) return false;
  std::string error;
  if (!ReadFileInside(store.folder->Path(), key, kEntryLimitBytes, bytes, &error) ||
      DigestOf(*bytes) != it->second.bytes)
    return false;
  (now_.*store.kept)[key] = it->second;
  return true;
}

bool Builder::Remember(Store store, const std::string& name, const std::string& hash,
                       const std::vector<uint8_t>& bytes) {
  const std::string key = AsciiLower(name);
  std::string error;
  if (!store.folder->Write(key, bytes, &error)) return false;
  (now_.*store.kept)[key] = {hash, DigestOf(bytes)};
  return true;
}

void Builder::AddMade(std::string name, std::string hash, std::vector<uint8_t> bytes, bool cached) {
  Made m;
  m.digest = DigestOf(bytes);
  if (HasExtensionIgnoringCase(name, ".btm") && bytes.size() >= 4) {
    m.width = BtmWidth(bytes.data());
    m.height = BtmHeight(bytes.data());
  }
  m.held = !cached || HasExtensionIgnoringCase(name, ".vka");
  if (m.held) m.bytes = std::move(bytes);
  m.name = std::move(name);
  m.hash = std::move(hash);
  made_.push_back(std::move(m));
}

bool Builder::Load(const Made& m, std::vector<uint8_t>* bytes) const {
  if (m.held) return *bytes = m.bytes, true;
  std::string error;
  return ReadFileInside(entriesFolder_.Path(), AsciiLower(m.name), kEntryLimitBytes, bytes,
                        &error) &&
         DigestOf(*bytes) == m.digest;
}

void Builder::HashSource(BuildHasher* h, const std::string& folder, const std::string& relative,
                         uint64_t limit) const {
  uint64_t size = 0;
  std::string unread;  // told when the source is read to be made
  ScanFileInside(
      folder, relative, limit, [h](const uint8_t* p, size_t n) { h->Stream(p, n); }, &size,
      &unread);
  h->Add(static_cast<int64_t>(size));
}

void Builder::Fonts() {
  for (int i = 0; i < 3; ++i) {
    const FontSource& f = manifest_.fonts[static_cast<size_t>(i)];
    std::string base = "font" + std::to_string(i + 1);
    if (!f.given || f.file.empty()) {
      failed_ = true;
      continue;
    }
    BuildHasher h;
    h.Add(std::string("font, cuts and lacking"));
    if (f.system)
      HashSource(&h, fs::path(f.file).parent_path().string(), fs::path(f.file).filename().string(),
                 kFontFileLimitBytes);
    else
      HashSource(&h, manifest_.folder, f.written, kFontFileLimitBytes);
    h.Add(f.look.sizePx).Add(f.look.colour);
    h.Add(f.look.shadow).Add(f.look.shadowColour).Add(f.look.matte).Add(f.look.baseline);
    h.Add(f.look.threshold).Add(f.look.letterSpacing).Add(f.fit);
    std::string hash = h.Hex();
    BuiltFont font;
    // The size made, then a code and its edges for each cut glyph (kLacking: a code the
    // outline font lacks).
    std::vector<uint8_t> cut;
    bool cached = true;
    if (Kept(Entries(), base + ".vkf", hash, &font.sheet) &&
        Kept(Entries(), base + ".vks", hash, &font.widths) && Kept(Cuts(), base, hash, &cut) &&
        !cut.empty()) {
      report_.kept += 2;
    } else {
      Progress(base + " from " + SourcePath(manifest_, f.file));
      int size = f.look.sizePx;
      if (!CompileFontSource(manifest_, i, &font, &size, &report_.problems)) {
        failed_ = true;
        continue;
      }
      cut = {static_cast<uint8_t>(size)};
      for (const CutGlyph& c : font.cut)
        cut.insert(cut.end(), {c.code, static_cast<uint8_t>(c.top | c.bottom << 1 | c.right << 2)});
      for (uint8_t code : font.lacking) cut.insert(cut.end(), {code, kLacking});
      cached = Remember(Entries(), base + ".vkf", hash, font.sheet) &&
               Remember(Entries(), base + ".vks", hash, font.widths);
      Remember(Cuts(), base, hash, cut);
      report_.made += 2;
    }
    sizes_[static_cast<size_t>(i)] = cut[0];
    cuts_[static_cast<size_t>(i)].clear();
    widths_.lacking[static_cast<size_t>(i)].clear();
    for (size_t k = 1; k + 1 < cut.size(); k += 2)
      if (cut[k + 1] == kLacking)
        widths_.lacking[static_cast<size_t>(i)].push_back(cut[k]);
      else
        cuts_[static_cast<size_t>(i)].push_back(
            {cut[k], (cut[k + 1] & 1) != 0, (cut[k + 1] & 2) != 0, (cut[k + 1] & 4) != 0, 1});
    widths_.table[static_cast<size_t>(i)] = font.widths;
    AddMade(base + ".vkf", hash, font.sheet, cached);
    AddMade(base + ".vks", hash, font.widths, cached);
  }
}

// Glyphs the cell cuts matter where a page draws them: each font is told which of its cut
// glyphs the documents use, where first, and the size that would hold them.
void Builder::CutGlyphsInUse() {
  std::array<std::map<uint8_t, std::string>, 3> used;  // code -> the document that draws it
  for (const Made& m : made_) {
    if (!HasExtensionIgnoringCase(m.name, ".vka")) continue;
    VkaDocument doc;
    std::string error;
    if (!ParseDocument(m.bytes.data(), m.bytes.size(), &doc, &error)) continue;
    const EntrySource* source = SourceOf(m.name);
    std::string where = source ? SourcePath(manifest_, source->file) : m.name;
    // Titles and page numbers are not part of the page text WalkText lays out, so their characters
    // are counted here, against the first font. try_emplace keeps the first place a code was met.
    for (unsigned char c : doc.title) used[0].try_emplace(c, where + " (its title)");
    for (unsigned char c : std::string("0123456789/"))
      used[0].try_emplace(c, where + " (page numbers)");
    for (const VkaPage& page : doc.pages) {
      // The walk says which font each glyph is drawn in, so a code used in one font does not count
      // against another.
      WalkedPage walk = WalkText(page.text, widths_);
      for (const GlyphPlacement& g : walk.glyphs)
        used[static_cast<size_t>(g.font)].try_emplace(
            g.code, where + " page " + std::to_string(page.number));
    }
  }
  for (int i = 0; i < 3; ++i) {
    const FontSource& f = manifest_.fonts[static_cast<size_t>(i)];
    std::vector<CutGlyph> hit;
    std::string first;
    for (const CutGlyph& c : cuts_[static_cast<size_t>(i)]) {
      auto it = used[static_cast<size_t>(i)].find(c.code);
      // A cut glyph that no document draws is left out, so it causes no warning.
      if (it == used[static_cast<size_t>(i)].end()) continue;
      if (hit.empty()) first = it->second;
      hit.push_back(c);
    }
    if (hit.empty()) continue;
    FontLook look = f.look;
    // The search for a fitting size begins from the size really made, which may differ from the
    // one the manifest gives.
    look.sizePx = sizes_[static_cast<size_t>(i)];
    // Only glyphs in use have to fit, so the answer may be larger than a size that holds the whole
    // font. Zero means no size does.
    int fits = LargestFittingSize(
        f.file, look, [&](uint8_t code) { return used[static_cast<size_t>(i)].count(code) != 0; });
    std::string section = "[font" + std::to_string(i + 1) + "] ";
    // A warning, so it does not fail the build. It points at the font's size line when there is
    // one, else at the font's own line.
    report_.problems.push_back({manifest_.name, f.sizeLine ? f.sizeLine : f.line,
                                section + "at " + std::to_string(look.sizePx) +
                                    " px the 10x13 cell cuts " + DescribeCutGlyphs(hit) +
                                    ", which the pages draw (first in " + first + "); " +
                                    (fits ? std::to_string(fits) + " px holds every glyph they draw"
                                          : std::string("no size holds them all")),
                                true});
  }
}

// A document is checked against the names around it and the sizes of the pictures, so
// those (not the pictures' pixels) are what it depends on.
MarkupMagazine Builder::Surroundings() const {
  MarkupMagazine m;
  for (const EntrySource& e : manifest_.entries) {
    std::string n = AsciiLower(e.entry);
    if (e.kind == SourceKind::kDocument) m.documents.insert(n);
    if (e.kind == SourceKind::kSong) m.songs.insert(n);
    std::set<int> pages;
    if (e.kind == SourceKind::kDocument && DocumentPages(manifest_, e, &pages)) m.pages[n] = pages;
  }
  for (const Made& made : made_) {
    if (!HasExtensionIgnoringCase(made.name, ".btm") || made.width == 0) continue;
    m.pictures[AsciiLower(made.name)] = {made.width, made.height};
  }
  // A picture that could not be made this time is still the author's, not a missing one.
  for (const EntrySource& e : manifest_.entries)
    if (e.kind == SourceKind::kPicture)
      m.pictures.try_emplace(AsciiLower(e.entry), MarkupMagazine::Size{0, 0});
  return m;
}

void Builder::MakeEntries(bool documents) {
  MarkupMagazine around;
  BuildHasher context;
  if (documents) {
    around = Surroundings();
    for (const auto& w : widths_.table) context.Add(w);
    for (const auto& l : widths_.lacking) context.Add(l);
    for (const auto& [n, pages] : around.pages) {
      context.Add(n);
      for (int page : pages) context.Add(page);
    }
    for (const auto& [n, size] : around.pictures) context.Add(n).Add(size.width).Add(size.height);
    for (const std::string& n : around.documents) context.Add(n);
    for (const std::string& n : around.songs) context.Add(n);
  }
  for (const EntrySource& e : manifest_.entries) {
    if ((e.kind == SourceKind::kDocument) != documents) continue;
    BuildHasher h;
    h.Add(static_cast<int64_t>(e.kind));
    HashSource(&h, manifest_.folder, e.written, SourceLimitBytes(e.kind));
    h.Add(e.keyed).Add(e.keyColour);
    h.Add(static_cast<int64_t>(e.keyRgb)).Add(context.Hex());
    std::string hash = h.Hex();
    std::vector<uint8_t> bytes;
    bool cached = true;
    if (Kept(Entries(), e.entry, hash, &bytes)) {
      ++report_.kept;
    } else {
      Progress(e.entry + " from " + SourcePath(manifest_, e.file));
      bool ok = documents ? CompileDocumentSource(manifest_, e, widths_, around, &bytes,
                                                  &report_.problems)
                          : CompileEntrySource(manifest_, e, &bytes, &report_.problems);
      if (!ok) {
        failed_ = true;
        continue;
      }
      cached = Remember(Entries(), e.entry, hash, bytes);
      ++report_.made;
    }
    AddMade(e.entry, hash, std::move(bytes), cached);
  }
}

// Positions start at 1 to leave 0 for names the manifest's entries do not hold, so the fonts sort
// to the front.
size_t Builder::Order(const std::string& entry) const {
  for (size_t i = 0; i < manifest_.entries.size(); ++i)
    if (EqualsIgnoringCase(manifest_.entries[i].entry, entry)) return i + 1;
  return 0;  // the fonts, which come first
}

// Null for the fonts and for an entry the manifest does not list.
const EntrySource* Builder::SourceOf(const std::string& entry) const {
  for (const EntrySource& e : manifest_.entries)
    if (EqualsIgnoringCase(e.entry, entry)) return &e;
  return nullptr;
}

int Builder::PageLine(const EntrySource& doc, int page) const {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadSource(manifest_, doc, &bytes, &error)) return 0;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::istringstream words(line);
    std::string directive, number;
    int value = 0;
    // Read as the markup compiler reads a page number.
    if (words >> directive >> number && directive == "@page" &&
        ParseInteger(number, IntegerForm::kCLiteral, INT32_MIN, INT32_MAX, &value) && value == page)
      return n;
  }
  return 0;
}

// A problem `check` found in the packed magazine, told at the source that made it.
void Builder::MapCheckProblem(const std::string& problem) {
  size_t colon = problem.find(": ");
  std::string where = problem.substr(0, colon), what = problem.substr(colon + 2);
  std::string entry = where.substr(0, where.find(' '));
  std::string rest = where.size() > entry.size() ? where.substr(entry.size() + 1) : "";
  for (int f = 0; f < 3; ++f) {
    std::string base = "font" + std::to_string(f + 1);
    if (EqualsIgnoringCase(entry, base + ".vkf") || EqualsIgnoringCase(entry, base + ".vks"))
      return Problem(manifest_.name, manifest_.fonts[static_cast<size_t>(f)].line,
                     "[" + base + "] " + what);
  }
  const EntrySource* source = SourceOf(entry);
  if (source && source->kind == SourceKind::kDocument) {
    int page = 0;
    if (rest.rfind("page ", 0) == 0) {
      const size_t end = rest.find(' ', 5);
      // The number starts at index 5, after "page ", and runs to the next space or the end: in
      // "page 12 left" the space is at 7, so two characters are read.
      ParseInteger(rest.substr(5, end == std::string::npos ? end : end - 5), IntegerForm::kSigned,
                   INT32_MIN, INT32_MAX, &page);
    }
    // The place inside the document stays in the message, as the line is 0 when no page is named
    // or found.
    return Problem(SourcePath(manifest_, source->file), page ? PageLine(*source, page) : 0,
                   rest.empty() ? what : rest + ": " + what);
  }
  if (source) return Problem(manifest_.name, source->line, entry + ": " + what);
  // No source makes this entry, so the author is told how to add it; a name unknown to the guide
  // too is passed on whole.
  if (const EntryGuide* guide = FindEntryGuide(entry))
    return Problem(manifest_.name, 0, entry + ": " + what + "; " + EntryFix(*guide));
  Problem(manifest_.name, 0, problem);
}

void Builder::Check(const std::string& path) {
  MagazineSource source;
  std::string error;
  if (!source.Open(path, &error)) return Problem("", 0, error);
  MagazineIndex index(source);
  bool sound = true;
  for (std::string p : CheckMagazine(index)) {
    bool warning = IsCheckWarning(p);
    if (warning) p.erase(p.find(kWarning), std::strlen(kWarning));
    MapCheckProblem(p);
    report_.problems.back().warning = warning;
    sound = sound && warning;
  }
  report_.checked = sound;
  now_.checked = sound;
}

bool Builder::OpenFolders() {
  std::string error;
  if (!outFolder_.Open(out_.string(), true, &error) ||
      !outFolder_.OpenFolder(kBuildFolder, &buildFolder_, &error) ||
      !buildFolder_.OpenFolder(kBuildEntriesFolder, &entriesFolder_, &error) ||
      !buildFolder_.OpenFolder(kBuildCutsFolder, &cutsFolder_, &error))
    return Problem("", 0, error), false;
  std::vector<uint8_t> bytes;
  // A state file that cannot be read, or is not as a build writes it, is no state.
  if (ReadFileInside(buildFolder_.Path(), kBuildStateFile, kBuildStateLimitBytes, &bytes, &error))
    ParseBuildState(std::string(bytes.begin(), bytes.end()), &before_);
  return true;
}

// OUT still holds what the previous build put there.
void Builder::KeepOutputOfBefore() {
  now_.output = before_.output;
  now_.checked = before_.checked;
  now_.loose = before_.loose;
  now_.archive = before_.archive;
  now_.written = before_.written;
}

// The magazine made beside OUT's, checked there, then put in its place.
// Each entry is packed once for all builds: unchanged entries take their packed form from
// the cache, so packing again costs what changed.
bool Builder::Publish(const std::string& outputHash) {
  OutputFolder packedFolder;
  std::string error;
  buildFolder_.OpenFolder(kPackedFolder, &packedFolder, &error);
  PackedCache packed(std::move(packedFolder));
  StagedEntries entries;
  for (const Made& m : made_) entries.names.push_back(m.name);
  entries.load = [this](size_t i, std::vector<uint8_t>* bytes) { return Load(made_[i], bytes); };
  entries.pack = packed.Packer();
  BuildOutput output(outFolder_, buildFolder_);
  BuildState staged = now_;
  if (!output.Stage(options_.loose, entries, &staged, &error)) return Problem("", 0, error), false;
  if (!options_.loose) packed.ForgetUnused();
  report_.packed = true;
  Check(output.StagedPath());
  if (!report_.checked) return false;
  staged.output = outputHash;
  staged.checked = true;
  // Until it is in place, OUT is as the previous build left it.
  if (!output.Publish(before_, staged, &error)) return Problem("", 0, error), false;
  now_ = staged;
  report_.published = true;
  return true;
}

bool Builder::Run() {
  if (!ReadManifest(manifest_.folder, &manifest_, &report_.problems)) return false;
  if (!OpenFolders()) return false;
  KeepOutputOfBefore();
  bool manifestSound = !HasErrors(report_.problems);
  Fonts();
  MakeEntries(false);
  MakeEntries(true);
  FoldFontOverflows(manifest_, sizes_, &report_.problems);
  if (report_.made > 0) CutGlyphsInUse();
  // What could not be made this time is forgotten; everything else is remembered.
  std::string error;
  auto saveState = [&] { buildFolder_.Replace(kBuildStateFile, BuildStateText(now_), &error); };
  if (failed_ || !manifestSound) {
    saveState();
    return false;
  }

  // Documents were made last (they depend on the rest); the archive keeps manifest order.
  std::stable_sort(made_.begin(), made_.end(),
                   [&](const Made& a, const Made& b) { return Order(a.name) < Order(b.name); });
  AddTitle();
  BuildHasher output;
  output.Add(options_.loose);
  for (const Made& m : made_) output.Add(m.name).Add(m.hash);
  std::string outputHash = output.Hex();
  std::vector<ArchiveInput> inputs;  // the names alone, to be judged
  for (const Made& m : made_) inputs.push_back({m.name, {}, -1});
  std::string names = CheckArchiveNames(inputs);
  if (!names.empty()) return Problem(manifest_.name, 0, names), saveState(), false;

  if (before_.output == outputHash && before_.checked && report_.made == 0 &&
      OutputIntact(out_.string(), before_)) {
    report_.upToDate = report_.checked = true;
    saveState();
    return true;
  }
  bool ok = Publish(outputHash);
  saveState();
  return ok;
}

}  // namespace

bool BuildMagazine(const std::string& sourceDir, const std::string& outDir,
                   const BuildOptions& options, BuildReport* report) {
  // A Builder serves one build: its lists and its failure flag are never reset.
  return Builder(sourceDir, outDir, options, report).Run();
}
