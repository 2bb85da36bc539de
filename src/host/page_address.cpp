// A desktop window has no address to keep the reading in.
#include "host/page_address.h"

bool PageHasAddress() {
  return false;
}

void ShowReadingPlace(const std::string&) {}

std::string TakeAskedPlace() {
  return "";
}
