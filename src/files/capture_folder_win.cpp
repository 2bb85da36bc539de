// The capture folders on Windows: the Pictures and Videos known folders (wherever the user
// moved them), $VKMAG_SHOT_DIR as elsewhere.
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

#include "files/capture_folder.h"
#include "files/windows_files.h"

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) folder = Utf8OfWide(path);
  CoTaskMemFree(path);
  return folder;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

FolderEnvironment FolderEnvironment::FromProcess() {
  FolderEnvironment env;
  env.shotDir = Env("VKMAG_SHOT_DIR");
  env.picturesDir = KnownFolder(FOLDERID_Pictures);
  env.videosDir = KnownFolder(FOLDERID_Videos);
  return env;
}
