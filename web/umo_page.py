"""umo: turtle graphics on the colour graphics adapter, exact to the byte.

The page's umo module: the same names, docstrings and behaviour as the installed module, on
the same unit compiled to WebAssembly. The functions of the module draw on the program's one
unit, shown on the page's screen; umo.Unit() makes a unit of the program's own over a machine
with no display.

    import umo
    umo.enter_mode4()
    umo.draw_circle(160, 100, 50, 2)
    umo.read_key()
"""

import json as _json
import linecache as _linecache
import sys as _sys
import time as _time
import traceback as _traceback

import _umo_page

# The calls as docs/reference.md names and describes them, and the unit's table of operations
# (their kinds of parameter), both given by the page.
_REFERENCE = _json.loads(_umo_page.reference())
_ROWS = _json.loads(_umo_page.operations())
_SET_PATTERN = _ROWS['SetPattern'][0]
_ENDED = 2


def _integer(value, name):
    """A 16-bit parameter: any integer, wrapped modulo 65,536 to the signed value it stands for."""
    if isinstance(value, bool) or not hasattr(type(value), '__index__'):
        raise TypeError(f'{name} must be an integer, not {type(value).__name__}')
    return ((value.__index__() + 0x8000) & 0xFFFF) - 0x8000


def _buffer(value, name, writable):
    try:
        view = memoryview(value)
    except TypeError:
        raise TypeError(f'{name} must be a buffer (bytes, bytearray, ...), not '
                        f'{type(value).__name__}') from None
    if writable and view.readonly:
        raise TypeError(f'{name} must be a writable buffer (a bytearray), not '
                        f'{type(value).__name__}')
    return view


class _Ended(KeyboardInterrupt):
    """The page's run was ended: Stop, or a break (Ctrl+Break)."""


def _check(status):
    if status == _ENDED:
        raise _Ended()


def _make(call, kinds):
    """The function for one call, with its Python name, parameters and docstring."""
    name, params = call['python'], call['pyparams']
    row = _ROWS.get(call['name'], [None, ''])[0]
    has_result = kinds.endswith('=')
    reads_pattern = call['name'] == 'PatternBox'
    resets = call['name'].startswith('EnterMode')  # the pattern solid again
    kinds = kinds.rstrip('=')

    def method(unit, *args):
        if len(args) != len(params):
            raise TypeError(f'{name}() takes {len(params)} argument'
                            f'{"" if len(params) == 1 else "s"} ({len(args)} given)')
        ints = [0, 0, 0, 0, 0]
        buffer = None
        at = 0
        for kind, value, param in zip(kinds, args, params):
            if kind == 'i':
                ints[at] = _integer(value, param)
                at += 1
            elif kind == 'p':
                buffer = _buffer(value, param, False)
                if buffer.nbytes != 8:
                    raise ValueError(f'{param} must be 8 bytes, not {buffer.nbytes}')
            else:
                buffer = _buffer(value, param, kind == 'w')
        if kinds.startswith('p'):
            # The unit keeps a reference to the program's pattern, not a copy: a pattern
            # changed in place fills so from then on.
            unit._pattern = buffer
        elif reads_pattern and unit._pattern is not None:
            _umo_page.call(unit._handle, _SET_PATTERN, 0, 0, 0, 0, 0, unit._pattern.cast('B'))
        status, result = _umo_page.call(unit._handle, row, *ints,
                                        None if buffer is None else buffer.cast('B'))
        if resets:
            unit._pattern = None
        _check(status)
        if has_result:
            return bool(result) if call['name'] == 'TurtleShown' else result
        return None

    method.__name__ = method.__qualname__ = name
    method.__doc__ = f"{name}({', '.join(params)})\n\n{call['doc']}"
    return method


class Unit:
    """A graphics unit of the program's own, over a machine with no display.

    Its screen is `screen` (16,384 bytes, read-only), its picture `frame()`; nothing of it is
    shared with the program's unit or with another Unit.
    """

    _pattern = None  # the program's pattern that SetPattern was given

    def __init__(self):
        self._handle = _umo_page.new_unit(0, 0, 0)

    def __del__(self):
        handle = getattr(self, '_handle', 0)
        if handle:
            _umo_page.free_unit(handle)
            self._handle = 0

    @property
    def screen(self):
        """The 16,384 bytes of screen memory, read-only."""
        return memoryview(bytes(_umo_page.screen(self._handle).to_py())).toreadonly()

    def frame(self):
        """The picture as a monitor shows it: (width, height, RGB bytes a pixel)."""
        width, height, rgb = _umo_page.frame(self._handle).to_py()
        return width, height, bytes(rgb)

    def read_key(self):
        key = _umo_page.read_key(self._handle)
        if key < 0:
            raise _Ended()
        return chr(key)

    def wait_milliseconds(self, milliseconds):
        _check(_umo_page.wait(self._handle, _integer(milliseconds, 'milliseconds') & 0xFFFF))

    def _console(self, call, a=0, b=0):
        status, result = _umo_page.console(self._handle, call, a, b)
        _check(status)
        return result

    def write_text(self, text):
        if isinstance(text, str):
            try:
                data = text.encode('latin-1')
            except UnicodeEncodeError as e:
                raise ValueError(f"write_text(): {text[e.start]!r} is no character of the "
                                 "console's font (only characters 0 to 255)") from None
        else:
            data = bytes(_buffer(text, 'text', False))
        _check(_umo_page.write_text(self._handle, data))

    def move_cursor(self, column, row):
        self._console(0, _integer(column, 'column'), _integer(row, 'row'))

    def cursor_column(self):
        return self._console(1)

    def cursor_row(self):
        return self._console(2)

    def set_text_colour(self, colour):
        self._console(3, _integer(colour, 'colour'))

    def clear_text(self):
        self._console(4)

    def key_waiting(self):
        return bool(self._console(5))

    def screen_memory(self):
        return self.screen

    def shown_frame(self, frame):
        view = _buffer(frame, 'frame', True)
        width, height, rgb = self.frame()
        if view.nbytes < width * height * 4:
            raise ValueError(f'shown_frame(): the frame holds {view.nbytes} bytes; the screen '
                             f'needs {width * height * 4} ({width} by {height}, 4 bytes a pixel)')
        pixels = view.cast('B').cast('I')
        for i in range(width * height):
            pixels[i] = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2]
        return width

    def save_picture(self, path):
        # The picture file goes into the program's own files (Pyodide's file system).
        with open(path, 'wb') as f:
            f.write(bytes(_umo_page.picture_header().to_py()) + bytes(self.screen))

    def save_screen(self, path, size='screen'):
        raise OSError(f'save_screen: the page writes no PNG files from a program; its Save PNG '
                      f'button saves the screen ({path!r} not written)')


# The operations, from the unit's table; the console calls are Unit's own methods above. Each
# has the reference's text.
for _call in _REFERENCE:
    if _call['name'] in _ROWS:
        setattr(Unit, _call['python'], _make(_call, _ROWS[_call['name']][1]))
    elif hasattr(Unit, _call['python']):
        getattr(Unit, _call['python']).__doc__ = (
            f"{_call['python']}({', '.join(_call['pyparams'])})\n\n{_call['doc']}")


class _ProgramUnit(Unit):
    """The program's one unit, on the page's screen; made anew for each run."""

    def __init__(self, pace, record):
        self._handle = _umo_page.new_unit(1, pace, record)

    def __del__(self):
        pass

    def read_key(self):
        # A busy worker learns of a key only through shared memory, which the page has only
        # when it is served cross-origin isolated.
        if not _umo_page.keysAvailable():
            raise RuntimeError('read_key: keys reach a Python program only where the page is '
                               'served cross-origin isolated (./page serves it so)')
        return Unit.read_key(self)

    def key_waiting(self):
        if not _umo_page.keysAvailable():
            raise RuntimeError('key_waiting: keys reach a Python program only where the page '
                               'is served cross-origin isolated (./page serves it so)')
        return Unit.key_waiting(self)


_program = None


def _program_unit():
    if _program is None:
        raise RuntimeError('umo: no program is running')
    return _program


def _module_function(name):
    method = getattr(Unit, name)

    def function(*args):
        return getattr(_program_unit(), name)(*args)

    function.__name__ = function.__qualname__ = name
    function.__doc__ = method.__doc__
    return function


__all__ = ['Unit']
for _call in _REFERENCE:
    if hasattr(Unit, _call['python']):
        globals()[_call['python']] = _module_function(_call['python'])
        __all__.append(_call['python'])
del _call


# --- The page's run of a program (not part of the module's API) ---------------------------

def _sleep(seconds):
    """time.sleep on the page: the worker blocks, and Stop ends the wait."""
    if seconds < 0:
        raise ValueError('sleep length must be non-negative')
    end = _time.monotonic() + seconds
    while True:
        left = end - _time.monotonic()
        if left <= 0:
            return
        if _umo_page.sleep(min(left, 0.25) * 1000):
            raise KeyboardInterrupt()


def _program_handle():
    return 0 if _program is None else _program._handle


def _run(source, pace, record):
    """Runs a program as __main__: {'result', 'code', 'traceback', 'line'}; record: the run
    recorded for the page's Save GIF."""
    try:
        return _run_program(source, pace, record)
    except KeyboardInterrupt:
        # Stop's interrupt arriving after the program noticed Stop by itself.
        return {'result': 'stopped', 'code': 1}


def _run_program(source, pace, record):
    global _program
    _program = _ProgramUnit(pace, record)
    _time.sleep = _sleep
    namespace = {'__name__': '__main__', '__builtins__': __builtins__}
    # The traceback quotes the program's lines.
    _linecache.cache['program.py'] = (len(source), None, source.splitlines(True), 'program.py')
    try:
        code = compile(source, 'program.py', 'exec')
        exec(code, namespace)
    except SystemExit as e:
        status = e.code if isinstance(e.code, int) else (0 if e.code is None else 1)
        if e.code is not None and not isinstance(e.code, int):
            print(e.code, file=_sys.stderr)
        return {'result': 'ended', 'code': status}
    except KeyboardInterrupt:
        # Stop (or a break on the page's screen) ends the program as Ctrl+C would.
        if _umo_page.ended(_program._handle) == 255:
            return {'result': 'break', 'code': 255}
        return {'result': 'stopped', 'code': 1}
    except BaseException as e:
        # The traceback from the program's own frames on; its last line in the program is the
        # one marked.
        tb = e.__traceback__
        while tb is not None and tb.tb_frame.f_code.co_filename != 'program.py':
            tb = tb.tb_next
        # The module's own frames are left out, as the installed module's calls (compiled)
        # have none.
        summary = _traceback.StackSummary.from_list(
            [f for f in _traceback.extract_tb(tb) if f.filename != __file__])
        text = ''.join(['Traceback (most recent call last):\n'] + summary.format() +
                       _traceback.format_exception_only(type(e), e)) if summary else \
            ''.join(_traceback.format_exception_only(type(e), e))
        line = 0
        if isinstance(e, SyntaxError) and e.filename == 'program.py':
            line = e.lineno or 0
        for frame in summary:
            if frame.filename == 'program.py':
                line = frame.lineno
        return {'result': 'error', 'code': 1, 'traceback': text, 'line': line}
    finally:
        _sys.stdout.flush()
        _sys.stderr.flush()
    return {'result': 'ended', 'code': 0}
