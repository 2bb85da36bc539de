// The sound set-up screen: its decisions as a table, then the real screen on a
// pseudo-terminal, alone and inside ImsInit in a child process.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_outputs.h"
#include "host/sdl_audio_device.h"
#include "platform/ims.h"
#include "platform/ims_setup_screen.h"
#include "platform/machine.h"
#include "run_reader.h"
#include "test_magazine.h"

namespace {

// Exercises the sound set-up screen at three depths: keys and values applied straight to a
// SetupModel, RunSetupScreen on a pseudo-terminal within the test process, and ImsInit or the
// whole reader in a forked child. The terminal tests let a PtyReader thread gather the output,
// wait for a text that shows how far the program has come, then type keys or send a signal.
// Afterwards they compare the result or exit status, the collected text and the terminal's modes.
// The reader thread has to end before its master descriptor is closed, hence the inner scopes and
// the explicit Stop.
SetupModel DefaultModel() {
  SetupModel m;
  ImsFillDefaults(&m.setup);
  m.devices = {"Speakers", "Headphones", "No sound"};
  return m;
}

TEST(SetupScreenModelTest, KeysMoveBetweenAvailableFieldsAndChangeValues) {
  using K = SetupKey;
  // Each case starts from a fresh model with the device field selected. Seven Downs, for example,
  // pass rate, bits, stereo, interpolation, amplify and separation, and the seventh lands on the
  // buffer size because the three fields between are unavailable.
  struct Case {
    const char* name;
    std::vector<K> keys;
    void (*check)(const SetupModel&);
  } cases[] = {
      {"Down goes to the rate",
       {K::kDown},
       [](const SetupModel& m) { EXPECT_EQ(m.field, kFieldRate); }},
      {"Up from the top wraps past the unavailable margin to the buffer size",
       {K::kUp},
       [](const SetupModel& m) { EXPECT_EQ(m.field, kFieldBufferSize); }},
      {"Down from stereo separation skips reverb, chorus and surround",
       {K::kDown, K::kDown, K::kDown, K::kDown, K::kDown, K::kDown, K::kDown},
       [](const SetupModel& m) { EXPECT_EQ(m.field, kFieldBufferSize); }},
      {"rates stop at 48000",
       {K::kDown, K::kRight, K::kRight, K::kRight},
       [](const SetupModel& m) { EXPECT_EQ(m.setup.rate, 48000); }},
      {"rates go down to 8000",
       {K::kDown, K::kLeft, K::kLeft, K::kLeft, K::kLeft, K::kLeft, K::kLeft, K::kLeft, K::kLeft},
       [](const SetupModel& m) { EXPECT_EQ(m.setup.rate, 8000); }},
      {"Left on the device wraps to No sound",
       {K::kLeft},
       [](const SetupModel& m) { EXPECT_EQ(m.device, 2); }},
      {"Right on the device goes to the next",
       {K::kRight},
       [](const SetupModel& m) { EXPECT_EQ(m.device, 1); }},
      {"16 bit toggles to 8 bit",
       {K::kDown, K::kDown, K::kRight},
       [](const SetupModel& m) { EXPECT_EQ(m.setup.bits16, 0); }},
      {"stereo toggles to mono",
       {K::kDown, K::kDown, K::kDown, K::kLeft},
       [](const SetupModel& m) { EXPECT_EQ(m.setup.stereo, 0); }},
      {"interpolation up to cubic spline and no further",
       {K::kDown, K::kDown, K::kDown, K::kDown, K::kRight, K::kRight},
       [](const SetupModel& m) { EXPECT_EQ(m.setup.interpolation, 2); }},
      {"amplify in steps of ten",
       {K::kDown, K::kDown, K::kDown, K::kDown, K::kDown, K::kLeft},
       [](const SetupModel& m) { EXPECT_EQ(m.setup.amplify, 90); }},
      {"separation stops at 100",
       {K::kDown, K::kDown, K::kDown, K::kDown, K::kDown, K::kDown, K::kRight},
       [](const SetupModel& m) { EXPECT_EQ(m.setup.panning, 100); }},
      {"buffer doubles",
       {K::kUp, K::kRight},
       [](const SetupModel& m) { EXPECT_EQ(m.setup.bufferSize, 16384); }},
      {"other keys change nothing",
       {K::kOther},
       [](const SetupModel& m) {
         // Comparing the whole structure catches a change to any setting, also one that no other
         // case looks at.
         SoundSetup d;
         ImsFillDefaults(&d);
         EXPECT_EQ(std::memcmp(&m.setup, &d, sizeof d), 0);
         EXPECT_EQ(m.field, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupModel m = DefaultModel();
    // Keys that move or change values must keep the screen open; only Enter and Escape, tried
    // below, return another action.
    for (K k : c.keys) EXPECT_EQ(ApplySetupKey(m, k), SetupAction::kNone);
    c.check(m);
  }
  SetupModel m = DefaultModel();
  EXPECT_EQ(ApplySetupKey(m, K::kEnter), SetupAction::kStart);
  EXPECT_EQ(ApplySetupKey(m, K::kEscape), SetupAction::kQuit);
}

TEST(SetupScreenModelTest, ScreenShowsEveryFieldAndWhatLibxmpLacks) {
  SetupModel m = DefaultModel();
  const std::string screen = DrawSetupScreen(m);
  for (const char* text :
       {"Speakers", "44100 Hz", "16 bit", "stereo", "linear", "100 %", "8192 bytes"}) {
    EXPECT_NE(screen.find(text), std::string::npos) << text;
  }
  size_t unavailable = 0;
  // The search resumes one character past the last hit, so each occurrence is counted once, and
  // the loop ends before npos could be incremented.
  for (size_t at = screen.find("unavailable"); at != std::string::npos;
       at = screen.find("unavailable", at + 1)) {
    ++unavailable;
  }
  EXPECT_EQ(unavailable, 4u);  // reverb, chorus, surround, buffer margin
  for (int f : {kFieldReverb, kFieldChorus, kFieldSurround, kFieldBufferMargin})
    EXPECT_FALSE(SetupFieldAvailable(f));
}

TEST(SetupScreenModelTest, NormaliseBringsValuesToWhatTheScreenOffers) {
  SoundSetup s;
  ImsFillDefaults(&s);
  // These values lie outside what the keys can reach: rate, amplify and interpolation come down to
  // their upper limits, while 5000 bytes becomes 8192, although 4096 is the nearer power of two.
  s.rate = 96000;
  s.bufferSize = 5000;
  s.amplify = 900;
  s.interpolation = 7;
  NormaliseSetup(&s);
  EXPECT_EQ(s.rate, 48000);
  EXPECT_EQ(s.bufferSize, 8192);
  EXPECT_EQ(s.amplify, 200);
  EXPECT_EQ(s.interpolation, 2);
  // A rate within the range but not on the list moves to a listed one, here 22050.
  s.rate = 22000;
  NormaliseSetup(&s);
  EXPECT_EQ(s.rate, 22050);
}

// Collects what a program writes to the master side of a pseudo-terminal.
class PtyReader {
 public:
  explicit PtyReader(int master) : master_(master), thread_([this] { Run(); }) {}
  // An ASSERT that leaves a test early still joins the thread here; destroying a std::thread that
  // is still joinable would end the whole process.
  ~PtyReader() { Stop(); }
  // Ends the reading before the terminal is closed under it.
  void Stop() {
    // Run looks at the flag between polls of at most 20 ms, so the join is short. The joinable
    // test lets the destructor call Stop again after an explicit call.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Waits until `text` has appeared (or 10 s passed).
  bool WaitFor(const std::string& text) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The search covers everything collected since the start, so a text that was shown earlier
        // satisfies the wait at once. The lock is dropped before the sleep so that Run can append
        // meanwhile.
        if (seen_.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::string Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  void Run() {
    char buf[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      // The timeout keeps the thread from blocking for good on a quiet terminal, where it would
      // never see stop_.
      if (poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buf, sizeof buf);
      // On Linux, reading the master fails once no process holds the other side open, and poll
      // then returns immediately. The pause prevents a busy loop, and the thread goes on until
      // Stop is called.
      if (n <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.append(buf, static_cast<size_t>(n));
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string seen_;
  // Members are initialised in the order of declaration, and the thread starts running at once, so
  // it must stay last: Run uses the descriptor, the flag, the mutex and the string.
  std::thread thread_;
};

// Bytes written to the master arrive at the program as keyboard input. A failed ASSERT here leaves
// only this helper, not the calling test.
void Type(int master, const std::string& keys) {
  ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

TEST(SetupScreenPtyTest, EnterStartsEscQuitsAndTheTerminalComesBack) {
  // The arrow keys are sent as escape sequences ending in B for down, C for right and D for left.
  // In the second case Down selects the rate and two Rights take it from 44100 to 48000, where it
  // stays; in the third, Left wraps from device 0 to device 2.
  struct Case {
    const char* name;
    std::string keys;
    int result;
    int32_t rate;
    int device;
  } cases[] = {
      {"Enter starts", "\r", 1, 44100, 0},
      {"arrows change the rate, then Enter", "\x1b[B\x1b[C\x1b[C\r", 1, 48000, 0},
      {"the device, then Enter", "\x1b[D\r", 1, 44100, 2},
      {"Esc quits", "\x1b", 0, 44100, 0},
      {"Ctrl+C quits", "\x03", 0, 44100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Taken before the screen touches the terminal, as the reference for the comparison at the
    // end.
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    SetupModel model = DefaultModel();
    Machine pc;
    int result = -1;
    {
      PtyReader reader(master);
      // RunSetupScreen blocks until a choice is made, so it needs a thread of its own while this
      // one types. The result and the model are read only after the join.
      std::thread screen([&] { result = RunSetupScreen(slave, slave, model, &pc); });
      EXPECT_TRUE(reader.WaitFor("Esc: quit"));
      Type(master, c.keys);
      screen.join();
      // The screen has returned by now, but the reader thread may not have fetched its last bytes
      // yet, so this waits instead of looking once.
      EXPECT_TRUE(reader.WaitFor("\x1b[?1049l"));  // left the alternate screen
      EXPECT_NE(reader.Seen().find("Output device"), std::string::npos);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(model.setup.rate, c.rate);
    EXPECT_EQ(model.device, c.device);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    close(slave);
    close(master);
  }
}

// ImsInit in a child whose standard input and output are a pseudo-terminal. The child's
// exit status: 10 = a device runs, 11 = the silent device runs, 20 = the user quit,
// 30 = the device failed.
int ChildImsInit(int32_t setupScreen, bool imsSetupVariable) {
  // The environment is changed in the forked child only, so the test process and the later cases
  // keep theirs. The dummy driver needs no sound card.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (imsSetupVariable) {
    setenv("IMSSETUP", "1", 1);
  } else {
    // A variable inherited from the shell running the tests would otherwise bring up the screen in
    // the case that expects none.
    unsetenv("IMSSETUP");
  }
  SoundSetup setup;
  ImsFillDefaults(&setup);
  setup.setupScreen = setupScreen;
  SdlAudioOutputs outputs;
  ImsOptions options;
  options.interactive = ImsTerminalIsInteractive();
  options.outputs = &outputs;
  ImsInitStatus status = ImsInitStatus::kRunning;
  const int running = ImsInit(&setup, options, &status);
  // Asked while the kit is still open, because ImsClose follows before the exit status is chosen.
  const bool silent = ImsIsSilent();
  ImsClose();
  if (running) return silent ? 11 : 10;
  return status == ImsInitStatus::kUserQuit ? 20 : 30;
}

TEST(SetupScreenPtyTest, ImsInitShowsTheScreenOnATerminal) {
  struct Case {
    const char* name;
    int32_t setupScreen;
    bool imsSetup;
    const char* keys;  // null: no screen expected
    int status;
  } cases[] = {
      {"Enter starts the device", 1, false, "\r", 10},
      {"Esc quits", 1, false, "\x1b", 20},
      {"No sound chosen runs the silent device", 1, false, "\x1b[D\r", 11},
      {"IMSSETUP shows the screen when the flag is 0", 0, true, "\r", 10},
      {"no screen with the flag 0 and no IMSSETUP", 0, false, nullptr, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1;
    // The child gets the new terminal as its controlling terminal and as its standard input,
    // output and error; the parent keeps the master side.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    // _exit ends the child without running the exit handlers or flushing the buffers it inherited
    // from the test program, and it never returns into the test loop.
    if (pid == 0) _exit(ChildImsInit(c.setupScreen, c.imsSetup));
    {
      PtyReader reader(master);
      if (c.keys) {
        EXPECT_TRUE(reader.WaitFor("Esc: quit"));
        Type(master, c.keys);
      }
      int wstatus = 0;
      ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
      ASSERT_TRUE(WIFEXITED(wstatus));
      EXPECT_EQ(WEXITSTATUS(wstatus), c.status);
      if (!c.keys) {
        // The absence of a text cannot be waited for. The child has ended, so a short pause is
        // enough for the reader to collect what is left.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(reader.Seen().find("Esc: quit"), std::string::npos);
      }
    }
    termios after{};
    // The pseudo-terminal's modes outlast the child and can be read through the master on Linux;
    // canonical input must be on again.
    if (tcgetattr(master, &after) == 0) {
      EXPECT_TRUE(after.c_lflag & ICANON);
    }
    close(master);
  }
}

TEST(SetupScreenPtyTest, FatalExitDuringTheScreenRestoresTheTerminal) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Machine pc;
    // Emergency steps run newest first: this one, registered before the screen's, looks at
    // the terminal after the screen's step has run.
    pc.AddEmergencyShutdown([] {
      termios t{};
      tcgetattr(STDIN_FILENO, &t);
      const char* verdict =
          (t.c_lflag & ICANON) && (t.c_lflag & ECHO) ? "[restored]" : "[still raw]";
      // Written directly to the descriptor, so the verdict does not depend on a stream being
      // flushed while the process ends. Status 99 keeps a failed write apart from the expected 3.
      if (write(STDOUT_FILENO, verdict, std::strlen(verdict)) < 0) _exit(99);
    });
    SetupModel model = DefaultModel();
    // The screen waits for keys that never come, so it runs detached while the main thread ends
    // the process underneath it.
    std::thread screen([&] { RunSetupScreen(STDIN_FILENO, STDOUT_FILENO, model, &pc); });
    screen.detach();
    // Waits up to about 5 s (1000 times 5 ms) for canonical input to go off. Terminating earlier
    // would find a terminal that had not been changed yet, and "[restored]" would prove nothing.
    for (int i = 0; i < 1000; ++i) {
      termios t{};
      tcgetattr(STDIN_FILENO, &t);
      if (!(t.c_lflag & ICANON)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pc.Terminate(3, nullptr);
  }
  int wstatus = 0;
  std::string seen;
  {
    PtyReader reader(master);
    // Both verdicts end in this bracket, so a terminal left raw is reported without waiting for
    // the time limit.
    EXPECT_TRUE(reader.WaitFor("]"));
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    seen = reader.Seen();
  }
  EXPECT_NE(seen.find("Esc: quit"), std::string::npos);
  EXPECT_NE(seen.find("[restored]"), std::string::npos) << seen;
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 3);
  close(master);
}

// ImsInit on a made-up desktop, in a child on a pseudo-terminal; exit status as above.
int ChildImsInitOn(const std::vector<std::string>& names, const std::set<std::string>& working) {
  // The empty name in `working` stands for the system default, as the cases below use it; an
  // output missing from the set fails to open.
  FakeOutputs outputs(names, working);
  SoundSetup setup;
  ImsFillDefaults(&setup);
  ImsOptions options;
  options.interactive = true;
  options.outputs = &outputs;
  ImsInitStatus status = ImsInitStatus::kRunning;
  const int running = ImsInit(&setup, options, &status);
  const bool silent = ImsIsSilent();
  ImsClose();
  if (running) return silent ? 11 : 10;
  return status == ImsInitStatus::kUserQuit ? 20 : 30;
}

TEST(SetupScreenPtyTest, TheScreenStartsFromAnOutputThatOpens) {
  // In the second case neither the default nor Speakers opens, so the screen starts on USB. In the
  // last only the default opens: Right moves from it to Speakers, which then fails, giving status
  // 30.
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::set<std::string> working;
    const char* keys;
    const char* shown;  // the device line as first drawn
    int status;
  } cases[] = {
      {"System default first and chosen",
       {"Speakers"},
       {"", "Speakers"},
       "\r",
       "Output device       : System default",
       10},
      {"the first output that opens when the default does not",
       {"Speakers", "USB"},
       {"USB"},
       "\r",
       "Output device       : USB",
       10},
      {"nothing opens: No sound shown and taken",
       {"Speakers"},
       {},
       "\r",
       "Output device       : No sound",
       11},
      {"an output chosen that fails ends as the kit did",
       {"Speakers"},
       {""},
       "\x1b[C\r",
       "Output device       : System default",
       30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(ChildImsInitOn(c.names, c.working));
    PtyReader reader(master);
    EXPECT_TRUE(reader.WaitFor("Esc: quit"));
    // There is no second wait here: the device line has to be on the terminal by the time the key
    // help is.
    EXPECT_NE(reader.Seen().find(c.shown), std::string::npos) << reader.Seen();
    if (c.status == 11) {
      EXPECT_NE(reader.Seen().find("No sound output can be opened"), std::string::npos);
    }
    Type(master, c.keys);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), c.status);
    // The reader lives until the end of the loop body, so it is stopped by hand before its
    // descriptor is closed.
    reader.Stop();
    close(master);
  }
}

// The terminal after the screen: its modes as a new terminal has them (the screen may have
// made it raw before the parent could look), the alternate screen left, the cursor shown.
void ExpectTerminalBack(int master, const std::string& seen) {
  // The later searches begin at this point, so only sequences sent after entering the alternate
  // screen count as leaving it.
  const size_t entered = seen.find("\x1b[?1049h");
  ASSERT_NE(entered, std::string::npos);
  EXPECT_NE(seen.find("\x1b[?1049l", entered), std::string::npos) << "alternate screen left";
  EXPECT_NE(seen.find("\x1b[?25h", entered), std::string::npos) << "cursor shown";
  termios after{};
  ASSERT_EQ(tcgetattr(master, &after), 0);
  const tcflag_t cooked = ICANON | ECHO | ISIG | IEXTEN;
  // Comparing with the whole mask demands all four flags; a plain truth test would pass with one
  // of them set.
  EXPECT_EQ(after.c_lflag & cooked, cooked);
  EXPECT_TRUE(after.c_iflag & ICRNL);
}

TEST(SetupScreenPtyTest, SignalsOnTheScreenLeaveTheTerminalAsItWas) {
  struct Case {
    const char* name;
    int signal;
    bool quits;  // the kit reports a quit (exit 20); else the signal ends the process
  } cases[] = {
      {"interrupt quits like Esc", SIGINT, true},
      {"terminate quits like Esc", SIGTERM, true},
      {"hang-up ends the process", SIGHUP, false},
      {"quit ends the process", SIGQUIT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(ChildImsInitOn({"Speakers"}, {""}));
    int wstatus = 0;
    std::string seen;
    {
      PtyReader reader(master);
      EXPECT_TRUE(reader.WaitFor("Esc: quit"));
      // Sent only after the screen is up, since an earlier signal could meet the default action
      // instead of the screen's handling.
      ASSERT_EQ(kill(pid, c.signal), 0);
      ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
      // The result is ignored because ExpectTerminalBack looks for the same sequence; the wait
      // only lets the last output arrive.
      reader.WaitFor("\x1b[?1049l");
      seen = reader.Seen();
    }
    if (c.quits) {
      ASSERT_TRUE(WIFEXITED(wstatus));
      EXPECT_EQ(WEXITSTATUS(wstatus), 20);
    } else {
      // The process must die of the signal itself, not exit with a status, and still have put the
      // terminal back first.
      ASSERT_TRUE(WIFSIGNALED(wstatus));
      EXPECT_EQ(WTERMSIG(wstatus), c.signal);
    }
    ExpectTerminalBack(master, seen);
    close(master);
  }
}

// The reader itself on a terminal: leaving the set-up screen is not an error.
TEST(SetupScreenPtyTest, TheReaderEndsQuietlyWhenTheScreenIsLeft) {
  const std::string dir = MakeTempDir("vkmag-setup");
  WriteDataFolder(StandardMagazine(), dir);
  struct Case {
    const char* name;
    const char* keys;  // null: a terminate signal
  } cases[] = {{"Esc", "\x1b"}, {"terminate", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      const std::string reader = ReaderBinary();
      execl(reader.c_str(), reader.c_str(), "--dir", dir.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails; 127 then shows up as a wrong exit status in the parent.
      _exit(127);
    }
    int wstatus = 0;
    std::string seen;
    {
      PtyReader reader(master);
      ASSERT_TRUE(reader.WaitFor("Esc: quit")) << reader.Seen();
      if (c.keys) {
        Type(master, c.keys);
      } else {
        kill(pid, SIGTERM);
      }
      ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
      reader.WaitFor("\x1b[?1049l");
      seen = reader.Seen();
    }
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    // Standard error goes to the same terminal, so messages printed there would be in the
    // collected text too.
    EXPECT_EQ(seen.find("IMS initialization error"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("vkmag:"), std::string::npos) << seen;
    close(master);
  }
}

// The reader on a terminal with a settings file: the screen starts from the file's sound
// set-up and, once started, writes the choices back beside the user's own lines.
TEST(SetupScreenPtyTest, TheScreenStartsFromTheSettingsAndSavesThemBack) {
  const std::string dir = MakeTempDir("vkmag-setup");
  WriteDataFolder(StandardMagazine(), dir);
  const std::string config = dir + "/mine.ini";
  {
    // The inner scope closes the file, so its contents are written out before the child opens it.
    std::ofstream f(config);
    f << "# my settings\nfps = 60\n[sound]\nrate = 22050\n";
  }
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string reader = ReaderBinary();
    execl(reader.c_str(), reader.c_str(), "--dir", dir.c_str(), "--config", config.c_str(),
          "/nointro", static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  {
    PtyReader reader(master);
    ASSERT_TRUE(reader.WaitFor("Esc: quit")) << reader.Seen();
    EXPECT_NE(reader.Seen().find("22050 Hz"), std::string::npos);
    Type(master, "\x1b[B\x1b[C\r");  // the rate one step up, then start
    EXPECT_TRUE(reader.WaitFor("\x1b[?1049l"));
    // Gives the reader time to get past the screen, so that the signal meets the running program
    // and not the set-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  }
  EXPECT_TRUE(WIFEXITED(wstatus));
  std::ifstream in(config);
  std::stringstream text;
  text << in.rdbuf();
  const std::string saved = text.str();
  // The first two lines are the user's own and must survive. The rate has moved from 22050 to
  // 32000, and the device and channel lines were not in the file before. Their order is not
  // checked.
  for (const char* line : {"# my settings\n", "fps = 60\n", "audio-device = default\n", "[sound]\n",
                           "rate = 32000\n", "channels = stereo\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
  close(master);
}

}  // namespace
