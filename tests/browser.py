"""A headless Chromium driven over its DevTools protocol, with the standard library alone.

The protocol is JSON messages over one WebSocket; the few parts of a WebSocket client that it
needs (the opening handshake, masked text frames out, unmasked frames in, pings and the close)
are here, so that the page's checks need no package beyond Chromium itself.

    with Browser(chromium, workdir) as browser:
        browser.open(url)
        browser.evaluate("document.title")
"""

import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import time
import urllib.request

from display_check import CheckFailed, wait_for


class WebSocket:
    """The client end of one WebSocket connection (RFC 6455), text messages only."""

    def __init__(self, url, timeout=60.0):
        if not url.startswith("ws://"):
            raise CheckFailed(f"not a ws:// address: {url}")
        host_port, _, path = url[len("ws://"):].partition("/")
        host, _, port = host_port.partition(":")
        self.sock = socket.create_connection((host, int(port or 80)), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        self.buffer = b""
        head = self._read_until(b"\r\n\r\n")
        if not head.startswith(b"HTTP/1.1 101"):
            raise CheckFailed(f"WebSocket handshake refused: {head[:80]!r}")

    def _read_until(self, end):
        while end not in self.buffer:
            self._fill()
        head, _, self.buffer = self.buffer.partition(end)
        return head

    def _fill(self):
        chunk = self.sock.recv(1 << 16)
        if not chunk:
            raise CheckFailed("the browser closed the DevTools connection")
        self.buffer += chunk

    def _read(self, n):
        while len(self.buffer) < n:
            self._fill()
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _send_frame(self, opcode, payload):
        head = bytes([0x80 | opcode])
        n = len(payload)
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 1 << 16:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(head + mask + masked)

    def send(self, text):
        self._send_frame(0x1, text.encode())

    def receive(self):
        """The next whole text message."""
        message = b""
        while True:
            first, second = self._read(2)
            opcode, n = first & 0x0F, second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            mask = self._read(4) if second & 0x80 else None
            payload = self._read(n)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            if opcode == 0x9:  # ping
                self._send_frame(0xA, payload)
                continue
            if opcode == 0x8:
                raise CheckFailed("the browser closed the DevTools connection")
            if opcode in (0x0, 0x1, 0x2):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        try:
            self._send_frame(0x8, b"")
        except OSError:
            pass
        self.sock.close()


def find_chromium(setting=None):
    """Chromium from the setting (a path or a name), else from PATH; None where there is none."""
    for name in ([setting] if setting else []) + ["chromium", "chromium-browser"]:
        found = shutil.which(name)
        if found:
            return found
    return None


class Browser:
    """One headless Chromium with a fresh profile, and one page in it."""

    def __init__(self, executable, workdir, width=1280, height=900):
        self.workdir = workdir
        profile = os.path.join(workdir, "profile")
        os.makedirs(profile, exist_ok=True)
        args = [executable, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-extensions",
                "--disable-dev-shm-usage", "--mute-audio", "--password-store=basic",
                # No host but this machine's answers: a page that loaded anything from another
                # host fails its checks.
                "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost",
                f"--user-data-dir={profile}", "--remote-debugging-port=0",
                "--remote-allow-origins=*", f"--window-size={width},{height}", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to run as root with its sandbox
        self.log = open(os.path.join(workdir, "chromium.log"), "wb")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.next_id = 0
        self.events = []
        self.socket = None
        try:
            port_file = os.path.join(profile, "DevToolsActivePort")

            def port():
                if self.process.poll() is not None:
                    raise CheckFailed(f"chromium ended with {self.process.returncode}: "
                                      f"{self.log_text()[-2000:]}")
                try:
                    with open(port_file) as f:
                        return f.readline().strip() or None
                except FileNotFoundError:
                    return None

            self.port = int(wait_for("chromium's DevTools port", port, seconds=60))
            page = wait_for("chromium's page", self._page_target, seconds=30)
            self.socket = WebSocket(page["webSocketDebuggerUrl"])
            self.call("Page.enable")
            self.call("Runtime.enable")
        except BaseException:
            self.close()
            raise

    def _page_target(self):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list",
                                        timeout=10) as reply:
                targets = json.load(reply)
        except OSError:
            return None
        pages = [t for t in targets if t.get("type") == "page"]
        return pages[0] if pages else None

    def log_text(self):
        self.log.flush()
        with open(os.path.join(self.workdir, "chromium.log"), "rb") as f:
            return f.read().decode(errors="replace")

    def call(self, method, wait=120.0, **params):
        """Sends one command and returns its result; events that arrive meanwhile are kept."""
        self.next_id += 1
        wanted = self.next_id
        self.socket.send(json.dumps({"id": wanted, "method": method, "params": params}))
        end = time.monotonic() + wait
        while True:
            if time.monotonic() > end:
                raise CheckFailed(f"no answer to {method} in {wait} s")
            message = json.loads(self.socket.receive())
            if message.get("id") == wanted:
                if "error" in message:
                    raise CheckFailed(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression, timeout=120.0):
        """The value of a JavaScript expression in the page, promises awaited."""
        result = self.call("Runtime.evaluate", wait=timeout, expression=expression,
                           awaitPromise=True, returnByValue=True, timeout=int(timeout * 1000))
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CheckFailed(f"the page threw: {text}")
        return result["result"].get("value")

    def open(self, url, ready="true", seconds=60):
        """Loads a page and waits until `ready` (an expression) is true in it."""
        self.call("Page.navigate", url=url)
        wait_for(f"{url} to load", lambda: self.evaluate(
            f"document.readyState === 'complete' && ({ready})"), seconds=seconds)

    def console_errors(self):
        """The page's uncaught exceptions and console errors so far."""
        found = []
        for event in self.events:
            if event["method"] == "Runtime.exceptionThrown":
                found.append(event["params"]["exceptionDetails"].get("text", "exception"))
            elif (event["method"] == "Runtime.consoleAPICalled"
                  and event["params"].get("type") == "error"):
                found.append(" ".join(str(a.get("value", a.get("description", "")))
                                      for a in event["params"].get("args", [])))
        return found

    # --- input as a person gives it -------------------------------------------------------

    def click(self, selector):
        """A left click at the middle of the element, once the page's layout has settled there.

        After a change of the window's size the layout is redone at the next frame; a point
        taken before that can miss the element, so the point is taken after two frames and only
        once the element is the one found at it.
        """
        where = f"""(async () => {{
            const e = document.querySelector({json.dumps(selector)});
            e.scrollIntoView({{block: 'nearest', inline: 'nearest'}});
            for (let i = 0; i < 2; i++) await new Promise(done => requestAnimationFrame(done));
            const r = e.getBoundingClientRect();
            const x = r.left + r.width / 2, y = r.top + r.height / 2;
            const found = document.elementFromPoint(x, y);
            return found && (found === e || e.contains(found)) ? [x, y] : null;
        }})()"""
        box = wait_for(f"{selector} to be clickable", lambda: self.evaluate(where), seconds=30)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left",
                      clickCount=1)

    def key(self, key, code=None, text=None, key_code=0, modifiers=0):
        """One key pressed and released in the element that has the focus."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code or key,
                "windowsVirtualKeyCode": key_code, "modifiers": modifiers}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code or key,
                  windowsVirtualKeyCode=key_code, modifiers=modifiers)

    def type_text(self, text):
        """Types the text key by key; a line break is the Enter key."""
        for c in text:
            if c == "\n":
                self.key("Enter", "Enter", "\r", 13)
            elif c.isalpha():
                self.key(c, "Key" + c.upper(), c, ord(c.upper()))
            elif c.isdigit():
                self.key(c, "Digit" + c, c, ord(c))
            elif c == " ":
                self.key(" ", "Space", " ", 32)
            else:
                self.key(c, None, c, 0)

    def close(self):
        if self.socket:
            self.socket.close()
            self.socket = None
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
