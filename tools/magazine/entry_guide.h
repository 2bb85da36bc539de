// What every entry the reader asks for by itself is for, for authors: its kind, its size,
// where it shows and the manifest section that makes it. One table serves `check` (the fix
// for a missing or wrong entry), `new` (the template's placeholder art) and the guide
// (docs/making-a-magazine.md, whose table a test compares with this one).
#pragma once

#include <string>
#include <vector>

struct EntryGuide {
  std::string name;
  std::string kind;           // "picture", "keyed picture", "song", "font", ...
  std::string size;           // "640x480", "any", "51,200 bytes"
  std::string purpose;        // where it shows or what it does
  std::string section;        // the manifest section: "pictures", "songs", "font1", ...
  int width = 0, height = 0;  // the template's placeholder size, for pictures
  bool keyed = false;
};

// In the order the reader meets them: the start-up's fonts, the intro, the main screen,
// the documents, the end.
const std::vector<EntryGuide>& EntryGuides();
// The row of `name` (case ignored), or null for an entry the reader never asks for.
const EntryGuide* FindEntryGuide(const std::string& name);
// "add 'bgrnd.btm = PNG' to [pictures]: the main screen's background (picture, 640x480); see
// docs/making-a-magazine.md, "Every entry the reader asks for"".
std::string EntryFix(const EntryGuide& guide);

// A line of `check` with what to do about it: a problem with an entry the reader asks for
// by itself gets the entry's kind, size and purpose and where the guide tells more.
// Other problems come back as they are.
std::string ExplainCheckProblem(const std::string& problem);

// The guide's table of entries, in Markdown: a row for each entry.
std::string EntryTableMarkdown();

constexpr char kGuidePath[] = "docs/making-a-magazine.md";
// Where one of vkmag's documents (a file name of docs/) is for this copy of the toolkit: the
// install tree's doc folder beside the program's, or the source tree the build folder sits
// in; "docs/NAME" when neither has it.
std::string DocPath(const std::string& name);
// The guide's sections that messages send an author to; each is a "## " heading of the
// guide (a test reads them there). Messages name them only through GuideSee.
enum class GuideSection { kEntries, kPictures, kFonts, kDocuments, kSourceFolder, kCount };
extern const char* const kGuideSectionTitles[static_cast<int>(GuideSection::kCount)];
// "see docs/making-a-magazine.md, "Fonts"".
std::string GuideSee(GuideSection section);
