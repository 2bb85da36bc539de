// A small magazine made by the tests: every entry the reader asks for, with pictures whose
// pixels are easy to predict, three fonts, a few documents and short songs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using MagazineFiles = std::map<std::string, Bytes>;

Bytes MakePicture(int width, int height, const std::function<uint16_t(int x, int y)>& pixel);
Bytes SolidPicture(int width, int height, uint16_t colour);

// Glyph g of font f: a cell pattern that is never all zero; advance 6 + (g % 3).
Bytes TestFontSheet(int font);
Bytes TestFontWidths(int font);

// Every entry of a complete magazine (songs included when `withSongs`).
MagazineFiles StandardMagazine(bool withSongs = true);

// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir(const std::string& prefix);
// Writes each entry as folder/data/<name>.
void WriteDataFolder(const MagazineFiles& files, const std::string& folder);
// Writes folder/vk_nerol.dat holding every entry (packed where that is smaller).
void WriteArchive(const MagazineFiles& files, const std::string& folder);
void WriteFile(const std::string& path, const Bytes& bytes);
// The whole file; empty when it cannot be read.
Bytes ReadFile(const std::string& path);
std::string ReadText(const std::string& path);
