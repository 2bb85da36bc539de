// Children in the web build: a page starts no programs, so a shelf is never offered there
// and every start fails.
#include "process/child_process.h"

std::string OwnProgramPath() {
  return "";
}

ChildPool::~ChildPool() = default;

bool ChildPool::Start(int, const std::vector<std::string>&, const std::string&) {
  return false;
}

bool ChildPool::Reap(bool, int*, int*) {
  return false;
}

int RunChild(const std::vector<std::string>&, const std::string&) {
  return kNotStarted;
}

int ProcessorCount() {
  return 1;
}

bool StandardErrorIsTerminal() {
  return false;
}

std::string MakePrivateTempFolder(const std::string&) {
  return "";
}
