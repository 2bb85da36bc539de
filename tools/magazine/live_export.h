// The live edition of a magazine: the reader itself in a web page. A folder that any static
// web server can serve as it is: the page, its script and style, the reader compiled to
// WebAssembly, and the magazine (its archive as it is, and its loose files under data/,
// listed in magazine/files.txt for the page to fetch). Optionally one self-contained HTML
// file holding all of it, which works when opened from the disk (file://) too.
//
// The page's files come from a web build (make web: build-web/site/); WebBuildFolder finds one.
// Everything is written through files/output_file.h, as the static edition is.
//
// Failure modes: false with `error` set when the web build lacks a file, a magazine file
// cannot be read, or a file cannot be written; the files written before stay.
#pragma once

#include <string>

#include "magazine/magazine_source.h"

struct LiveExportOptions {
  std::string magazinePath;  // as given to the command: a folder or an archive file
  std::string webBuild;      // the folder with index.html, vkmag.js, vkmag.wasm ...
  std::string outDir;        // the live edition's folder
  std::string singleFile;    // when not empty, also this one self-contained HTML file
  std::string title;         // the page's title before the reader names it
};

bool ExportLiveEdition(MagazineSource& magazine, const LiveExportOptions& options,
                       std::string* error);

// The folder to take the page from: `given` when not empty, else $VKMAG_WEB_BUILD, else
// build-web/ beside the folder the toolkit runs from; of a web build, the site it made
// (build-web/site/). "" when none holds the page and vkmag.wasm.
std::string WebBuildFolder(const std::string& given);
