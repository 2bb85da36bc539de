// The template source folder of `vkmag-tool new DIR`: a manifest, placeholder art at the
// sizes the reader expects (each picture labelled with its entry and its purpose), five
// short songs, four documents and a closing text. It builds into a magazine that opens
// and passes `check` at once; every file says what it is for (pictures in their own
// pixels, text files in comments, README.txt for the whole folder).
//
// Failure modes: false with `error` set when DIR exists and is not empty (nothing of an
// author's is ever overwritten), when no outline font is installed for the placeholder
// labels, or when a file cannot be written.
#pragma once

#include <string>

bool WriteMagazineTemplate(const std::string& dir, std::string* error);
