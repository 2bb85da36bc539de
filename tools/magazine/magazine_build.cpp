#include "magazine/magazine_build.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "archive/archive_writer.h"
#include "base/ascii.h"
#include "base/integer.h"
#include "cli/file_util.h"
#include "host/output_file.h"
#include "magazine/build_compile.h"
#include "magazine/entry_guide.h"
#include "magazine/magazine_check.h"
#include "magazine/page_text.h"
#include "resource/resource.h"
#include "video/btm.h"

namespace fs = std::filesystem;

bool HasErrors(const std::vector<BuildProblem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const BuildProblem& p) { return !p.warning; });
}

namespace {

constexpr char kStateFolder[] = ".vkmag-build";
constexpr char kStateFile[] = "state";
constexpr char kStateHeader[] = "vkmag-build 1";

// FNV-1a, 64 bits: what an entry was made from, to tell whether it must be made again.
class Hasher {
 public:
  Hasher& Add(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ULL;
    return Add8(size);
  }
  Hasher& Add(const std::vector<uint8_t>& b) { return Add(b.data(), b.size()); }
  Hasher& Add(const std::string& s) { return Add(s.data(), s.size()); }
  Hasher& Add(int64_t v) { return Add8(static_cast<uint64_t>(v)); }
  std::string Hex() const {
    char out[17];
    std::snprintf(out, sizeof out, "%016" PRIx64, h_);
    return out;
  }

 private:
  Hasher& Add8(uint64_t v) {
    for (int i = 0; i < 8; ++i) h_ = (h_ ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001b3ULL;
    return *this;
  }
  uint64_t h_ = 0xcbf29ce484222325ULL;
};

// What the previous build left: the sources each entry was made from, and the output.
struct BuildState {
  std::map<std::string, std::string> entries;  // lower-case entry name -> source hash
  std::string output;                          // hash of what was written
  bool checked = false;                        // and check found it sound
  std::vector<std::string> written;            // loose files written under data/
};

BuildState ReadState(const fs::path& file) {
  BuildState s;
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line) || line != kStateHeader) return {};
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what, a, b;
    words >> what >> a >> b;
    if (what == "entry" && !b.empty()) s.entries[a] = b;
    if (what == "output") s.output = a;
    if (what == "checked") s.checked = a == "yes";
    if (what == "loose" && !a.empty()) s.written.push_back(a);
  }
  return s;
}

std::string StateText(const BuildState& s) {
  std::string t = std::string(kStateHeader) + "\n";
  for (const auto& [name, hash] : s.entries) t += "entry " + name + " " + hash + "\n";
  if (!s.output.empty()) t += "output " + s.output + "\n";
  t += std::string("checked ") + (s.checked ? "yes" : "no") + "\n";
  for (const std::string& n : s.written) t += "loose " + n + "\n";
  return t;
}

struct Made {
  std::string name;
  std::vector<uint8_t> bytes;
  std::string hash;
};

class Builder {
 public:
  Builder(const std::string& source, const std::string& out, const BuildOptions& options,
          BuildReport* report)
      : out_(out), options_(options), report_(*report), cache_(fs::path(out) / kStateFolder) {
    manifest_.folder = source;
  }
  bool Run();

 private:
  void Progress(const std::string& what) {
    if (options_.progress) std::fprintf(options_.progress, "build: %s\n", what.c_str());
  }
  void Problem(std::string file, int line, std::string what) {
    report_.problems.push_back({std::move(file), line, std::move(what), false});
  }
  // The entry remembered under `hash`, when it is still there.
  bool Kept(const std::string& name, const std::string& hash, std::vector<uint8_t>* bytes);
  void Remember(const std::string& name, const std::string& hash,
                const std::vector<uint8_t>& bytes);
  void Fonts();
  void CutGlyphsInUse();
  void Entries(bool documents);
  MarkupMagazine Surroundings() const;
  bool Write(const std::vector<uint8_t>& archive, const std::string& outputHash);
  void Check();
  // The magazine's title, last in the archive, for the exports.
  void AddTitle() {
    std::vector<uint8_t> title(manifest_.title.begin(), manifest_.title.end());
    made_.push_back({kTitleEntry, title, Hasher().Add(title).Hex()});
  }
  void MapCheckProblem(const std::string& problem);
  const EntrySource* SourceOf(const std::string& entry) const;
  size_t Order(const std::string& entry) const;
  int PageLine(const EntrySource& doc, int page) const;

  fs::path out_;
  OutputFolder outFolder_, cacheFolder_;  // written without following links
  BuildOptions options_;
  BuildReport& report_;
  fs::path cache_;
  Manifest manifest_;
  BuildState before_, now_;
  std::vector<Made> made_;  // in archive order
  FontWidths widths_;
  std::array<std::vector<CutGlyph>, 3> cuts_;
  std::array<int, 3> sizes_{};
  bool failed_ = false;
};

bool Builder::Kept(const std::string& name, const std::string& hash, std::vector<uint8_t>* bytes) {
  auto it = before_.entries.find(AsciiLower(name));
  if (it == before_.entries.end() || it->second != hash) return false;
  if (!ReadWholeFile((cache_ / AsciiLower(name)).string(), bytes)) return false;
  now_.entries[AsciiLower(name)] = hash;
  return true;
}

void Builder::Remember(const std::string& name, const std::string& hash,
                       const std::vector<uint8_t>& bytes) {
  std::string error;
  if (cacheFolder_.Write(AsciiLower(name), bytes, &error)) now_.entries[AsciiLower(name)] = hash;
}

void Builder::Fonts() {
  for (int i = 0; i < 3; ++i) {
    const FontSource& f = manifest_.fonts[static_cast<size_t>(i)];
    std::string base = "font" + std::to_string(i + 1);
    if (!f.given || f.file.empty()) {
      failed_ = true;
      continue;
    }
    std::vector<uint8_t> file;
    ReadWholeFile(f.file, &file);
    Hasher h;
    h.Add(std::string("font")).Add(file).Add(f.look.sizePx).Add(f.look.colour);
    h.Add(f.look.shadow).Add(f.look.shadowColour).Add(f.look.matte).Add(f.look.baseline);
    h.Add(f.look.threshold).Add(f.look.letterSpacing).Add(f.fit);
    std::string hash = h.Hex();
    BuiltFont font;
    std::vector<uint8_t> cut;  // the size made, then a code and its edges for each cut glyph
    if (Kept(base + ".vkf", hash, &font.sheet) && Kept(base + ".vks", hash, &font.widths) &&
        Kept(base + ".cut", hash, &cut) && !cut.empty()) {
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
      Remember(base + ".vkf", hash, font.sheet);
      Remember(base + ".vks", hash, font.widths);
      Remember(base + ".cut", hash, cut);
      report_.made += 2;
    }
    sizes_[static_cast<size_t>(i)] = cut[0];
    cuts_[static_cast<size_t>(i)].clear();
    for (size_t k = 1; k + 1 < cut.size(); k += 2)
      cuts_[static_cast<size_t>(i)].push_back(
          {cut[k], (cut[k + 1] & 1) != 0, (cut[k + 1] & 2) != 0, (cut[k + 1] & 4) != 0, 1});
    widths_.table[static_cast<size_t>(i)] = font.widths;
    made_.push_back({base + ".vkf", font.sheet, hash});
    made_.push_back({base + ".vks", font.widths, hash});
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
    for (unsigned char c : doc.title) used[0].try_emplace(c, where + " (its title)");
    for (unsigned char c : std::string("0123456789/"))
      used[0].try_emplace(c, where + " (page numbers)");
    for (const VkaPage& page : doc.pages) {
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
      if (it == used[static_cast<size_t>(i)].end()) continue;
      if (hit.empty()) first = it->second;
      hit.push_back(c);
    }
    if (hit.empty()) continue;
    FontLook look = f.look;
    look.sizePx = sizes_[static_cast<size_t>(i)];
    int fits = LargestFittingSize(
        f.file, look, [&](uint8_t code) { return used[static_cast<size_t>(i)].count(code) != 0; });
    std::string section = "[font" + std::to_string(i + 1) + "] ";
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
  }
  for (const Made& made : made_) {
    if (!HasExtensionIgnoringCase(made.name, ".btm") || made.bytes.size() < 4) continue;
    m.pictures[AsciiLower(made.name)] = {BtmWidth(made.bytes.data()), BtmHeight(made.bytes.data())};
  }
  // A picture that could not be made this time is still the author's, not a missing one.
  for (const EntrySource& e : manifest_.entries)
    if (e.kind == SourceKind::kPicture)
      m.pictures.try_emplace(AsciiLower(e.entry), MarkupMagazine::Size{0, 0});
  return m;
}

void Builder::Entries(bool documents) {
  MarkupMagazine around;
  Hasher context;
  if (documents) {
    around = Surroundings();
    for (const auto& w : widths_.table) context.Add(w);
    for (const auto& [n, size] : around.pictures) context.Add(n).Add(size.width).Add(size.height);
    for (const std::string& n : around.documents) context.Add(n);
    for (const std::string& n : around.songs) context.Add(n);
  }
  for (const EntrySource& e : manifest_.entries) {
    if ((e.kind == SourceKind::kDocument) != documents) continue;
    std::vector<uint8_t> file;
    ReadWholeFile(e.file, &file);
    Hasher h;
    h.Add(static_cast<int64_t>(e.kind)).Add(file).Add(e.keyed).Add(e.keyColour);
    h.Add(static_cast<int64_t>(e.keyRgb)).Add(context.Hex());
    std::string hash = h.Hex();
    std::vector<uint8_t> bytes;
    if (Kept(e.entry, hash, &bytes)) {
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
      Remember(e.entry, hash, bytes);
      ++report_.made;
    }
    made_.push_back({e.entry, std::move(bytes), hash});
  }
}

bool Builder::Write(const std::vector<uint8_t>& archive, const std::string& outputHash) {
  std::string error;
  std::error_code ec;
  // What an earlier build wrote in the other form would shadow or outlive this one.
  if (!fs::is_symlink(out_ / "data", ec))
    for (const std::string& n : before_.written)
      if (fs::is_regular_file(out_ / "data" / n, ec)) fs::remove(out_ / "data" / n, ec);
  if (options_.loose) {
    if (fs::is_regular_file(out_ / kArchiveName, ec)) fs::remove(out_ / kArchiveName, ec);
    OutputFolder data;
    if (!outFolder_.OpenFolder("data", &data, &error)) return Problem("", 0, error), false;
    for (const Made& m : made_) {
      if (!data.Write(m.name, m.bytes, &error)) return Problem("", 0, error), false;
      now_.written.push_back(m.name);
    }
  } else if (!outFolder_.Write(kArchiveName, archive, &error)) {
    return Problem("", 0, error), false;
  }
  now_.output = outputHash;
  report_.packed = true;
  return true;
}

size_t Builder::Order(const std::string& entry) const {
  for (size_t i = 0; i < manifest_.entries.size(); ++i)
    if (EqualsIgnoringCase(manifest_.entries[i].entry, entry)) return i + 1;
  return 0;  // the fonts, which come first
}

const EntrySource* Builder::SourceOf(const std::string& entry) const {
  for (const EntrySource& e : manifest_.entries)
    if (EqualsIgnoringCase(e.entry, entry)) return &e;
  return nullptr;
}

int Builder::PageLine(const EntrySource& doc, int page) const {
  std::ifstream in(doc.file);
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
      ParseInteger(rest.substr(5, end == std::string::npos ? end : end - 5), IntegerForm::kSigned,
                   INT32_MIN, INT32_MAX, &page);
    }
    return Problem(SourcePath(manifest_, source->file), page ? PageLine(*source, page) : 0,
                   rest.empty() ? what : rest + ": " + what);
  }
  if (source) return Problem(manifest_.name, source->line, entry + ": " + what);
  if (const EntryGuide* guide = FindEntryGuide(entry))
    return Problem(manifest_.name, 0, entry + ": " + what + "; " + EntryFix(*guide));
  Problem(manifest_.name, 0, problem);
}

void Builder::Check() {
  MagazineSource source;
  std::string error;
  if (!source.Open(out_.string(), &error)) return Problem("", 0, error);
  MagazineIndex index(source);
  std::vector<std::string> problems = CheckMagazine(index);
  for (const std::string& p : problems) MapCheckProblem(p);
  report_.checked = problems.empty();
  now_.checked = problems.empty();
}

bool Builder::Run() {
  before_ = ReadState(cache_ / kStateFile);
  if (!ReadManifest(manifest_.folder, &manifest_, &report_.problems)) return false;
  std::string error;
  if (!outFolder_.Open(out_.string(), true, &error) ||
      !outFolder_.OpenFolder(kStateFolder, &cacheFolder_, &error))
    return Problem("", 0, error), false;
  bool manifestSound = !HasErrors(report_.problems);
  Fonts();
  Entries(false);
  Entries(true);
  if (report_.made > 0) CutGlyphsInUse();
  // What could not be made this time is forgotten; everything else is remembered.
  auto saveState = [&] { cacheFolder_.Write(kStateFile, StateText(now_), &error); };
  if (failed_ || !manifestSound) {
    saveState();
    return false;
  }

  // Documents were made last (they depend on the rest); the archive keeps manifest order.
  std::stable_sort(made_.begin(), made_.end(),
                   [&](const Made& a, const Made& b) { return Order(a.name) < Order(b.name); });
  AddTitle();
  Hasher output;
  output.Add(options_.loose);
  for (const Made& m : made_) output.Add(m.name).Add(m.hash);
  std::string outputHash = output.Hex();
  std::vector<ArchiveInput> inputs;
  for (const Made& m : made_) inputs.push_back({m.name, m.bytes, -1});
  std::string names = CheckArchiveNames(inputs);
  if (!names.empty()) return Problem(manifest_.name, 0, names), saveState(), false;

  std::error_code ec;
  bool outputThere = options_.loose ? fs::is_directory(out_ / "data", ec)
                                    : fs::is_regular_file(out_ / kArchiveName, ec);
  if (outputThere && before_.output == outputHash && before_.checked && report_.made == 0) {
    now_.output = outputHash;
    now_.checked = true;
    now_.written = before_.written;
    report_.upToDate = report_.checked = true;
    saveState();
    return true;
  }
  std::vector<uint8_t> archive;
  if (!options_.loose) archive = BuildArchive(inputs);
  if (!Write(archive, outputHash)) return saveState(), false;
  Check();
  saveState();
  return report_.checked;
}

}  // namespace

bool BuildMagazine(const std::string& sourceDir, const std::string& outDir,
                   const BuildOptions& options, BuildReport* report) {
  return Builder(sourceDir, outDir, options, report).Run();
}
