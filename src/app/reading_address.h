// The reading in the page's address (host/page_address.h): after each pass the place and
// the history go out when they changed, and before each pass a place the page asks for
// (its Back or Forward, a reload, an address opened at a page) is taken in. Without a page
// nothing is ever asked and what goes out is dropped.
#pragma once

#include <string>

struct ViewerState;

class ReadingAddress {
 public:
  // Opens what the page asks, if it asks anything the magazine has.
  void FollowAsked(ViewerState& s);
  // Tells the page where the reading is, when that changed since the last time.
  void ShowChanges(ViewerState& s);

 private:
  std::string shown_;
};

// The place and history as the page's lines; "" when a name could not be written so.
std::string ReadingLines(const ViewerState& s);
