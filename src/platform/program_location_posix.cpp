/*
 * Follows the /proc/self/exe link to the program's file; a failed read gives "", not an exception.
 */
#include <filesystem>
#include <system_error>

#include "platform/program_location.h"

std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) return "";
  return self.parent_path().string();
}
