#!/usr/bin/python3
"""The page in a real browser: Debian's chromium, headless, driven over its DevTools
protocol. Serves the web build with the sample magazine from 127.0.0.1 and checks, as a
reader would see it:
  1. the page loads the magazine; the start screen's button starts the reader (a real
     gesture, so sound may start), the intro plays and ends on the main screen;
  2. a click on a link turns to its document (the canvas, read after the frame);
  3. F1 starts a song: the page's audio graph runs and carries sound;
  4. with /nointro, the picture equals the desktop reader's headless frame for the same
     script, bit for bit, drawn by WebGL and by the 2D canvas: the inputs the page
     received are written down with the frame they reached, replayed by the native
     reader, and the frame compared; and WebGL's picture at 800x600 and 1600x1200,
     sharp and nearest, equals the desktop scaler's picture of that frame;
  5. the live edition's one-file page (vkmag-tool export --live --single-file) reads the
     magazine opened from the disk (file://);
     and a tap on a link there turns to its document;
  6. the address follows the reading: a link and a page turn change it, a reload shows the
     same page, the browser's Back and Forward move through the reading and the reader's
     own Back moves the browser's history with it; a swipe turns the page;
  7. the reader's messages are in the page, selectable: a truncated and a random archive, a
     missing entry, a document the address names that the magazine lacks, the closing text,
     and the page opened from the disk;
  8. the start screen fits (or scrolls) at phone to 4K sizes, with touch, and the page's
     button never covers the magazine's (screenshots in the work folder, screen-WxH.png);
  9. nothing was written to the page's console as an error.
Prints one line per check; exit status 0 when all passed.
"""
import argparse
import base64
import functools
import http.server
import json
import math
import os
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.request

import websocket

W, H = 640, 480
NEUTRAL = (600, 300)   # the pointer's place while nothing is pointed at
LINK = (90, 184)       # "What the reader is" on the sample's contents page
CORNER_Y = 400         # below this the corner animation runs on its own clock


class Page:
    """One DevTools session on one page."""

    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=30, suppress_origin=True)
        self.next_id = 0
        self.errors = []
        self.lock = threading.Lock()

    def call(self, method, **params):
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my_id:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self.event(msg)

    def event(self, msg):
        method = msg.get("method", "")
        p = msg.get("params", {})
        if os.environ.get("VKMAG_BROWSER_VERBOSE") and method == "Runtime.consoleAPICalled":
            print("  console." + p.get("type", "") + ": " + " ".join(str(a.get("value", "")) for a in p.get("args", [])))
        if method == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
            self.errors.append("console: " + " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            d = p.get("exceptionDetails", {})
            self.errors.append("exception: " + str(d.get("exception", {}).get("description", d.get("text"))))
        elif method == "Log.entryAdded" and p.get("entry", {}).get("level") == "error":
            self.errors.append("log: " + p["entry"].get("text", ""))

    def js(self, expression, awaited=False):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=awaited)
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expression[:60]}: {r['exceptionDetails']}")
        return r.get("result", {}).get("value")

    def pump(self, seconds):
        """Lets the page run, collecting its events."""
        end = time.time() + seconds
        self.ws.settimeout(0.05)
        try:
            while time.time() < end:
                try:
                    self.event(json.loads(self.ws.recv()))
                except websocket.WebSocketTimeoutException:
                    pass
        finally:
            self.ws.settimeout(30)

    def wait_for(self, expression, seconds, step=0.1):
        end = time.time() + seconds
        while time.time() < end:
            value = self.js(expression)
            if value:
                return value
            self.pump(step)
        return None

    def mouse(self, kind, x, y, button="none", clicks=0):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, clickCount=clicks)

    def click(self, x, y, button="left"):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, button, 1)
        self.pump(0.05)
        self.mouse("mouseReleased", x, y, button, 1)

    def touch(self, kind, points):
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=[{"x": x, "y": y} for x, y in points])

    def swipe(self, x0, x1, y):
        self.touch("touchStart", [(x0, y)])
        for i in range(1, 6):
            self.pump(0.02)
            self.touch("touchMove", [(x0 + (x1 - x0) * i / 5, y)])
        self.touch("touchEnd", [])

    def key(self, key, code, vk):
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                      windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)


# In the page: the picture on show as RGB565 (base64) with the number of the frame it shows,
# read together, so the two belong together (WebGL's picture is read back where it is drawn,
# after the frames handed over before; the 2D canvas in the same task); and a log of the
# input the reader received, each with the frame it reached.
PAGE_HELPERS = r"""
window.vkmagTest = {
  log: [],
  frames() { return (window.vkmagReader && window.vkmagReader.vkmagFrames) || 0; },
  presenter() { return document.body.dataset.presenter || "2d"; },
  async grab() {
    let rgba, frame;
    if (window.vkmagPicture) {
      const p = await window.vkmagPicture.read();
      if (p.width !== 640 || p.height !== 480) return null;
      rgba = p.rgba;
      frame = p.frame;
    } else {
      const c = document.getElementById("canvas");
      if (c.width !== 640 || c.height !== 480) return null;
      rgba = c.getContext("2d").getImageData(0, 0, 640, 480).data;
      frame = this.frames();
    }
    const out = new Uint8Array(640 * 480 * 2);
    for (let i = 0, o = 0; i < rgba.length; i += 4, o += 2) {
      const p = ((rgba[i] >> 3) << 11) | ((rgba[i + 1] >> 2) << 5) | (rgba[i + 2] >> 3);
      out[o] = p & 255; out[o + 1] = p >> 8;
    }
    let s = "";
    for (let i = 0; i < out.length; i += 32768) s += String.fromCharCode.apply(null, out.subarray(i, i + 32768));
    return {frame, pixels: btoa(s)};
  },
  // WebGL's picture at its own size: the RGB bytes of its first `rows` rows (base64).
  async scaled(rows) {
    if (!window.vkmagPicture) return null;
    const p = await window.vkmagPicture.read();
    const n = Math.min(rows, p.height) * p.width;
    const out = new Uint8Array(n * 3);
    for (let i = 0; i < n; ++i) {
      out[i * 3] = p.rgba[i * 4]; out[i * 3 + 1] = p.rgba[i * 4 + 1]; out[i * 3 + 2] = p.rgba[i * 4 + 2];
    }
    let s = "";
    for (let i = 0; i < out.length; i += 32768) s += String.fromCharCode.apply(null, out.subarray(i, i + 32768));
    return {width: p.width, height: p.height, rgb: btoa(s)};
  },
};
for (const type of ["mousemove", "mousedown", "mouseup", "keydown"]) {
  window.addEventListener(type, (e) => {
    window.vkmagTest.log.push({frame: window.vkmagTest.frames(), type, x: e.clientX, y: e.clientY,
                               button: e.button, key: e.key});
  }, true);
}
"""


def script_from_log(log, last_frame, shot):
    """The headless script that gives the native reader the input the page had."""
    lines = []
    names = {"F1": "f1", "F2": "f2", "ArrowRight": "right", "ArrowLeft": "left", "Backspace": "backspace"}
    for e in log:
        frame = e["frame"] + 1
        if e["type"] == "mousemove":
            lines.append(f"{frame} move {e['x']} {e['y']}")
        elif e["type"] in ("mousedown", "mouseup"):
            button = "left" if e["button"] == 0 else "right"
            lines.append(f"{frame} move {e['x']} {e['y']}")
            lines.append(f"{frame} {'down' if e['type'] == 'mousedown' else 'up'} {button}")
        elif e["type"] == "keydown" and e["key"] in names:
            lines.append(f"{frame} key {names[e['key']]}")
    lines.append(f"{last_frame} shot {shot}")
    return "\n".join(lines) + "\n"


def native_frame(reader, magazine, work, script_text, args, name):
    script = os.path.join(work, name + ".txt")
    with open(script, "w") as f:
        f.write(script_text)
    subprocess.run([reader, "--headless", "--script", script, "--dir", magazine, *args],
                   cwd=work, check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    with open(os.path.join(work, name + ".btm"), "rb") as f:
        data = f.read()
    w, h = struct.unpack("<HH", data[:4])
    assert (w, h) == (W, H), (w, h)
    return data[4:4 + W * H * 2]


def scaled_rows(frame565, mode, w, h, rows):
    """The first `rows` rows (RGB bytes each) of the desktop's scaler's picture of a frame
    at w x h: its taps (sharp: blown up by the whole factor, then resized linearly; else
    nearest), its widening of 5 and 6 bits, its blend across and then down in 256ths."""
    k = max(1, min(w // W, h // H))

    def taps(src, dst):
        out = []
        for i in range(dst):
            if mode != "sharp":
                s0 = (2 * i + 1) * src // (2 * dst)
                out.append((s0, s0, 0))
                continue
            u = (i + 0.5) * (k * src) / dst - 0.5
            base = math.floor(u)
            f256 = (u - base) * 256.0
            weight = math.floor(f256) + (1 if f256 - math.floor(f256) >= 0.5 else 0)
            s0 = min(max(base, 0), k * src - 1) // k
            s1 = min(max(base + 1, 0), k * src - 1) // k
            out.append((s0, s0, 0) if s0 == s1 or weight == 0 else (s0, s1, weight))
        return out

    columns, lines = taps(W, w), {}

    def line(y):
        if y not in lines:
            px = []
            for x in range(W):
                p = frame565[(y * W + x) * 2] | frame565[(y * W + x) * 2 + 1] << 8
                r, g, b = p >> 11, (p >> 5) & 63, p & 31
                px.append(((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)))
            lines[y] = [tuple((a * (256 - c) + b * c) >> 8 for a, b in zip(px[s0], px[s1])) for s0, s1, c in columns]
        return lines[y]

    out = []
    for s0, s1, c in taps(H, h)[:rows]:
        a, b = line(s0), line(s1)
        out.append(bytes(v for pa, pb in zip(a, b) for v in ((x * (256 - c) + y * c) >> 8 for x, y in zip(pa, pb))))
    return out


def check_scaled(page, base, check, main_screen):
    """4b. WebGL's picture at other sizes equals the desktop scaler's picture of the desktop
    reader's frame, in sharp and nearest (the rows above the corner's animation)."""
    for mode, w, h in (("sharp", 800, 600), ("nearest", 800, 600), ("sharp", 1600, 1200)):
        rows = min(h, (CORNER_Y - 1) * h // H)
        if w > 1000:
            rows = min(rows, 240)  # enough rows of the bigger picture to hold every tap kind
        want = scaled_rows(main_screen, mode, w, h, rows)
        page.call("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=1, mobile=False)
        page.call("Page.navigate", url=base + f"?scaling={mode}&nointro&noanim&sound=off")
        wait_ready(page)
        start_reading(page)
        page.mouse("mouseMoved", NEUTRAL[0] * w // W, NEUTRAL[1] * h // H)
        bad, shown, deadline = None, None, time.time() + 10
        while time.time() < deadline:
            page.pump(0.2)
            shown = page.js("window.vkmagTest.presenter()")
            got = page.js(f"window.vkmagTest.scaled({rows})", awaited=True)
            if not got:
                break
            rgb = base64.b64decode(got["rgb"])
            bad = [y for y in range(rows) if rgb[y * w * 3:(y + 1) * w * 3] != want[y]]
            if not bad:
                break
        check(bad == [], f"WebGL's picture ({shown}) at {w}x{h} {mode} equals the desktop scaler's, rows 0..{rows - 1}"
              + (f" (rows {bad[0]}..{bad[-1]} differ)" if bad else "") + ("" if got else " (no WebGL picture)"))
    page.call("Emulation.setDeviceMetricsOverride", width=W, height=H, deviceScaleFactor=1, mobile=False)


def differing_rows(a, b, rows):
    return [y for y in rows if a[y * W * 2:(y + 1) * W * 2] != b[y * W * 2:(y + 1) * W * 2]]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def log_message(self, *args):
        pass


def serve(root):
    handler = functools.partial(QuietHandler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_chromium(work, gpu_flags=("--disable-gpu",)):
    profile = os.path.join(work, "profile")
    flags = ["--headless", *gpu_flags, "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
             "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
             f"--window-size={W},{H}"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # chromium refuses to run as root with its sandbox
    port_file = os.path.join(profile, "DevToolsActivePort")
    if os.path.exists(port_file):
        os.remove(port_file)  # a port of an earlier run would lead nowhere
    log = open(os.path.join(work, "chromium.log"), "w")
    proc = subprocess.Popen(["chromium", *flags, "about:blank"], stdout=log, stderr=log)
    for _ in range(300):
        if os.path.exists(port_file):
            with open(port_file) as f:
                lines = f.read().split()
            if len(lines) >= 2:
                return proc, int(lines[0])
        if proc.poll() is not None:
            break
        time.sleep(0.1)
    proc.kill()
    raise RuntimeError("chromium did not start (see chromium.log)")


def page_socket(port):
    for _ in range(50):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as r:
                pages = [t for t in json.load(r) if t.get("type") == "page"]
        except OSError:
            pages = []
        if pages:
            return pages[0]["webSocketDebuggerUrl"]
        time.sleep(0.1)
    raise RuntimeError("no page in chromium")


def open_page(page, url, ready=True):
    page.call("Runtime.enable")
    page.call("Log.enable")
    page.call("Page.enable")
    page.call("Emulation.setDeviceMetricsOverride", width=W, height=H, deviceScaleFactor=1, mobile=False)
    if not getattr(page, "helpers", False):
        page.call("Page.addScriptToEvaluateOnNewDocument", source=PAGE_HELPERS)
        page.helpers = True
    page.call("Page.navigate", url=url)
    if ready:
        wait_ready(page)


def wait_ready(page):
    if not page.wait_for("document.readyState === 'complete' && !document.getElementById('go').disabled", 30):
        raise RuntimeError("the page did not get ready: " + str(page.js("document.getElementById('status').textContent")))


def address(page):
    return page.js("location.hash")


def wait_address(page, want, seconds=5):
    return page.wait_for(f"location.hash === {json.dumps(want)}", seconds) is not None


def message_text(page, selector):
    """The text of a message element when it shows and can be selected, else None."""
    return page.js(f"""(() => {{
      const e = document.querySelector({json.dumps(selector)});
      if (!e || e.hidden || e.closest('[hidden]') || e.offsetParent === null && getComputedStyle(e).position !== 'fixed') return null;
      if (getComputedStyle(e).userSelect === 'none') return null;
      return e.textContent;
    }})()""")


def start_reading(page):
    box = page.js("(() => { const r = document.getElementById('go').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    page.click(box[0], box[1])
    if not page.wait_for("window.vkmagTest.frames() > 0", 20):
        raise RuntimeError("the reader presented no frame")


def grab(page):
    g = page.js("window.vkmagTest.grab()", awaited=True)
    if not g:
        raise RuntimeError("the canvas is not 640x480: " + str(page.js("[canvas.width, canvas.height]")))
    return g["frame"], base64.b64decode(g["pixels"])


def shows_within(page, want, rows, seconds=10):
    """True once the canvas shows `want` on every row of `rows`, within `seconds`."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        page.pump(0.1)
        _, pixels = grab(page)
        if not differing_rows(pixels, want, rows):
            return True
    return False



def check_address(page, base, check, main_screen, document, document_neutral):
    """6. The address follows the reading, and the history moves with it."""
    rows = range(CORNER_Y)
    open_page(page, base + "?scaling=integer&nointro&noanim&sound=off")
    start_reading(page)
    page.mouse("mouseMoved", *NEUTRAL)
    check(wait_address(page, "#doc=mainmenu.vka&page=1"), f"the address names the main menu ({address(page)})")
    entries = page.js("history.length")
    page.click(*LINK)
    followed = wait_address(page, "#doc=about.vka&page=1")
    check(followed and page.js("history.length") == entries + 1 and shows_within(page, document, rows),
          f"a link changes the address and pushes an entry ({address(page)}, {page.js('history.length')} entries)")
    page.mouse("mouseMoved", *NEUTRAL)
    page.key("ArrowRight", "ArrowRight", 39)
    check(wait_address(page, "#doc=about.vka&page=2"), f"a page turn changes the address ({address(page)})")
    page.pump(0.5)
    _, second = grab(page)

    page.call("Page.reload")
    wait_ready(page)
    start_reading(page)
    page.mouse("mouseMoved", *NEUTRAL)
    check(shows_within(page, second, rows) and address(page) == "#doc=about.vka&page=2",
          f"after a reload the same page shows ({address(page)})")

    def browser(step, want, picture, what):
        entry = page.call("Page.getNavigationHistory")
        target = entry["entries"][entry["currentIndex"] + step]["id"]
        page.call("Page.navigateToHistoryEntry", entryId=target)
        check(wait_address(page, want) and shows_within(page, picture, rows), f"{what} ({address(page)})")

    browser(-1, "#doc=about.vka&page=1", document_neutral, "the browser's Back returns to the page before")
    browser(-1, "#doc=mainmenu.vka&page=1", main_screen, "Back again returns to the main menu")
    browser(1, "#doc=about.vka&page=1", document_neutral, "Forward goes to the link's page again")
    browser(1, "#doc=about.vka&page=2", second, "Forward again to the turned page")

    # The reader's own Back (the right button) goes back through the browser's history too.
    page.click(NEUTRAL[0], NEUTRAL[1], "right")
    state = page.wait_for("history.state && history.state.vkmag === 0 && location.hash === '#doc=mainmenu.vka&page=1' && history.state", 5)
    check(bool(state) and shows_within(page, main_screen, rows),
          f"the reader's Back moves the browser's history back with it ({address(page)}, entry {state and state['vkmag']})")

    # A swipe from right to left turns the page forward, as a book's would.
    page.click(*LINK)
    wait_address(page, "#doc=about.vka&page=1")
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=2)
    page.swipe(500, 200, 250)
    check(wait_address(page, "#doc=about.vka&page=2"), f"a swipe turns the page ({address(page)})")
    page.swipe(200, 500, 250)
    check(wait_address(page, "#doc=about.vka&page=1"), f"a swipe the other way turns back ({address(page)})")
    # A long press is the right button: the reader's Back.
    page.touch("touchStart", [(300, 250)])
    page.pump(0.9)
    page.touch("touchEnd", [])
    check(wait_address(page, "#doc=mainmenu.vka&page=1"), f"a long press goes back ({address(page)})")
    page.call("Emulation.setTouchEmulationEnabled", enabled=False)

    # An address opened fresh starts at its place, with the main menu behind it.
    page.call("Page.navigate", url="about:blank")
    page.pump(0.2)
    open_page(page, base + "?scaling=integer&noanim&sound=off#doc=about.vka&page=2")
    start_reading(page)
    page.mouse("mouseMoved", *NEUTRAL)
    check(shows_within(page, second, rows, 15), "an address with a place starts there, without the intro")
    page.js("history.back()")
    check(wait_address(page, "#doc=mainmenu.vka&page=1") and shows_within(page, main_screen, rows),
          f"and Back from it goes to the main menu ({address(page)})")


def check_messages(page, base, site, file_url, check, tool, magazine):
    """7. The reader's messages, in the page."""
    with open(os.path.join(magazine, "vk_nerol.dat"), "rb") as f:
        archive = f.read()
    bad = {"truncated": archive[:1000], "random": bytes((i * 7919 + 13) % 251 for i in range(5000))}
    for name, data in bad.items():
        os.makedirs(os.path.join(site, name), exist_ok=True)
        with open(os.path.join(site, name, "vk_nerol.dat"), "wb") as f:
            f.write(data)
    # An archive without one of the main screen's pictures.
    parts = os.path.join(site, "parts")
    subprocess.run([tool, "extract", os.path.join(magazine, "vk_nerol.dat"), "-C", parts],
                   check=True, stdout=subprocess.DEVNULL)
    kept = sorted(os.path.join(parts, n) for n in os.listdir(parts) if n.lower() != "bgrnd.btm")
    os.makedirs(os.path.join(site, "missing"), exist_ok=True)
    subprocess.run([tool, "pack", os.path.join(site, "missing", "vk_nerol.dat"), *kept],
                   check=True, stdout=subprocess.DEVNULL)

    def failure(name, want):
        open_page(page, base + f"?magazine={name}/vk_nerol.dat&nointro&sound=off")
        box = page.js("(() => { const r = document.getElementById('go').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        page.click(box[0], box[1])
        text = page.wait_for("(() => { const m = document.querySelector('#start .message'); return !m.hidden && !document.getElementById('start').hidden && m.textContent; })()", 20)
        shown = message_text(page, "#start .message")
        check(bool(shown) and want in shown and "drop" in shown.lower(),
              f"a {name} magazine's reason is in the page, with what to do: {(shown or text or '').strip()[:160]!r}")

    failure("truncated", "truncated (its")
    failure("random", "vk_nerol.dat")
    failure("missing", "bgrnd.btm")

    # An address naming a document the magazine lacks: said on the page, the reading stays.
    open_page(page, base + "?scaling=integer&noanim&sound=off#doc=nothere.vka&page=3")
    start_reading(page)
    said = page.wait_for("(() => { const n = document.getElementById('notice'); return !n.hidden && n.textContent; })()", 10)
    check(bool(said) and "nothere.vka" in said and wait_address(page, "#doc=mainmenu.vka&page=1"),
          f"a document the magazine lacks is named on the page ({said!r}), the address back at the main menu")

    # The closing text, after Esc twice and the end picture.
    page.key("Escape", "Escape", 27)
    page.pump(0.1)
    page.key("Escape", "Escape", 27)
    page.wait_for("!document.getElementById('ended').hidden", 20)
    closing = message_text(page, "#ended-text")
    check(bool(closing) and "Thank you for reading" in closing, f"the closing text is in the page ({(closing or '')[:50]!r})")

    # From the disk, the page must be served: it says so, and how. The browser's own lines
    # about the fetches it refused are what this case is about, not errors of the page.
    errors = list(page.errors)
    open_page(page, file_url, ready=False)
    said = page.wait_for("(() => { const m = document.querySelector('#start .message'); return m && !m.hidden && m.textContent; })()", 10)
    check(bool(said) and "served" in said and "http.server" in said and "single-file" in said,
          f"opened from the disk, the page says it must be served or the single-file edition used ({(said or '')[:70]!r})")
    page.pump(0.3)
    page.errors = errors + [e for e in page.errors[len(errors):] if "file://" not in e and "ERR_FAILED" not in e]


SCREENS = [(320, 480), (844, 390), (1280, 800), (3840, 2160), (390, 844), (640, 480)]


def check_screens(page, base, work, check):
    """8. The start screen at phone to 4K sizes, with touch; the page's button off the
    magazine's buttons."""
    for w, h in SCREENS:
        page.call("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=1, mobile=w < 1000)
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=2)
        page.call("Page.navigate", url=base + "?scaling=sharp&nointro&noanim&sound=off")
        wait_ready(page)
        fit = page.js("""(() => {
          const o = document.getElementById('start'), p = o.querySelector('.panel');
          const h = p.querySelector('h1').getBoundingClientRect();
          const go = document.getElementById('go');
          go.scrollIntoView({block: 'nearest'});
          const g = go.getBoundingClientRect();
          return {headingTop: h.top, headingLeft: h.left, panelRight: p.getBoundingClientRect().right,
                  width: innerWidth, height: innerHeight, goTop: g.top, goBottom: g.bottom,
                  scrolls: o.scrollHeight > o.clientHeight, overflow: getComputedStyle(o).overflowY};
        })()""")
        page.js("document.getElementById('start').scrollTop = 0")
        shot = page.call("Page.captureScreenshot", format="png")
        path = os.path.join(work, f"screen-{w}x{h}.png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        ok = (fit["headingTop"] >= 0 and fit["headingLeft"] >= 0 and fit["panelRight"] <= w + 0.5
              and 0 <= fit["goTop"] and fit["goBottom"] <= h and (not fit["scrolls"] or fit["overflow"] == "auto"))
        check(ok, f"the start screen fits {w}x{h} (heading at {fit['headingTop']:.0f}, Start reachable at "
                  f"{fit['goTop']:.0f}, {'scrolls' if fit['scrolls'] else 'no scrolling needed'}): {path}")
        # Reading: the page's button is beside the picture, or in its top right corner,
        # where the magazine has neither buttons nor links.
        box = page.js("(() => { const r = document.getElementById('go').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        page.touch("touchStart", [(box[0], box[1])])
        page.touch("touchEnd", [])
        if not page.wait_for("document.getElementById('start').hidden", 5):
            page.click(box[0], box[1])
        page.wait_for("window.vkmagTest.frames() > 0", 20)
        page.pump(0.5)
        place = page.js("""(() => {
          const c = document.getElementById('canvas').getBoundingClientRect();
          const b = document.getElementById('fullscreen').getBoundingClientRect();
          return {c: [c.left, c.top, c.width, c.height], b: [b.left, b.top, b.right, b.bottom]};
        })()""")
        cx, cy, cw, ch = place["c"]
        bl, bt, br, bb = place["b"]
        # The button in the picture's own pixels.
        px0, py0 = (bl - cx) * 640 / cw, (bt - cy) * 480 / ch
        px1, py1 = (br - cx) * 640 / cw, (bb - cy) * 480 / ch
        outside = px1 <= 0 or py1 <= 0 or px0 >= 640 or py0 >= 480
        in_corner = px0 >= 520 and py1 <= 78
        shot = page.call("Page.captureScreenshot", format="png")
        path = os.path.join(work, f"reading-{w}x{h}.png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        check(outside or in_corner, f"at {w}x{h} the page's button is {'beside the picture' if outside else 'in its empty top corner'} "
              f"(picture {cw:.0f}x{ch:.0f}; button at {px0:.0f},{py0:.0f}-{px1:.0f},{py1:.0f} of 640x480): {path}")
        page.call("Emulation.setTouchEmulationEnabled", enabled=False)
    page.call("Emulation.setDeviceMetricsOverride", width=W, height=H, deviceScaleFactor=1, mobile=False)

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--web", required=True)
    ap.add_argument("--reader", required=True)
    ap.add_argument("--magazine", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--tool", required=True)
    a = ap.parse_args()
    a.reader, a.magazine, a.web, a.tool = (os.path.abspath(p) for p in (a.reader, a.magazine, a.web, a.tool))

    site = os.path.join(a.work, "site")
    os.makedirs(os.path.join(site, "magazine"), exist_ok=True)
    built = os.path.join(a.web, "site") if os.path.isdir(os.path.join(a.web, "site")) else a.web
    for name in ("index.html", "vkmag-page.js", "vkmag.css", "vkmag.js", "vkmag.wasm"):
        shutil.copy(os.path.join(built, name), site)
    shutil.copy(os.path.join(a.magazine, "vk_nerol.dat"), os.path.join(site, "magazine"))
    with open(os.path.join(site, "magazine", "files.txt"), "w") as f:
        f.write("vk_nerol.dat\n")

    server = serve(site)
    base = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    proc, port = start_chromium(a.work)
    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what, flush=True)
        if not ok:
            failures.append(what)

    try:
        page = Page(page_socket(port))
        # Expected frames from the desktop reader: the main screen and the link's document,
        # with the pointer where the browser has it.
        main_screen = native_frame(a.reader, a.magazine, a.work,
                                   f"1 move {NEUTRAL[0]} {NEUTRAL[1]}\n60 shot main.btm\n", ["/nointro", "/noanim"], "main")
        document = native_frame(a.reader, a.magazine, a.work,
                                f"1 move {LINK[0]} {LINK[1]}\n3 click left\n60 shot doc.btm\n", ["/nointro", "/noanim"], "doc")

        # 1. The intro, with sound, after a real click on the start screen.
        open_page(page, base + "?scaling=integer&noanim")
        started = time.time()
        start_reading(page)
        page.mouse("mouseMoved", *NEUTRAL)
        seen = set()
        intro_over = False
        rows = range(CORNER_Y)
        while time.time() - started < 90:
            frame, pixels = grab(page)
            seen.add(hash(pixels))
            if not differing_rows(pixels, main_screen, rows):
                intro_over = True
                break
            page.pump(0.25)
        check(len(seen) > 3, f"the intro plays ({len(seen)} different pictures seen)")
        check(intro_over, f"the intro ends on the main screen (after {time.time() - started:.1f} s, frame {frame})")

        # 2. A link turns to its document.
        page.click(*LINK)
        turned = page.wait_for("window.vkmagTest.frames()", 1)
        same = shows_within(page, document, rows)
        check(same and turned is not None, "a click on a link turns to its document")

        # 3. F1: a song, and the page's audio graph carries it.
        page.js("""(() => {
          const a = window.vkmagReader.SDL2 && window.vkmagReader.SDL2.audio;
          window.vkmagTest.audio = {calls: 0, loud: 0};
          if (!a || !a.scriptProcessorNode) return;
          const inner = a.scriptProcessorNode.onaudioprocess;
          a.scriptProcessorNode.onaudioprocess = (e) => {
            inner(e);
            window.vkmagTest.audio.calls++;
            const d = e.outputBuffer.getChannelData(0);
            for (let i = 0; i < d.length; i += 7) if (Math.abs(d[i]) > 0.001) { window.vkmagTest.audio.loud++; break; }
          };
        })()""")
        page.key("F1", "F1", 112)
        heard = page.wait_for("window.vkmagTest.audio.loud > 5 && window.vkmagTest.audio", 10)
        state = page.js("(() => { const s = window.vkmagReader.SDL2; return s && s.audioContext && s.audioContext.state; })()")
        check(bool(heard) and state == "running",
              f"F1 starts a song (audio context {state}, {heard and heard['calls']} buffers, {heard and heard['loud']} with sound)")

        # 4. Frame for frame with the desktop reader, /nointro, no sound: drawn by WebGL
        # (the page's choice where the browser has it) and by the 2D canvas.
        for option, kind in (("", "webgl"), ("&webgl=page", "webgl"), ("&webgl=0", "2d")):
            open_page(page, base + "?scaling=integer&nointro&noanim&sound=off" + option)
            page.js("window.vkmagTest.log = []")
            start_reading(page)
            page.pump(0.3)
            page.js("window.vkmagTest.log = []")
            page.mouse("mouseMoved", 300, 250)
            page.pump(0.2)
            page.click(*LINK)
            page.pump(0.5)
            page.key("ArrowRight", "ArrowRight", 39)
            page.pump(0.5)
            frame, pixels = grab(page)
            shown = page.js("window.vkmagTest.presenter()")
            log = page.js("window.vkmagTest.log")
            script = script_from_log(log, frame, "replay.btm")
            expected = native_frame(a.reader, a.magazine, a.work, script, ["/nointro", "/noanim"], "replay")
            bad = differing_rows(pixels, expected, range(H))
            check(not bad and shown.startswith(kind), f"the picture ({shown}) at frame {frame} equals the desktop reader's "
                  "frame for the same script" + (f" (rows {bad[0]}..{bad[-1]} differ)" if bad else ""))
            if bad:
                with open(os.path.join(a.work, f"replay-script{option.replace('&', '-')}.txt"), "w") as f:
                    f.write(script)

        # 5. The one-file live edition, from the disk.
        edition = os.path.join(a.work, "edition")
        subprocess.run([a.tool, "export", a.magazine, edition, "--live", "--single-file", "--web", a.web],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        open_page(page, "file://" + os.path.join(edition, "live.html") + "?scaling=integer&nointro&noanim&sound=off")
        start_reading(page)
        page.mouse("mouseMoved", *NEUTRAL)
        check(shows_within(page, main_screen, rows), "the one-file live edition reads the magazine from file://")

        # A tap is a click: a touch on the link turns to its document.
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        point = [{"x": LINK[0], "y": LINK[1]}]
        page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
        page.pump(0.05)
        page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        check(shows_within(page, document, rows), "a tap on a link turns to its document")

        page.call("Emulation.setTouchEmulationEnabled", enabled=False)
        # The link's document with the pointer back where nothing is pointed at.
        document_neutral = native_frame(a.reader, a.magazine, a.work,
                                        f"1 move {LINK[0]} {LINK[1]}\n3 click left\n5 move {NEUTRAL[0]} {NEUTRAL[1]}\n60 shot docn.btm\n",
                                        ["/nointro", "/noanim"], "docn")
        check_scaled(page, base, check, main_screen)
        check_address(page, base, check, main_screen, document, document_neutral)
        check_messages(page, base, site, "file://" + os.path.join(site, "index.html"), check, a.tool, a.magazine)
        check_screens(page, base, a.work, check)

        page.pump(0.2)
        check(not page.errors, "no error in the page's console" + ("".join("\n     " + e for e in page.errors)))
    except Exception:
        try:
            shot = page.call("Page.captureScreenshot", format="png")
            with open(os.path.join(a.work, "failure.png"), "wb") as f:
                f.write(base64.b64decode(shot["data"]))
            print("page errors:", page.errors, "status:", page.js("document.getElementById('status').textContent"))
        except Exception as e:
            print("no screenshot:", e)
        raise
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
        server.shutdown()
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
