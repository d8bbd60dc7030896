"""umo: the graphics unit of an emulated colour graphics adapter, from Python.

    import umo
    umo.enter_mode4()
    umo.draw_circle(160, 100, 50, 2)
    umo.read_key()

The module's calls work on the program's one unit, shown in a window, in the terminal or not at
all as the environment says (UMO_DISPLAY, UMO_KEYS, UMO_SNAPSHOT, UMO_RECORD), exactly as a C++
program's plain calls do. umo.Unit() is a unit with a machine of its own and no display, for
notebooks, tests and servers; its methods are the same calls:

    u = umo.Unit()
    u.enter_mode4()
    u.draw_circle(160, 100, 50, 2)
    bytes(u.screen)          # the 16,384 bytes of screen memory
    u                        # in Jupyter: the screen at 4:3

Every call takes integers and, as the C++ calls do, keeps their low 16 bits (65535 and -1 are
the same argument); anything that is not an integer raises TypeError. Picture blocks are
buffers (a bytearray for grab_picture, any bytes-like object for stamp_picture) and a block too
small for its rectangle raises ValueError. A break (Ctrl-Break, Ctrl+C in the terminal or the
window closed) during a key read raises KeyboardInterrupt instead of ending the interpreter.
help(umo.put_dot) and docs/python.md say more.

This file is the whole of the module's Python face: the names, parameters and help of the calls
come from docs/reference.md (calls.json beside it), and the calls reach a core (_umo) that runs
them on the unit. The page runs the same file over a core of its own; what a core must do is
written in docs/python.md.
"""

import base64
import collections
import json
import keyword
import operator
import os
import struct

from . import _umo

__version__ = _umo.VERSION

# The pattern that mode entry selects: every bit set, a plain fill.
SOLID_PATTERN = bytes([0xFF] * 8)

_WORD = 0xFFFF
_CALLS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'calls.json')
with open(_CALLS_FILE, encoding='utf-8') as _f:
    _CALLS = json.load(_f)


def picture_block_bytes(width, height, pixel_bits=2):
    """Bytes a picture block needs for a rectangle of width by height pixels: 6 + height x
    ceil(width x pixel_bits / 8). pixel_bits is 2 in modes 4 and 5 and 1 in mode 6; the
    default, 2, is enough in every mode. The whole screen takes 16,006 bytes:
    bytearray(umo.picture_block_bytes(16, 16)) holds a 16 by 16 block."""
    width, height, pixel_bits = (operator.index(v) for v in (width, height, pixel_bits))
    if width <= 0 or height <= 0 or pixel_bits <= 0:
        return 6
    return 6 + height * ((width * pixel_bits + 7) // 8)


# --- Arguments ----------------------------------------------------------------------------

def _integers(call, names, values):
    """The values as the 16-bit words the core takes, or TypeError naming the first that is no
    integer. The calls take this way only when `value & 0xFFFF` failed."""
    words = []
    for name, value in zip(names, values):
        try:
            words.append(operator.index(value) & _WORD)
        except TypeError:
            raise TypeError(f"{call}() argument '{name}' must be an integer, "
                            f"not {type(value).__name__}") from None
    return words


class FileError(OSError):
    """A file that save_screen or save_picture could not write: its message names the file and
    says why ("cannot write 'out/x.png': it is a folder"), and filename is the path given. A file
    is written whole or not at all, so an old file of that name is left as it was."""

    def __init__(self, message, filename):
        super().__init__(message)
        self.filename = filename

    def __str__(self):
        return self.args[0]


def _file_error(error, path):
    return FileError(str(error), os.fsdecode(path) if isinstance(path, bytes) else os.fspath(path))


def _integer(call, name, value):
    return _integers(call, (name,), (value,))[0]


def _text(call, name, value):
    """Console text: a str of characters 0 to 255 (each the byte of the font it shows), or
    bytes."""
    if isinstance(value, str):
        try:
            return value.encode('latin-1')
        except UnicodeEncodeError as e:
            raise ValueError(f"{call}(): {value[e.start]!r} is no character of the console's "
                             f"font (only characters 0 to 255)") from None
    return bytes(_bytes_of(call, name, value))


def _path(call, name, value):
    """A file's path: a str, bytes or os.PathLike, as the file system takes it. A NUL would end
    the name early, so it is refused as open() refuses it."""
    try:
        path = os.fsencode(value)
    except TypeError:
        raise TypeError(f"{call}() argument '{name}' must be a path (str, bytes or "
                        f"os.PathLike), not {type(value).__name__}") from None
    if b'\0' in path:
        raise ValueError(f'{call}(): embedded null byte in the path')
    return path


def _word(call, name, value):
    """A word such as a picture size ("4:3"): a str."""
    if not isinstance(value, str):
        raise TypeError(f"{call}() argument '{name}' must be a str, not {type(value).__name__}")
    return value.encode('utf-8')


def _bytes_of(call, name, value, writable=False):
    """A buffer argument as a flat memoryview of its bytes."""
    try:
        view = memoryview(value)
    except TypeError:
        kind = 'a writable buffer such as a bytearray' if writable else 'a bytes-like object'
        raise TypeError(f"{call}() argument '{name}' must be {kind}, "
                        f"not {type(value).__name__}") from None
    if writable and view.readonly:
        raise TypeError(f"{call}() argument '{name}' must be writable, such as a bytearray, "
                        f"not a read-only {type(value).__name__}")
    try:
        return view.cast('B')
    except TypeError:
        raise TypeError(f"{call}() argument '{name}' must be one contiguous run of bytes") from None


def _block_header(view):
    """A block's pixelBits (unsigned), width and height (signed), little-endian words."""
    return struct.unpack_from('<Hhh', view)


# --- The calls that take the program's memory ---------------------------------------------

def _set_pattern(owner, pattern):
    # The unit keeps a reference to the program's pattern; a Python buffer may move or change
    # size, so the core keeps a copy, brought up to date before each pattern_box.
    view = _bytes_of('set_pattern', 'pattern', pattern)
    if len(view) != 8:
        raise ValueError(f'set_pattern(): a fill pattern is 8 bytes, not {len(view)}')
    owner._pattern = pattern
    owner._core.SetPattern(view)


def _pattern_box(owner, x1, y1, x2, y2, colour):
    core = owner._core
    if owner._pattern is not None:
        if core.PatternSelected():
            view = _bytes_of('pattern_box', 'pattern', owner._pattern)
            if len(view) != 8:
                raise ValueError('pattern_box(): the selected pattern is no longer 8 bytes '
                                 f'but {len(view)}')
            core.RefreshPattern(view)
        else:
            owner._pattern = None  # mode entry chose the solid pattern again
    core.PatternBox(*_integers('pattern_box', ('x1', 'y1', 'x2', 'y2', 'colour'),
                               (x1, y1, x2, y2, colour)))


def _grab_picture(owner, block, x1, y1, x2, y2):
    view = _bytes_of('grab_picture', 'block', block, writable=True)
    corners = _integers('grab_picture', ('x1', 'y1', 'x2', 'y2'), (x1, y1, x2, y2))
    # The core grabs into a block as large as any can be; what the unit wrote then goes into
    # the program's block, which must hold it: the header, and the rows of the part of the
    # rectangle inside the viewport. A rectangle wholly left or right of the viewport writes
    # only pixelBits, 0.
    grabbed = owner._core.GrabPicture(*corners)
    bits, width, height = _block_header(grabbed)
    written = 2 if bits == 0 else picture_block_bytes(width, height, bits)
    needed = max(6, written)
    if len(view) < needed:
        raise ValueError(f'grab_picture(): the block holds {len(view)} bytes; the rectangle '
                         f'needs {needed} (umo.picture_block_bytes({width}, {height}, {bits}))')
    view[:written] = grabbed[:written]


def _stamp_picture(owner, block, x, y):
    view = _bytes_of('stamp_picture', 'block', block)
    if len(view) < 6:
        raise ValueError(f'stamp_picture(): a block has a 6-byte header; this one holds '
                         f'{len(view)} bytes')
    bits, width, height = _block_header(view)
    needed = picture_block_bytes(width, height, bits)
    if len(view) < needed:
        raise ValueError(f'stamp_picture(): the block holds {len(view)} bytes; its header '
                         f'({width} by {height}, {bits} bits a pixel) needs {needed}')
    owner._core.StampPicture(view, *_integers('stamp_picture', ('x', 'y'), (x, y)))


def _screen_memory(owner):
    return owner.screen


def _shown_frame(owner):
    data, width = owner._core.ShownFrame()
    return memoryview(data).cast('I', (200, width))


# The calls that take or give the program's memory: each by its C++ name, the function that
# takes the owner (a Unit) and the call's arguments.
_OWN_WAY = {
    'SetPattern': _set_pattern,
    'PatternBox': _pattern_box,
    'GrabPicture': _grab_picture,
    'StampPicture': _stamp_picture,
    'ScreenMemory': _screen_memory,
    'ShownFrame': _shown_frame,
}

# How an argument reaches the core, by its C++ type and, for text, its name: integers are kept
# to their low 16 bits, text and paths become bytes.
_INTEGER_TYPES = ('std::int16_t', 'std::uint16_t')
_STRING_KINDS = {'text': '_text', 'path': '_path', 'size': '_word'}


# --- Making the calls ---------------------------------------------------------------------

def _docstring(call):
    cxx = f"umo::{call['name']}({', '.join(call['params'])})"
    return f"{call['doc']}\n\nThe C++ call: {cxx}."


def _converter(call, name, cxx_type):
    """The function that takes one argument to the core, by name, or None for a plain
    integer."""
    if cxx_type in _INTEGER_TYPES:
        return None
    if cxx_type == 'std::string_view' and name in _STRING_KINDS:
        return _STRING_KINDS[name]
    raise ImportError(f"umo: {call['name']} takes {name} as {cxx_type}: it needs its own way in")


def _default(call, written):
    """A C++ default value as Python's: a string literal or an integer."""
    try:
        return json.loads(written) if written.startswith('"') else int(written, 0)
    except ValueError:
        raise ImportError(f"umo: {call['name']}: cannot take the default {written}") from None


def _source(call, method):
    """The Python source of one call, as a method of Unit or as a function of the module."""
    name, params = call['python'], call['pyparams']
    for p in [name] + params:
        if not p.isidentifier() or keyword.iskeyword(p):
            raise ImportError(f'umo: {call["name"]}: {p!r} is no Python name')
    (overload,) = call['cxx']
    declared = ', '.join(
        p if default is None else f'{p}={_default(call, default)!r}'
        for p, default in zip(params, overload['defaults'] or [None] * len(params)))
    signature = ', '.join((['self'] if method else []) + ([declared] if declared else []))
    owner = 'self' if method else '_PROGRAM'
    core = 'self._core' if method else '_PROGRAM_CORE'
    if call['name'] in _OWN_WAY:
        return (f"def {name}({signature}):\n"
                f"    return _OWN_WAY[{call['name']!r}]({', '.join([owner] + params)})\n")
    if len(overload['types']) != len(params):
        raise ImportError(f"umo: {call['name']}: {len(params)} Python parameters for "
                          f"{len(overload['types'])} C++ ones")
    converters = [_converter(call, p, t) for p, t in zip(params, overload['types'])]
    if any(converters):
        arguments = ', '.join(f'{c or "_integer"}({name!r}, {p!r}, {p})'
                              for p, c in zip(params, converters))
        body = f"    return {core}.{call['name']}({arguments})\n"
        paths = [p for p, c in zip(params, converters) if c == '_path']
        if paths:
            # The core's OSError names the file in its message; FileError has the path too.
            body = (f"    try:\n    {body}"
                    f"    except OSError as e:\n"
                    f"        raise _file_error(e, {paths[0]}) from None\n")
    elif params:
        # The low 16 bits of an int in one step; anything else the long way, which names the
        # argument that is no integer.
        words = ', '.join(f'{p} & 0xFFFF' for p in params)
        body = (f"    try:\n"
                f"        return {core}.{call['name']}({words})\n"
                f"    except TypeError:\n"
                f"        return {core}.{call['name']}(*_integers({name!r}, {tuple(params)!r}, "
                f"({', '.join(params)},)))\n")
    else:
        body = f"    return {core}.{call['name']}()\n"
    return f"def {name}({signature}):\n{body}"


def _make(call, method, namespace):
    code = compile(_source(call, method), f"<umo {call['python']}>", 'exec')
    exec(code, namespace)
    function = namespace.pop(call['python'])
    function.__doc__ = _docstring(call)
    function.__module__ = __name__
    if method:
        function.__qualname__ = f"Unit.{call['python']}"
    return function


# --- Units --------------------------------------------------------------------------------

def _snake(name):
    """turtleXFraction -> turtle_x_fraction, ColorMap -> color_map."""
    out = []
    for i, ch in enumerate(name):
        if ch.isupper() and i > 0:
            out.append('_')
        out.append(ch.lower())
    return ''.join(out)


_records = {}


def _record_type(type_name, fields):
    """A named tuple whose fields are the core's names in Python's spelling, made once."""
    key = (type_name, tuple(fields))
    if key not in _records:
        _records[key] = collections.namedtuple(type_name, [_snake(f) for f in fields])
    return _records[key]


class Unit:
    """A graphics unit with an emulated machine of its own and no display: the forty
    operations and the console calls as its methods, its screen memory, its picture and its
    state record. Units share nothing with each other or with the program's unit (the module's
    own calls).

    keys: the keys its key reads get, in UMO_KEYS's names ("a b enter esc ctrl-break"); once
    they are used up, a key read gets a space at once, as on every machine without a display.
    """

    def __init__(self, keys=''):
        if not isinstance(keys, str):
            raise TypeError(f"Unit() argument 'keys' must be a str, not {type(keys).__name__}")
        self._core = _umo.Core(keys)
        self._pattern = None
        self._screen = None

    @property
    def screen(self):
        """The 16,384 bytes of screen memory, read-only and always as they are now: bytes(),
        memoryview() and numpy.frombuffer() read it without a copy. Even screen rows from
        offset 0, odd rows from 8,192, 80 bytes a row."""
        if self._screen is None:
            self._screen = self._core.Screen()
        return self._screen

    def frame(self):
        """The picture the monitor shows now: a read-only memoryview of 200 rows of red, green
        and blue bytes, 320 pixels across (640 in mode 6 and in text mode);
        numpy.asarray(u.frame()) has the shape (200, width, 3)."""
        data, width = self._core.Frame()
        return memoryview(data).cast('B', (200, width, 3))

    @property
    def state(self):
        """The unit's state record as the operations left it: the turtle's fixed-point position
        (turtle_x and its fraction word), the viewport, the heading, the colour map, the
        selected pattern and the rest, in internal coordinates (y counted up from the bottom
        row)."""
        fields = self._core.State()
        return _record_type('State', fields)(*fields.values())

    @property
    def adapter(self):
        """The adapter as a monitor shows it: the video mode in force, the colour-select
        register, the last palette and colour passed to the video BIOS, and the colour numbers
        (0 to 15) that the pixel values show in."""
        fields = self._core.Adapter()
        return _record_type('Adapter', fields)(*fields.values())

    def png(self, size='4:3'):
        """The screen as a PNG file's bytes: size "4:3" (1600 by 1200, 3200 by 2400 in mode 6,
        every screen pixel a sharp block), "screen" (its own pixels, with the pixel aspect
        recorded) or "WxH"."""
        if not isinstance(size, str):
            raise TypeError(f"png() argument 'size' must be a str, not {type(size).__name__}")
        return self._core.Png(size)

    def _repr_png_(self):
        return self.png()

    def record(self, size='4:3', hold=2.0):
        """Records what the screen shows from now on, in the unit's own time, as an animated
        GIF that loops: each drawing call one step, each wait as long as it lasts, each key
        read and the end shown for `hold` seconds. Use it in a with block, or call stop():

            with u.record() as film:
                ...
            film                     # in Jupyter: plays inline, in the saved notebook too
            film.save('spiral.gif')
        """
        return Recording(self, size, hold)

    def __repr__(self):
        mode = self.adapter.video_mode
        return f'<umo.Unit in mode {mode}>'


class Recording:
    """A recording of a unit's screen (Unit.record()). stop() ends it and gives the GIF's
    bytes; in Jupyter it shows itself as the GIF, inside the page, so that it still plays in a
    saved or exported notebook."""

    def __init__(self, unit, size='4:3', hold=2.0):
        if not isinstance(size, str):
            raise TypeError(f"record() argument 'size' must be a str, not {type(size).__name__}")
        if isinstance(hold, bool) or not isinstance(hold, (int, float)):
            raise TypeError(f"record() argument 'hold' must be a number of seconds, "
                            f"not {type(hold).__name__}")
        if not 0 <= hold <= 86400:
            raise ValueError(f'record(): hold is {hold} s; from 0 to 86,400 s')
        self._core = unit._core
        self._gif = None
        self._core.StartRecording(size, round(hold * 1000))

    def stop(self):
        """Ends the recording (once) and gives the animated GIF's bytes."""
        if self._gif is None:
            self._gif = self._core.StopRecording()
        return self._gif

    @property
    def gif(self):
        """The animated GIF's bytes; the recording ends if it had not."""
        return self.stop()

    def save(self, path):
        """Writes the GIF to a file (the recording ends if it had not)."""
        with open(path, 'wb') as f:
            f.write(self.stop())

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()
        return False

    def _repr_html_(self):
        encoded = base64.b64encode(self.stop()).decode('ascii')
        return f'<img src="data:image/gif;base64,{encoded}" alt="a umo recording">'


_PROGRAM = Unit.__new__(Unit)
_PROGRAM._core = _PROGRAM_CORE = _umo.program_core()
_PROGRAM._pattern = None
_PROGRAM._screen = None


def active_unit():
    """The program's unit, the one that the module's calls work on, as a Unit: its screen,
    frame(), state and record() (over the machine that the environment picks, started on
    first use)."""
    return _PROGRAM


__all__ = ['Unit', 'Recording', 'FileError', 'active_unit', 'picture_block_bytes',
           'SOLID_PATTERN']
for _call in _CALLS:
    _namespace = {'_integers': _integers, '_integer': _integer, '_text': _text,
                  '_file_error': _file_error,
                  '_path': _path, '_word': _word, '_OWN_WAY': _OWN_WAY, '_PROGRAM': _PROGRAM,
                  '_PROGRAM_CORE': _PROGRAM_CORE}
    setattr(Unit, _call['python'], _make(_call, True, _namespace))
    globals()[_call['python']] = _make(_call, False, _namespace)
    __all__.append(_call['python'])
del _call, _namespace, _f
