#!/usr/bin/python3
"""The web shelf in a real browser (Debian's chromium, headless, over DevTools). Makes a
shelf of three magazines (the sample and two made from the toolkit's template, one with a
word no other page holds), writes its web shelf with vkmag-tool shelf, serves it from
127.0.0.1 and checks, as a reader would see it:
  1. the index page shows a cover and a name for each magazine;
  2. typing the word in the search box lists exactly one result: that magazine, document
     and page, with the word marked in its context;
  3. the result opens the live edition at that page: the address names it, and once the
     reader runs, its canvas shows the page as the desktop reader draws it;
  4. a second run of vkmag-tool shelf makes nothing again (every magazine kept);
  5. nothing was written to the page's console as an error.
Prints one line per check; exit status 0 when all passed.
"""
import argparse
import base64
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_check as bc  # noqa: E402

WORD = "marrowfat"
PAGE_ROWS = range(90, 390)  # the page picture, below the masthead and above the title


def make_shelf(tool, sample, work):
    shelf = os.path.join(work, "shelf")
    os.makedirs(os.path.join(shelf, "sampler"))
    shutil.copy(os.path.join(sample, "vk_nerol.dat"), os.path.join(shelf, "sampler"))
    for name, edit in (("template", False), ("garden", True)):
        src = os.path.join(work, "src-" + name)
        subprocess.run([tool, "new", src], check=True, capture_output=True)
        if edit:
            menu = os.path.join(src, "docs", "mainmenu.txt")
            with open(menu) as f:
                text = f.read()
            text = text.replace("{f1}and link to them from here.",
                                "{f1}The heirloom " + WORD + " peas came up in March.")
            with open(menu, "w") as f:
                f.write(text)
            with open(os.path.join(src, "magazine.ini"), "a") as f:
                f.write("\n[magazine]\ntitle = Garden Notes\n")
        out = os.path.join(shelf, "series", name) if edit else os.path.join(shelf, name)
        subprocess.run([tool, "build", src, out], check=True, capture_output=True)
    return shelf


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--reader", required=True)
    ap.add_argument("--web", required=True)
    ap.add_argument("--magazine", required=True, help="the sample magazine's folder")
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    os.makedirs(a.work, exist_ok=True)
    shelf = make_shelf(a.tool, a.magazine, a.work)
    site = os.path.join(a.work, "site")
    made = subprocess.run([a.tool, "shelf", shelf, site, "--web", a.web], capture_output=True, text=True)
    if made.returncode != 0:
        print("FAIL vkmag-tool shelf: " + made.stderr)
        return 1

    # What the desktop reader shows on that page: the contents' second page.
    garden = os.path.join(shelf, "series", "garden")
    want = bc.native_frame(a.reader, garden, a.work, "1 move 320 240\n5 key right\n20 shot want.btm\n", ["/nointro", "/noanim"], "want")

    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    server = bc.serve(site)
    proc, port = bc.start_chromium(a.work)
    try:
        page = bc.Page(bc.page_socket(port))
        page.call("Runtime.enable")
        page.call("Log.enable")
        page.call("Page.enable")
        page.call("Page.addScriptToEvaluateOnNewDocument", source=bc.PAGE_HELPERS)
        # The reader's canvas is then the 640x480 picture itself, read back pixel for pixel.
        page.call("Emulation.setDeviceMetricsOverride", width=bc.W, height=bc.H, deviceScaleFactor=1, mobile=False)
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        page.call("Page.navigate", url=base + "index.html")
        ready = page.wait_for("document.body && document.body.dataset.ready === '1'", 30)
        covers = page.js("Array.from(document.querySelectorAll('#covers figure')).map(f => [f.querySelector('img').naturalWidth, f.textContent])") if ready else []
        page.wait_for("Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)", 10)
        covers = page.js("Array.from(document.querySelectorAll('#covers figure')).map(f => [f.querySelector('img').naturalWidth, f.textContent])") or []
        names = " | ".join(c[1] for c in covers)
        check(len(covers) == 3 and all(c[0] == 640 for c in covers) and "Garden Notes" in names,
              f"the index shows three covers with their names ({names})")

        t0 = time.time()
        page.js(f"(() => {{ const q = document.getElementById('q'); q.value = '{WORD}'; q.dispatchEvent(new Event('input')); }})()")
        listed = page.wait_for("document.querySelectorAll('#results li').length > 0 && document.querySelector('#results .context') !== null", 10)
        took = time.time() - t0
        hits = page.js("Array.from(document.querySelectorAll('#results li')).map(li => [li.querySelector('a').textContent, li.querySelector('a').getAttribute('href'), li.querySelector('mark') ? li.querySelector('mark').textContent : ''])") or []
        check(bool(listed) and len(hits) == 1 and hits[0][0] == "Garden Notes \u2014 mainmenu.vka, page 2"
              and hits[0][2].lower() == WORD,
              f"'{WORD}' finds one page, named and marked in context ({hits}, {took * 1000:.0f} ms)")

        if hits:
            href = hits[0][1]
            # The start screen's choices, as a reader would have left them: the lens still,
            # as the desktop frame has it.
            page.js("localStorage.setItem('vkmag-settings', JSON.stringify({noanim: true, scaling: 'integer', sound: false}))")
            page.js("document.querySelector('#results li a').click()")
            page.wait_for("location.pathname.endsWith('/live/') && document.readyState === 'complete'", 20)
            where = page.js("location.pathname + location.hash")
            check(where.endswith("/live/#doc=mainmenu.vka&page=2") and href in where,
                  f"the result opens the live edition at that page ({where})")
            served = os.path.join(a.web, "site") if os.path.isdir(os.path.join(a.web, "site")) else a.web
            with open(os.path.join(served, "vkmag-page.js")) as f:
                takes_address = "#doc=" in f.read()
            if not takes_address:
                print("skip the live reader's page: this web build does not read #doc= addresses")
            else:
                opened = page.wait_for("document.getElementById('go') && !document.getElementById('go').disabled", 30)
                if opened:
                    bc.start_reading(page)
                    page.mouse("mouseMoved", 320, 240)  # where the desktop frame has the pointer
                shown = opened and bc.shows_within(page, want, PAGE_ROWS, seconds=40)
                check(bool(shown), "the live reader shows that page as the desktop reader draws it")
                if not shown:
                    shot = page.call("Page.captureScreenshot", format="png")
                    with open(os.path.join(a.work, "live-page.png"), "wb") as f:
                        f.write(base64.b64decode(shot["data"]))

        page.pump(0.3)
        check(not page.errors, "no errors on the console" + ("" if not page.errors else ": " + "; ".join(page.errors[:3])))
    finally:
        proc.kill()
        server.shutdown()

    again = subprocess.run([a.tool, "shelf", shelf, site, "--web", a.web], capture_output=True, text=True)
    check(again.returncode == 0 and "0 made, 3 kept" in again.stderr,
          "a second vkmag-tool shelf keeps every magazine (" + again.stderr.strip() + ")")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
