// The desktop's sound outputs through SDL audio: the names SDL gives them and a way to open
// one for the sound kit. SDL's audio subsystem comes up on first use and goes down with
// this object.
//
// Failure modes: with no audio subsystem (no driver will start) Names() is empty and Open
// returns null with SDL's reason. The sound libraries under SDL are kept from writing
// their own complaints to the terminal: the kit says in one line what happened.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ims_device.h"

class SdlAudioOutputs : public AudioOutputs {
 public:
  SdlAudioOutputs() = default;
  ~SdlAudioOutputs() override;
  SdlAudioOutputs(const SdlAudioOutputs&) = delete;
  SdlAudioOutputs& operator=(const SdlAudioOutputs&) = delete;

  std::vector<std::string> Names() override;
  std::unique_ptr<AudioOutput> Open(const std::string& name, const AudioFormat& format,
                                    AudioFill fill, std::string* error) override;

 private:
  bool Up(std::string* error);

  bool tried_ = false;
  bool up_ = false;
  std::string error_;
};
