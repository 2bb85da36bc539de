// The page around the web build of the reader: where the magazine comes from, the start
// screen that stands in for the sound set-up (a browser starts sound only after a gesture),
// fullscreen, and the end of a run.
//
// The magazine, first found first: files dropped on the page or chosen; ?magazine=URL (a
// vk_nerol.dat, or a folder ending in "/" with a files.txt listing its files), with
// &file=data/NAME for loose files beside it; one embedded in the page (a self-contained
// edition); a folder "magazine/" beside the page (files.txt, else vk_nerol.dat alone).
// Options: ?scaling=sharp|integer|nearest, ?nointro, ?noanim, ?fps=N, ?sound=off.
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

  let magazine = null; // {label, files: Map(relative path -> Uint8Array)}
  let wasmBinary = null;
  let running = false;

  function say(text) {
    statusLine.textContent = text;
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
    ready();
  }

  function ready() {
    if (!magazine || !wasmBinary) return;
    say("Ready: " + magazine.label + " (" + magazine.files.size + (magazine.files.size === 1 ? " file)." : " files)."));
    go.disabled = false;
    if (params.has("autostart")) begin();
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

  async function begin() {
    if (running || !magazine || !wasmBinary) return;
    running = true;
    go.disabled = true;
    start.hidden = true;
    ended.hidden = true;
    canvas.focus();
    const args = argumentsFor(currentChoice());
    const reader = await createVkmag({
      canvas,
      wasmBinary,
      noInitialRun: true,
      // No terminal here: the reader takes its sound defaults instead of a set-up screen
      // it could not show.
      stdin: () => null,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onExit: (status) => finished(status === 0 ? "The reader has ended." : "The reader stopped (status " + status + "); the browser's console says why."),
      onAbort: (what) => finished("The reader failed: " + what),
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
    reader.callMain(args);
  }

  function finished(text) {
    running = false;
    document.getElementById("ended-text").textContent = text;
    ended.hidden = false;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }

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

  const scaling = params.get("scaling");
  if (scaling) form.elements.scaling.value = scaling;
  if (params.has("nointro")) form.elements.nointro.checked = true;
  if (params.has("noanim")) form.elements.noanim.checked = true;
  if (params.get("sound") === "off") form.elements.sound.value = "off";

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

  loadReader().catch((e) => say("The reader could not be loaded: " + e.message));
  findMagazine().catch((e) => say("No magazine yet (" + e.message + "): drop one on the page."));
})();
