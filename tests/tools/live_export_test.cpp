#include "magazine/live_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "magazine_fixture.h"
#include "test_magazine.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const fs::path& path) {
  // Binary mode keeps line ends as written, so a search for "\n" means the same on every platform.
  // A file that cannot be opened yields an empty string, which the searches then report.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A stand-in for build-web/: the page's files with small known contents; the script holds
// a "</script>" that must not end the element it is put into.
fs::path FakeWebBuild(const fs::path& at) {
  fs::create_directories(at);
  std::ofstream(at / "index.html")
      << "<html><head><title>vkmag</title><link rel=\"stylesheet\" href=\"vkmag.css\">"
         "</head><body><h1>vkmag</h1>"
         "<script src=\"vkmag-page.js\"></script></body></html>";
  std::ofstream(at / "vkmag-page.js") << "var page = 1;";
  std::ofstream(at / "vkmag.css") << "body{}";
  std::ofstream(at / "vkmag.js") << "var s = '</script>';";
  std::ofstream(at / "vkmag.wasm") << "WASM";
  return at;
}

TEST(LiveExport, ThePageTheReaderAndTheMagazineForAStaticServerAndInOneFile) {
  MagazineFixture m;
  m.Write();
  MagazineSource source;
  std::string error;
  ASSERT_TRUE(source.Open(m.folder.string(), &error)) << error;
  LiveExportOptions options;
  options.magazinePath = m.folder.string();
  options.webBuild = FakeWebBuild(m.folder / "webbuild").string();
  options.outDir = (m.folder / "out" / "live").string();
  options.singleFile = (m.folder / "out" / "live.html").string();
  options.title = "Winter & Spring";
  ASSERT_TRUE(ExportLiveEdition(source, options, &error)) << error;

  fs::path live = options.outDir;
  for (const char* name : {"index.html", "vkmag-page.js", "vkmag.css", "vkmag.js", "vkmag.wasm"})
    EXPECT_TRUE(fs::is_regular_file(live / name)) << name;
  // A folder of loose files: every entry under data/, each listed for the page to fetch.
  std::string list = Text(live / "magazine" / "files.txt");
  for (const auto& [name, bytes] : m.entries) {
    EXPECT_NE(list.find("data/" + name + "\n"), std::string::npos) << name << " in " << list;
    EXPECT_EQ(fs::file_size(live / "magazine" / "data" / name), bytes.size()) << name;
  }

  // The start screen and the window are named after the magazine, not the program.
  std::string index = Text(live / "index.html");
  EXPECT_NE(index.find("<title>Winter &amp; Spring</title>"), std::string::npos) << index;
  EXPECT_NE(index.find("<h1>Winter &amp; Spring</h1>"), std::string::npos) << index;

  std::string one = Text(options.singleFile);
  EXPECT_NE(one.find("window.VKMAG_EMBEDDED"), std::string::npos);
  EXPECT_NE(one.find("wasm: \"V0FTTQ==\""), std::string::npos) << "the .wasm in base64";
  EXPECT_NE(one.find("<style>\nbody{}</style>"), std::string::npos);
  EXPECT_EQ(one.find("src=\"vkmag"), std::string::npos) << "nothing left to fetch";
  EXPECT_NE(one.find("'<\\/script>'"), std::string::npos) << "the script cannot end early";
}

// Any name a loose file can have survives the list: a line end, '#', '?', '%' and bytes
// that are not UTF-8 are percent-encoded, the plain names are left as they are.
TEST(LiveExport, TheListOfFilesHoldsAnyNameEncoded) {
  MagazineFixture m;
  m["a\nb#c?.txt"] = {1, 2, 3};
  m["50%\x81.bin"] = {4};
  m.Write();
  MagazineSource source;
  std::string error;
  ASSERT_TRUE(source.Open(m.folder.string(), &error)) << error;
  LiveExportOptions options;
  options.magazinePath = m.folder.string();
  options.webBuild = FakeWebBuild(m.folder / "webbuild").string();
  options.outDir = (m.folder / "live").string();
  ASSERT_TRUE(ExportLiveEdition(source, options, &error)) << error;
  std::string list = Text(fs::path(options.outDir) / "magazine" / "files.txt");
  EXPECT_NE(list.find("\ndata/a%0Ab%23c%3F.txt\n"), std::string::npos) << list;
  EXPECT_NE(list.find("data/50%25%81.bin\n"), std::string::npos) << list;
  EXPECT_NE(list.find("data/mainmenu.vka\n"), std::string::npos) << list;
  EXPECT_EQ(fs::file_size(fs::path(options.outDir) / "magazine" / "data" / "a\nb#c?.txt"), 3u);
}

TEST(LiveExport, AWebBuildThatLacksAFileIsNamed) {
  MagazineFixture m;
  m.Write();
  MagazineSource source;
  std::string error;
  ASSERT_TRUE(source.Open(m.folder.string(), &error)) << error;
  fs::path web = FakeWebBuild(m.folder / "webbuild");
  // The other four files stay, so the failure and the name in its message can only come from this
  // one.
  fs::remove(web / "vkmag.wasm");
  LiveExportOptions options;
  options.magazinePath = m.folder.string();
  options.webBuild = web.string();
  options.outDir = (m.folder / "live").string();
  EXPECT_FALSE(ExportLiveEdition(source, options, &error));
  EXPECT_NE(error.find("vkmag.wasm"), std::string::npos) << error;
  EXPECT_EQ(WebBuildFolder(web.string()), "") << "a folder without the reader is no web build";
}

}  // namespace
