// The address of the page around the reader. In a web page (host/web/) the page keeps the
// reading in its address and its history; elsewhere there is no page and these do nothing.
//
// Both directions use the same text: lines of "NAME<TAB>PAGE", the place first, then the
// reader's history oldest first. What the page asks starts with a line of its own: "open"
// (the place, as a link from where the reader is) or "restore" (that place and that
// history, as they were).
#pragma once

#include <string>

// Whether there is a page with an address (the reader runs in a browser).
bool PageHasAddress();
// Tells the page where the reading is now.
void ShowReadingPlace(const std::string& lines);
// What the page asks the reader to show (its Back or Forward, a reload), or "".
std::string TakeAskedPlace();
