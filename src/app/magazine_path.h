// The magazine the user named, checked before anything starts (the sound set-up screen, the
// window), so a wrong path is one clear line and not a missing entry later on.
//
// A magazine is a folder that holds vk_nerol.dat or data/ (any case of "data"), or both;
// naming its vk_nerol.dat is the same as naming the folder. A damaged or unreadable archive
// beside a data/ folder is let through: the reader falls back to data/, as on DOS.
#pragma once

#include <string>

// `given` is the path as typed ("" = the current folder). Returns true with `*dir` the
// folder to read ("" for the current one). Returns false with `*error` one line, naming the
// path and what is missing or unreadable (no "vkmag: " prefix, no newline).
bool CheckMagazinePath(const std::string& given, std::string* dir, std::string* error);

// The sample magazine installed with the reader (found from the program's own folder), or ""
// when this reader was not installed with one.
std::string InstalledSampleFolder();
