/*
 * Turns a BuildState into text and back, and computes the digests kept in it. BuildStateText
 * writes a header and then one line of space-separated words per item; ParseBuildState hands each
 * line to ParseLine, which picks the field by the first word, and stops at the first line that
 * does not fit. Writer and parser must agree on words and their order, so change them together.
 */
#include "magazine/build_state.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "archive/archive_writer.h"
#include "base/integer.h"
#include "files/input_file.h"

namespace {

// Compared as a whole line, so changing it makes every state file written with the former text be
// refused.
constexpr char kStateHeader[] = "vkmag-build 2";

// Only lower-case digits pass: a hash with "A" in it is refused.
bool IsHash(const std::string& s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool IsEntryName(const std::string& s) {
  return CheckArchiveName(s).empty();
}

// Parsed as a signed number, so sizes above INT64_MAX are refused; *size is set only on success.
bool IsSize(const std::string& s, uint64_t* size) {
  int64_t v = 0;
  if (!ParseInteger(s, IntegerForm::kDigits, int64_t{0}, INT64_MAX, &v)) return false;
  *size = static_cast<uint64_t>(v);
  return true;
}

// "NAME SOURCE SIZE HASH" after the line's first word.
bool ParseKept(std::istringstream& words, std::map<std::string, BuildState::Kept>* into,
               bool (*nameOk)(const std::string&)) {
  std::string name, source, size, hash, more;
  BuildState::Kept k;
  // A missing word and a surplus one both fail the line.
  if (!(words >> name >> source >> size >> hash) || (words >> more)) return false;
  if (!nameOk(name) || !IsHash(source) || !IsHash(hash) || !IsSize(size, &k.bytes.size))
    return false;
  k.source = source;
  k.bytes.hash = hash;
  // emplace does not replace, so a second line with the same name yields false and the whole state
  // is refused.
  return into->emplace(name, k).second;
}

bool IsCutName(const std::string& s) {
  return s == "font1" || s == "font2" || s == "font3";
}

bool ParseLine(const std::string& line, BuildState* s) {
  std::istringstream words(line);
  std::string what, a, b, more;
  // A blank line has no first word and is accepted.
  if (!(words >> what)) return true;
  if (what == "entry") return ParseKept(words, &s->entries, IsEntryName);
  if (what == "cut") return ParseKept(words, &s->cuts, IsCutName);
  // The comma expression stores the value and yields true, so the field changes only after every
  // check before it has passed. Unlike a repeated entry, a repeated output line is accepted and
  // the last one wins.
  if (what == "output") return words >> a && !(words >> more) && IsHash(a) && (s->output = a, true);
  if (what == "checked" || what == "form") {
    if (!(words >> a) || (words >> more)) return false;
    if (what == "checked") return (a == "yes" || a == "no") && (s->checked = a == "yes", true);
    return (a == "loose" || a == "archive") && (s->loose = a == "loose", true);
  }
  FileDigest d;
  if (what == "archive")
    return words >> a >> b && !(words >> more) && IsSize(a, &d.size) && IsHash(b) &&
           (d.hash = b, s->archive = d, true);
  if (what == "loose") {
    std::string name;
    return words >> name >> a >> b && !(words >> more) && IsEntryName(name) && IsSize(a, &d.size) &&
           IsHash(b) && (d.hash = b, s->written.emplace(name, d).second);
  }
  return false;
}

}  // namespace

FileDigest DigestOf(const std::vector<uint8_t>& bytes) {
  BuildHasher h;
  h.Stream(bytes.data(), bytes.size());
  return {bytes.size(), h.Hex()};
}

bool DigestFileInside(const std::string& folder, const std::string& name, FileDigest* digest) {
  BuildHasher h;
  std::string error;
  uint64_t size = 0;
  // UINT64_MAX sets no practical size limit; *digest is left alone when the scan fails.
  if (!ScanFileInside(
          folder, name, UINT64_MAX, [&](const uint8_t* p, size_t n) { h.Stream(p, n); }, &size,
          &error))
    return false;
  *digest = {size, h.Hex()};
  return true;
}

bool ParseBuildState(const std::string& text, BuildState* state) {
  *state = {};
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kStateHeader) return false;
  // Lines are collected in a local state, so a bad line late in the text leaves the caller's state
  // empty rather than half filled.
  BuildState s;
  while (std::getline(in, line))
    if (!ParseLine(line, &s)) return false;
  *state = std::move(s);
  return true;
}

std::string BuildStateText(const BuildState& s) {
  std::string t = std::string(kStateHeader) + "\n";
  auto kept = [&](const char* what, const std::map<std::string, BuildState::Kept>& all) {
    for (const auto& [name, k] : all)
      t += std::string(what) + " " + name + " " + k.source + " " + std::to_string(k.bytes.size) +
           " " + k.bytes.hash + "\n";
  };
  kept("entry", s.entries);
  kept("cut", s.cuts);
  // With no hash the line is left out, because the parser would refuse "output" without a word
  // after it.
  if (!s.output.empty()) t += "output " + s.output + "\n";
  t += std::string("checked ") + (s.checked ? "yes" : "no") + "\n";
  t += std::string("form ") + (s.loose ? "loose" : "archive") + "\n";
  if (!s.archive.hash.empty())
    t += "archive " + std::to_string(s.archive.size) + " " + s.archive.hash + "\n";
  // The maps iterate in name order, so equal states give identical text.
  for (const auto& [name, d] : s.written)
    t += "loose " + name + " " + std::to_string(d.size) + " " + d.hash + "\n";
  return t;
}
