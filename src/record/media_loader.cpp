// The reader's side of the media writer: the encoders live in the module vkmag_media.so (.dll)
// beside the program, loaded the first time a recording is asked for, so a run that records
// nothing never loads them. Without the module, recording is refused with the loader's
// reason, and no name counts as recordable.
#include <mutex>
#include <string>

#include "platform/program_location.h"
#include "platform/shared_library.h"
#include "record/media_writer.h"

namespace {

struct MediaModule {
  MediaWriter* (*open)(const MediaSettings*, std::string*) = nullptr;
  bool (*recordable)(const std::string*, bool) = nullptr;
  std::string error;
};

const MediaModule& Module() {
  static MediaModule module;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string name = std::string("vkmag_media") + kSharedLibrarySuffix;
    // Beside the running program, where the build puts it, else where the install tree
    // does, relative to the program's folder.
    const std::string folder = ProgramFolder();
    std::string why;
    void* handle = nullptr;
    if (!folder.empty()) {
      handle = OpenSharedLibrary(folder + "/" + name, false, &why);
#ifdef VKMAG_MEDIA_FROM_BIN
      if (!handle)
        handle = OpenSharedLibrary(folder + "/" VKMAG_MEDIA_FROM_BIN "/" + name, false, &why);
#endif
    }
    if (!handle) handle = OpenSharedLibrary(name, false, &why);
    if (!handle) {
      module.error = "recording is not available: " + why;
      return;
    }
    module.open = reinterpret_cast<decltype(module.open)>(
        SharedLibrarySymbol(handle, "VkmagOpenMediaWriter"));
    module.recordable = reinterpret_cast<decltype(module.recordable)>(
        SharedLibrarySymbol(handle, "VkmagIsRecordableName"));
    if (!module.open || !module.recordable) {
      module.open = nullptr;
      module.recordable = nullptr;
      module.error = "recording is not available: " + name + " is incomplete";
    }
  });
  return module;
}

}  // namespace

std::unique_ptr<MediaWriter> MediaWriter::Open(const MediaSettings& settings, std::string* error) {
  const MediaModule& m = Module();
  if (!m.open) {
    if (error) *error = m.error;
    return nullptr;
  }
  return std::unique_ptr<MediaWriter>(m.open(&settings, error));
}

bool RecordingBuilt() {
  return true;
}

bool IsRecordableName(const std::string& path, bool soundOnly) {
  const MediaModule& m = Module();
  return m.recordable && m.recordable(&path, soundOnly);
}
