#!/usr/bin/python3
"""Search latency of a web shelf in headless chromium: serves OUT (vkmag-tool shelf), types
each query into the page's search box and times from the input event to the results on the
page (their contexts included), first with nothing fetched yet (cold), then again (warm).

  bench/shelf/search_latency.py OUT QUERY...
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import browser_check as bc  # noqa: E402


def main():
    site, queries = sys.argv[1], sys.argv[2:]
    work = os.environ.get("WORK", "/tmp/vkmag-search-bench")
    os.makedirs(work, exist_ok=True)
    server = bc.serve(site)
    proc, port = bc.start_chromium(work)
    try:
        page = bc.Page(bc.page_socket(port))
        page.call("Runtime.enable")
        page.call("Page.enable")
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        page.call("Page.navigate", url=base + "index.html")
        if not page.wait_for("document.body && document.body.dataset.ready === '1'", 60):
            raise RuntimeError("the shelf page did not get ready")
        print("%-24s %8s %8s %8s" % ("query", "pages", "cold ms", "warm ms"))
        for q in queries:
            row = []
            for _ in range(2):
                page.js("document.getElementById('q').value = ''; window.shelfDone = 0;")
                expr = ("(async () => { const q = document.getElementById('q'); const t0 = performance.now();"
                        f" q.value = {q!r}; await show(q.value); return [performance.now() - t0,"
                        " document.getElementById('status').textContent]; })()")
                ms, status = page.js(expr, awaited=True)
                row.append(ms)
            pages = status.split(" ")[0] if status and status[0].isdigit() else "0"
            print("%-24s %8s %8.1f %8.1f" % (q, pages, row[0], row[1]))
    finally:
        proc.kill()
        server.shutdown()


if __name__ == "__main__":
    main()
