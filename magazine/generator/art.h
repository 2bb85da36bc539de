// The sample magazine's pictures, made from nothing but code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Entry = std::pair<std::string, std::vector<uint8_t>>;
using Entries = std::vector<Entry>;

// Where the DejaVu fonts are (fonts-dejavu-core).
struct ArtFonts {
  std::string sans, sansBold, serif, serifItalic, condensedBold;
};

// bgrnd.btm, the six highlights, the three pointers and the 15 corner frames.
void MakeMainScreen(const ArtFonts& fonts, Entries* out);
// cov00.btm to cov09.btm and endcov.btm.
void MakeCovers(const ArtFonts& fonts, Entries* out);
// balls.btm and glass.gry.
void MakeLens(Entries* out);
// The pictures the articles show.
void MakeArticlePictures(const ArtFonts& fonts, Entries* out);
