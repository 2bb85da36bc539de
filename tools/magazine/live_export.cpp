/*
 * Puts a magazine on the web with the reader that shows it, as a folder and, when asked, as one
 * HTML file. ExportLiveEdition loads the page's files and then the magazine into memory before it
 * opens the output folder, so a page file or archive that cannot be read leaves nothing written.
 * Both outputs are made from those same bytes, after the title has been put into the page.
 * WebBuildFolder stands apart: it finds a folder fit for the webBuild option.
 */
#include "magazine/live_export.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cli/cp437_text.h"
#include "files/output_file.h"
#include "files/whole_file.h"

namespace fs = std::filesystem;

namespace {

// SelfContainedPage takes these by position (0 the page, 1 its script, 2 the style, 3 vkmag.js, 4
// the WebAssembly), so a new order here must be followed there.
const char* const kPageFiles[] = {"index.html", "vkmag-page.js", "vkmag.css", "vkmag.js",
                                  "vkmag.wasm"};

// Each three bytes make 24 bits, read off as four 6-bit digits. A short last group is filled with
// zero bits and padded: the single byte 0x4D gives digits 19 and 16, so "TQ==".
std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A name as a line of files.txt, and as the page fetches it: percent-encoded as in a URL,
// so that a line end, a '#' or a '?' in a name is part of the name.
std::string ListedName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    // The slash stays as it is, so a loose file's line is still a path: "data/A#1" becomes
    // "data/A%231".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::strchr("-._~/", c)) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// A script's text inside <script>: nothing in it may close the element early.
std::string InlineScript(const std::vector<uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  // In a JavaScript string the added backslash changes nothing, but HTML no longer sees an end
  // tag.
  for (size_t at = 0; (at = text.find("</", at)) != std::string::npos; at += 3)
    text.replace(at, 2, "<\\/");
  return text;
}

// The name is a path below magazine/ and also the file's key in the self-contained page; its
// "data/" prefix marks a loose file.
struct MagazineFile {
  std::string name;  // "vk_nerol.dat" or "data/NAME"
  std::vector<uint8_t> bytes;
};

// The archive as it is, then every loose file the archive does not hold.
bool CollectMagazine(MagazineSource& magazine, const std::string& path,
                     std::vector<MagazineFile>* files, std::string* error) {
  std::error_code ec;
  std::string archive =
      fs::is_directory(path, ec) ? (fs::path(path) / "vk_nerol.dat").string() : path;
  // A second source with the archive alone tells which names it holds. Failing to open it is no
  // error, since a magazine may be loose files only.
  MagazineSource archiveOnly;
  std::string ignored;
  bool haveArchive = fs::is_regular_file(archive, ec) && archiveOnly.Open(archive, &ignored);
  if (haveArchive) {
    // The published name is fixed, whatever the archive given on the command line is called.
    MagazineFile f{"vk_nerol.dat", {}};
    if (!ReadWholeFile(archive, &f.bytes, error)) return false;
    files->push_back(std::move(f));
  }
  for (const std::string& name : magazine.Names()) {
    if (haveArchive && archiveOnly.Exists(name)) continue;
    MagazineFile f{"data/" + name, {}};
    std::string problem;
    // A name refused here is left out of files.txt too, and the export goes on.
    if (!magazine.ReadPublishable(name, &f.bytes, &problem)) continue;  // not for publishing
    files->push_back(std::move(f));
  }
  if (files->empty()) {
    *error = path + ": nothing to publish";
    return false;
  }
  return true;
}

// The page says whose magazine it reads: the magazine's title in the window's title and on
// the start screen, where the web build says "vkmag".
void NameThePage(std::vector<uint8_t>* index, const std::string& title) {
  // Only the first exact match of each element is replaced; a page without it is left as it is.
  std::string html(index->begin(), index->end());
  for (const char* tag : {"title", "h1"}) {
    std::string generic = std::string("<") + tag + ">vkmag</" + tag + ">";
    size_t at = html.find(generic);
    if (at != std::string::npos)
      html.replace(at, generic.size(),
                   std::string("<") + tag + ">" + HtmlEscape(title) + "</" + tag + ">");
  }
  index->assign(html.begin(), html.end());
}

std::string SelfContainedPage(const std::vector<std::vector<uint8_t>>& page,
                              const std::vector<MagazineFile>& files, const std::string& title,
                              std::string* error) {
  std::string html(page[0].begin(), page[0].end());
  // This global is set in the first script element, ahead of the two scripts that follow it.
  std::string embedded = "window.VKMAG_EMBEDDED = {title: " + JsonString(title) + ", wasm: \"" +
                         Base64(page[4]) + "\", files: {";
  for (size_t i = 0; i < files.size(); ++i) {
    if (i) embedded += ", ";
    embedded += JsonString(files[i].name) + ": \"" + Base64(files[i].bytes) + "\"";
  }
  embedded += "}};\n";
  const std::string style = "<link rel=\"stylesheet\" href=\"vkmag.css\">";
  const std::string script = "<script src=\"vkmag-page.js\"></script>";
  size_t at = html.find(style);
  size_t sat = html.find(script);
  if (at == std::string::npos || sat == std::string::npos) {
    *error = "the web build's index.html is not the page this toolkit knows";
    return "";
  }
  // The later text is replaced first, so that its growth does not move the offset of the style
  // link. This needs the link to stand before the script in index.html.
  html.replace(sat, script.size(),
               "<script>\n" + embedded + "</script>\n<script>\n" + InlineScript(page[3]) +
                   "\n</script>\n<script>\n" + InlineScript(page[1]) + "\n</script>");
  html.replace(at, style.size(),
               "<style>\n" + std::string(page[2].begin(), page[2].end()) + "</style>");
  return html;
}

}  // namespace

namespace {

// A folder with the page's files: `folder` itself, or the site a web build made in it.
std::string PageFilesIn(const std::string& folder) {
  // The site folder wins when both hold a page. Only two files are looked for; another one lacking
  // shows when ExportLiveEdition reads it.
  std::error_code ec;
  for (const fs::path& c : {fs::path(folder) / "site", fs::path(folder)})
    if (fs::is_regular_file(c / "vkmag.wasm", ec) && fs::is_regular_file(c / "index.html", ec))
      return c.string();
  return "";
}

}  // namespace

// A given folder decides alone, with no fallback. A folder from the environment that holds no page
// lets the search go on.
std::string WebBuildFolder(const std::string& given) {
  std::vector<std::string> candidates;
  if (!given.empty()) return PageFilesIn(given);
  if (const char* env = std::getenv("VKMAG_WEB_BUILD"); env && *env) candidates.push_back(env);
  std::error_code ec;
  // Linux's link to the running program; where it cannot be read, these places are skipped. For
  // /opt/vk/bin/vkmag they are /opt/vk/build-web, /opt/vk/bin/web and /opt/vk/share/vkmag/web.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path folder = self.parent_path();
    candidates.push_back((folder.parent_path() / "build-web").string());
    candidates.push_back((folder / "web").string());
    candidates.push_back((folder.parent_path() / "share" / "vkmag" / "web").string());
  }
  for (const std::string& c : candidates) {
    std::string found = PageFilesIn(c);
    if (!found.empty()) return found;
  }
  return "";
}

bool ExportLiveEdition(MagazineSource& magazine, const LiveExportOptions& options,
                       std::string* error) {
  std::vector<std::vector<uint8_t>> page;
  for (const char* name : kPageFiles) {
    page.emplace_back();
    if (!ReadWholeFile((fs::path(options.webBuild) / name).string(), &page.back(), error))
      return false;
  }
  std::vector<MagazineFile> files;
  if (!CollectMagazine(magazine, options.magazinePath, &files, error)) return false;

  NameThePage(&page[0], options.title);
  OutputFolder out, magazineOut, dataOut;
  if (!out.Open(options.outDir, true, error)) return false;
  for (size_t i = 0; i < page.size(); ++i)
    if (!out.Write(kPageFiles[i], page[i], error)) return false;
  if (!out.OpenFolder("magazine", &magazineOut, error)) return false;
  std::string list;
  for (const MagazineFile& f : files) {
    list += ListedName(f.name) + "\n";
    bool loose = f.name.rfind("data/", 0) == 0;
    // Opened at the first loose file, so an archive on its own makes no data folder.
    if (loose && dataOut.Path().empty() && !magazineOut.OpenFolder("data", &dataOut, error))
      return false;
    const OutputFolder& into = loose ? dataOut : magazineOut;
    // The five characters of "data/" are dropped, as dataOut is already that folder.
    if (!into.Write(loose ? f.name.substr(5) : f.name, f.bytes, error)) return false;
  }
  if (!magazineOut.Write("files.txt", list, error)) return false;
  if (!options.singleFile.empty()) {
    std::string html = SelfContainedPage(page, files, options.title, error);
    // An empty page means its style or script element was not found; the folder written above
    // stays.
    if (html.empty()) return false;
    if (!WriteOutputFile(options.singleFile, html, error)) return false;
  }
  return true;
}
