// The layout of a rendered screen drawn over it, for an author placing things: the page's
// text area and its line grid (numbered as the page's lines), each picture's bounds with its
// name, and each link's rectangle with where it leads.
//
// Failure modes: false with `error` when the label font (DejaVu Sans) is not installed.
#pragma once

#include <string>

#include "magazine/page_render.h"

bool DrawLayoutOverlay(const RenderedScreen& screen, bool page, RgbaImage* image,
                       std::string* error);
