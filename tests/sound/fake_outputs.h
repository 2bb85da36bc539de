// A made-up desktop of sound outputs: their names, which of them start, and a record of
// what the kit opened. "" stands for the system's default output.
#pragma once

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ims_device.h"

class FakeOutputs : public AudioOutputs {
 public:
  FakeOutputs(std::vector<std::string> names, std::set<std::string> working)
      : names_(std::move(names)), working_(std::move(working)) {}

  std::vector<std::string> Names() override { return names_; }
  std::unique_ptr<AudioOutput> Open(const std::string& name, const AudioFormat& format,
                                    AudioFill fill, std::string* error) override {
    opened.push_back(name);
    if (!working_.count(name)) {
      *error = "no such output";
      return nullptr;
    }
    return std::make_unique<Output>(format.bufferFrames);
  }

  std::vector<std::string> opened;  // every Open, in order, probes included

 private:
  class Output : public AudioOutput {
   public:
    explicit Output(int frames) : frames_(frames) {}
    void Lock() override {}
    void Unlock() override {}
    int BufferFrames() const override { return frames_; }
    void Start() override {}

   private:
    int frames_;
  };

  std::vector<std::string> names_;
  std::set<std::string> working_;
};
