/*
 * Works down a list of candidates for the capture folder: the explicit one, the pictures folder
 * named in user-dirs.dirs, the one from the environment, then ".". The helpers answer "" for "no
 * such folder", and the caller then moves on to the next candidate. The lookup also creates
 * "vkmag", so asking for the path can change the disk.
 */
#include "files/capture_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/utf8_path.h"

namespace fs = std::filesystem;

namespace {

// getline leaves the "\r" of a CRLF line in place, so it is trimmed here with the blanks. A line
// of blanks alone gives "".
std::string TrimmedLine(const std::string& line) {
  size_t a = line.find_first_not_of(" \t\r");
  size_t b = line.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : line.substr(a, b - a + 1);
}

// "$HOME/x", "${HOME}/x" or an absolute path, as the file writes it; "" otherwise.
std::string ExpandHome(const std::string& value, const std::string& home) {
  for (const char* prefix : {"$HOME", "${HOME}"}) {
    const std::string p = prefix;
    // The prefix must end the value or be followed by '/', so "$HOMES/x" is not taken for the home
    // folder. With home "/home/u", "$HOME/Pics" gives "/home/u/Pics".
    if (value.compare(0, p.size(), p) == 0 && (value.size() == p.size() || value[p.size()] == '/'))
      return home.empty() ? "" : home + value.substr(p.size());
  }
  return !value.empty() && value[0] == '/' ? value : "";
}

bool SameFolder(const std::string& a, const std::string& b) {
  // Appending "" gives both sides a trailing separator, so "/home/u" equals "/home/u/". The
  // comparison is by text alone; links are not resolved.
  return fs::path(a).lexically_normal() / "" == fs::path(b).lexically_normal() / "";
}

// "vkmag/" in the pictures folder, made when the pictures folder is there; "" otherwise.
std::string VkmagFolderIn(const std::string& pictures) {
  std::error_code ec;
  if (pictures.empty() || !fs::is_directory(PathOf(pictures), ec)) return "";
  const fs::path folder = PathOf(pictures) / "vkmag";
  // The result is not looked at here: the is_directory test below decides, whether the folder was
  // just made or was there before.
  fs::create_directory(folder, ec);
  if (!fs::is_directory(folder, ec)) return "";
  return Utf8Of(folder);
}

}  // namespace

std::string PicturesFolderFromUserDirs(const std::string& text, const std::string& home) {
  std::istringstream lines(text);
  std::string line, found;
  const std::string key = "XDG_PICTURES_DIR=";
  while (std::getline(lines, line)) {
    line = TrimmedLine(line);
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    found = ExpandHome(value, home);  // the last line that sets it wins, as in a shell
  }
  if (!found.empty() && !home.empty() && SameFolder(found, home)) return "";
  return found;
}

std::string CaptureFolder(const FolderEnvironment& env) {
  if (!env.shotDir.empty()) return env.shotDir;
  std::string pictures;
  if (!env.home.empty()) {
    const std::string config = !env.configHome.empty() ? env.configHome : env.home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    if (file) {
      std::stringstream text;
      text << file.rdbuf();
      pictures = PicturesFolderFromUserDirs(text.str(), env.home);
    }
  }
  // Without the file, the environment may still name it (the file wins, as for xdg-user-dir).
  if (pictures.empty() && (env.home.empty() || !SameFolder(env.picturesDir, env.home)))
    pictures = env.picturesDir;
  const std::string folder = VkmagFolderIn(pictures);
  return folder.empty() ? "." : folder;
}

std::string RecordingFolder(const FolderEnvironment& env) {
  // An explicit folder takes recordings as well, ahead of any videos folder.
  if (!env.shotDir.empty() || env.videosDir.empty()) return CaptureFolder(env);
  const std::string folder = VkmagFolderIn(env.videosDir);
  return folder.empty() ? "." : folder;
}
