/*
 * Builds the text of a web shelf's static files in memory: the JSON index and the HTML page with
 * its style and search script; writing them out is left to the caller. In the browser the script
 * loads shelf.json once, then for a typed word fetches just the shard of its first character and
 * keeps the pages that hold all the words. C++ and script must agree on three things: how a word
 * picks its shard, what the numbers in a posting point at, and the m/HASH/ folders. A change to
 * one side needs the same change in the other.
 */
#include "batch/web_shelf.h"

#include <map>
#include <set>

#include "cli/cp437_text.h"

namespace {

// Returns s as a quoted JSON string. Bytes from 0x80 up pass through unchanged, so UTF-8 input
// stays UTF-8. The loop variable is unsigned for that reason: as a signed char such a byte would
// be negative, fall under the 0x20 test and be written as a wrong escape.
std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The search, in the page. Words are cut and compared as shelf/search_index.h does, so the
// page finds what the reader's shelf screen finds.
const char kScript[] = R"JS(
"use strict";
const shards = {};
const texts = {};
let shelf = null;

function words(s) {
  const out = [];
  let cur = "";
  for (const ch of s) {
    const c = ch.codePointAt(0);
    const letter = (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c > 127;
    if (letter) {
      cur += c >= 65 && c <= 90 ? ch.toLowerCase() : ch;
    } else if (cur) {
      out.push(cur);
      cur = "";
    }
  }
  if (cur) out.push(cur);
  return out;
}

function shardOf(w) {
  return /^[a-z0-9]/.test(w) ? w[0] : "_";
}

function shard(k) {
  if (!(k in shards)) shards[k] = fetch("search/" + k + ".json").then(r => (r.ok ? r.json() : {}));
  return shards[k];
}

function text(m) {
  const hash = shelf.magazines[m].hash;
  if (!(hash in texts)) {
    texts[hash] = fetch("m/" + hash + "/text.tsv").then(r => (r.ok ? r.text() : "")).then(t =>
      t.split("\n").filter(l => l).map(l => {
        const [, , body] = l.split("\t");
        return (body || "").replace(/\\(.)/g, (_, c) => (c === "n" ? "\n" : c));
      }));
  }
  return texts[hash];
}

// The one place the live edition's address for a page is made.
function liveLink(hash, doc, page) {
  return "m/" + hash + "/live/#doc=" + encodeURIComponent(doc) + "&page=" + page;
}

async function search(query) {
  const wanted = words(query);
  if (!wanted.length) return [];
  let found = null;
  for (const w of wanted) {
    const index = await shard(shardOf(w));
    const here = new Set();
    for (const [word, posts] of Object.entries(index)) {
      if (!word.startsWith(w)) continue;
      for (let i = 0; i < posts.length; i += 2) here.add(posts[i] * 1048576 + posts[i + 1]);
    }
    found = found === null ? here : new Set([...found].filter(x => here.has(x)));
  }
  return [...found].sort((a, b) => a - b).map(x => [Math.floor(x / 1048576), x % 1048576]);
}

function context(body, wanted) {
  let first = -1;
  const re = /[0-9A-Za-z\u0080-\uffff]+/g;
  let m;
  while ((m = re.exec(body)) !== null) {
    const w = m[0].replace(/[A-Z]/g, c => c.toLowerCase());
    if (wanted.some(q => w.startsWith(q))) {
      first = m.index;
      break;
    }
  }
  if (first < 0) first = 0;
  const from = Math.max(0, first - 40), to = Math.min(body.length, first + 60);
  return (from > 0 ? "..." : "") + body.slice(from, to).replace(/\n/g, " ") + (to < body.length ? "..." : "");
}

function marked(line, wanted) {
  const span = document.createElement("span");
  const re = /[0-9A-Za-z\u0080-\uffff]+|[^0-9A-Za-z\u0080-\uffff]+/g;
  for (const piece of line.match(re) || []) {
    const w = piece.replace(/[A-Z]/g, c => c.toLowerCase());
    if (wanted.some(q => w.startsWith(q))) {
      const mark = document.createElement("mark");
      mark.textContent = piece;
      span.appendChild(mark);
    } else {
      span.appendChild(document.createTextNode(piece));
    }
  }
  return span;
}

const kShown = 50;
let asked = 0;
async function show(query) {
  const mine = ++asked;
  const list = document.getElementById("results");
  const status = document.getElementById("status");
  const hits = await search(query);
  if (mine !== asked) return;
  list.textContent = "";
  document.getElementById("covers").hidden = words(query).length > 0;
  if (!words(query).length) {
    status.textContent = "";
    return;
  }
  status.textContent = hits.length === 0 ? "No page holds these words" :
      hits.length + (hits.length === 1 ? " page" : " pages") + (hits.length > kShown ? ", the first " + kShown + " shown" : "");
  const wanted = words(query);
  const shown = hits.slice(0, kShown);
  // The pages' text of every magazine shown, fetched at once.
  const bodiesOf = await Promise.all(shown.map(([m]) => text(m)));
  if (mine !== asked) return;
  for (let i = 0; i < shown.length; ++i) {
    const [m, p] = shown[i];
    const mag = shelf.magazines[m];
    const [doc, page] = mag.pages[p];
    const li = document.createElement("li");
    const a = document.createElement("a");
    a.href = liveLink(mag.hash, doc, page);
    a.className = "hit";
    a.textContent = mag.name + " \u2014 " + doc + ", page " + page;
    li.appendChild(a);
    const bodies = bodiesOf[i];
    const ctx = document.createElement("div");
    ctx.className = "context";
    ctx.appendChild(marked(context(bodies[p] || "", wanted), wanted));
    li.appendChild(ctx);
    list.appendChild(li);
  }
}

async function start() {
  shelf = await (await fetch("shelf.json")).json();
  const box = document.getElementById("q");
  box.addEventListener("input", () => show(box.value));
  const fromAddress = new URLSearchParams(location.search).get("q");
  if (fromAddress) {
    box.value = fromAddress;
    show(fromAddress);
  }
  document.body.dataset.ready = "1";
}
start();
)JS";

// The ids and class names here are also used by WebShelfPage's HTML and by the elements the script
// creates, so renaming one means changing it in those places too.
const char kStyle[] = R"CSS(
body { background: #0e1222; color: #ece6d6; font: 15px/1.4 sans-serif; margin: 0; }
header { background: #181e38; padding: 12px 20px; }
h1 { font-size: 20px; margin: 0 0 8px 0; }
#q { width: 100%; max-width: 640px; font-size: 16px; padding: 6px 8px; }
#status { color: #96a0be; margin: 8px 20px; }
#covers { display: grid; grid-template-columns: repeat(auto-fill, minmax(180px, 1fr)); gap: 16px; padding: 16px 20px; }
figure { margin: 0; }
figure img { width: 100%; height: auto; border: 1px solid #283060; display: block; }
figcaption a, .hit { color: #ffbe4a; }
.editions a { color: #8fd8ff; margin-right: 10px; font-size: 13px; }
#results { list-style: none; padding: 0 20px; }
#results li { margin: 0 0 14px 0; }
.context { color: #ccc6b8; }
mark { background: #ffbe4a; color: #0e1222; }
)CSS";

}  // namespace

// Must give the same answer as shardOf in the script, or a search would fetch the wrong file.
// Sorting by first character is enough for the prefix search: typing ma loads shard m, which holds
// every indexed word that begins with ma. An empty word, an upper-case letter or a first byte
// outside ASCII gives "_".
std::string ShardOf(const std::string& word) {
  const char c = word.empty() ? '_' : word[0];
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return std::string(1, c);
  return "_";
}

WebShelfIndex BuildWebShelfIndex(const std::vector<WebShelfMagazine>& magazines) {
  WebShelfIndex index;
  // A reference, so the text is built in place in the result.
  std::string& j = index.shelfJson;
  j = "{\"magazines\":[";
  // word -> postings, per shard; postings in (magazine, page) order as they are added.
  std::map<std::string, std::map<std::string, std::vector<size_t>>> shards;
  for (size_t m = 0; m < magazines.size(); ++m) {
    const WebShelfMagazine& w = magazines[m];
    if (m) j += ",";
    j += "{\"name\":" + Json(w.magazine.name) + ",\"hash\":" + Json(w.magazine.hash) +
         ",\"path\":" + Json(w.magazine.relative) + ",\"pages\":[";
    // p is the position in w.pages, not the printed page number. The script uses it to look up the
    // document and page number in shelf.json and also to pick the line of text.tsv shown as
    // context, so that file must list the pages in this same order.
    for (size_t p = 0; p < w.pages.size(); ++p) {
      if (p) j += ",";
      j += "[" + Json(w.pages[p].document) + "," + std::to_string(w.pages[p].page) + "]";
      std::set<std::string> seen;
      for (const std::string& word : SearchWords(w.pages[p].text)) {
        // A word counts once per page however often it occurs there; without this the same pair
        // would be written again for each repeat.
        if (!seen.insert(word).second) continue;
        std::vector<size_t>& posts = shards[ShardOf(word)][word];
        // Pairs lie flat in one vector, magazine then page. The script packs a pair into one
        // number as m * 1048576 + p, so magazine 2, page 5 becomes 2097157; a position p must
        // therefore stay below 1048576, or it would run into the next magazine's numbers.
        posts.push_back(m);
        posts.push_back(p);
      }
    }
    j += "]}";
  }
  j += "]}\n";
  // A shard exists just for the keys that some word fell into. The script takes a failed fetch as
  // an empty index, so a first character without words needs no file. The maps keep keys and words
  // sorted, which gives the same output for the same input.
  for (const auto& [key, words] : shards) {
    std::string s = "{";
    bool first = true;
    for (const auto& [word, posts] : words) {
      if (!first) s += ",";
      first = false;
      s += Json(word) + ":[";
      // A word on page 3 of magazine 0 and page 5 of magazine 2, counted from 0, comes out as
      // [0,3,2,5]; the script steps through it two at a time.
      for (size_t i = 0; i < posts.size(); ++i) s += (i ? "," : "") + std::to_string(posts[i]);
      s += "]";
    }
    index.shards.emplace_back(key, s + "}\n");
  }
  return index;
}

std::string WebShelfPage(const std::string& title, const std::vector<WebShelfMagazine>& magazines) {
  // Title and names go through HtmlEscape because they are free text. The ids q, status, results
  // and covers are what the script looks up, and the empty data icon keeps the browser from asking
  // the server for one.
  std::string h =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<link rel=\"icon\" href=\"data:,\">\n"
      "<title>" +
      HtmlEscape(title) + "</title>\n<style>" + kStyle + "</style>\n</head><body>\n<header><h1>" +
      HtmlEscape(title) +
      "</h1>\n<input id=\"q\" type=\"search\" placeholder=\"Search the text of every "
      "page of every magazine\" aria-label=\"Search\" autofocus></header>\n"
      "<p id=\"status\" role=\"status\"></p>\n<ol id=\"results\"></ol>\n"
      "<main id=\"covers\">\n";
  for (const WebShelfMagazine& w : magazines) {
    // The links are relative, so the folder can be served from any path. The hash goes in
    // unescaped and must hold just characters that are plain in both a URL and an attribute.
    const std::string base = "m/" + w.magazine.hash + "/";
    // The given width and height let the browser keep room for a cover that loads late, so the
    // grid does not jump while scrolling.
    h += "<figure><a href=\"" + base + "live/\"><img src=\"" + base +
         "cover.png\" width=\"640\" height=\"480\" loading=\"lazy\" alt=\"\"></a>\n<figcaption><a "
         "href=\"" +
         base + "live/\">" + HtmlEscape(w.magazine.name) +
         "</a><br><span class=\"editions\"><a href=\"" + base + "live/\">read</a><a href=\"" +
         base +
         "index.html\">pages as text</a></span>"
         "</figcaption></figure>\n";
  }
  // The script stands after the elements it looks up. It is put in as it is, so its text must not
  // contain a closing script tag, which would end it early.
  h += "</main>\n<script>" + std::string(kScript) + "</script>\n</body></html>\n";
  return h;
}
