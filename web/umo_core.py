"""umo._umo on the page: the core under the Python layer (python/umo/__init__.py, the same file
the installed module runs), calling the unit compiled to WebAssembly in the page's worker
(web/umo_worker.cpp) through the worker's bridge _umo_page. What a core must offer is written
in docs/python.md; this one offers it as the page can:

- the program's core is the unit the page's canvas shows, made anew for each run;
- SaveScreen and SavePicture write into the program's own files (Pyodide's), whole or not at
  all; Png and SaveScreen's PNG files are the worker's unit's, written by umo's own encoder;
- a break (Ctrl+Break on the page) and Stop raise KeyboardInterrupt;
- keys reach the program's unit through shared memory where the page is cross-origin
  isolated, and elsewhere as the worker's messages, taken in while the program is suspended
  (Pyodide's run_sync) in a key read or, once a frame at most, in key_waiting.
"""

import array
import json
import os
import tempfile

import _umo_page
from pyodide.ffi import can_run_sync, run_sync

VERSION = _umo_page.version()

# The unit's operations, by their C++ names: their row in the unit's table and their kinds of
# parameter (i integer, p pattern, b block read, w block written; '=' for a result).
_ROWS = json.loads(_umo_page.operations())
_ENDED = 2
_DONE_WITH_RESULT = 1
_BLOCK_BYTES = 16006  # the largest picture block: the whole screen


def _record(text):
    """A record as the unit writes it (python/records.h): a JSON object of its fields in order,
    bytes as hexadecimal digits, the shown colours a list."""
    return {name: bytes.fromhex(value) if isinstance(value, str)
            else tuple(value) if isinstance(value, list) else value
            for name, value in json.loads(text).items()}


def _quoted(path):
    return f"'{path}'" if path.isprintable() and "'" not in path and '\\' not in path \
        else repr(path)


def _write_whole(path, data, picture=False):
    """Writes a PNG (or a picture file) whole or not at all, as the native unit's files are: into
    a new file beside it, then renamed over it; a name that says another format, a folder, a
    link or anything but a file at the name is left alone. OSError names the file and says
    why."""
    name = os.fsdecode(path)
    mismatch = _umo_page.name_mismatch(name, 1 if picture else 0)
    if mismatch:
        raise OSError(mismatch)
    folder, base = os.path.split(name)
    folder = folder or '.'

    def refused(why):
        return OSError(f'cannot write {_quoted(name)}: {why}')

    if base in ('', '.', '..'):
        raise refused('not a file name')
    if os.path.islink(name):
        raise refused('it is a link')
    if os.path.isdir(name):
        raise refused('it is a folder')
    if os.path.exists(name) and not os.path.isfile(name):
        raise refused('not a regular file')
    # The mode of the file it replaces, or that of a new file (Pyodide's files have one user,
    # and its umask hides everything).
    mode = os.stat(name).st_mode & 0o777 if os.path.exists(name) else 0o666
    try:
        handle, temporary = tempfile.mkstemp(prefix=f'.{base[:100]}.', dir=folder)
    except OSError as e:
        raise OSError(f'cannot write {_quoted(name)}: cannot make a temporary file in '
                      f'{_quoted(folder)}: {e.strerror}') from None
    try:
        with os.fdopen(handle, 'wb') as f:
            f.write(data)
        os.chmod(temporary, mode)
        os.replace(temporary, name)
    except OSError as e:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise refused(e.strerror or str(e)) from None


def _check(status):
    # The run was ended by Stop or a break: as Ctrl+C ends a Python program.
    if status == _ENDED:
        raise KeyboardInterrupt()


def _operation(name, row, kinds):
    result = kinds.endswith('=')
    boolean = name in ('TurtleShown', 'KeyWaiting')

    def call(self, *words):
        status, value = _umo_page.call(self._handle, row, *words, *([0] * (5 - len(words))),
                                       None)
        _check(status)
        if result:
            return bool(value) if boolean else value
        return None

    call.__name__ = name
    return call


_key_waiting = _operation('KeyWaiting', *_ROWS['KeyWaiting'])


class _Screen:
    """The screen memory as a read-only buffer, read as it is at each use."""

    def __init__(self, core):
        self._core = core

    def _bytes(self):
        return bytes(_umo_page.screen(self._core._handle).to_py())

    def __buffer__(self, flags):
        return memoryview(self._bytes()).toreadonly()

    def __len__(self):
        return 16384

    def __getitem__(self, index):
        return self._bytes()[index]

    def __repr__(self):
        return '<umo screen memory, 16384 bytes>'

    def _repr_png_(self):
        return self._core.Png('4:3')


class Core:
    """One unit and the machine it draws on."""

    def __init__(self, keys='', _shown=False, _pace=0, _record=False):
        self._handle = _umo_page.new_unit(1 if _shown else 0, _pace, 1 if _record else 0)
        self._shown = _shown
        self._by_message = _shown and _umo_page.keys_by_message()
        if keys:
            data = keys.encode('utf-8')
            if _umo_page.keys(self._handle, data):
                raise ValueError(f"umo: unknown key name '{_umo_page.last_error()}'")

    def __del__(self):
        handle = getattr(self, '_handle', 0)
        if handle and not self._shown:
            _umo_page.free_unit(handle)

    # --- the calls that take the program's memory

    def SetPattern(self, pattern):
        status, _ = _umo_page.call(self._handle, _ROWS['SetPattern'][0], 0, 0, 0, 0, 0,
                                   memoryview(pattern).cast('B'))
        _check(status)

    def PatternSelected(self):
        return bool(_umo_page.pattern(self._handle, None))

    def RefreshPattern(self, pattern):
        _umo_page.pattern(self._handle, bytes(memoryview(pattern).cast('B')))

    def GrabPicture(self, x1, y1, x2, y2):
        block = bytearray(_BLOCK_BYTES)
        status, _ = _umo_page.call(self._handle, _ROWS['GrabPicture'][0], x1, y1, x2, y2, 0,
                                   memoryview(block))
        _check(status)
        return bytes(block)

    def StampPicture(self, block, x, y):
        status, _ = _umo_page.call(self._handle, _ROWS['StampPicture'][0], x, y, 0, 0, 0,
                                   memoryview(block).cast('B'))
        _check(status)

    # --- the console's text, keys and waits

    def WriteText(self, text):
        status, _ = _umo_page.call(self._handle, _ROWS['WriteText'][0], 0, 0, 0, 0, 0,
                                   memoryview(bytes(text)))
        _check(status)

    def _keys_by_message(self, call):
        """Whether keys reach the program's unit as the worker's messages (the page is not
        cross-origin isolated), which the worker takes in only while the program is suspended:
        RuntimeError where it cannot be (a browser without stack switching, or a call made from
        a JavaScript callback)."""
        if not (self._shown and self._by_message):
            return False
        if not can_run_sync():
            raise RuntimeError(
                f'{call}: keys reach a Python program only where the page is served '
                'cross-origin isolated (./page serves it so), or where the program can be '
                'suspended while it waits for them: in a browser with WebAssembly\'s JavaScript '
                'promise integration, and not from within a JavaScript callback')
        return True

    def KeyWaiting(self):
        if self._keys_by_message('key_waiting'):
            # The worker's turn, at most once a frame, takes in the keys pressed since.
            turn = _umo_page.turn()
            if turn is not None:
                run_sync(turn)
        return _key_waiting(self)

    def ReadKey(self):
        waited = self._keys_by_message('read_key') and self._wait_for_key()
        try:
            key = _umo_page.read_key(self._handle)
        finally:
            if waited:
                _umo_page.key_wait_ended()
        if key < 0:
            raise KeyboardInterrupt()
        return chr(key)

    def _wait_for_key(self):
        """Suspends the program until a key came or the run ended, unless one is there already;
        whether it waited."""
        if _umo_page.key_ready(self._handle):
            return False
        _umo_page.key_wait(self._handle)
        try:
            while not _umo_page.key_ready(self._handle):
                run_sync(_umo_page.next_key())
        except BaseException:
            _umo_page.key_wait_ended()
            raise
        return True

    def WaitMilliseconds(self, milliseconds):
        _check(_umo_page.wait(self._handle, milliseconds))

    # --- the screen

    def Screen(self):
        return _Screen(self)

    def Frame(self):
        width, _, rgb = _umo_page.frame(self._handle).to_py()
        return bytes(rgb), width

    def ShownFrame(self):
        rgb, width = self.Frame()
        words = array.array('I', ((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]
                                  for i in range(0, len(rgb), 3)))
        return words.tobytes(), width

    def SavePicture(self, path):
        # Into the program's own files (Pyodide's), as a C++ program's own folder.
        _write_whole(path, bytes(_umo_page.picture_header().to_py()) + _Screen(self)._bytes(),
                     picture=True)

    def SaveScreen(self, path, size):
        png = _umo_page.png(self._handle, size.decode())
        if png is None:
            raise ValueError(f'SaveScreen: {_umo_page.last_error()}')
        _write_whole(path, bytes(png.to_py()))

    def Png(self, size):
        png = _umo_page.png(self._handle, size)
        if png is None:
            raise ValueError(f'umo: no picture: {_umo_page.last_error()}')
        return bytes(png.to_py())

    # --- records

    def State(self):
        return _record(_umo_page.state(self._handle))

    def Adapter(self):
        return _record(_umo_page.adapter(self._handle))

    def StartRecording(self, size, hold):
        if _umo_page.record(self._handle, size, hold):
            raise ValueError(f'umo: {_umo_page.last_error()}')

    def StopRecording(self):
        gif = _umo_page.record_stop(self._handle)
        if gif is None:
            raise ValueError(f'umo: {_umo_page.last_error()}')
        return bytes(gif.to_py())


for _name, (_row, _kinds) in _ROWS.items():
    if not hasattr(Core, _name):
        setattr(Core, _name, _operation(_name, _row, _kinds))
del _name, _row, _kinds

_program = None


def program_core():
    """The program's unit: the one the page's canvas shows in this run."""
    if _program is None:
        raise RuntimeError('umo: no program is running on the page')
    return _program


def _start_run(pace, record):
    """A new program's unit for the run about to start (the page's runner calls it)."""
    global _program
    _program = Core(_shown=True, _pace=pace, _record=record)
    return _program
