"""umo._umo on the page: the core under the Python layer (python/umo/__init__.py, the same file
the installed module runs), calling the unit compiled to WebAssembly in the page's worker
(web/umo_worker.cpp) through the worker's bridge _umo_page. What a core must offer is written
in docs/python.md; this one offers it as the page can:

- the program's core is the unit the page's canvas shows, made anew for each run;
- Png and SaveScreen raise OSError: the page writes no PNG from a program (its Save PNG
  button saves the screen); SavePicture writes into the program's own files;
- a break (Ctrl+Break on the page) and Stop raise KeyboardInterrupt.
"""

import array
import json

import _umo_page

VERSION = _umo_page.version()

# The unit's operations, by their C++ names: their row in the unit's table and their kinds of
# parameter (i integer, p pattern, b block read, w block written; '=' for a result).
_ROWS = json.loads(_umo_page.operations())
_ENDED = 2
_DONE_WITH_RESULT = 1
_BLOCK_BYTES = 16006  # the largest picture block: the whole screen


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
        return None  # the page shows the screen on its canvas


class Core:
    """One unit and the machine it draws on."""

    def __init__(self, keys='', _shown=False, _pace=0, _record=False):
        self._handle = _umo_page.new_unit(1 if _shown else 0, _pace, 1 if _record else 0)
        self._shown = _shown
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

    def _keys_reach(self, call):
        # A busy worker learns of a key only through shared memory, which the page has only
        # when it is served cross-origin isolated.
        if self._shown and not _umo_page.keysAvailable():
            raise RuntimeError(f'{call}: keys reach a Python program only where the page is '
                               'served cross-origin isolated (./page serves it so)')

    def KeyWaiting(self):
        self._keys_reach('key_waiting')
        return _operation('KeyWaiting', *_ROWS['KeyWaiting'])(self)

    def ReadKey(self):
        self._keys_reach('read_key')
        key = _umo_page.read_key(self._handle)
        if key < 0:
            raise KeyboardInterrupt()
        return chr(key)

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
        try:
            with open(path, 'wb') as f:
                f.write(bytes(_umo_page.picture_header().to_py()) + _Screen(self)._bytes())
        except OSError as e:
            raise OSError(f'cannot write {path!r}: {e.strerror}') from None

    def SaveScreen(self, path, size):
        raise OSError(f'cannot write {path!r}: the page writes no PNG files from a program '
                      '(its Save PNG button saves the screen)')

    def Png(self, size):
        raise OSError('the page makes no PNG from a program (its Save PNG button saves the '
                      'screen)')

    # --- records

    def State(self):
        words, rest = _umo_page.state(self._handle).to_py()
        names = ('turtleX', 'turtleXFraction', 'turtleY', 'turtleYFraction', 'viewLeft',
                 'viewBottom', 'viewRight', 'viewTop', 'screenMaxX', 'pixelInByteMask',
                 'bitsPerPixel', 'colorMask', 'inkColor', 'modeFlags', 'heading',
                 'headingSigns', 'headingSine', 'headingCosine', 'homeX', 'homeY', 'stepDelay',
                 'colorSelect', 'shapeFlags', 'savedCount')
        fields = dict(zip(names, words))
        rest = bytes(rest)
        # In the native core's order: the pattern after modeFlags, the tables at the end.
        ordered = {}
        for name in names:
            ordered[name] = fields[name]
            if name == 'modeFlags':
                ordered['pattern'] = rest[:8]
        ordered['ColorMap'] = rest[8:264]
        ordered['savedUnder'] = rest[264:]
        return ordered

    def Adapter(self):
        words = _umo_page.adapter(self._handle).to_py()
        return {'videoMode': words[0], 'colorSelect': words[1], 'palette': words[2],
                'color': words[3], 'shownColors': tuple(words[5:5 + words[4]])}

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
