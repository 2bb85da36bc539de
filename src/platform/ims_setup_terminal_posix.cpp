// The terminal side of the sound set-up screen on a POSIX terminal: raw mode through
// termios, keys as the bytes of ANSI sequences, signals through a pipe into the key loop.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/ims.h"
#include "platform/ims_setup_screen.h"
#include "platform/machine.h"

namespace {

// The terminal as it was before the screen, kept so that every way out can put it back.
struct SavedTerminal {
  bool raw = false;
  int fd = -1;
  termios mode{};
  int screenFd = -1;  // where the alternate screen is showing, or -1
};
SavedTerminal g_saved;

void WriteAll(int fd, const char* text, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(fd, text + done, length - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}
void WriteAll(int fd, const std::string& text) {
  WriteAll(fd, text.data(), text.size());
}

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l";
constexpr char kLeaveScreen[] = "\x1b[?25h\x1b[?1049l";

// Also called from a signal handler: only write and tcsetattr.
void RestoreTerminal() {
  if (g_saved.screenFd >= 0) {
    WriteAll(g_saved.screenFd, kLeaveScreen, sizeof kLeaveScreen - 1);
    g_saved.screenFd = -1;
  }
  if (!g_saved.raw) return;
  tcsetattr(g_saved.fd, TCSANOW, &g_saved.mode);
  g_saved.raw = false;
}

bool EnterRawMode(int fd, Machine* machine) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return false;
  // Registered on every entry: the step does nothing once the terminal is back, and a
  // machine seen before may be a new one at the same address.
  if (machine) machine->AddEmergencyShutdown([] { RestoreTerminal(); });
  g_saved = SavedTerminal{true, fd, mode, -1};
  termios raw = mode;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    g_saved.raw = false;
    return false;
  }
  return true;
}

// Signals while the screen shows. Interrupt and terminate are the user leaving the screen,
// as Esc is: they reach the key loop through a pipe. A hang-up or quit ends the process as
// it would have, but only after the terminal is put back.
constexpr int kLeaveSignals[] = {SIGINT, SIGTERM};
constexpr int kEndSignals[] = {SIGHUP, SIGQUIT};
int g_signalPipe[2] = {-1, -1};

void OnLeaveSignal(int signal) {
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (write(g_signalPipe[1], &byte, 1) < 0) {
    // Nothing to do: the pipe holds a signal already.
  }
}

void OnEndSignal(int signal) {
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

class ScreenSignals {
 public:
  ScreenSignals() {
    if (pipe(g_signalPipe) == 0) {
      for (int fd : g_signalPipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    int i = 0;
    for (int signal : kLeaveSignals) Install(signal, OnLeaveSignal, &saved_[i++]);
    for (int signal : kEndSignals) Install(signal, OnEndSignal, &saved_[i++]);
  }
  ~ScreenSignals() {
    int i = 0;
    for (int signal : kLeaveSignals) sigaction(signal, &saved_[i++], nullptr);
    for (int signal : kEndSignals) sigaction(signal, &saved_[i++], nullptr);
    for (int& fd : g_signalPipe) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }
  ScreenSignals(const ScreenSignals&) = delete;
  ScreenSignals& operator=(const ScreenSignals&) = delete;
  int Fd() const { return g_signalPipe[0]; }

 private:
  static void Install(int signal, void (*handler)(int), struct sigaction* saved) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, saved);
  }
  struct sigaction saved_[4]{};
};

constexpr int kByteSignal = -2;

// One byte; -1 when the input ended or nothing came within `timeout_ms` (-1 = wait);
// kByteSignal when a signal asked the screen to go.
int ReadByte(int fd, int signalFd, int timeout_ms) {
  pollfd p[2] = {{fd, POLLIN, 0}, {signalFd, POLLIN, 0}};
  const nfds_t count = signalFd >= 0 ? 2 : 1;
  for (;;) {
    const int ready = poll(p, count, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    if (count == 2 && (p[1].revents & POLLIN)) return kByteSignal;
    unsigned char c = 0;
    return read(fd, &c, 1) == 1 ? c : -1;
  }
}

// Reads one key. A lone Esc is told from the start of an arrow sequence by the pause after it.
bool ReadKey(int fd, int signalFd, SetupKey* key) {
  const int c = ReadByte(fd, signalFd, -1);
  if (c == -1) return false;
  *key = SetupKey::kOther;
  if (c == kByteSignal) *key = SetupKey::kEscape;
  if (c == '\r' || c == '\n') *key = SetupKey::kEnter;
  if (c == 3) *key = SetupKey::kEscape;
  if (c != 27) return true;
  const int c2 = ReadByte(fd, signalFd, 50);
  if (c2 != '[' && c2 != 'O') {
    *key = SetupKey::kEscape;
    return true;
  }
  switch (ReadByte(fd, signalFd, 50)) {
    case 'A':
      *key = SetupKey::kUp;
      break;
    case 'B':
      *key = SetupKey::kDown;
      break;
    case 'C':
      *key = SetupKey::kRight;
      break;
    case 'D':
      *key = SetupKey::kLeft;
      break;
    case kByteSignal:
      *key = SetupKey::kEscape;
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

bool ImsTerminalIsInteractive() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

int RunSetupScreen(int inFd, int outFd, SetupModel& model, Machine* machine) {
  ScreenSignals signals;
  if (!EnterRawMode(inFd, machine)) return 0;
  // The screen draws on the alternate screen so the terminal looks as before once it ends.
  WriteAll(outFd, kEnterScreen);
  g_saved.screenFd = outFd;
  int result = 0;
  for (;;) {
    WriteAll(outFd, DrawSetupScreen(model));
    SetupKey key;
    if (!ReadKey(inFd, signals.Fd(), &key)) break;
    const SetupAction action = ApplySetupKey(model, key);
    if (action == SetupAction::kStart) {
      result = 1;
      break;
    }
    if (action == SetupAction::kQuit) break;
  }
  RestoreTerminal();
  return result;
}
