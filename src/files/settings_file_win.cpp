// Where the settings file is on Windows and how it is written: %APPDATA%\vkmag\vkmag.ini,
// written beside and moved over the old one (files/output_file.h), never through a
// junction or a link at the file's or its folder's name.
#include <shlobj.h>
#include <windows.h>

#include <vector>

#include "files/input_file.h"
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

// The reason alone, as the other side gives it: the caller names the file.
std::string ReasonOf(const std::string& error) {
  const size_t colon = error.rfind(": ");
  return colon == std::string::npos ? error : error.substr(colon + 2);
}

bool WriteSettingsFile(const std::string& path, const std::vector<SettingLine>& values,
                       std::string* error) {
  const size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (IsReparsePoint(AttributesAt(WideOf(folder))) || IsReparsePoint(AttributesAt(WideOf(path)))) {
    *error = "it is a symbolic link; not written through";
    return false;
  }
  OutputFolder out;
  std::string why;
  if (!out.Open(folder, true, &why)) {
    *error = "cannot open its folder: " + ReasonOf(why);
    return false;
  }
  // The old text; one that cannot be read whole is kept as it is.
  std::string old;
  if (AttributesAt(WideOf(path)) != INVALID_FILE_ATTRIBUTES) {
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, kSettingsFileLimitBytes, &bytes, &why)) {
      *error = ReasonOf(why) + "; left as it is";
      return false;
    }
    old.assign(bytes.begin(), bytes.end());
  }
  if (!out.Write(name, UpdateSettingsText(old, values), &why)) {
    *error = ReasonOf(why);
    return false;
  }
  return true;
}
