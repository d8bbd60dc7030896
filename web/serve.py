#!/usr/bin/env python3
"""Serves the built page on 127.0.0.1, cross-origin isolated.

    serve.py SITE [PORT] [--not-isolated]

Every answer carries Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy:
require-corp, which give the page shared memory: Stop and keys then reach a Python program
while it runs. --not-isolated leaves them out, as a plain static host does: Stop then ends the
program's worker and starts a new one. .wasm files go out as application/wasm.
"""
import functools
import http.server
import sys

ISOLATION = {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    quiet = False
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{'.wasm': 'application/wasm', '.mjs': 'text/javascript',
                             '.js': 'text/javascript'})

    def end_headers(self):
        if self.isolated:
            for name, value in ISOLATION.items():
                self.send_header(name, value)
        super().end_headers()

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)


def handler(site, isolated=True, quiet=False):
    """A handler class for http.server serving SITE."""
    kind = type('Handler', (PageHandler,), {'isolated': isolated, 'quiet': quiet})
    return functools.partial(kind, directory=site)


def main():
    args = [a for a in sys.argv[1:] if a != '--not-isolated']
    if not 1 <= len(args) <= 2:
        print(__doc__, file=sys.stderr)
        return 2
    port = int(args[1]) if len(args) == 2 else 8000
    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', port), handler(args[0], '--not-isolated' not in sys.argv))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
