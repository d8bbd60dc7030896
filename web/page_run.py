"""The page's runner of Python programs, in the worker (not part of the umo module): each run on
a new program's unit, with the umo module imported afresh over it; time.sleep that Stop ends;
the traceback of an exception with the program's line.

The module umo is the installed module's own Python layer (python/umo/__init__.py) over the
page's core (web/umo_core.py, loaded here as umo._umo before the layer imports it).
"""

import importlib.util
import linecache
import sys
import time
import traceback

import _umo_page

_LIB = '/home/pyodide/lib'
_spec = importlib.util.spec_from_file_location('umo._umo', f'{_LIB}/umo/_umo.py')
_core = importlib.util.module_from_spec(_spec)
sys.modules['umo._umo'] = _core
_spec.loader.exec_module(_core)


def _sleep(seconds):
    """time.sleep on the page: the worker blocks, and Stop ends the wait."""
    if seconds < 0:
        raise ValueError('sleep length must be non-negative')
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        if _umo_page.sleep(min(left, 0.25) * 1000):
            raise KeyboardInterrupt()


def program_handle():
    return 0 if _core._program is None else _core._program._handle


def run(source, pace, record):
    """Runs a program as __main__: {'result', 'code', 'traceback', 'line'}; record: the run
    recorded for the page's Save GIF."""
    try:
        return _run(source, pace, record)
    except KeyboardInterrupt:
        # Stop's interrupt arriving after the program noticed Stop by itself.
        return {'result': 'stopped', 'code': 1}


def _run(source, pace, record):
    program = _core._start_run(pace, record)
    # The module anew for each run, over this run's unit.
    sys.modules.pop('umo', None)
    time.sleep = _sleep
    namespace = {'__name__': '__main__', '__builtins__': __builtins__}
    # The traceback quotes the program's lines.
    linecache.cache['program.py'] = (len(source), None, source.splitlines(True), 'program.py')
    try:
        code = compile(source, 'program.py', 'exec')
        exec(code, namespace)
    except SystemExit as e:
        status = e.code if isinstance(e.code, int) else (0 if e.code is None else 1)
        if e.code is not None and not isinstance(e.code, int):
            print(e.code, file=sys.stderr)
        return {'result': 'ended', 'code': status}
    except KeyboardInterrupt:
        # Stop (or a break on the page's screen) ends the program as Ctrl+C would.
        if _umo_page.ended(program._handle) == 255:
            return {'result': 'break', 'code': 255}
        return {'result': 'stopped', 'code': 1}
    except BaseException as e:
        # The traceback from the program's own frames on; its last line in the program is the
        # one marked.
        tb = e.__traceback__
        while tb is not None and tb.tb_frame.f_code.co_filename != 'program.py':
            tb = tb.tb_next
        text = ''.join(traceback.format_exception(type(e), e, tb))
        line = 0
        if isinstance(e, SyntaxError) and e.filename == 'program.py':
            line = e.lineno or 0
        for frame in traceback.extract_tb(tb):
            if frame.filename == 'program.py':
                line = frame.lineno
        return {'result': 'error', 'code': 1, 'traceback': text, 'line': line}
    finally:
        sys.stdout.flush()
        sys.stderr.flush()
    return {'result': 'ended', 'code': 0}
