// Starting a program on Windows, for the Windows sides of the process room: the arguments
// quoted so that the child's CommandLineToArgvW gives them back as they were, standard
// input from NUL, standard output (and standard error, when asked) to a file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/utf8_path.h"

inline std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

inline HANDLE InheritedFile(const std::wstring& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The started process's handle, or null. `outputPath` "" = NUL, or `keepOutput` = ours;
// `errorsToo` sends standard error there as well.
inline HANDLE StartProgram(const std::vector<std::string>& args, const std::string& outputPath,
                           bool keepOutput, bool errorsToo) {
  if (args.empty()) return nullptr;
  std::wstring line;
  for (size_t i = 0; i < args.size(); ++i)
    line += (i == 0 ? L"" : L" ") + QuotedArgument(WideOf(args[i]));
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = InheritedFile(L"NUL", false);
  HANDLE out = keepOutput ? INVALID_HANDLE_VALUE
                          : InheritedFile(outputPath.empty() ? L"NUL" : WideOf(outputPath), true);
  start.hStdOutput = keepOutput ? GetStdHandle(STD_OUTPUT_HANDLE) : out;
  start.hStdError = errorsToo && !keepOutput ? out : GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &start, &child);
  if (start.hStdInput != INVALID_HANDLE_VALUE) CloseHandle(start.hStdInput);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (!started) return nullptr;
  CloseHandle(child.hThread);
  return child.hProcess;
}
