// The page around the web build of the reader: where the magazine comes from, the start
// screen that stands in for the sound set-up (a browser starts sound only after a gesture),
// fullscreen, and the end of a run.
//
// The magazine, first found first: files dropped on the page or chosen; ?magazine=URL (a
// vk_nerol.dat, or a folder ending in "/" with a files.txt listing its files), with
// &file=data/NAME for loose files beside it; one embedded in the page (a self-contained
// edition); a folder "magazine/" beside the page (files.txt, else vk_nerol.dat alone).
// Options: ?scaling=sharp|integer|nearest, ?nointro, ?intro, ?noanim, ?fps=N, ?sound=off,
// ?autostart, ?webgl=0 (the 2D canvas even where WebGL 2 is there), ?webgl=page (WebGL on the
// page, not in a worker); the start screen's choices are kept in the browser's storage
// between visits.
//
// The reading is kept in the address: #doc=NAME&page=N names a document of the magazine and
// a page of it. Opening a document or turning a page pushes a history entry, so the
// browser's Back and Forward move through the reading as the reader's own Back does; an
// address with a place starts there (after the intro only with ?intro).
"use strict";
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("canvas");
  const start = document.getElementById("start");
  const ended = document.getElementById("ended");
  const statusLine = document.getElementById("status");
  const form = document.getElementById("setup");
  const go = document.getElementById("go");
  const fullscreenButton = document.getElementById("fullscreen");
  const embedded = window.VKMAG_EMBEDDED || null;
  const fromDisk = location.protocol === "file:";

  let magazine = null; // {label, files: Map(relative path -> Uint8Array)}
  let wasmBinary = null;
  let running = false;

  function say(text) {
    statusLine.textContent = text;
  }

  // A message in the page, readable and selectable: what happened, the reader's own lines,
  // and what to do next. Null hides it.
  function tell(where, heading, lines, next) {
    const box = where.querySelector(".message");
    box.hidden = !heading;
    if (!heading) return;
    box.querySelector(".heading").textContent = heading;
    const detail = box.querySelector(".detail");
    detail.textContent = (lines || []).join("\n");
    detail.hidden = !lines || lines.length === 0;
    const what = box.querySelector(".next");
    what.textContent = next || "";
    what.hidden = !next;
  }

  // A path from outside (a dropped folder, a list on a server) becomes a plain relative
  // path, or nothing: no empty, "." or ".." parts, no drive letters or backslashes.
  function cleanPath(path) {
    const parts = String(path).split("/").filter((p) => p !== "");
    if (parts.length === 0 || parts.length > 8) return null;
    for (const p of parts) {
      if (p === "." || p === ".." || /[\\:\0]/.test(p) || p.length > 255) return null;
    }
    return parts.join("/");
  }

  // Files of a chosen or dropped magazine, keyed by their path below the magazine folder:
  // the folder holding vk_nerol.dat, else the one holding data/, else the top.
  function magazineFromList(list) {
    const files = new Map();
    let root = null;
    for (const {path} of list) {
      const clean = cleanPath(path);
      if (!clean) continue;
      const lower = clean.toLowerCase();
      const at = lower.lastIndexOf("vk_nerol.dat");
      if (at >= 0 && (at === 0 || lower[at - 1] === "/") && at + 12 === lower.length) {
        const dir = clean.substring(0, at);
        if (root === null || dir.length < root.length) root = dir;
      }
    }
    if (root === null) {
      for (const {path} of list) {
        const clean = cleanPath(path);
        const m = clean && /^(.*?)(^|\/)data\//i.exec(clean);
        if (m) {
          const dir = m[1] + m[2];
          if (root === null || dir.length < root.length) root = dir;
        }
      }
    }
    root = root || "";
    for (const {path, bytes} of list) {
      const clean = cleanPath(path);
      if (!clean || !clean.startsWith(root)) continue;
      let rel = clean.substring(root.length);
      if (rel.toLowerCase().endsWith(".dat") && !rel.includes("/")) rel = "vk_nerol.dat";
      files.set(rel, bytes);
    }
    return files;
  }

  async function readFileList(fileList) {
    const list = [];
    for (const f of fileList) {
      list.push({path: f.webkitRelativePath || f.name, bytes: new Uint8Array(await f.arrayBuffer())});
    }
    return list;
  }

  async function readDropped(items) {
    const list = [];
    const walk = async (entry, prefix) => {
      if (entry.isFile) {
        const file = await new Promise((ok, fail) => entry.file(ok, fail));
        list.push({path: prefix + entry.name, bytes: new Uint8Array(await file.arrayBuffer())});
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
          if (batch.length === 0) break;
          for (const child of batch) await walk(child, prefix + entry.name + "/");
        }
      }
    };
    const entries = [];
    for (const item of items) {
      const entry = item.webkitGetAsEntry && item.webkitGetAsEntry();
      if (entry) entries.push(entry);
    }
    for (const entry of entries) await walk(entry, "");
    return list;
  }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function fetchText(url) {
    const response = await fetch(url);
    return response.ok ? response.text() : null;
  }

  // A magazine on a server: a folder (its files.txt, else its vk_nerol.dat) or one .dat,
  // and loose files named beside it.
  async function magazineFromUrl(url, extra) {
    const files = new Map();
    const base = new URL(url, location.href);
    let folder = base;
    if (!base.pathname.endsWith("/")) {
      files.set("vk_nerol.dat", await fetchBytes(base));
      folder = new URL(".", base);
    } else {
      // One name a line, percent-encoded as in a URL (so any name survives the list).
      const list = await fetchText(new URL("files.txt", base)).catch(() => null);
      const lines = list ? list.split(/\r?\n/).filter(Boolean) : ["vk_nerol.dat"];
      for (const line of lines) {
        let name = null;
        try {
          name = cleanPath(decodeURIComponent(line));
        } catch (e) {
          name = null;
        }
        if (name) files.set(name, await fetchBytes(new URL(line, base)));
      }
    }
    for (const name of extra) {
      const clean = cleanPath(name);
      if (clean) files.set(clean, await fetchBytes(new URL(clean, folder)));
    }
    return files;
  }

  function decodeBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function useMagazine(files, label, fromUser) {
    // What the user dropped or chose wins over what the page found by itself meanwhile.
    if (!fromUser && magazine && magazine.fromUser) return;
    if (!files || !files.size) {
      say("No magazine found in " + label + ".");
      return;
    }
    magazine = {label, files, fromUser: !!fromUser};
    tell(start, null);
    ready();
  }

  function ready() {
    if (!magazine) return;
    if (!wasmBinary) {
      if (readerMissing) say("The magazine is here (" + magazine.label + "), but the reader is not: see above.");
      return;
    }
    say("Ready: " + magazine.label + " (" + magazine.files.size + (magazine.files.size === 1 ? " file)." : " files)."));
    go.disabled = false;
    if (params.has("autostart")) begin();
  }

  // A page opened from the disk may not fetch the files beside it: the reader cannot come
  // from there, only from a page that holds it (the single-file edition) or a server.
  let readerMissing = false;
  function readerCannotLoad(error) {
    readerMissing = true;
    if (fromDisk) {
      say("The reader could not be loaded.");
      tell(start, "This page must be served by a web server",
        ["The browser does not let a page opened from the disk (file://) load the reader beside it: " + error.message],
        "Serve the page's folder and open it from there, for example: python3 -m http.server -d " +
        "FOLDER 8000, then http://localhost:8000/ . Or open the single-file edition (live.html, " +
        "made by vkmag-tool export MAGAZINE OUT --live --single-file), which works from the disk.");
    } else {
      say("The reader could not be loaded.");
      tell(start, "The reader could not be loaded", [error.message],
        "Reload the page; if it stays so, the site lacks vkmag.js or vkmag.wasm.");
    }
  }

  // The reader is ready once both its code and its script are here.
  async function loadReader() {
    const binary = embedded && embedded.wasm ? decodeBase64(embedded.wasm) : await fetchBytes("vkmag.wasm");
    if (typeof createVkmag !== "function") {
      await new Promise((ok, fail) => {
        const script = document.createElement("script");
        script.src = "vkmag.js";
        script.onload = ok;
        script.onerror = () => fail(new Error("vkmag.js could not be loaded"));
        document.head.appendChild(script);
      });
    }
    wasmBinary = binary;
    ready();
  }

  async function findMagazine() {
    if (params.has("magazine")) {
      const url = params.get("magazine");
      return useMagazine(await magazineFromUrl(url, params.getAll("file")), url);
    }
    if (embedded && embedded.files) {
      const files = new Map();
      for (const [name, data] of Object.entries(embedded.files)) {
        const clean = cleanPath(name);
        if (clean) files.set(clean, decodeBase64(data));
      }
      return useMagazine(files, embedded.title || "this page");
    }
    return useMagazine(await magazineFromUrl("magazine/", []), "the magazine beside this page");
  }

  // The start screen's choices, kept between visits; the address wins over them.
  const kSettingsKey = "vkmag-settings";
  function storedChoice() {
    try {
      return JSON.parse(localStorage.getItem(kSettingsKey)) || {};
    } catch (e) {
      return {};
    }
  }
  function storeChoice(choice) {
    try {
      localStorage.setItem(kSettingsKey, JSON.stringify(choice));
    } catch (e) {
      // no storage for this page (private mode, a file:// origin): the defaults next time
    }
  }

  function argumentsFor(choice) {
    const args = ["--dir", "/magazine", "--scaling", choice.scaling];
    if (choice.nointro) args.push("/nointro");
    if (choice.noanim) args.push("/noanim");
    if (!choice.sound) args.push("--no-audio");
    if (params.has("fps")) args.push("--fps", params.get("fps"));
    return args;
  }

  function currentChoice() {
    const data = new FormData(form);
    return {
      sound: data.get("sound") !== "off",
      nointro: data.get("nointro") !== null,
      noanim: data.get("noanim") !== null,
      scaling: data.get("scaling") || "sharp",
    };
  }

  // ---- The reading in the address and the session's history ----
  //
  // The reader says where it is after every change: its document and page, and its own
  // history (oldest first). Each history entry of the page holds all three, so Back,
  // Forward and a reload give the reader back exactly that state. The reader's own Back
  // goes back through the browser's history to the entry it returns to.
  const place = {
    shown: null,    // what the reader last said it shows
    asked: null,    // the text waiting for the reader to take
    index: -1,      // this entry's number in the session (history.state.vkmag)
  };
  const kSessionKey = "vkmag-session";

  function placeInAddress() {
    const h = new URLSearchParams(location.hash.replace(/^#/, ""));
    const doc = h.get("doc");
    const page = Number(h.get("page") || "1");
    if (!doc || !/^[^/\\:\t\n\r]{1,12}$/.test(doc) || !Number.isInteger(page) || page < 1 || page > 99999) return null;
    return {doc, page};
  }
  function addressOf(p) {
    return location.pathname + location.search + "#doc=" + encodeURIComponent(p.doc) + "&page=" + p.page;
  }
  function sameReading(a, b) {
    return !!a && !!b && a.doc === b.doc && a.page === b.page &&
      JSON.stringify(a.history) === JSON.stringify(b.history);
  }
  function sessionList() {
    try {
      return JSON.parse(sessionStorage.getItem(kSessionKey)) || [];
    } catch (e) {
      return [];
    }
  }
  function keepEntry(n, reading) {
    const list = sessionList().slice(0, n);
    list[n] = reading;
    try {
      sessionStorage.setItem(kSessionKey, JSON.stringify(list));
    } catch (e) {
      // without session storage the reader's Back pushes instead of going back
    }
  }
  function entryState(n, r) {
    return {vkmag: n, doc: r.doc, page: r.page, history: r.history};
  }
  function replaceEntry(n, r) {
    place.index = n;
    keepEntry(n, r);
    history.replaceState(entryState(n, r), "", addressOf(r));
  }
  function pushEntry(n, r) {
    place.index = n;
    keepEntry(n, r);
    history.pushState(entryState(n, r), "", addressOf(r));
  }
  function stateOfEntry() {
    const s = history.state;
    return s && typeof s.vkmag === "number" && typeof s.doc === "string" ? s : null;
  }

  // The reader's lines: "NAME<TAB>PAGE", the place first, then its history oldest first.
  function readingFromText(text) {
    const lines = text.split("\n").filter(Boolean).map((line) => {
      const tab = line.lastIndexOf("\t");
      return [line.substring(0, tab), Number(line.substring(tab + 1))];
    });
    return {doc: lines[0][0], page: lines[0][1], history: lines.slice(1)};
  }
  function textOfReading(how, r) {
    const lines = [how, r.doc + "\t" + r.page];
    for (const [doc, page] of r.history || []) lines.push(doc + "\t" + page);
    return lines.join("\n") + "\n";
  }
  // "open": as a link from where the reader is; "restore": that place with that history.
  function askReader(how, r) {
    place.asked = textOfReading(how, r);
  }

  function readerMoved(text) {
    const now = readingFromText(text);
    const before = place.shown;
    place.shown = now;
    const state = stateOfEntry();
    if (state && sameReading(state, now)) return;
    if (!state) {
      if (place.index < 0 && now.history.length > 0) {
        // Opened at a place: the entry before it is where the reader's Back leads.
        const [doc, page] = now.history[now.history.length - 1];
        replaceEntry(0, {doc, page, history: now.history.slice(0, -1)});
        pushEntry(1, now);
      } else {
        replaceEntry(place.index + 1, now);  // first of the run, or an address typed by hand
      }
      return;
    }
    // The reader's Back: the browser goes back to the entry the reader returned to.
    if (before && now.history.length < before.history.length) {
      const list = sessionList();
      for (let j = state.vkmag - 1; j >= 0; --j) {
        if (sameReading(list[j], now)) {
          history.go(j - state.vkmag);
          return;
        }
      }
    }
    pushEntry(state.vkmag + 1, now);
  }

  window.addEventListener("popstate", () => {
    const state = stateOfEntry();
    if (!state) {
      // An address changed by hand: its place is opened as a link would open it.
      const p = placeInAddress();
      if (p) askReader("open", {doc: p.doc, page: p.page, history: []});
      return;
    }
    place.index = state.vkmag;
    if (!sameReading(state, place.shown)) askReader("restore", state);
  });

  // Where a run starts: the entry's own state (a reload), else the address's place.
  function startingPlace() {
    const state = stateOfEntry();
    if (state) {
      place.index = state.vkmag;
      askReader("restore", state);
      return true;
    }
    const p = placeInAddress();
    if (p) {
      askReader("open", {doc: p.doc, page: p.page, history: []});
      return true;
    }
    return false;
  }

  // ---- The run ----
  let readerLines = [];   // what the reader wrote to standard error
  let closingLines = [];  // and to standard output (its closing text)

  async function begin() {
    if (running || !magazine || !wasmBinary) return;
    running = true;
    fullscreenButton.hidden = false;
    go.disabled = true;
    start.hidden = true;
    ended.hidden = true;
    tell(start, null);
    readerLines = [];
    closingLines = [];
    const choice = currentChoice();
    storeChoice(choice);
    scaling = choice.scaling;
    lastFrame = null;
    presenter = await choosePresenter();
    placeCanvas();
    canvas.focus();
    const reader = await createVkmag({
      canvas,
      wasmBinary,
      noInitialRun: true,
      // No terminal here: the reader takes its sound defaults instead of a set-up screen
      // it could not show.
      stdin: () => null,
      print: (text) => {
        closingLines.push(text);
        console.log(text);
      },
      printErr: (text) => {
        readerLines.push(text);
        notice(text);
        console.warn(text);
      },
      onExit: (status) => finished(status),
      onAbort: (what) => failed("The reader failed", [String(what)]),
      vkmagPlaceChanged: readerMoved,
      vkmagDraw: drawFrame,
      vkmagDraw565: drawFrame565,
      vkmagTakesRgb565: presenter.takesRgb565 === true,
      vkmagTakeAsked: () => {
        const text = place.asked;
        place.asked = null;
        return text || "";
      },
    });
    window.vkmagReader = reader;
    const FS = reader.FS;
    FS.mkdir("/magazine");
    for (const [name, bytes] of magazine.files) {
      const parts = name.split("/");
      let dir = "/magazine";
      for (const part of parts.slice(0, -1)) {
        dir += "/" + part;
        try { FS.mkdir(dir); } catch (e) { /* made for an earlier file */ }
      }
      FS.writeFile("/magazine/" + name, bytes);
    }
    reader.callMain(argumentsFor(choice));
  }

  function leaveFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }

  function finished(status) {
    if (status !== 0) {
      failed("The reader stopped", readerLines.length ? readerLines : ["(status " + status + ", no reason given)"]);
      return;
    }
    running = false;
    fullscreenButton.hidden = true;
    leaveFullscreen();
    const text = closingLines.join("\n").replace(/\s+$/, "");
    document.getElementById("ended-text").textContent = text || "The reader has ended.";
    ended.hidden = false;
    document.getElementById("again").focus();
  }

  // What a reader's line says to do next.
  function adviceFor(lines) {
    const all = lines.join(" ");
    if (/vk_nerol\.dat|archive|truncated|damaged|magazine/i.test(all) || /entry "/.test(all)) {
      return "This magazine is damaged or incomplete. Drop another magazine's folder or its " +
        "vk_nerol.dat on the page, or choose one below; Start tries this one again.";
    }
    return "Start reads the magazine again; another one can be dropped on the page or chosen below.";
  }

  function failed(heading, lines) {
    running = false;
    fullscreenButton.hidden = true;
    leaveFullscreen();
    hideNotice();
    ended.hidden = true;
    start.hidden = false;
    tell(start, heading, lines, adviceFor(lines));
    go.disabled = !magazine || !wasmBinary;
  }

  // A line the reader writes while it runs (a document the address named that the magazine
  // lacks): shown over the page for a while, selectable.
  const noticeBox = document.getElementById("notice");
  let noticeTimer = 0;
  function notice(text) {
    if (!running) return;
    noticeBox.textContent = text;
    noticeBox.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(hideNotice, 10000);
  }
  function hideNotice() {
    noticeBox.hidden = true;
  }
  noticeBox.addEventListener("click", hideNotice);


  // ---- The picture ----
  //
  // The browser scales the reader's 640x480 frame, and only what changed is handed over.
  // Where the browser has WebGL 2 (a GPU, as most have), the screen's own RGB565 frame goes
  // into a texture, only the changed tiles of it, and a shader draws the picture at the
  // screen's own pixels as the desktop's scaler does: the same conversion to 8 bits, the
  // same taps and the same blend in integers, so each mode equals the desktop's picture.
  // Where a worker may draw a canvas (OffscreenCanvas), the WebGL calls are made there and
  // the page's main thread only copies the changed rows across; else they are made here.
  // Without WebGL 2, or with ?webgl=0, a 2D canvas: the frame converted to RGBA as the
  // desktop's scaler converts it, put where it changed; integer and nearest scaled by CSS
  // with plain pixels, sharp blown up by the whole factor on a second canvas and smoothed
  // the rest of the way by the browser. ?webgl=page keeps WebGL out of the worker.
  let pictureCanvas = document.getElementById("picture");

  // The WebGL picture on `target` (a canvas or an OffscreenCanvas), or null where WebGL 2
  // is not to be had. Self-contained: a worker runs it from its source text.
  function pictureDrawer(target) {
    // A browser that would draw WebGL on the CPU says so (failIfMajorPerformanceCaveat),
    // and the 2D canvas is cheaper there.
    const gl = target.getContext("webgl2", {alpha: false, antialias: false, depth: false, stencil: false,
                                            preserveDrawingBuffer: true, failIfMajorPerformanceCaveat: true});
    if (!gl) return null;
    // Each output pixel: its column's and its row's taps (the source pixels s0, s1 and the
    // weight of s1 in 256ths, from the tap textures), the four source pixels widened from
    // 5 and 6 bits as the desktop widens them, blended across, then down, in integers.
    const fragment = `#version 300 es
precision highp float; precision highp int; precision highp usampler2D;
uniform usampler2D frame, columns, rows; uniform int height;
out vec4 colour;
ivec3 pixel(uint x, uint y) {
  uint v = texelFetch(frame, ivec2(x, y), 0).r;
  ivec3 c = ivec3(int(v >> 11u) & 31, int(v >> 5u) & 63, int(v) & 31);
  return ivec3((c.r << 3) | (c.r >> 2), (c.g << 2) | (c.g >> 4), (c.b << 3) | (c.b >> 2));
}
ivec3 blend(ivec3 a, ivec3 b, int w) { return (a * (256 - w) + b * w) >> 8; }
void main() {
  uvec4 cx = texelFetch(columns, ivec2(int(gl_FragCoord.x), 0), 0);
  uvec4 cy = texelFetch(rows, ivec2(height - 1 - int(gl_FragCoord.y), 0), 0);
  ivec3 top = blend(pixel(cx.x, cy.x), pixel(cx.y, cy.x), int(cx.z));
  ivec3 bottom = blend(pixel(cx.x, cy.y), pixel(cx.y, cy.y), int(cx.z));
  colour = vec4(vec3(blend(top, bottom, int(cy.z))) / 255.0, 1.0);
}`;
    const vertex = "#version 300 es\nin vec2 at; void main() { gl_Position = vec4(at, 0.0, 1.0); }";
    const shader = (type, text) => {
      const sh = gl.createShader(type);
      gl.shaderSource(sh, text);
      gl.compileShader(sh);
      if (!gl.getShaderParameter(sh, gl.COMPILE_STATUS)) console.error("vkmag: the picture's shader: " + gl.getShaderInfoLog(sh));
      return sh;
    };
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER, vertex));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER, fragment));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    const at = gl.getAttribLocation(program, "at");
    gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 2);
    // Textures 0: the 16-bit pixels as they are (the shader takes them apart); 1 and 2: the
    // taps of the columns and of the rows.
    const texture = (unit, name) => {
      gl.activeTexture(gl.TEXTURE0 + unit);
      const t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      for (const [key, v] of [[gl.TEXTURE_MIN_FILTER, gl.NEAREST], [gl.TEXTURE_MAG_FILTER, gl.NEAREST],
                              [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]])
        gl.texParameteri(gl.TEXTURE_2D, key, v);
      gl.uniform1i(gl.getUniformLocation(program, name), unit);
      return t;
    };
    texture(2, "rows");
    texture(1, "columns");
    texture(0, "frame");
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.R16UI, 640, 480);
    const heightAt = gl.getUniformLocation(program, "height");

    // The taps of `dst` output pixels from `src` as the desktop's scaler builds them (sharp:
    // the picture blown up by the whole factor k, then resized linearly; else nearest), in
    // the same double arithmetic.
    const taps = (src, dst, k, sharp) => {
      const t = new Uint16Array(dst * 4);
      for (let i = 0; i < dst; ++i) {
        let s0, s1, w = 0;
        if (sharp) {
          const u = (i + 0.5) * (k * src) / dst - 0.5;
          const base = Math.floor(u), f = u - base;
          const i0 = Math.min(Math.max(base, 0), k * src - 1), i1 = Math.min(Math.max(base + 1, 0), k * src - 1);
          s0 = Math.floor(i0 / k);
          s1 = Math.floor(i1 / k);
          w = s0 === s1 ? 0 : Math.round(f * 256);
          if (w === 0) s1 = s0;
        } else {
          s0 = s1 = Math.floor((2 * i + 1) * src / (2 * dst));
        }
        t[i * 4] = s0;
        t[i * 4 + 1] = s1;
        t[i * 4 + 2] = w;
      }
      return t;
    };
    let width = 0, height = 0;
    let corners = new Float32Array(0);
    // Two triangles a box [x0, y0, x1, y1] of the canvas, in pixels from its top left.
    const quads = (boxes) => {
      if (corners.length < boxes.length * 12) corners = new Float32Array(boxes.length * 12);
      const sx = 2 / width, sy = 2 / height;
      let i = 0;
      for (const [x0, y0, x1, y1] of boxes) {
        const l = x0 * sx - 1, r = x1 * sx - 1, t = 1 - y0 * sy, b = 1 - y1 * sy;
        corners.set([l, t, r, t, l, b, l, b, r, t, r, b], i);
        i += 12;
      }
      gl.bufferData(gl.ARRAY_BUFFER, corners.subarray(0, i), gl.DYNAMIC_DRAW);
      gl.drawArrays(gl.TRIANGLES, 0, i / 2);
    };
    return {
      // The picture's size in pixels and its mode; all of it is drawn again.
      layout(w, h, sharp) {
        width = target.width = w;
        height = target.height = h;
        const k = Math.max(1, Math.min(Math.floor(w / 640), Math.floor(h / 480)));
        gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 0);
        for (const [unit, n, src] of [[1, w, 640], [2, h, 480]]) {
          gl.activeTexture(gl.TEXTURE0 + unit);
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16UI, n, 1, 0, gl.RGBA_INTEGER, gl.UNSIGNED_SHORT, taps(src, n, k, sharp));
        }
        gl.activeTexture(gl.TEXTURE0);
        gl.viewport(0, 0, w, h);
        gl.uniform1i(heightAt, h);
        quads([[0, 0, w, h]]);
      },
      // The rectangles [x, y, w, h] of the frame from `pixels` (`pitch` a row, starting at
      // row `top`), and only the part of the picture that shows them drawn again (the
      // canvas keeps the rest), so what the GPU does stays small when a change is.
      draw(pixels, top, pitch, rects) {
        if (!width) return;
        gl.pixelStorei(gl.UNPACK_ROW_LENGTH, pitch);
        for (const [x, y, w, h] of rects)
          gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, w, h, gl.RED_INTEGER, gl.UNSIGNED_SHORT, pixels, (y - top) * pitch + x);
        // An output pixel blends source pixels at most one away from the one under it.
        const fx = width / 640, fy = height / 480;
        quads(rects.map(([x, y, w, h]) => [
          Math.max(0, Math.floor((x - 1) * fx)), Math.max(0, Math.floor((y - 1) * fy)),
          Math.min(width, Math.ceil((x + w + 1) * fx)), Math.min(height, Math.ceil((y + h + 1) * fy))]));
      },
      // The picture's pixels, RGBA from the top row down.
      read() {
        const rgba = new Uint8Array(width * height * 4), row = width * 4;
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        const flipped = new Uint8Array(rgba.length);
        for (let y = 0; y < height; ++y) flipped.set(rgba.subarray((height - 1 - y) * row, (height - y) * row), y * row);
        return {width, height, rgba: flipped};
      },
    };
  }

  // The worker's side: the drawer on the canvas the page handed over, fed by messages in
  // the order they were sent; each frame's buffer goes back to be filled again.
  function pictureWorker() {
    let drawer = null;
    onmessage = (e) => {
      const m = e.data;
      if (m.canvas) {
        drawer = pictureDrawer(m.canvas);
        postMessage({ready: drawer !== null});
      } else if (m.layout) {
        drawer.layout(...m.layout);
      } else if (m.pixels) {
        drawer.draw(m.pixels, m.top, m.pitch, m.rects);
        postMessage({spent: m.pixels}, [m.pixels.buffer]);
      } else if (m.read) {
        postMessage({read: m.read, frame: m.frame, picture: drawer.read()});
      }
    };
  }

  // The presenter for a drawer, here or in a worker: takes the frame as RGB565.
  function webglPresenter(drawer, worker) {
    // A worker that draws slower than the reader hands frames over (a large picture on a
    // slow GPU) must not fall ever further behind: past a few frames on their way, the
    // changed rows wait in a copy of the frame here, gathered, until the worker gives a
    // buffer back.
    const kFramesInFlight = 2;
    const held = {pixels: null, pitch: 0, rects: []};
    // The rows of `rects`, in one copy, to a buffer the worker gave back.
    const send = (from, at, pitch, rects) => {
      let top = 480, bottom = 0;
      for (const [, y, , h] of rects) {
        top = Math.min(top, y);
        bottom = Math.max(bottom, y + h);
      }
      let pixels = worker.spare.pop();
      if (!pixels || pixels.length < 480 * pitch) pixels = new Uint16Array(480 * pitch);
      pixels.set(from.subarray(at + top * pitch, at + bottom * pitch));
      ++worker.inFlight;
      worker.post({pixels, top, pitch, rects}, [pixels.buffer]);
    };
    const hold = (heap16, at, pitch, rects) => {
      if (!held.pixels || held.pitch !== pitch) {
        held.pixels = new Uint16Array(480 * pitch);
        held.pitch = pitch;
      }
      for (const [, y, , h] of rects) held.pixels.set(heap16.subarray(at + y * pitch, at + (y + h) * pitch), y * pitch);
      held.rects.push(...rects);
      if (held.rects.length > 48) {
        // Too many to keep apart: the box around them.
        let x0 = 640, y0 = 480, x1 = 0, y1 = 0;
        for (const [x, y, w, h] of held.rects) {
          x0 = Math.min(x0, x);
          y0 = Math.min(y0, y);
          x1 = Math.max(x1, x + w);
          y1 = Math.max(y1, y + h);
        }
        held.rects = [[x0, y0, x1 - x0, y1 - y0]];
      }
    };
    const sendHeld = () => {
      if (!held.rects.length) return;
      send(held.pixels, 0, held.pitch, held.rects);
      held.rects = [];
    };
    if (worker) {
      worker.inFlight = 0;
      worker.spent = () => {
        worker.inFlight = Math.max(0, worker.inFlight - 1);
        if (worker.inFlight < kFramesInFlight) sendHeld();
      };
    }
    let size = null;
    const layout = (w, h) => {
      const want = [w, h, scaling === "sharp"];
      if (size && size.every((v, i) => v === want[i])) return;
      size = want;
      if (worker) worker.post({layout: want});
      else drawer.layout(...want);
    };
    return {
      own: true,
      takesRgb565: true,
      kind: worker ? "webgl-worker" : "webgl",
      layout,
      draw565(heap16, at, pitch, rects) {
        if (!worker) {
          drawer.draw(heap16.subarray(at), 0, pitch, rects);
        } else if (worker.inFlight < kFramesInFlight && !held.rects.length) {
          send(heap16, at, pitch, rects);
        } else {
          hold(heap16, at, pitch, rects);
        }
      },
      // The picture on show and the frame it shows.
      read() {
        const frame = (window.vkmagReader && window.vkmagReader.vkmagFrames) || 0;
        if (!worker) return Promise.resolve(Object.assign({frame}, drawer.read()));
        sendHeld();
        return worker.read(frame);
      },
    };
  }

  let glMade = false, glDrawer = null, glWorker = null;
  // WebGL once for the page (a canvas handed to a worker stays there): in a worker where
  // one may draw with WebGL 2, else on the page; null without it.
  async function webglOnce() {
    if (glMade) return glDrawer || glWorker;
    glMade = true;
    const mode = params.get("webgl");
    if (mode === "0") return null;
    if (mode !== "page" && typeof OffscreenCanvas === "function" && pictureCanvas.transferControlToOffscreen) {
      const probe = new OffscreenCanvas(1, 1).getContext("webgl2", {failIfMajorPerformanceCaveat: true});
      if (probe) {
        glWorker = await startPictureWorker();
        if (glWorker) return glWorker;
        // The canvas went to the worker: the page draws on a new one.
        const fresh = pictureCanvas.cloneNode(false);
        pictureCanvas.replaceWith(fresh);
        pictureCanvas = fresh;
      }
    }
    glDrawer = pictureDrawer(pictureCanvas);
    return glDrawer;
  }

  function startPictureWorker() {
    const source = "\"use strict\";\nconst pictureDrawer = " + pictureDrawer + ";\n(" + pictureWorker + ")();\n";
    let worker;
    try {
      worker = new Worker(URL.createObjectURL(new Blob([source], {type: "text/javascript"})));
    } catch (e) {
      return Promise.resolve(null);  // a page that may not start workers (file://, a policy)
    }
    const offscreen = pictureCanvas.transferControlToOffscreen();
    const reads = new Map();
    let readCount = 0;
    const link = {
      spare: [],
      post: (m, transfer) => worker.postMessage(m, transfer || []),
      read: (frame) => new Promise((resolve) => {
        reads.set(++readCount, resolve);
        worker.postMessage({read: readCount, frame});
      }),
    };
    return new Promise((resolve) => {
      worker.onerror = () => resolve(null);
      worker.onmessage = (e) => {
        const m = e.data;
        if (m.spent) {
          if (link.spare.length < 4) link.spare.push(m.spent);
          if (link.spent) link.spent();
        } else if (m.read) {
          reads.get(m.read)(Object.assign({frame: m.frame}, m.picture));
          reads.delete(m.read);
        } else if ("ready" in m) {
          if (!m.ready) worker.terminate();
          resolve(m.ready ? link : null);
        }
      };
      worker.postMessage({canvas: offscreen}, [offscreen]);
    });
  }

  // Sharp on a 2D canvas: the frame blown up by the largest whole factor on a canvas of
  // that size, only where it changed, and the rest of the way by the browser's smooth
  // scaling of that canvas (the compositor's work, off the main thread).
  function upscaledPresenter(flat) {
    const ctx = pictureCanvas.getContext("2d", {alpha: false});
    if (!ctx) return flat;  // the canvas holds a WebGL context already
    ctx.imageSmoothingEnabled = false;
    let factor = 0;
    return {
      own: true,
      upscaled: true,
      draw(heap, at, rects) {
        flat.draw(heap, at, rects);
        const k = Math.max(1, Math.min(Math.floor(pictureCanvas.clientWidth * (window.devicePixelRatio || 1) / 640),
                                       Math.floor(pictureCanvas.clientHeight * (window.devicePixelRatio || 1) / 480)));
        if (k !== factor) {
          factor = k;
          pictureCanvas.width = 640 * k;
          pictureCanvas.height = 480 * k;
          ctx.imageSmoothingEnabled = false;
          rects = [[0, 0, 640, 480]];
        }
        for (const [x, y, w, h] of rects) ctx.drawImage(canvas, x, y, w, h, x * k, y * k, w * k, h * k);
      },
    };
  }

  function flatPresenter() {
    const ctx = canvas.getContext("2d", {alpha: false});
    let image = null;
    return {
      draw(heap, at, rects) {
        if (!image || image.data.buffer !== heap.buffer || image.at !== at) {
          image = new ImageData(new Uint8ClampedArray(heap.buffer, at, 640 * 480 * 4), 640, 480);
          image.at = at;
        }
        for (const [x, y, w, h] of rects) ctx.putImageData(image, 0, 0, x, y, w, h);
      },
    };
  }

  async function choosePresenter() {
    const gl = await webglOnce();
    const p = gl ? webglPresenter(glDrawer, glWorker)
                 : scaling === "sharp" ? upscaledPresenter(flatPresenter()) : flatPresenter();
    document.body.classList.toggle("picture-over", p.own === true);
    document.body.classList.toggle("pixelated", !p.own && scaling !== "sharp");
    // What draws the picture ("webgl-worker", "webgl", "2d"), and for WebGL the picture on
    // show, read back: for the page's own checks and its benchmark.
    document.body.dataset.presenter = p.kind || "2d";
    window.vkmagPicture = p.read ? {read: () => p.read()} : null;
    return p;
  }

  let presenter = null;
  let lastFrame = null;  // {heap, at}: drawn again when the picture's size changes (2D)
  function rectsOf(heap32, rectsAt, count) {
    const rects = [];
    if (count < 0) {
      rects.push([0, 0, 640, 480]);
    } else {
      for (let i = 0, p = rectsAt >> 2; i < count; ++i, p += 4)
        rects.push([heap32[p], heap32[p + 1], heap32[p + 2], heap32[p + 3]]);
    }
    return rects;
  }
  // Called by the reader (host/web/web_page.cpp) with its memory, the frame's address in
  // it and `count` rectangles of four numbers at `rectsAt`; count < 0: the whole frame.
  // RGBA bytes for the 2D canvas; RGB565 pixels, `pitch` a row, for WebGL.
  function drawFrame(heap, at, heap32, rectsAt, count) {
    lastFrame = {heap, at};
    presenter.draw(heap, at, rectsOf(heap32, rectsAt, count));
  }
  function drawFrame565(heap16, at, pitch, heap32, rectsAt, count) {
    presenter.draw565(heap16, at, pitch, rectsOf(heap32, rectsAt, count));
  }

  // ---- Where the picture goes ----
  //
  // The canvas is the picture's own rectangle, placed as the reader's scaling places it in
  // a window the size of the page; what is around it is the page's, so the page's controls
  // sit there and the browser's pinch zoom works there.
  let scaling = "sharp";
  function pictureRect(mode, w, h) {
    const k = Math.min(Math.floor(w / 640), Math.floor(h / 480));
    if (mode === "integer" && k >= 1) return {w: 640 * k, h: 480 * k};
    return w * 480 <= h * 640 ? {w, h: Math.floor(w * 480 / 640)} : {w: Math.floor(h * 640 / 480), h};
  }
  function placeCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const viewW = document.documentElement.clientWidth, viewH = document.documentElement.clientHeight;
    // In device pixels, as the desktop reader counts a window.
    const r = pictureRect(scaling, Math.round(viewW * ratio), Math.round(viewH * ratio));
    const w = r.w / ratio, h = r.h / ratio;
    const x = Math.floor((viewW - w) / 2), y = Math.floor((viewH - h) / 2);
    for (const c of [canvas, pictureCanvas])
      Object.assign(c.style, {left: x + "px", top: y + "px", width: w + "px", height: h + "px"});
    // WebGL draws at the screen's own pixels, the 2D canvas's sharp at the whole factor.
    if (presenter && presenter.layout) {
      presenter.layout(r.w, r.h);
    } else if (presenter && presenter.upscaled && lastFrame) {
      presenter.draw(lastFrame.heap, lastFrame.at, []);
    }
    // The button: beside the picture where there is room, else in its top right corner,
    // where the magazine has neither buttons nor links.
    const size = 34, gap = 6;
    const right = viewW - (x + w), below = viewH - (y + h);
    let bx, by;
    if (right >= size + 2 * gap) {
      bx = viewW - size - gap; by = y + gap;
    } else if (y >= size + 2 * gap) {
      bx = x + w - size; by = gap;
    } else if (below >= size + 2 * gap) {
      bx = x + w - size; by = viewH - size - gap;
    } else {
      bx = x + w - size - gap; by = y + gap;
    }
    Object.assign(fullscreenButton.style, {left: bx + "px", top: by + "px"});
    fullscreenButton.classList.toggle("over-picture", right < size + 2 * gap && y < size + 2 * gap && below < size + 2 * gap);
  }
  window.addEventListener("resize", placeCanvas);
  document.addEventListener("fullscreenchange", placeCanvas);

  // ---- Touch ----
  //
  // A tap is a click, a long press or a two-finger tap the right button (the reader's
  // Back), and a horizontal swipe turns the page as the arrow keys do. The reader sees
  // them as the mouse and the keys they stand for.
  const kSwipePx = 40, kStillPx = 12, kLongPressMs = 550;
  const touch = {x: 0, y: 0, at: 0, fingers: 0, moved: false, done: false, timer: 0};

  function mouseAt(type, x, y, button) {
    canvas.dispatchEvent(new MouseEvent(type, {
      clientX: x, clientY: y, screenX: x, screenY: y, button, buttons: type === "mousedown" ? 1 << button : 0,
      bubbles: true, cancelable: true, view: window}));
  }
  function clickAt(x, y, button) {
    mouseAt("mousemove", x, y, 0);
    mouseAt("mousedown", x, y, button);
    // The up a moment later, so the reader sees the press in a pass of its own.
    setTimeout(() => mouseAt("mouseup", x, y, button), 40);
  }
  function pressKey(key, keyCode) {
    for (const type of ["keydown", "keyup"]) {
      const e = new KeyboardEvent(type, {key, code: key, bubbles: true, cancelable: true});
      Object.defineProperty(e, "keyCode", {get: () => keyCode});
      Object.defineProperty(e, "which", {get: () => keyCode});
      window.dispatchEvent(e);
    }
  }
  function mid(list) {
    let x = 0, y = 0;
    for (const t of list) { x += t.clientX; y += t.clientY; }
    return {x: x / list.length, y: y / list.length};
  }

  canvas.addEventListener("touchstart", (e) => {
    e.preventDefault();
    e.stopImmediatePropagation();
    const p = mid(e.touches);
    if (e.touches.length === 1) {
      Object.assign(touch, {x: p.x, y: p.y, at: e.timeStamp, fingers: 1, moved: false, done: false});
      clearTimeout(touch.timer);
      touch.timer = setTimeout(() => {
        if (touch.fingers === 1 && !touch.moved && !touch.done) {
          touch.done = true;
          clickAt(touch.x, touch.y, 2);
        }
      }, kLongPressMs);
    } else {
      touch.fingers = Math.max(touch.fingers, e.touches.length);
      Object.assign(touch, {x: p.x, y: p.y});
      clearTimeout(touch.timer);
    }
  }, {capture: true, passive: false});
  canvas.addEventListener("touchmove", (e) => {
    e.preventDefault();
    e.stopImmediatePropagation();
    const p = mid(e.touches);
    if (Math.hypot(p.x - touch.x, p.y - touch.y) > kStillPx) touch.moved = true;
    touch.lastX = p.x;
    touch.lastY = p.y;
  }, {capture: true, passive: false});
  canvas.addEventListener("touchend", (e) => {
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.touches.length > 0 || touch.done) return;
    clearTimeout(touch.timer);
    touch.done = true;
    const end = e.changedTouches[0];
    const dx = end.clientX - touch.x, dy = end.clientY - touch.y;
    if (touch.fingers >= 2) {
      if (!touch.moved) clickAt(touch.x, touch.y, 2);
    } else if (Math.abs(dx) >= kSwipePx && Math.abs(dx) > 1.5 * Math.abs(dy)) {
      // The finger drags the page: right to left brings the next one.
      if (dx < 0) pressKey("ArrowRight", 39); else pressKey("ArrowLeft", 37);
    } else if (!touch.moved) {
      clickAt(touch.x, touch.y, 0);
    }
  }, {capture: true, passive: false});
  canvas.addEventListener("touchcancel", (e) => {
    e.stopImmediatePropagation();
    clearTimeout(touch.timer);
    touch.done = true;
  }, {capture: true});

  // ---- Fullscreen and keys ----
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  // In fullscreen the reader keeps Esc (holding it leaves fullscreen) where the browser
  // can lock the keyboard.
  document.addEventListener("fullscreenchange", () => {
    const lock = navigator.keyboard && navigator.keyboard.lock;
    if (!lock) return;
    if (document.fullscreenElement) {
      navigator.keyboard.lock(["Escape"]).catch(() => {});
    } else {
      navigator.keyboard.unlock();
    }
  });

  // Alt+Enter is the page's: a fullscreen request must come from the key's own event.
  window.addEventListener("keydown", (e) => {
    if (e.altKey && (e.key === "Enter" || e.code === "Enter" || e.code === "NumpadEnter")) {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (!e.repeat) toggleFullscreen();
    }
  }, true);
  window.addEventListener("keyup", (e) => {
    if (e.altKey && (e.code === "Enter" || e.code === "NumpadEnter")) {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
  }, true);

  fullscreenButton.addEventListener("mousedown", (e) => e.preventDefault());
  fullscreenButton.addEventListener("click", () => {
    toggleFullscreen();
    canvas.focus();
  });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  form.addEventListener("submit", (e) => {
    e.preventDefault();
    begin();
  });
  document.getElementById("again").addEventListener("click", () => begin());
  document.getElementById("another").addEventListener("click", () => {
    ended.hidden = true;
    start.hidden = false;
    go.disabled = !magazine || !wasmBinary;
  });

  // The start screen: what was chosen last time, then what the address says.
  const stored = storedChoice();
  if (stored.scaling) form.elements.scaling.value = stored.scaling;
  if (stored.sound === false) form.elements.sound.value = "off";
  if (stored.nointro) form.elements.nointro.checked = true;
  if (stored.noanim) form.elements.noanim.checked = true;
  const scalingAsked = params.get("scaling");
  if (scalingAsked) form.elements.scaling.value = scalingAsked;
  if (params.has("nointro")) form.elements.nointro.checked = true;
  if (params.has("noanim")) form.elements.noanim.checked = true;
  if (params.get("sound") === "off") form.elements.sound.value = "off";
  // An address with a place goes straight there, unless it asks for the intro.
  if (startingPlace()) form.elements.nointro.checked = !params.has("intro");
  scaling = form.elements.scaling.value;
  placeCanvas();

  const chosen = async (list, label) => {
    if (running) return;
    try {
      useMagazine(magazineFromList(await list), label, true);
    } catch (e) {
      say("Cannot read " + label + ": " + e.message);
    }
  };
  document.getElementById("pick-folder").addEventListener("change", (e) =>
    chosen(readFileList(e.target.files), "the chosen folder"));
  document.getElementById("pick-files").addEventListener("change", (e) =>
    chosen(readFileList(e.target.files), "the chosen files"));
  document.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    if (running) return;
    chosen(readDropped(e.dataTransfer.items), "the dropped files");
  });

  loadReader().catch(readerCannotLoad);
  // From the disk only a page that holds its magazine has one: nothing beside it can be
  // fetched (and loadReader says so).
  if (!fromDisk || embedded) findMagazine().catch((e) => {
    say("No magazine yet (" + e.message + "): drop one on the page, or choose one below.");
  });
})();
