#!/usr/bin/env python3
"""How long a Python program on the page takes to show its first pixel, and what the page
downloads for it: in a headless Chromium, on a first load (an empty cache) and from the
cache, beside the page's bytes for a script.

    benchmarks/page_python.py [SITE] [--runs N]

SITE is the built page (build/web/site, made by scripts/setup web). Served here cross-origin
isolated as ./page serves it. Prints one Markdown table; the median of N runs (3) each.
"""
import argparse
import functools
import os
import statistics
import sys
import tempfile
import threading
import time
import http.server

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(top, "tests"), os.path.join(top, "web")]
from browser import Browser, find_chromium  # noqa: E402
from display_check import wait_for  # noqa: E402
import serve  # noqa: E402

PROGRAM = "import umo\numo.enter_mode4()\numo.put_dot(160, 100, 3)\n"

# Resolves with the milliseconds from Run to the first frame that shows a pixel lit.
FIRST_PIXEL = """new Promise((resolve) => {
  const canvas = document.getElementById('screen');
  const started = performance.now();
  const look = () => {
    const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] || d[i + 1] || d[i + 2]) return resolve(performance.now() - started);
    }
    requestAnimationFrame(look);
  };
  umo.setProgram(%r, 'python');
  document.getElementById('pace').value = '2';
  document.getElementById('run').click();
  look();
})"""


# The bytes the server has sent, the worker's fetches included (the page's own network events
# leave those out).
sent = [0]
sent_lock = threading.Lock()


def counting_handler(site):
    base = serve.handler(site, isolated=True, quiet=True)

    class Counting(base.func):
        def copyfile(self, source, outputfile):
            with sent_lock:
                sent[0] += os.fstat(source.fileno()).st_size
            super().copyfile(source, outputfile)

    return functools.partial(Counting, *base.args, **base.keywords)


def downloaded(browser):
    """The bytes served since the last call."""
    del browser
    with sent_lock:
        total, sent[0] = sent[0], 0
    return total


def one(browser, url, python):
    browser.events.clear()
    downloaded(browser)
    browser.open(url, "document.body.dataset.state === 'ready'")
    page_bytes = downloaded(browser)
    milliseconds = None
    if python:
        milliseconds = browser.evaluate(FIRST_PIXEL % PROGRAM, timeout=120)
        browser.evaluate("umo.idle()")
        # The worker's fetches end after its first frame; wait until they are all counted.
        wait_for("the run's end", lambda: browser.evaluate("!umo.isRunning()"), seconds=60)
        time.sleep(0.2)
    return milliseconds, page_bytes + downloaded(browser)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("site", nargs="?", default=os.path.join(top, "build", "web", "site"))
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    chromium = find_chromium(os.environ.get("UMO_CHROMIUM"))
    if not chromium:
        print("benchmarks/page_python.py: no chromium", file=sys.stderr)
        return 1
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), counting_handler(options.site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    rows = {"first": [], "cached": [], "script": []}
    try:
        for _ in range(options.runs):
            with tempfile.TemporaryDirectory(prefix="umo-bench-") as workdir:
                with Browser(chromium, workdir) as browser:
                    browser.call("Network.enable")
                    downloaded(browser)
                    rows["script"].append(one(browser, url, False))
                    browser.call("Network.clearBrowserCache")
                    rows["first"].append(one(browser, url, True))
                    rows["cached"].append(one(browser, url, True))
    finally:
        server.shutdown()
    print("| what | time to the first pixel | bytes downloaded |")
    print("|---|---|---|")
    names = {"script": "the page with a script (no Python)", "first": "a Python program, first load",
             "cached": "a Python program, from the cache"}
    for key in ("script", "first", "cached"):
        times = [t for t, _ in rows[key] if t is not None]
        shown = f"{statistics.median(times) / 1000:.2f} s" if times else "-"
        size = statistics.median(b for _, b in rows[key])
        print(f"| {names[key]} | {shown} | {size / 1e6:.2f} MB |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
