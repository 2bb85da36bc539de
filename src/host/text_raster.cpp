/*
 * Decodes UTF-8 one code point at a time, has FreeType render each glyph to 8-bit coverage, and
 * mixes the text colour into the RGB565 picture by that coverage. Load has to succeed first: it
 * leaves an open face in face_, which Draw and Measure share, and without one both give 0. Measure
 * runs the same loop as Draw with no pixels, so measured and drawn widths agree.
 */
#include "host/text_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/rgb565.h"

namespace {

// Debian's fonts-dejavu-core, then any TTF under the system's font folder.
const char* const kFontCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

std::vector<std::string> FontPaths() {
  std::vector<std::string> paths(std::begin(kFontCandidates), std::end(kFontCandidates));
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/fonts", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".ttf") paths.push_back(it->path().string());
    // Ends the walk once 65 paths are held, so a large font folder can't hold up loading.
    if (paths.size() > 64) break;
  }
  return paths;
}

// One code point from `s` at `*i` (moved past it); '?' for a byte that starts none.
uint32_t NextCodePoint(const std::string& s, size_t* i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b = byte(*i);
  // The lead byte's high bits give the number of continuation bytes: 0xE2 >> 4 is 14, so two
  // follow.
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || *i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
    ++*i;
    return '?';
  }
  // For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9.
  uint32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    const uint8_t c = byte(*i + static_cast<size_t>(k));
    if ((c >> 6) != 2) {
      // Steps over the lead byte alone, so the byte that broke the sequence is decoded afresh.
      ++*i;
      return '?';
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  *i += static_cast<size_t>(extra) + 1;
  return cp < 32 ? '?' : cp;
}

// Alpha runs from 0 (keeps `under`) to 255 (gives `over`); mixing 100 and 200 at 51 gives 120.
uint16_t Blend(uint16_t under, uint16_t over, unsigned alpha) {
  uint8_t r0, g0, b0, r1, g1, b1;
  Expand565(under, &r0, &g0, &b0);
  Expand565(over, &r1, &g1, &b1);
  auto mix = [alpha](unsigned a, unsigned b) {
    return static_cast<uint8_t>((a * (255 - alpha) + b * alpha) / 255);
  };
  return Rgb565(mix(r0, r1), mix(g0, g1), mix(b0, b1));
}

}  // namespace

struct TextRaster::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    // The face goes first, because closing the library also destroys its faces.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

TextRaster::TextRaster() = default;
TextRaster::~TextRaster() = default;

bool TextRaster::Load(int pixelSize) {
  auto face = std::make_unique<Face>();
  if (FT_Init_FreeType(&face->library) != 0) return false;
  for (const std::string& path : FontPaths()) {
    if (FT_New_Face(face->library, path.c_str(), 0, &face->face) != 0) {
      face->face = nullptr;
      continue;
    }
    if (FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelSize)) == 0) {
      // Handed over only on success, so a failed Load keeps the earlier face.
      face_ = std::move(face);
      return true;
    }
    FT_Done_Face(face->face);
    // Cleared so that ~Face doesn't release it a second time.
    face->face = nullptr;
  }
  return false;
}

bool TextRaster::Loaded() const {
  return face_ != nullptr;
}

int TextRaster::Draw(const RgbPicture& picture, int x, int baseline, const std::string& utf8,
                     uint16_t colour, int maxWidth) {
  if (!face_) return 0;
  FT_Face face = face_->face;
  int pen = 0;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = NextCodePoint(utf8, &i);
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    // Advances are in 1/64 pixel: 640 becomes 10.
    const int advance = static_cast<int>(g->advance.x >> 6);
    // A glyph that doesn't fit is dropped whole, and the text ends there.
    if (pen + advance > maxWidth) break;
    const FT_Bitmap& bm = g->bitmap;
    const int left = x + pen + g->bitmap_left, top = baseline - g->bitmap_top;
    if (picture.pixels && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      for (unsigned row = 0; row < bm.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= picture.height) continue;
        for (unsigned col = 0; col < bm.width; ++col) {
          const int px = left + static_cast<int>(col);
          // Ink may reach past a glyph's advance, so the width limit is checked per pixel too.
          if (px < 0 || px >= picture.width || px >= x + maxWidth) continue;
          const unsigned a = bm.buffer[static_cast<long>(row) * bm.pitch + col];
          if (a == 0) continue;
          uint16_t& dst = picture.pixels[static_cast<size_t>(y) * picture.pitch_px + px];
          dst = Blend(dst, colour, a);
        }
      }
    }
    pen += advance;
  }
  return pen;
}

int TextRaster::Measure(const std::string& utf8) {
  return Draw(RgbPicture{nullptr, 0, 0, 0}, 0, 0, utf8, 0, 1 << 30);
}
