// The page's address in the web build: the page script (web/vkmag-page.js) hands its
// functions to the module, and a page without them (the Node runner) has no address.
#include <emscripten.h>

#include <string>
#include <vector>

#include "host/page_address.h"

namespace {

// clang-format off
EM_JS(int, PageHasAddressJs, (), { return typeof Module["vkmagPlaceChanged"] === "function" ? 1 : 0; });

EM_JS(void, ShowReadingPlaceJs, (const char* lines), {
  if (typeof Module["vkmagPlaceChanged"] === "function") Module["vkmagPlaceChanged"](UTF8ToString(lines));
});

// Takes what the page asks, keeps it for CopyAskedJs and returns its length in bytes (0:
// nothing asked).
EM_JS(int, TakeAskedLengthJs, (), {
  if (typeof Module["vkmagTakeAsked"] !== "function") return 0;
  var text = Module["vkmagTakeAsked"]() || "";
  Module["vkmagAskedText"] = text;
  return text ? lengthBytesUTF8(text) : 0;
});

EM_JS(void, CopyAskedJs, (char* into, int size), {
  stringToUTF8(Module["vkmagAskedText"], into, size);
  Module["vkmagAskedText"] = "";
});
// clang-format on

}  // namespace

bool PageHasAddress() {
  static const bool has = PageHasAddressJs() != 0;
  return has;
}

void ShowReadingPlace(const std::string& lines) {
  ShowReadingPlaceJs(lines.c_str());
}

std::string TakeAskedPlace() {
  const int length = TakeAskedLengthJs();
  if (length <= 0) return "";
  std::vector<char> text(static_cast<size_t>(length) + 1);
  CopyAskedJs(text.data(), length + 1);
  return std::string(text.data());
}
