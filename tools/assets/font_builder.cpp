/*
 * Renders the 256 characters of a code page from an outline font into fixed cells of 16-bit pixels
 * with a table of advances, and draws a picture of the result. BuildFont does the rendering: it
 * loads a glyph through FreeType, collects its coverage in a cell-sized array, notes ink that
 * falls outside, then colours the cell. The size search repeats BuildFont at smaller and smaller
 * sizes and looks only at the list of cut glyphs, and the describing functions turn that list and
 * the search results into text. FontPreview works from the finished sheet and widths alone and
 * needs no FreeType.
 */
#include "assets/font_builder.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <memory>

#include "base/byte_reader.h"
#include "cli/cp437_text.h"
#include "files/whole_file.h"

namespace {
// Frees the library on every return path of BuildFont; the handle stays null when FreeType could
// not start.
struct FtLibrary {
  FT_Library lib = nullptr;
  ~FtLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};
struct FtFace {
  FT_Face face = nullptr;
  ~FtFace() {
    if (face) FT_Done_Face(face);
  }
};

// Blends in 8-bit channels: alpha 0 gives `from`, 255 gives `to`. A channel going from 8 to 255 at
// alpha 72 becomes 8 + 247 * 72 / 255 = 77.
uint16_t Mix(uint16_t from, uint16_t to, int alpha) {
  uint8_t r0, g0, b0, r1, g1, b1;
  Expand565(from, &r0, &g0, &b0);
  Expand565(to, &r1, &g1, &b1);
  auto lerp = [alpha](int a, int b) { return static_cast<uint8_t>(a + (b - a) * alpha / 255); };
  return Rgb565(lerp(r0, r1), lerp(g0, g1), lerp(b0, b1));
}

// Codes that the page layout reads as controls, and the end-of-text byte, never show.
bool IsBlankCode(uint8_t code) {
  return code == 0 || (code >= 2 && code <= 5) || code == 0x0D || code == 0xFF;
}
}  // namespace

// Loads and renders one glyph, unless its outline reaches far beyond any size it could have
// at `sizePx` (a damaged or hostile font): FreeType would render the whole of it, and a
// glyph 30,000 pixels square costs a gigabyte before a single pixel of it could be used.
bool LoadGlyphWithinReason(FT_Face face, FT_UInt index, int sizePx) {
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Outline coordinates are in 1/64 pixel, hence the shift. At 11 px the limit is 16 * 11 = 176
    // pixels, or 11264 units, for the extent as well as for the distance from the origin.
    const FT_Pos limit = static_cast<FT_Pos>(16 * sizePx) << 6;
    if (box.xMax - box.xMin > limit || box.yMax - box.yMin > limit || box.xMin < -limit ||
        box.yMax > limit || box.xMax > limit || box.yMin < -limit)
      return false;
  }
  return FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) == 0;
}

bool BuildFont(const std::string& ttfPath, const FontLook& look, BuiltFont* font,
               std::string* error) {
  FtLibrary ft;
  if (FT_Init_FreeType(&ft.lib)) return *error = "FreeType cannot start", false;
  // Read here, bounded, so that FreeType never opens a pipe or a device.
  std::vector<uint8_t> ttf;
  if (!ReadWholeFile(ttfPath, &ttf, error, kFontFileLimitBytes)) return false;
  // Must be declared after `ft` and `ttf`: locals are destroyed in reverse order, and FreeType
  // needs both the library and the font bytes, which it does not copy, until the face is closed.
  FtFace face;
  if (FT_New_Memory_Face(ft.lib, ttf.data(), static_cast<FT_Long>(ttf.size()), 0, &face.face))
    return *error = ttfPath + ": not a font FreeType can read", false;
  if (look.sizePx < 4 || look.sizePx > 40 || FT_Set_Pixel_Sizes(face.face, 0, look.sizePx))
    return *error = "size " + std::to_string(look.sizePx) + " px refused", false;

  int baseline = look.baseline;
  // The ascender is in 1/64 pixel, and adding 32 before the shift rounds to the nearest pixel: 650
  // becomes 682 >> 6 = 10.
  if (baseline < 0) baseline = static_cast<int>((face.face->size->metrics.ascender + 32) >> 6);
  baseline = std::clamp(baseline, 1, kCellHeight - 1);
  // The advance of blank codes and of glyphs that are lacking or fail to load: 3 pixels at 11 px.
  int spaceAdvance = std::max(1, look.sizePx / 3);

  font->sheet.assign(kGlyphSheetBytes, 0);
  font->widths.assign(kCellCount, 0);
  font->cut.clear();
  font->lacking.clear();
  for (int g = 0; g < kCellCount; ++g) {
    // The inverse of CellIndex. The cast wraps, so cell 0 is code 32, cell 223 is code 255 and
    // cell 224 is code 0.
    uint8_t code = static_cast<uint8_t>(g + 32);
    int coverage[kCellHeight][kCellWidth] = {};
    int advance = spaceAdvance;
    if (!IsBlankCode(code)) {
      char32_t c = GlyphCharacter(code);
      FT_UInt index = FT_Get_Char_Index(face.face, c);
      if (index == 0) font->lacking.push_back(code);
      if (index != 0 && LoadGlyphWithinReason(face.face, index, look.sizePx)) {
        // FreeType reuses this slot for the next glyph of the face, so all that is needed from it
        // is copied out within this pass of the loop.
        FT_GlyphSlot slot = face.face->glyph;
        advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bm = slot->bitmap;
        // A glyph that reaches left of its origin is moved right to column 0 instead of losing
        // ink, which is why CutGlyph has no left edge.
        int left = std::max(0, slot->bitmap_left);
        int top = baseline - slot->bitmap_top;
        CutGlyph cut{code, false, false, false, 0};
        for (unsigned row = 0; row < bm.rows; ++row)
          for (unsigned col = 0; col < bm.width; ++col) {
            int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
            // One byte a pixel holds for grey bitmaps. A mono bitmap packs eight pixels in a byte,
            // highest bit first, so column 10 is bit 5 of byte 1.
            int v = bm.buffer[static_cast<int>(row) * bm.pitch + static_cast<int>(col)];
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
              v = (bm.buffer[static_cast<int>(row) * bm.pitch + static_cast<int>(col / 8)] >>
                   (7 - col % 8)) &
                          1
                      ? 255
                      : 0;
            if (x < 0 || y < 0 || x >= kCellWidth || y >= kCellHeight) {
              // Ink below the threshold would not have been drawn anyway, so it is not counted as
              // lost. A pixel beyond a corner sets two edge flags but counts once.
              if (v >= look.threshold) {
                ++cut.pixels;
                cut.top |= y < 0;
                cut.bottom |= y >= kCellHeight;
                cut.right |= x >= kCellWidth;
              }
              continue;
            }
            coverage[y][x] = std::max(coverage[y][x], v);
          }
        if (cut.pixels > 0) font->cut.push_back(cut);
      }
    }
    // A width is stored in one byte, hence the clamp. Letter spacing applies to the space, code
    // 32, but not to the blank codes.
    advance = std::clamp(advance + (IsBlankCode(code) ? 0 : look.letterSpacing), 0, 255);
    font->widths[static_cast<size_t>(g)] = static_cast<uint8_t>(advance);
    // With an advance of 6, columns 6 to 9 keep the zeros that the sheet was filled with.
    int inkColumns = std::min(advance, kCellWidth);
    for (int y = 0; y < kCellHeight; ++y)
      for (int x = 0; x < inkColumns; ++x) {
        int a = coverage[y][x];
        // The shadow at a pixel is the coverage of its upper left neighbour, so row 0 and column 0
        // have none.
        int s = (look.shadow && x > 0 && y > 0) ? coverage[y - 1][x - 1] : 0;
        uint16_t v = 0;
        // Text goes over shadow. Its soft edges blend against the shadow colour where shadow lies
        // beneath them and against the matte elsewhere.
        if (a >= look.threshold) {
          v = Mix(look.shadow && s >= look.threshold ? look.shadowColour : look.matte, look.colour,
                  a);
        } else if (s >= look.threshold) {
          v = look.shadowColour;
        }
        // Black ink would equal the see-through value 0x0000, so it is stored as 1, the darkest
        // blue.
        if ((a >= look.threshold || s >= look.threshold) && v == 0) v = 1;
        PutU16(
            &font->sheet[(static_cast<size_t>(g) * kCellHeight * kCellWidth + y * kCellWidth + x) *
                         2],
            v);
      }
  }
  return true;
}

int LargestFittingSize(const std::string& ttfPath, const FontLook& look, bool asciiOnly) {
  // A lambda with a capture converts to std::function but not to bool, so this calls the other
  // overload and not itself.
  return LargestFittingSize(
      ttfPath, look, [asciiOnly](uint8_t code) { return !asciiOnly || (code > 32 && code < 127); });
}

int LargestFittingSize(const std::string& ttfPath, const FontLook& look,
                       const std::function<bool(uint8_t code)>& matters) {
  // Each step is a complete build that reads the font file again, and it keeps the other settings
  // of `look`, a fixed baseline included.
  for (int size = look.sizePx; size >= 4; --size) {
    FontLook trial = look;
    trial.sizePx = size;
    BuiltFont font;
    std::string error;
    if (!BuildFont(ttfPath, trial, &font, &error)) return 0;
    if (std::none_of(font.cut.begin(), font.cut.end(),
                     [&](const CutGlyph& c) { return matters(c.code); }))
      return size;
  }
  return 0;
}

std::string DescribeCutGlyphs(const std::vector<CutGlyph>& cut, size_t most) {
  std::string out;
  for (size_t i = 0; i < cut.size() && i < most; ++i) {
    const CutGlyph& c = cut[i];
    if (i) out += ", ";
    out += "'";
    AppendUtf8(&out, GlyphCharacter(c.code));
    out += "' (";
    std::string edges;
    // Edges are joined with a plus sign, so a glyph cut on two sides reads "(top+right)".
    for (auto [flag, name] : {std::pair{c.top, "top"}, {c.bottom, "bottom"}, {c.right, "right"}})
      if (flag) edges += std::string(edges.empty() ? "" : "+") + name;
    out += edges + ")";
  }
  if (cut.size() > most) out += " and " + std::to_string(cut.size() - most) + " more";
  return out;
}

std::string DescribeCutFont(const std::string& ttfPath, const FontLook& look,
                            const BuiltFont& font) {
  if (font.cut.empty()) return {};
  std::string out = "at " + std::to_string(look.sizePx) + " px the 10x13 cell cuts " +
                    std::to_string(font.cut.size()) +
                    (font.cut.size() == 1 ? " glyph: " : " glyphs: ") +
                    DescribeCutGlyphs(font.cut) + "; ";
  bool asciiCut = std::any_of(font.cut.begin(), font.cut.end(), IsAsciiCut);
  // When only other glyphs are cut, the present size already fits ASCII and one search is saved.
  int ascii = asciiCut ? LargestFittingSize(ttfPath, look, true) : look.sizePx;
  int all = LargestFittingSize(ttfPath, look, false);
  auto size = [](int px) { return px ? std::to_string(px) + " px" : std::string("no size"); };
  out += size(ascii) + " fits every ASCII character, " + size(all) + " every glyph";
  return out;
}

RgbaImage FontPreview(const std::vector<uint8_t>& sheet, const std::vector<uint8_t>& widths,
                      const std::string& sample, int scale) {
  const int pitchX = kCellWidth + 4, pitchY = kCellHeight + 4;
  int sampleWidth = 0;
  for (unsigned char c : sample) {
    size_t g = static_cast<size_t>(CellIndex(c));
    sampleWidth += g < widths.size() ? widths[g] : 0;
  }
  // drawCell does not check the canvas bounds, so the canvas must hold the grid and the sample
  // line. The last sample cell starts no later than column 4 + sampleWidth, and the extra cell
  // width leaves room for all its columns.
  int w = std::max(16 * pitchX + 4, sampleWidth + kCellWidth + 8);
  int h = 16 * pitchY + 4 + pitchY + 8;
  std::vector<uint16_t> canvas(static_cast<size_t>(w) * h, 0);
  auto drawCell = [&](int g, int x0, int y0) {
    // Zero pixels are copied too, so each sample glyph overwrites what the one before left past
    // its advance.
    for (int y = 0; y < kCellHeight; ++y)
      for (int x = 0; x < kCellWidth; ++x) {
        size_t at = (static_cast<size_t>(g) * kCellHeight * kCellWidth + y * kCellWidth + x) * 2;
        canvas[static_cast<size_t>(y0 + y) * w + x0 + x] =
            at + 1 < sheet.size() ? GetU16(&sheet[at]) : 0;
      }
  };
  for (int g = 0; g < kCellCount; ++g) drawCell(g, 4 + (g % 16) * pitchX, 4 + (g / 16) * pitchY);
  int pen = 4, row = 4 + 16 * pitchY + 4;
  for (unsigned char c : sample) {
    int g = CellIndex(c);
    drawCell(g, pen, row);
    pen += static_cast<size_t>(g) < widths.size() ? widths[static_cast<size_t>(g)] : 0;
  }
  RgbaImage small = Rgb565ToImage(canvas.data(), w, h, true);
  RgbaImage out(w * scale, h * scale);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const uint8_t* s = small.At(x / scale, y / scale);
      uint8_t* d = out.At(x, y);
      // Pixels that come out with alpha 0 show the grey ground, which tells them from dark ink.
      bool ground = s[3] == 0;
      d[0] = ground ? 48 : s[0];
      d[1] = ground ? 48 : s[1];
      d[2] = ground ? 56 : s[2];
      d[3] = 255;
    }
  // The bounds are drawn in the enlarged picture, between its pixels' blocks, so they
  // cover no pixel of a cell.
  auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= out.width || y >= out.height) return;
    uint8_t* d = out.At(x, y);
    d[0] = r, d[1] = g, d[2] = b;
  };
  for (int g = 0; g < kCellCount; ++g) {
    int x0 = (4 + (g % 16) * pitchX) * scale, y0 = (4 + (g / 16) * pitchY) * scale;
    int x1 = x0 + kCellWidth * scale, y1 = y0 + kCellHeight * scale;
    for (int x = x0 - 1; x <= x1; ++x) put(x, y0 - 1, 110, 110, 130), put(x, y1, 110, 110, 130);
    for (int y = y0 - 1; y <= y1; ++y) put(x0 - 1, y, 110, 110, 130), put(x1, y, 110, 110, 130);
    int advance = static_cast<size_t>(g) < widths.size() ? widths[static_cast<size_t>(g)] : 0;
    // The mark goes below the cell's frame, and only for an advance inside the cell; one of 10 or
    // more would fall on or past the right edge.
    if (advance > 0 && advance < kCellWidth)
      for (int y = y1 + 1; y <= y1 + scale; ++y) put(x0 + advance * scale, y, 230, 90, 60);
  }
  return out;
}
