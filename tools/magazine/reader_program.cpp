/*
 * Picks the reader's path from the environment or this program's own location, without checking
 * that it exists.
 */
#include "magazine/reader_program.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string ReaderPath() {
  if (const char* own = std::getenv("VKMAG_READER")) return own;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) return (self.parent_path() / "vkmag").string();
  return "vkmag";
}
