/*
 * Spawns programs with posix_spawnp and collects them with waitpid. Start records the child's pid
 * beside the caller's number in children_, and Reap removes an entry once its child has ended,
 * turning the raw wait status into a shell-style number. The destructor empties the pool through
 * the same Reap.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "process/child_process.h"

extern char** environ;

namespace {

// A child that exits with 3 gives 3; one killed by SIGKILL (9) gives 137.
int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return kNotStarted;
}

}  // namespace

std::string OwnProgramPath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

ChildPool::~ChildPool() {
  int id = 0, status = 0;
  while (Reap(true, &id, &status)) {
  }
}

bool ChildPool::Start(int id, const std::vector<std::string>& args, const std::string& outputPath) {
  if (args.empty()) return false;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  const std::string out = outputPath.empty() ? std::string("/dev/null") : outputPath;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_NOFOLLOW: a link put where the log goes is not written through.
  posix_spawn_file_actions_addopen(
      &actions, 1, out.c_str(),
      O_WRONLY | O_CREAT | O_TRUNC | (outputPath.empty() ? 0 : O_NOFOLLOW), 0644);
  // Must follow the open of 1, which it copies: both streams then share one file offset and do not
  // overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  children_.push_back({pid, id});
  return true;
}

// Each child is waited for by its own id, so children the program started elsewhere are
// never taken from whoever waits for them.
bool ChildPool::Reap(bool block, int* id, int* status) {
  while (!children_.empty()) {
    for (size_t i = 0; i < children_.size(); ++i) {
      int raw = 0;
      const pid_t pid = waitpid(children_[i].pid, &raw, WNOHANG);
      // 0 means still running, and an interrupted call is tried again next round. Another error
      // drops the entry with kNotStarted, so a blocking Reap cannot loop on it for ever.
      if (pid == 0 || (pid < 0 && errno == EINTR)) continue;
      *id = children_[i].id;
      *status = pid < 0 ? kNotStarted : StatusOf(raw);
      children_.erase(children_.begin() + static_cast<long>(i));
      return true;
    }
    if (!block) return false;
    // waitpid cannot wait for a chosen set of pids, hence the short sleep between rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

std::string MakePrivateTempFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base && base[0] == '/' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp writes the chosen name over the six X's in place, so pattern then holds the real path.
  return mkdtemp(pattern.data()) ? pattern : std::string();
}
