// The capture folders' environment on Linux: the variables; the pictures folder is found
// through user-dirs.dirs, and recordings go beside the pictures.
#include <cstdlib>

#include "files/capture_folder.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

FolderEnvironment FolderEnvironment::FromProcess() {
  return FolderEnvironment{Env("VKMAG_SHOT_DIR"), Env("HOME"), Env("XDG_CONFIG_HOME"),
                           Env("XDG_PICTURES_DIR"), ""};
}
