// A magazine folder of loose files built by the test, served through a real CResource in
// directory mode, and a plain reference drawing to compare the pictures against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "pages/docview.h"
#include "resource/resource.h"
#include "video/btm.h"
#include "vka_builder.h"

namespace pagestest {

// The fonts of the tests: pixel values tell font, glyph and cell position apart, and never 0.
inline uint16_t FontPixel(int font, int glyph, int row, int column) {
  return static_cast<uint16_t>((font << 14) | ((glyph & 0xFF) << 6) | ((row * 10 + column) % 64));
}

struct TestFont {
  int number = 1;
  int glyphs = 256;
  std::vector<uint8_t> widths;  // one advance per glyph the table holds

  // The advance the reader must use: the table's byte, 0 past the table.
  int Advance(uint8_t glyph) const { return glyph < widths.size() ? widths[glyph] : 0; }
};

// Loose files under data/ of a throw-away folder.
class MagazineFolder {
 public:
  std::string Path() const { return folder_.str(); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    folder_.Write("data/" + name, bytes);
  }
  ArchiveFolder& Folder() { return folder_; }

 private:
  ArchiveFolder folder_;
};

// The number of holders of an entry in the cache, 0 when it is not cached.
inline int References(const CResource& res, const char* name) {
  for (const CacheNode* n = res.CacheHead(); n; n = n->next) {
    if (ResourceNamesMatch(n->name, name)) return n->referenceCount;
  }
  return 0;
}

// A picture drawn the plain way: one pixel at a time, each checked against the bounds.
struct RefPicture {
  int width, height;
  std::vector<uint16_t> pixels;
  RefPicture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}

  void Set(int64_t x, int64_t y, uint16_t value) {
    if (x >= 0 && x < width && y >= 0 && y < height) pixels[y * width + x] = value;
  }
  // Draws the glyph cell at (x, row) and returns the pen's new column.
  int64_t Glyph(const TestFont& font, int64_t x, int64_t row, uint8_t glyph) {
    if (glyph < font.glyphs) {
      for (int r = 0; r < 13; ++r) {
        for (int c = 0; c < 10; ++c) Set(x + c, row + r, FontPixel(font.number, glyph, r, c));
      }
    }
    return x + font.Advance(glyph);
  }
  int64_t Text(const TestFont& font, int64_t x, int64_t row, const std::string& text) {
    for (unsigned char c : text) x = Glyph(font, x, row, static_cast<uint8_t>(c - 32));
    return x;
  }
  void Picture(int64_t x, int64_t y, int w, int h, const std::vector<uint16_t>& px, bool keyed) {
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        const uint16_t v = px[r * w + c];
        if (!keyed || v != 0) Set(x + c, y + r, v);
      }
    }
  }
};

// Compares a BTM block with the reference: header and every pixel.
inline ::testing::AssertionResult SamePicture(const uint8_t* block, const RefPicture& ref) {
  if (BtmWidth(block) != ref.width || BtmHeight(block) != ref.height) {
    return ::testing::AssertionFailure() << "header " << BtmWidth(block) << "x" << BtmHeight(block);
  }
  const uint16_t* px = BtmPixels(block);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < ref.height; ++y) {
    for (int x = 0; x < ref.width; ++x) {
      const uint16_t got = px[y * ref.width + x], want = ref.pixels[y * ref.width + x];
      if (got != want && wrong++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): got " +
                std::to_string(got) + ", want " + std::to_string(want);
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels differ, first at " << first;
}

// Three fonts written to the folder and loaded by a CDocView over a directory-mode CResource.
class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts[0] = {1, 256, Widths([](int g) { return 6 + g % 5; }, 256)};
    fonts[1] = {2, 256, Widths([](int g) { return 9; }, 256)};
    fonts[2] = {3, 256, Widths([](int g) { return 8 + g % 3; }, 256)};
  }
  // The reader keeps its fonts and last document to the end of the run; the tests give
  // them back so that a leak checker sees nothing left.
  void TearDown() override {
    if (view.Title()) res.Release(view.DocumentName());
    view.ReleaseFonts();
  }
  template <typename Fn>
  static std::vector<uint8_t> Widths(Fn fn, int n) {
    std::vector<uint8_t> w(n);
    for (int g = 0; g < n; ++g) w[g] = static_cast<uint8_t>(fn(g));
    return w;
  }
  // Writes the fonts as they stand now as loose files, opens the folder (through an archive
  // of `archive` when one is given) and loads the fonts.
  void Start(const std::vector<ArchiveInput>& archive = {}) {
    for (const TestFont& f : fonts) {
      const std::string base = "font" + std::to_string(f.number);
      folder.Write(base + ".vkf", vka::GlyphSheet(f.glyphs, [&](int g, int r, int c) {
                     return FontPixel(f.number, g, r, c);
                   }));
      folder.Write(base + ".vks", f.widths);
    }
    res.SetFolder(folder.Path());
    if (archive.empty()) {
      ASSERT_EQ(res.Open(nullptr), 1);
    } else {
      folder.Folder().WriteArchive("vk_nerol.dat", archive);
      ASSERT_EQ(res.Open("vk_nerol.dat"), 1);
      ASSERT_FALSE(res.InDirectoryMode());
    }
    ASSERT_EQ(view.LoadFonts(res), 1);
  }
  void WriteDoc(const std::string& name, const vka::Document& doc) {
    folder.Write(name, vka::Build(doc));
  }
  static vka::Document OnePage(const std::string& text, const std::string& title = "T") {
    vka::Document d;
    d.title = title;
    d.pages.push_back({1, text, {}, {}});
    return d;
  }
  // The page canvas of a text laid out from the top, one line per string, in one font.
  RefPicture PageOf(const TestFont& font, const std::vector<std::string>& lines) const {
    RefPicture ref(640, 320);
    for (size_t i = 0; i < lines.size(); ++i)
      ref.Text(font, 50, 5 + 13 * static_cast<int64_t>(i), lines[i]);
    return ref;
  }

  MagazineFolder folder;
  TestFont fonts[3];
  CResource res;
  CDocView view;
};

}  // namespace pagestest
