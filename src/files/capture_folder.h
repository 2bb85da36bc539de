// Where the pictures and recordings a user asks for go (Alt+S, a recording key): the folder
// in $VKMAG_SHOT_DIR, else "vkmag/" in the desktop's pictures folder (made when missing),
// else the current folder.
//
// Failure modes: none; a pictures folder that is not there or a "vkmag/" that cannot be
// made falls through to the current folder. $VKMAG_SHOT_DIR is taken as it is, checked by
// whoever writes there.
#pragma once

#include <string>

// The environment CaptureFolder reads, filled from the process by default; tests give one.
struct FolderEnvironment {
  std::string shotDir;      // $VKMAG_SHOT_DIR
  std::string home;         // $HOME
  std::string configHome;   // $XDG_CONFIG_HOME
  std::string picturesDir;  // $XDG_PICTURES_DIR, when user-dirs.dirs does not say; the
                            // Pictures known folder on Windows
  std::string videosDir;    // the Videos known folder on Windows; "" elsewhere
  static FolderEnvironment FromProcess();
};

std::string CaptureFolder(const FolderEnvironment& env = FolderEnvironment::FromProcess());
// Where recordings go: "vkmag/" in the videos folder where the system has one apart
// (Windows), else where CaptureFolder says.
std::string RecordingFolder(const FolderEnvironment& env = FolderEnvironment::FromProcess());

// The pictures folder named in the text of a user-dirs.dirs file (XDG_PICTURES_DIR="$HOME/
// Pictures"), or "" when it names none or only the home folder itself (which is how the file
// says that there is no such folder).
std::string PicturesFolderFromUserDirs(const std::string& text, const std::string& home);
