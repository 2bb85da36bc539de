// The whole reader, headless: start-up, the intro, the main screen driven by a random
// script, the end picture and the shutdown, on a random small magazine.
//
// Input: one byte of switches (bit 0 /nointro, bit 1 /noanim), two bytes (little-endian)
// of script length, the script's text, and the rest as the magazine's archive over the test
// magazine's loose files. Script events past frame 900 are dropped and every shot is
// written into the scratch folder, so a run stays short and writes nowhere else.
//
// The reader keeps its fixed pictures, its last document and the closing text to the end of
// the process on purpose (the cache's blocks, allocated with new (std::nothrow) []), so each
// run would leave a megabyte or so behind and a long fuzz would run out of memory after
// some 1,700 runs. Those blocks are counted while a run lasts and freed after it.
//
// A run that ends on a missing or damaged entry is the reader working; a crash, a sanitizer
// report, or a run still going after 600 s of virtual time (a hang: every run ends by
// itself well before) is a finding.
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/command_line.h"
#include "app/music.h"
#include "app/viewer.h"
#include "fuzz_support.h"
#include "host/headless_host.h"
#include "host/script.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/vbe_card.h"

namespace {

// The array blocks a run allocates and has not freed; null outside a run.
std::unordered_set<void*>* g_runBlocks = nullptr;

void* NewArray(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (p && g_runBlocks) g_runBlocks->insert(p);
  return p;
}

void FreeWhatTheRunKept() {
  std::unordered_set<void*>* kept = g_runBlocks;
  g_runBlocks = nullptr;
  for (void* p : *kept) std::free(p);
  delete kept;
}

constexpr int kLastFrame = 900;
constexpr uint64_t kVirtualBoundUs = 600ull * 1000 * 1000;

// The headless host with a bound on virtual time: past it the run is taken to hang.
class BoundedHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void Present(const uint16_t* pixels, int width, int height, int pitch_px) override {
    HeadlessHost::Present(pixels, width, height, pitch_px);
    Bound();
  }
  void Idle() override {
    HeadlessHost::Idle();
    Bound();
  }

 private:
  void Bound() const {
    if (Microseconds() > kVirtualBoundUs) __builtin_trap();
  }
};

std::vector<ScriptEvent> Script(const std::string& text) {
  std::vector<ScriptEvent> events, kept;
  std::string error;
  if (!ParseScript(text, "fuzz.txt", &events, &error)) return {};
  for (ScriptEvent& e : events) {
    if (e.frame > kLastFrame) continue;
    if (e.kind == ScriptEvent::Shot)
      e.path = FuzzFolder() + "/shot" + (e.path.size() % 2 ? ".png" : ".btm");
    kept.push_back(e);
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t switches = data[0];
  size_t length = data[1] | (static_cast<size_t>(data[2]) << 8);
  if (length > size - 3) length = size - 3;
  std::string script(reinterpret_cast<const char*>(data + 3), length);
  const std::string& folder = WriteFuzzMagazine(data + 3 + length, size - 3 - length);

  CommandLine options;
  options.introOn = (switches & 1) ? 0 : 1;
  options.animOn = (switches & 2) ? 0 : 1;
  options.dir = folder;
  options.headless = true;
  SoundOptions sound;
  sound.headless = true;
  g_runBlocks = new std::unordered_set<void*>;
  {
    Machine pc;
    VbeCard card(pc, VbeSettings{});
    MouseDriver mouse(pc, true);
    BoundedHost host(pc, mouse, Script(script), 60);
    std::string printed;
    pc.Con().CaptureTo(&printed);
    pc.SetHost(&host);
    // The reader ends a run on a bad entry from deep inside; here that comes back.
    pc.SetTerminateHook([](int) { throw FuzzEscape{}; });
    try {
      RunViewer(pc, options, sound);
    } catch (const FuzzEscape&) {
    }
    pc.SetHost(nullptr);
  }
  ResetMusic();
  FreeWhatTheRunKept();
  return 0;
}

// Every array new and delete of the process goes through malloc and free here, so that the
// blocks of a run can be told apart and freed; the sanitizers still see every one.
void* operator new[](size_t n) {
  if (void* p = NewArray(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  return NewArray(n);
}
void operator delete[](void* p) noexcept {
  if (p && g_runBlocks) g_runBlocks->erase(p);
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  operator delete[](p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  operator delete[](p);
}

// The blocks the reader keeps to the end of the process on purpose (see scripts/lsan.supp),
// and the lens's two entries, which it holds until Close: a run that ends inside the
// start-up (a source too small for the lens) never gets there, and the real process ends
// at that point anyway.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:LoadPicture\nleak:CDocView::Open\nleak:CDocView::LoadFonts\nleak:PlayMusic\n"
         "leak:PrintClosingText\nleak:CGlass::Init\nleak:libdbus-1.so\n";
}
