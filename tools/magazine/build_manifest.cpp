/*
 * Reads magazine.ini into a Manifest and finds the files it names. ParseManifest hands the text to
 * libinih, which pulls lines through ReadLine and gives values to Handle; ReadLine and
 * ManifestReader share one LineReader, which is how a value knows its line. Value sends each one
 * on by section, entry names are claimed so that none is taken twice, and Finish looks for what
 * was never given. Faults are gathered as problems while reading goes on. The remaining functions
 * look up system fonts and read sources under a size limit for their kind.
 */
#include "magazine/build_manifest.h"

#include <ini.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "archive/archive_writer.h"
#include "base/ascii.h"
#include "base/integer.h"
#include "cli/did_you_mean.h"
#include "files/input_file.h"
#include "files/whole_file.h"
#include "magazine/magazine_source.h"
#include "resource/resource.h"
#include "video/btm.h"

namespace fs = std::filesystem;

std::string FormatProblem(const BuildProblem& p) {
  std::string out = p.file;
  if (!out.empty() && p.line > 0) out += ":" + std::to_string(p.line);
  if (!out.empty() && p.line > 0 && p.column > 0) out += ":" + std::to_string(p.column);
  if (!out.empty()) out += ": ";
  if (p.warning) out += "warning: ";
  return out + p.what;
}

namespace {

const char* const kFontKeys =
    "file, size, colour, shadow, matte, baseline, threshold, spacing, fit";
// Holds both spellings of colour for DidYouMean, while kFontKeys is the text shown to the author.
// A new key belongs in both and in a branch of FontValue.
const std::vector<std::string> kFontKeyList = {"file",    "size",  "colour",   "color",
                                               "shadow",  "matte", "baseline", "threshold",
                                               "spacing", "fit"};
const char* const kSections =
    "[magazine] [font1] [font2] [font3] [pictures] [songs] [documents] [text] [files]";

// Lines are handed to libinih one at a time, so the line it is working on is always the
// last one read: that is how every value learns its line.
struct LineReader {
  std::istringstream in;
  int line = 0;
  // Kept for Finish to report: such a line reaches libinih as a comment, so no call to Value comes
  // of it.
  std::vector<int> tooLong;
  std::vector<int> continued;           // indented lines, which libinih joins to the value above
  std::map<std::string, int> sections;  // the line of each [section] header, first seen
};

// Takes the place of fgets for libinih: puts one line, a newline and a zero into str, which holds
// num bytes, and returns null at the end of the text.
char* ReadLine(char* str, int num, void* stream) {
  LineReader& r = *static_cast<LineReader*>(stream);
  std::string s;
  if (!std::getline(r.in, s)) return nullptr;
  ++r.line;
  // Notes indented lines that hold something other than a comment, so that Value can refuse them.
  // Leaving out \r in the first search keeps a blank line with a CRLF ending from counting.
  if (!s.empty() && (s[0] == ' ' || s[0] == '\t') && s.find_first_not_of(" \t\r") != s.npos &&
      s[s.find_first_not_of(" \t")] != ';' && s[s.find_first_not_of(" \t")] != '#')
    r.continued.push_back(r.line);
  size_t open = s.find_first_not_of(" \t");
  // For "[songs]" open is 0 and the bracket closes at 6, so five characters from 1 on are the
  // name. try_emplace keeps the first header when a section is opened again.
  if (open != std::string::npos && s[open] == '[' && s.find(']') != std::string::npos)
    r.sections.try_emplace(s.substr(open + 1, s.find(']') - open - 1), r.line);
  // The 2 is for the newline and the zero added below. The line is replaced and not cut, so no
  // shortened value is taken, and libinih still counts the same lines.
  if (s.size() + 2 > static_cast<size_t>(num)) {
    r.tooLong.push_back(r.line);
    s = "; (too long)";
  }
  std::memcpy(str, s.data(), s.size());
  str[s.size()] = '\n';
  str[s.size() + 1] = 0;
  return str;
}

bool Contains(const std::vector<int>& lines, int line) {
  for (int l : lines)
    if (l == line) return true;
  return false;
}

// Keeps references only, so the manifest, the problem list and the LineReader must outlive it.
// Value is called once for each value libinih finds, then Finish once at the end.
class ManifestReader {
 public:
  ManifestReader(Manifest* m, std::vector<BuildProblem>* problems, LineReader* lines)
      : m_(*m), problems_(*problems), lines_(*lines) {}

  void Value(const std::string& section, const std::string& key, const std::string& value);
  void Finish();

 private:
  void Problem(int line, const std::string& what) {
    problems_.push_back({m_.name, line, what, false});
  }
  void FontValue(FontSource& f, int index, const std::string& key, const std::string& value);
  void EntryValue(const std::string& section, const std::string& key, const std::string& value);
  bool Claim(const std::string& entry);
  // The path a relative file name names inside the source folder; false (with a problem)
  // when it leaves the folder or is not there.
  bool Resolve(const std::string& written, SourceKind kind, std::string* path);

  Manifest& m_;
  std::vector<BuildProblem>& problems_;
  LineReader& lines_;
  std::map<std::string, int> claimed_;  // lower-case entry name -> its line
  std::set<std::string> unknownSections_;
  std::map<std::string, int> fontKeys_;  // "font1 size" -> its line, to refuse a second one
};

// Names are compared in lower case, so "Cover.btm" and "cover.btm" are the same entry.
bool ManifestReader::Claim(const std::string& entry) {
  if (EqualsIgnoringCase(entry, kTitleEntry))
    return Problem(lines_.line, entry +
                                    " holds the magazine's title, which build makes from "
                                    "[magazine] title = TEXT"),
           false;
  std::string problem = CheckArchiveName(entry);
  if (!problem.empty()) return Problem(lines_.line, entry + ": " + problem), false;
  // emplace leaves an existing entry alone and returns it, which gives the line of the first use
  // for the message.
  auto [it, fresh] = claimed_.emplace(AsciiLower(entry), lines_.line);
  if (!fresh)
    return Problem(lines_.line,
                   entry + " is given twice (first on line " + std::to_string(it->second) + ")"),
           false;
  return true;
}

// A file in the source folder wins over a system font of the same name, as the system folders are
// searched only when the source folder has nothing there.
bool ManifestReader::Resolve(const std::string& written, SourceKind kind, std::string* path) {
  fs::path p(written);
  bool font = kind == SourceKind::kFont;
  if (written.empty()) return Problem(lines_.line, "no file named"), false;
  bool leaves = p.is_absolute();
  // Any ".." is refused, even one that would come back inside, as in "a/../b.ttf".
  for (const fs::path& part : p)
    if (part == "..") leaves = true;
  std::string found, bare = p.filename().string();
  // A font in the system's folders is named by its bare name, which works on any machine
  // that has it installed.
  std::string hint = font && leaves && !bare.empty() && FindSystemFont(bare, &found)
                         ? "; write file = " + bare +
                               ", which is found in the system's font "
                               "folders"
                         : "";
  if (leaves)
    return Problem(lines_.line, written +
                                    ": a path inside the source folder is needed (no '..', "
                                    "not absolute)" +
                                    hint),
           false;
  std::error_code ec;
  fs::path full = fs::path(m_.folder) / p;
  // symlink_status looks at the link itself, so a link that points nowhere still counts as present
  // and is judged by ScanFileInside, not reported as no such file.
  if (fs::exists(fs::symlink_status(full, ec))) {
    uint64_t size = 0;
    std::string error;
    if (!ScanFileInside(m_.folder, written, SourceLimitBytes(kind), {}, &size, &error))
      return Problem(lines_.line, error), false;
    return *path = full.string(), true;
  }
  // Only a bare name is looked up among the system's fonts; "fonts/a.ttf" has to be in the source
  // folder.
  if (font && !p.has_parent_path() && FindSystemFont(written, path)) return true;
  Problem(lines_.line, "no such file " + written +
                           (font ? " (in the source folder or the system's font folders)" : ""));
  return false;
}

bool ParseYesNo(const std::string& v, bool* out) {
  std::string s = AsciiLower(v);
  if (s == "yes" || s == "true" || s == "1") return *out = true, true;
  if (s == "no" || s == "false" || s == "0") return *out = false, true;
  return false;
}

void ManifestReader::FontValue(FontSource& f, int index, const std::string& key,
                               const std::string& value) {
  int line = lines_.line;
  std::string section = "[font" + std::to_string(index + 1) + "] ";
  // Both helpers report a bad value at this line and let the reading go on.
  auto colour = [&](uint16_t* out) {
    if (!ParseHexColour(value, out))
      Problem(line, section + key + " = " + value + ": a colour is six hex digits, RRGGBB");
  };
  auto number = [&](int lo, int hi, int* out) {
    if (!ParseInteger(value, IntegerForm::kSigned, lo, hi, out))
      Problem(line, section + key + " = " + value + ": a whole number from " + std::to_string(lo) +
                        " to " + std::to_string(hi) + " is needed");
  };
  // fileLine is set even when the file is not found, so that Finish does not add "names no file"
  // to the problem already told.
  if (key == "file") {
    f.fileLine = line;
    f.file.clear();
    f.written = value;
    // Once Resolve has succeeded, nothing of that name in the source folder means that the font
    // came from the system's folders. ReadFontSource relies on this flag to choose how to read it.
    if (Resolve(value, SourceKind::kFont, &f.file))
      f.system = !fs::exists(fs::symlink_status(fs::path(m_.folder) / value));
  } else if (key == "size") {
    f.sizeLine = line;
    number(4, 40, &f.look.sizePx);
  } else if (key == "colour" || key == "color") {
    colour(&f.look.colour);
  } else if (key == "shadow") {
    f.look.shadow = true;
    colour(&f.look.shadowColour);
    // The matte takes on the shadow's colour; a matte line further down replaces it.
    f.look.matte = f.look.shadowColour;
  } else if (key == "matte") {
    colour(&f.look.matte);
  } else if (key == "baseline") {
    number(1, kCellHeight - 1, &f.look.baseline);
  } else if (key == "threshold") {
    number(1, 255, &f.look.threshold);
  } else if (key == "spacing") {
    number(-5, 5, &f.look.letterSpacing);
  } else if (key == "fit") {
    if (!ParseYesNo(value, &f.fit)) Problem(line, section + "fit = " + value + ": yes or no");
  } else {
    Problem(line, "unknown key '" + key + "' in " + section + "(known: " + kFontKeys + ")" +
                      DidYouMean(key, kFontKeyList));
  }
}

// The value is split at blanks: "cover.png key-colour FF00FF" gives three words, the first being
// the file, so a file name cannot hold a space. The entry joins the manifest only when every check
// has passed.
void ManifestReader::EntryValue(const std::string& section, const std::string& key,
                                const std::string& value) {
  EntrySource e;
  e.entry = key;
  e.line = lines_.line;
  std::istringstream words(value);
  std::vector<std::string> w;
  for (std::string s; words >> s;) w.push_back(s);
  if (w.empty()) return Problem(e.line, key + ": no file named");
  e.written = w[0];
  bool picture = section == "pictures";
  // Within [pictures] the extension of the entry, not of the source file, tells the lens map from
  // a picture.
  if (picture && HasExtensionIgnoringCase(key, ".gry")) {
    e.kind = SourceKind::kLensMap;
  } else if (picture) {
    e.kind = SourceKind::kPicture;
    if (!HasExtensionIgnoringCase(key, ".btm"))
      return Problem(e.line, key + ": a picture's entry ends in .btm (or is the lens map, .gry)");
  } else if (section == "songs") {
    e.kind = SourceKind::kSong;
    if (!HasExtensionIgnoringCase(key, ".xm")) return Problem(e.line, key + ": a song ends in .xm");
  } else if (section == "documents") {
    e.kind = SourceKind::kDocument;
    if (!HasExtensionIgnoringCase(key, ".vka"))
      return Problem(e.line, key + ": a document ends in .vka");
  } else if (section == "text") {
    e.kind = SourceKind::kClosingText;
  } else {
    e.kind = SourceKind::kFile;
  }
  // What may follow the file: only a picture's keying.
  size_t k = 1;
  // k counts the words understood so far, and whatever is left at w[k] is refused below. With
  // "a.png keyed big" k goes from 1 to 2 and "big" is reported.
  if (e.kind == SourceKind::kPicture && k < w.size()) {
    std::string how = AsciiLower(w[k]);
    if (how == "keyed") {
      e.keyed = true;
      ++k;
    } else if (how == "opaque") {
      // Opaque is what a picture is without any word, so this one is only passed over.
      ++k;
    } else if (how == "key-colour" || how == "key-color") {
      if (k + 1 >= w.size() || !ParseHexRgb(w[k + 1], &e.keyRgb))
        return Problem(e.line, key + ": key-colour takes a colour, RRGGBB");
      e.keyed = e.keyColour = true;
      k += 2;
    }
  }
  if (k < w.size())
    return Problem(e.line, key + ": '" + w[k] + "' after the file is not understood" +
                               (e.kind == SourceKind::kPicture
                                    ? " (a picture takes keyed, opaque or key-colour RRGGBB)"
                                    : ""));
  // Claimed before the file is looked for, so that a second use of the name is reported even when
  // the first one's file is missing.
  if (!Claim(key)) return;
  if (!Resolve(e.written, e.kind, &e.file)) return;
  m_.entries.push_back(e);
}

void ManifestReader::Value(const std::string& rawSection, const std::string& key,
                           const std::string& value) {
  std::string section = AsciiLower(rawSection);
  if (Contains(lines_.continued, lines_.line))
    return Problem(lines_.line,
                   "an indented line continues the value above it; write every "
                   "value on one line");
  for (int i = 0; i < 3; ++i) {
    if (section != "font" + std::to_string(i + 1)) continue;
    FontSource& f = m_.fonts[static_cast<size_t>(i)];
    // The first key of a font section claims the two entries the font will fill, so that a later
    // line for "font1.vkf" is refused as given twice.
    if (!f.given) {
      f.given = true;
      f.line = lines_.line;
      std::string base = "font" + std::to_string(i + 1);
      claimed_.emplace(base + ".vkf", lines_.line);
      claimed_.emplace(base + ".vks", lines_.line);
    }
    // Both spellings become one name here, so "color" after "colour" counts as a repeat.
    std::string name = AsciiLower(key) == "color" ? "colour" : AsciiLower(key);
    auto [first, fresh] = fontKeys_.emplace(section + " " + name, lines_.line);
    if (!fresh)
      return Problem(lines_.line, "[" + section + "] " + name + " is given twice (first on line " +
                                      std::to_string(first->second) +
                                      "); the reader would get only one of them, so keep one");
    return FontValue(f, i, AsciiLower(key), value);
  }
  if (section == "magazine") {
    if (AsciiLower(key) == "title") return void(m_.title = value);
    return Problem(lines_.line, "unknown key '" + key + "' in [magazine] (known: title)" +
                                    DidYouMean(key, {"title"}));
  }
  if (section == "pictures" || section == "songs" || section == "documents" || section == "text" ||
      section == "files")
    return EntryValue(section, key, value);
  if (section.empty())
    return Problem(lines_.line, key + " before the first [section] (" + kSections + ")");
  // One report for the section, at its header.
  if (!unknownSections_.insert(rawSection).second) return;
  // Headers are stored as written, so the lookup uses rawSection and not the lower-case name.
  // Without a match the current line is told instead.
  auto header = lines_.sections.find(rawSection);
  Problem(header != lines_.sections.end() ? header->second : lines_.line,
          "unknown section [" + rawSection + "] (known: " + kSections + ")" +
              DidYouMean(rawSection, {"magazine", "font1", "font2", "font3", "pictures", "songs",
                                      "documents", "text", "files"}));
}

// Can run only after the last line, when it is certain what has not been given. A missing section
// has no line to point at and gets 0.
void ManifestReader::Finish() {
  for (int i = 0; i < 3; ++i) {
    const FontSource& f = m_.fonts[static_cast<size_t>(i)];
    std::string section = "[font" + std::to_string(i + 1) + "]";
    if (!f.given)
      problems_.push_back({m_.name, 0,
                           "no " + section +
                               " section: the reader draws all text with three "
                               "fonts (file = TTF/OTF, size = PX, colour = RRGGBB)",
                           false});
    else if (f.fileLine == 0)
      Problem(f.line, section + " names no file (file = TTF/OTF)");
  }
  if (m_.title.empty()) {
    std::error_code ec;
    fs::path folder = fs::absolute(m_.folder, ec).lexically_normal();
    // For the folder "." the normalised path ends in a slash, as in "/work/mag/", whose filename
    // is empty; its parent "/work/mag" gives the title "mag".
    if (folder.filename().empty()) folder = folder.parent_path();
    m_.title = folder.filename().string();
  }
  for (int line : lines_.tooLong)
    Problem(line, "line longer than " + std::to_string(ini_max_line - 3) + " characters");
}

int Handle(void* user, const char* section, const char* name, const char* value) {
  // user is the ManifestReader passed to ini_parse_stream. A null value becomes "", since a
  // std::string must not be made from null.
  static_cast<ManifestReader*>(user)->Value(section, name, value ? value : "");
  return 1;  // faults are collected as problems, never as libinih's error
}

}  // namespace

uint64_t SourceLimitBytes(SourceKind kind) {
  switch (kind) {
    case SourceKind::kPicture:
    case SourceKind::kLensMap:
      // Four bytes for each pixel of the largest picture, plus 32 MiB. The ull comes first so that
      // the whole product is worked out in 64 bits.
      return 4ull * kBtmMaxSide * kBtmMaxSide + (32u << 20);
    case SourceKind::kFont:
      return kFontFileLimitBytes;
    default:
      return kEntryLimitBytes;
  }
}

bool ReadSource(const Manifest& manifest, const EntrySource& entry, std::vector<uint8_t>* bytes,
                std::string* error) {
  // Takes the name as written, relative to the folder, and not the joined path in entry.file.
  return ReadFileInside(manifest.folder, entry.written, SourceLimitBytes(entry.kind), bytes, error);
}

bool ReadFontSource(const Manifest& manifest, const FontSource& font, std::vector<uint8_t>* bytes,
                    std::string* error) {
  const uint64_t limit = SourceLimitBytes(SourceKind::kFont);
  // A system font lies outside the source folder, so it is read by its full path, under the same
  // limit.
  if (font.system) return ReadWholeFile(font.file, bytes, error, limit);
  return ReadFileInside(manifest.folder, font.written, limit, bytes, error);
}

// The file name must match exactly, case included, and the first match in the order of the walk is
// taken, /usr/share/fonts before /usr/local/share/fonts. A folder that does not exist sets ec, and
// the search moves on to the next.
bool FindSystemFont(const std::string& name, std::string* path) {
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec),
        end;
    for (; !ec && it != end; it.increment(ec)) {
      if (it->path().filename() == name && it->is_regular_file(ec)) {
        *path = it->path().string();
        return true;
      }
    }
  }
  return false;
}

// False means only that magazine.ini could not be read. After true the caller still has to look at
// the problems, where the faults in its contents are.
bool ReadManifest(const std::string& folder, Manifest* manifest,
                  std::vector<BuildProblem>* problems) {
  manifest->folder = folder;
  manifest->name = kManifestName;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileInside(folder, kManifestName, kManifestLimitBytes, &bytes, &error)) {
    std::error_code ec;
    // Separates a folder without the file, which gets the hint about `new`, from a file that is
    // there but cannot be read.
    bool missing = !fs::exists(fs::symlink_status(fs::path(folder) / kManifestName, ec));
    problems->push_back({kManifestName, 0,
                         missing ? "cannot be read: a source folder holds magazine.ini (vkmag-tool "
                                   "new DIR makes one)"
                                 : "cannot be read: " + error,
                         false});
    return false;
  }
  ParseManifest(folder, std::string(bytes.begin(), bytes.end()), manifest, problems);
  return true;
}

// Sets the folder and name itself, as files are resolved against the one and problems are filed
// under the other; text can thus be parsed without ReadManifest.
void ParseManifest(const std::string& folder, const std::string& text, Manifest* manifest,
                   std::vector<BuildProblem>* problems) {
  manifest->folder = folder;
  manifest->name = kManifestName;
  LineReader lines;
  lines.in.str(text);
  ManifestReader reader(manifest, problems, &lines);
  int bad = ini_parse_stream(ReadLine, &lines, Handle, &reader);
  // A positive result is the first line libinih could not parse. It reads on past such a line, so
  // the values after it still arrive, but only this one is reported.
  if (bad > 0)
    problems->push_back({kManifestName, bad,
                         "not a [section] or a 'key = value' line (a comment starts with ; or #)",
                         false});
  reader.Finish();
}
