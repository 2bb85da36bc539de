// One entry of a magazine made from its source file, as `vkmag-tool build` makes it: fonts
// from outline fonts, pictures from PNG, the lens map from a grey PNG, songs checked and
// stored, documents compiled from markup, the closing text from UTF-8.
//
// Failure modes: every function returns false when the entry cannot be made, with each
// fault added to `problems` naming the source file (and its line where there is one);
// warnings are added too but do not fail.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "assets/markup.h"
#include "magazine/build_manifest.h"

// The glyphs the cell cuts are left in font->cut: whether they matter depends on the
// documents, which are made later (with `fit = yes` the font is made at the largest size
// that fits every printable ASCII character instead).
bool CompileFontSource(const Manifest& manifest, int index, BuiltFont* font, int* sizeMade,
                       std::vector<BuildProblem>* problems);

// Pictures, the lens map, songs, the closing text and plain files: their bytes depend on
// their own file only.
bool CompileEntrySource(const Manifest& manifest, const EntrySource& entry,
                        std::vector<uint8_t>* out, std::vector<BuildProblem>* problems);

// A document needs the fonts' advances (for links around text) and the names and sizes of
// the rest of the magazine, so that a picture, document or song it names is there.
bool CompileDocumentSource(const Manifest& manifest, const EntrySource& entry,
                           const FontWidths& fonts, const MarkupMagazine& magazine,
                           std::vector<uint8_t>* out, std::vector<BuildProblem>* problems);

// The page numbers a document's source gives its pages (its @page lines, read as the markup
// compiler reads them); false when they cannot be told (the source cannot be read, or is
// written @raw).
bool DocumentPages(const Manifest& manifest, const EntrySource& entry, std::set<int>* pages);

// Lines that run off the page on the right in the same font, in two places or more, are told
// as one problem of the font at its size, with the places ("[font3] at 30 px: 6 lines run
// off the page on the right (docs/a.txt:7, ...)"): the size is the cause to fix first.
void FoldFontOverflows(const Manifest& manifest, const std::array<int, 3>& sizesMade,
                       std::vector<BuildProblem>* problems);

// The path of a source file as an author reads it: relative to the source folder.
std::string SourcePath(const Manifest& manifest, const std::string& file);
