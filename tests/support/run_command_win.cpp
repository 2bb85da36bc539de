// Running a command line on Windows for the tests that start the programs. The tests write
// their command lines for the POSIX shell; the plain ones ([NAME=VALUE...] [timeout N]
// PROGRAM ARGS..., words bare or in single quotes) are run here as the shell would run
// them (a backslash is taken as a path's, not as an escape), with the program's console
// text read back with Windows' line ends made "\n". Any other shell syntax is not run, and
// says so on its standard error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "base/utf8_path.h"
#include "process/windows_spawn.h"
#include "run_reader.h"
#include "test_magazine.h"

const char kProgramSuffix[] = ".exe";

namespace {

// A reader started by a test reads and writes the settings of the build, never those of the
// person running the tests.
const bool g_ownSettings = [] {
  const std::string folder = std::string(VKMAG_BINARY_DIR) + "/test-config";
  return _putenv_s("APPDATA", folder.c_str()) == 0;
}();

// The words of a POSIX command line without redirections, pipes or lists; false for one
// that has any.
bool ShellWords(const std::string& line, std::vector<std::string>* words) {
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\'') {
      const size_t end = line.find('\'', i + 1);
      if (end == std::string::npos) return false;
      word += line.substr(i + 1, end - i - 1);
      inWord = true;
      i = end;
    } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '\'') {
      // ShellQuote's '\'' (a quote inside a quoted word); any other backslash is a path's.
      word += line[++i];
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words->push_back(word);
      word.clear();
      inWord = false;
    } else if (std::string(";|&()<>\"`$*?\n").find(c) != std::string::npos) {
      return false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words->push_back(word);
  return !words->empty();
}

std::string WithUnixLineEnds(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

}  // namespace

ReaderRun RunCommand(const std::string& command) {
  ReaderRun run;
  std::vector<std::string> words;
  if (!ShellWords(command, &words)) {
    run.status = 127;
    run.err = "not run: a POSIX shell's command line, on Windows (" + command + ")";
    std::fprintf(stderr, "%s\n", run.err.c_str());
    return run;
  }
  std::vector<std::pair<std::string, std::string>> env;
  size_t at = 0;
  for (; at < words.size(); ++at) {
    const size_t eq = words[at].find('=');
    if (eq == std::string::npos || eq == 0) break;
    env.emplace_back(words[at].substr(0, eq), words[at].substr(eq + 1));
  }
  DWORD timeout_ms = INFINITE;
  if (at + 2 < words.size() && words[at] == "timeout") {
    timeout_ms = static_cast<DWORD>(std::atoi(words[at + 1].c_str())) * 1000;
    at += 2;
  }
  if (at >= words.size()) return run;
  std::wstring line;
  for (size_t i = at; i < words.size(); ++i)
    line += (i == at ? L"" : L" ") + QuotedArgument(WideOf(words[i]));

  std::string dir = MakeTempDir("vkmag-run");
  std::string out = dir + "/out", err = dir + "/err";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = InheritedFile(L"NUL", false);
  start.hStdOutput = InheritedFile(WideOf(out), true);
  start.hStdError = InheritedFile(WideOf(err), true);
  std::vector<std::pair<std::wstring, std::wstring>> saved;
  for (const auto& [name, value] : env) {
    const std::wstring n = WideOf(name);
    wchar_t old[32768];
    const DWORD had = GetEnvironmentVariableW(n.c_str(), old, 32768);
    saved.emplace_back(n, had ? std::wstring(old, had) : L"\x1");
    SetEnvironmentVariableW(n.c_str(), WideOf(value).c_str());
  }
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &start, &child);
  for (const auto& [name, value] : saved)
    SetEnvironmentVariableW(name.c_str(), value == L"\x1" ? nullptr : value.c_str());
  for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!started) {
    run.status = 127;
    run.err = "cannot start " + words[at];
  } else {
    if (WaitForSingleObject(child.hProcess, timeout_ms) == WAIT_TIMEOUT) {
      TerminateProcess(child.hProcess, 124);
      WaitForSingleObject(child.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    run.status = static_cast<int>(code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    run.out = WithUnixLineEnds(ReadText(out));
    run.err = WithUnixLineEnds(ReadText(err));
  }
  std::filesystem::remove_all(PathOf(dir));
  return run;
}
