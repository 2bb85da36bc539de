// The web build against the desktop reader: the same scripts on the sample magazine give
// the same frames, bit for bit, when the .wasm runs in Node; and the page works in a real
// browser (tests/web/browser_check.py drives Debian's chromium).
//
// Both need the web build (make web) and skip, saying so, when it is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/shell_quote.h"
#include "run_reader.h"
#include "test_magazine.h"

namespace fs = std::filesystem;

namespace {

// A set but empty VKMAG_WEB_BUILD counts as unset, so both cases fall back to build-web in the
// source tree.
std::string WebBuild() {
  const char* dir = std::getenv("VKMAG_WEB_BUILD");
  return dir && *dir ? dir : std::string(VKMAG_SOURCE_DIR) + "/build-web";
}

std::string SampleMagazine() {
  return std::string(VKMAG_BINARY_DIR) + "/magazine";
}

// The shell's exit status gives the answer, 0 when it can resolve the name. The command goes into
// the line unquoted, so pass a plain program name without spaces or shell characters.
bool Have(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// Why the web build cannot be checked here, or "" when it can.
std::string WebBuildMissing() {
  if (!fs::exists(WebBuild() + "/vkmag.wasm"))
    return "no web build in " + WebBuild() + " (make web)";
  if (!Have("node")) return "node is not installed";
  if (!fs::exists(SampleMagazine() + "/vk_nerol.dat")) return "the sample magazine is not built";
  return "";
}

// The end of a long message (Node quotes a whole minified line when a script fails).
std::string Tail(const std::string& text) {
  // Keeps the last 1500 bytes, where the error itself stands: a text of 2000 bytes becomes "..."
  // plus bytes 500 to 1999.
  return text.size() > 1500 ? "..." + text.substr(text.size() - 1500) : text;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as "", the
// same as an empty one, so callers that need the file must check for that.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct SampleScript {
  std::string name;
  std::string text;
  std::vector<std::string> args;   // from its "# args:" line
  std::vector<std::string> shots;  // the files its shot lines write
};

// Splits each line at white space and looks at its first words: "# args: a b" adds "a" and "b" to
// args, and "120 shot p.png" adds "p.png" to shots. An argument therefore cannot contain a space.
SampleScript LoadScript(const fs::path& path) {
  SampleScript s{path.stem().string(), Slurp(path), {}, {}};
  std::istringstream lines(s.text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second;
    if (first == "#" && second == "args:") {
      while (words >> third) s.args.push_back(third);
    } else if (second == "shot" && words >> third) {
      // A line that ends after "shot" never gets here, because reading the third word fails.
      s.shots.push_back(third);
    }
  }
  return s;
}

std::vector<SampleScript> SampleScripts() {
  std::vector<SampleScript> all;
  for (const auto& entry :
       fs::directory_iterator(std::string(VKMAG_SOURCE_DIR) + "/tests/web/scripts")) {
    if (entry.path().extension() == ".txt") all.push_back(LoadScript(entry.path()));
  }
  // Directory order is unspecified; sorting by name keeps the runs and their failure messages in
  // the same order everywhere.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return all;
}

// Runs `reader` (a command) on the script in a fresh folder, where its shots land.
ReaderRun RunIn(const std::string& dir, const std::string& reader, const SampleScript& script) {
  fs::create_directories(dir);
  // The temporary stream is closed at the end of this statement, so the script is fully on disk
  // before the command starts.
  std::ofstream(dir + "/script.txt", std::ios::binary) << script.text;
  // The cd happens in the command's own shell and leaves the test process where it was. Paths
  // inside `reader` are resolved after it, so they must be absolute. `reader` arrives already
  // quoted, since it may be two words, as with node and its script.
  std::string cmd = "cd " + ShellQuote(dir) + " && SDL_AUDIODRIVER=dummy " + reader +
                    " --headless --script script.txt --dir " + ShellQuote(SampleMagazine());
  for (const std::string& a : script.args) cmd += " " + ShellQuote(a);
  return RunCommand(cmd);
}

}  // namespace

TEST(WebBuild, NodeShotsOfTheSampleScriptsEqualTheDesktopReadersBitForBit) {
  std::string missing = WebBuildMissing();
  if (!missing.empty()) GTEST_SKIP() << missing << ": skipped";
  std::string root = MakeTempDir("vkmag-web-shots");
  std::vector<SampleScript> scripts = SampleScripts();
  // With no scripts the loop would compare nothing and the test would pass.
  ASSERT_FALSE(scripts.empty());
  for (const SampleScript& script : scripts) {
    SCOPED_TRACE(script.name);
    ASSERT_FALSE(script.shots.empty());
    std::string nativeDir = root + "/" + script.name + "/native";
    std::string webDir = root + "/" + script.name + "/web";
    ReaderRun native = RunIn(nativeDir, ShellQuote(ReaderBinary()), script);
    ReaderRun web = RunIn(webDir, "node " + ShellQuote(WebBuild() + "/vkmag-node.js"), script);
    // The desktop run is the reference, so its failure ends the test and leaves the temporary
    // folder behind. A web mismatch below is only recorded, and the remaining shots are still
    // compared.
    ASSERT_EQ(native.status, 0) << native.err;
    EXPECT_EQ(web.status, native.status) << Tail(web.err);
    EXPECT_EQ(web.out, native.out);
    for (const std::string& shot : script.shots) {
      std::string expected = Slurp(nativeDir + "/" + shot);
      // Without this check, a shot missing on both sides would compare equal as two empty strings.
      ASSERT_FALSE(expected.empty()) << "the desktop reader wrote no " << shot;
      // Comparing inside EXPECT_TRUE keeps the raw image bytes out of the failure message.
      EXPECT_TRUE(Slurp(webDir + "/" + shot) == expected) << shot << " differs";
    }
  }
  fs::remove_all(root);
}

TEST(WebBuild, PageInHeadlessChromiumReadsTheSample) {
  std::string missing = WebBuildMissing();
  if (!missing.empty()) GTEST_SKIP() << missing << ": skipped";
  if (!Have("chromium")) GTEST_SKIP() << "chromium is not installed: skipped";
  // Probes the same interpreter that runs the script below; another python3 on the PATH might have
  // different modules.
  if (std::system("/usr/bin/python3 -c 'import websocket' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-websocket is not installed: skipped";
  std::string work = MakeTempDir("vkmag-browser");
  ReaderRun run =
      RunCommand("/usr/bin/python3 " +
                 ShellQuote(std::string(VKMAG_SOURCE_DIR) + "/tests/web/browser_check.py") +
                 " --web " + ShellQuote(WebBuild()) + " --reader " + ShellQuote(ReaderBinary()) +
                 " --magazine " + ShellQuote(SampleMagazine()) + " --work " + ShellQuote(work) +
                 " --tool " + ShellQuote(ToolBinary()));
  // The script's exit status is the verdict; its output is shown only on failure.
  EXPECT_EQ(run.status, 0) << run.out << Tail(run.err);
  fs::remove_all(work);
}

// Needs the same tools and passes the same arguments as the page test above, but runs
// shelf_check.py in a work folder of its own.
TEST(WebBuild, WebShelfSearchFindsAPageAndOpensItsLiveEdition) {
  std::string missing = WebBuildMissing();
  if (!missing.empty()) GTEST_SKIP() << missing << ": skipped";
  if (!Have("chromium")) GTEST_SKIP() << "chromium is not installed: skipped";
  if (std::system("/usr/bin/python3 -c 'import websocket' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-websocket is not installed: skipped";
  std::string work = MakeTempDir("vkmag-web-shelf");
  ReaderRun run =
      RunCommand("/usr/bin/python3 " +
                 ShellQuote(std::string(VKMAG_SOURCE_DIR) + "/tests/web/shelf_check.py") +
                 " --web " + ShellQuote(WebBuild()) + " --reader " + ShellQuote(ReaderBinary()) +
                 " --magazine " + ShellQuote(SampleMagazine()) + " --work " + ShellQuote(work) +
                 " --tool " + ShellQuote(ToolBinary()));
  EXPECT_EQ(run.status, 0) << run.out << Tail(run.err);
  fs::remove_all(work);
}
