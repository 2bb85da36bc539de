// Where the settings file is on Windows and how it is written: %APPDATA%\vkmag\vkmag.ini,
// written beside and moved over the old one (files/output_file.h), never through a
// junction or a link at the file's or its folder's name.
#include <shlobj.h>
#include <windows.h>

#include <fstream>
#include <sstream>

#include "files/output_file.h"
#include "files/settings_file.h"
#include "files/windows_files.h"

namespace {

std::string RoamingAppData() {
  wchar_t* path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
    folder = Utf8OfWide(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::string DefaultSettingsPath() {
  const std::string appData = RoamingAppData();
  return appData.empty() ? "" : appData + "\\vkmag\\vkmag.ini";
}

bool WriteSettingsFile(const std::string& path, const std::vector<SettingLine>& values,
                       std::string* error) {
  const size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  OutputFolder out;
  std::string why;
  if (IsReparsePoint(AttributesAt(WideOf(folder))) || IsReparsePoint(AttributesAt(WideOf(path)))) {
    *error = "it is a symbolic link; not written through";
    return false;
  }
  if (!out.Open(folder, true, &why)) {
    *error = "cannot open its folder: " + why;
    return false;
  }
  std::string old;
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    old = text.str();
  }
  const std::string text = UpdateSettingsText(old.size() <= kMaxSettingsFileBytes ? old : "", values);
  if (!out.Write(name, text, &why)) {
    // The reason alone, as the other side gives it: the caller names the file.
    const size_t colon = why.rfind(": ");
    *error = colon == std::string::npos ? why : why.substr(colon + 2);
    return false;
  }
  return true;
}
