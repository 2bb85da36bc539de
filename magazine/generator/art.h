// The sample magazine's pictures, made from nothing but code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/png_io.h"

// A painted picture under its entry name; keyed pictures carry their coverage as alpha.
using Picture = std::pair<std::string, RgbaImage>;
using Pictures = std::vector<Picture>;

// Where the DejaVu fonts are (fonts-dejavu-core and fonts-dejavu-extra).
struct ArtFonts {
  std::string sans, sansBold, serif, serifItalic, condensedBold;
};

// bgrnd.btm, the six highlights, the three pointers and the 15 corner frames.
void MakeMainScreen(const ArtFonts& fonts, Pictures* out);
// cov00.btm to cov09.btm and endcov.btm.
void MakeCovers(const ArtFonts& fonts, Pictures* out);
// balls.btm, and glass.gry as a grey picture (each grey level one byte of the map).
void MakeLens(Pictures* out);
// The pictures the articles show.
void MakeArticlePictures(const ArtFonts& fonts, Pictures* out);
