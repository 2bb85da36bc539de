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

  // For a process that is ending (its window was closed): from now on the device still
  // open is silenced rather than closed when it is let go, and the subsystem is left up, for
  // the process's exit to take down. Closing a device waits for SDL's audio thread to finish
  // one buffer (up to 370 ms at the largest), and quitting the subsystem waits for its
  // device-watching thread (up to 100 ms, then one more scan of every sound server).
  void LeaveUpAtExit() { *leaveUp_ = true; }

  std::vector<std::string> Names() override;
  std::unique_ptr<AudioOutput> Open(const std::string& name, const AudioFormat& format,
                                    AudioFill fill, std::string* error) override;

 private:
  bool Up(std::string* error);

  bool tried_ = false;
  bool up_ = false;
  std::shared_ptr<bool> leaveUp_ = std::make_shared<bool>(false);
  std::string error_;
};
