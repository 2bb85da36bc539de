// Recording in the browser: the desktop's codecs are not part of the web build, so a run
// that asks to record is refused with a reason instead of failing half-way.
#include "record/media_writer.h"

std::unique_ptr<MediaWriter> MediaWriter::Open(const MediaSettings& settings, std::string* error) {
  if (error) *error = "recording is not available in the web build: " + settings.path;
  return nullptr;
}

bool RecordingBuilt() {
  return false;
}

bool IsRecordableName(const std::string& path, bool soundOnly) {
  return false;
}
