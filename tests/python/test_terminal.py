"""A break at a key read of the program's unit on a real display, the terminal under a private
tmux server: Ctrl+C raises KeyboardInterrupt in the Python program instead of ending it with
exit code 255; caught, the program reads its next key and ends as it likes, and the terminal is
given back; uncaught, the interpreter ends as it does on any KeyboardInterrupt, and the program's
end (the end snapshot, the terminal given back) comes all the same."""

import os
import shlex
import shutil
import subprocess
import sys
import time

import pytest

PROGRAM = r'''
import sys
import umo

def note(text):
    with open(sys.argv[1], 'a') as f:
        f.write(text + '\n')

umo.enter_mode4()
umo.draw_circle(160, 100, 50, 2)
note('reading')
try:
    umo.read_key()
    note('no break')
except KeyboardInterrupt:
    note('KeyboardInterrupt')
    if sys.argv[2] == 'uncaught':
        raise
note('then ' + repr(umo.read_key()))
'''


def wait_for(what, found, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = found()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f'no {what} within {seconds} s')


@pytest.mark.skipif(shutil.which('tmux') is None, reason='tmux is not installed')
@pytest.mark.parametrize('how', ['caught', 'uncaught'])
def test_ctrl_c_at_a_key_read_in_the_terminal_raises_keyboard_interrupt(tmp_path, how):
    program, notes = tmp_path / 'program.py', tmp_path / 'notes'
    program.write_text(PROGRAM)
    # tmux itself runs without the sanitizer's run time; the program gets the test's environment.
    env = {k: v for k, v in os.environ.items()
           if k not in ('LD_PRELOAD', 'TMUX', 'DISPLAY', 'WAYLAND_DISPLAY')}
    env['TERM'] = 'xterm-256color'
    preload = os.environ.get('LD_PRELOAD')
    command = ' '.join([
        'env', 'UMO_DISPLAY=terminal', shlex.quote(f'UMO_SNAPSHOT={tmp_path}/shot'), *([shlex.quote('LD_PRELOAD=' + preload)] if preload else []),
        shlex.join([sys.executable, str(program), str(notes), how]),
        f'2>{shlex.quote(str(tmp_path / "errors"))}; echo umo-exit=$?; exec sleep 600'])
    socket = f'umo-python-{os.getpid()}-{how}'

    def tmux(*args):
        return subprocess.run(['tmux', '-L', socket, '-f', '/dev/null', *args], env=env,
                              check=True, capture_output=True, text=True, timeout=20).stdout

    tmux('new-session', '-d', '-s', 'check', '-x', '100', '-y', '40', 'sh', '-c', command)
    try:
        wait_for('key read', lambda: notes.exists() and 'reading' in notes.read_text())
        tmux('send-keys', '-t', 'check', 'C-c')
        wait_for('KeyboardInterrupt', lambda: 'KeyboardInterrupt' in notes.read_text())
        if how == 'caught':
            tmux('send-keys', '-t', 'check', 'x')
        ended = wait_for('the end', lambda: 'umo-exit=' in tmux('capture-pane', '-p', '-t',
                                                                 'check') and
                         tmux('capture-pane', '-p', '-t', 'check'))
        assert tmux('display-message', '-p', '-t', 'check', '#{alternate_on}').strip() == '0'
        errors = (tmp_path / 'errors').read_text()
        # The program's end, however it came, wrote the end snapshot.
        assert (tmp_path / 'shot-end.screen').stat().st_size == 16384
        if how == 'caught':
            assert notes.read_text().splitlines() == ['reading', 'KeyboardInterrupt', "then 'x'"]
            assert 'umo-exit=0' in ended, errors
        else:
            assert 'KeyboardInterrupt' in errors
            assert 'umo-exit=255' not in ended and 'umo-exit=0' not in ended
    finally:
        subprocess.run(['tmux', '-L', socket, 'kill-server'], env=env, capture_output=True)
