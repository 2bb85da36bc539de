// ShellQuote against the POSIX shell itself (the shell the toolkit's printed commands are for).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/shell_quote.h"

namespace {

// What the shell hands a program for the quoted word: printf prints it back unchanged.
std::string ThroughTheShell(const std::string& word) {
  std::string command = "printf '%s' " + ShellQuote(word);
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "(no shell)";
  std::string out;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(ShellQuoteTest, TheShellHandsOnTheWordExactly) {
  for (const char* word :
       {"plain", "", "two words", "it's", "''", "$HOME `id` \\ \" ; | & *", "-n", "new\nline"}) {
    EXPECT_EQ(ThroughTheShell(word), word) << ShellQuote(word);
  }
}

}  // namespace
