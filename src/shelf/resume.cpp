/*
 * Stores the reading place of each magazine as one settings line in a fixed set of numbered slots,
 * and finds it again by content hash. A value holds the hash, a stamp, the current document with
 * its page, and then the history. The stamp is a counter, not a time: each new line gets one more
 * than the highest found, so the lowest marks the magazine left longest ago. ResumeLine only
 * builds the line, and storing it is up to the caller.
 */
#include "shelf/resume.h"

#include <cstdint>
#include <cstdio>

#include "base/ascii.h"
#include "base/integer.h"
#include "base/names.h"
#include "base/words.h"

namespace {

// Slots count from 0 but keys from 1, always with two digits: slot 0 is "m01" and slot 9 is "m10".
std::string SlotKey(int slot) {
  const int n = slot + 1;
  return std::string("m") + static_cast<char>('0' + n / 10 % 10) + static_cast<char>('0' + n % 10);
}

int SlotOf(const std::string& key) {
  for (int i = 0; i < kResumeSlots; ++i)
    if (EqualsIgnoringCase(key, SlotKey(i))) return i;
  return -1;
}

// Spaces separate the words of a value and a colon separates name from page, so a name containing
// either could not be read back.
bool NameWritable(const std::string& name) {
  if (name.empty() || name.size() > kNameLength) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == ':' || c >= 0x7F) return false;
  return true;
}

// Splits at the last colon; in "a:b:3" the name would be "a:b", which is then refused for its
// colon. The name may be overwritten even when the result is false.
bool ParsePlace(const std::string& word, std::string* name, int32_t* page) {
  const size_t colon = word.rfind(':');
  if (colon == std::string::npos) return false;
  *name = word.substr(0, colon);
  int64_t n = 0;
  if (!NameWritable(*name) || !ParseInteger(word.substr(colon + 1), IntegerForm::kDigits,
                                            int64_t{1}, int64_t{INT32_MAX}, &n))
    return false;
  *page = static_cast<int32_t>(n);
  return true;
}

// Upper-case digits are refused, since hashes are compared exactly.
bool IsHash(const std::string& s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

struct Slot {
  bool used = false;
  std::string hash;
  uint64_t stamp = 0;
};

}  // namespace

std::string FormatResumeValue(const std::string& hash, uint64_t stamp, const ResumePlace& place) {
  std::string v =
      hash + " " + std::to_string(stamp) + " " + place.document + ":" + std::to_string(place.page);
  for (const auto& [name, page] : place.history) v += " " + name + ":" + std::to_string(page);
  return v;
}

// The place is set only on success, but the hash and stamp may already be changed when a later
// word fails.
bool ParseResumeValue(const std::string& value, std::string* hash, uint64_t* stamp,
                      ResumePlace* place) {
  const std::vector<std::string> words = AsciiWords(value);
  if (words.size() < 3 || !IsHash(words[0])) return false;
  *hash = words[0];
  int64_t n = 0;
  if (!ParseInteger(words[1], IntegerForm::kDigits, int64_t{0}, INT64_MAX, &n)) return false;
  *stamp = static_cast<uint64_t>(n);
  ResumePlace p;
  if (!ParsePlace(words[2], &p.document, &p.page)) return false;
  for (size_t i = 3; i < words.size(); ++i) {
    std::pair<std::string, int32_t> entry;
    if (!ParsePlace(words[i], &entry.first, &entry.second)) return false;
    // Entries past the limit are dropped, yet they must still parse or the whole value is refused.
    if (static_cast<int>(p.history.size()) < kResumeHistoryKept) p.history.push_back(entry);
  }
  *place = std::move(p);
  return true;
}

bool FindResumePlace(const std::vector<SettingLine>& settings, const std::string& hash,
                     ResumePlace* place) {
  bool found = false;
  uint64_t best = 0;
  for (const SettingLine& line : settings) {
    if (!EqualsIgnoringCase(line.section, kResumeSection) || SlotOf(line.key) < 0) continue;
    std::string h;
    uint64_t stamp = 0;
    ResumePlace p;
    if (!ParseResumeValue(line.value, &h, &stamp, &p) || h != hash) continue;
    // The found flag is needed because 0 is a valid stamp. On equal stamps the later line wins.
    if (!found || stamp >= best) {
      *place = std::move(p);
      best = stamp;
      found = true;
    }
  }
  return found;
}

bool ResumeLine(const std::vector<SettingLine>& settings, const std::string& hash,
                const ResumePlace& place, SettingLine* line) {
  if (!IsHash(hash) || !NameWritable(place.document) || place.page < 1) return false;
  ResumePlace kept = place;
  kept.history.clear();
  // Keeps the newest end of the history: if the limit were 8, 10 entries would start from index 2.
  // Dropped entries are not checked, so a bad name among them does no harm.
  const size_t from = place.history.size() > static_cast<size_t>(kResumeHistoryKept)
                          ? place.history.size() - kResumeHistoryKept
                          : 0;
  for (size_t i = from; i < place.history.size(); ++i) {
    if (!NameWritable(place.history[i].first) || place.history[i].second < 1) return false;
    kept.history.push_back(place.history[i]);
  }

  Slot slots[kResumeSlots];
  uint64_t newest = 0;
  for (const SettingLine& l : settings) {
    const int slot = SlotOf(l.key);
    if (!EqualsIgnoringCase(l.section, kResumeSection) || slot < 0) continue;
    Slot s;
    ResumePlace ignored;
    // A value that does not parse leaves its slot as it was, normally free for reuse.
    if (!ParseResumeValue(l.value, &s.hash, &s.stamp, &ignored)) continue;
    s.used = true;
    slots[slot] = s;  // a key given twice: the last one is what the reader sees
    if (s.stamp > newest) newest = s.stamp;
  }
  // The slot this magazine already has, else an empty one, else the one left longest ago.
  int chosen = -1;
  for (int i = 0; i < kResumeSlots && chosen < 0; ++i)
    if (slots[i].used && slots[i].hash == hash) chosen = i;
  for (int i = 0; i < kResumeSlots && chosen < 0; ++i)
    if (!slots[i].used) chosen = i;
  if (chosen < 0) {
    chosen = 0;
    // Reached only with every slot used, so all stamps compared are real ones. With stamps 4, 9
    // and 7 the slot holding 4 is replaced and the new line gets 10; on a tie the lowest slot
    // goes.
    for (int i = 1; i < kResumeSlots; ++i)
      if (slots[i].stamp < slots[chosen].stamp) chosen = i;
  }
  line->line = 0;
  line->section = kResumeSection;
  line->key = SlotKey(chosen);
  line->value = FormatResumeValue(hash, newest + 1, kept);
  return true;
}
