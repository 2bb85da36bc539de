/*
 * Hands whole-file reads to ReadRegularFile, bound included.
 */
#include "files/whole_file.h"

#include "files/input_file.h"

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error,
                   uint64_t maxBytes) {
  // Takes the message when the caller passes a null `error`.
  std::string ignored;
  return ReadRegularFile(path, maxBytes, bytes, error ? error : &ignored);
}
