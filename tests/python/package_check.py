"""The Python module as a person installs it, then used from outside the source tree:

    package_check.py install BUILD_DIR SOURCE_DIR WORK_DIR UMO_SCRIPT PACKAGE_DIR
    package_check.py pip SOURCE_DIR WORK_DIR UMO_SCRIPT

install: `cmake --install BUILD_DIR` into a prefix under WORK_DIR, the module then found in the
prefix's PACKAGE_DIR (UMO_PYTHON_INSTALL_DIR) on PYTHONPATH. pip: the source tree as a checkout
has it (no build folders) copied under WORK_DIR and installed into a virtual environment with
`pip install --no-build-isolation --no-index`, offline, with Debian's setuptools and pybind11.

Each then runs the drawing a new user tries first and compares its screen bytes with
umo-script's screen of the same lines, and its PNG with a 4:3 picture."""

import os
import shutil
import subprocess
import sys

DRAWING = ("import umo; u = umo.Unit(); u.enter_mode4(); u.draw_circle(160, 100, 50, 2); "
           "open('c.png', 'wb').write(u._repr_png_()); "
           "open('c.screen', 'wb').write(bytes(u.screen)); print(umo.__file__)")
LINES = 'EnterMode4\nDrawCircle 160 100 50 2\n'


def check_drawing(python, work, tool, env, home):
    """Runs the drawing with `python` in WORK; the module must come from under `home`."""
    made = subprocess.run([python, '-c', DRAWING], cwd=work, env=env, check=True,
                          stdout=subprocess.PIPE, text=True).stdout.strip()
    if not os.path.realpath(made).startswith(os.path.realpath(home)):
        sys.exit(f'umo came from {made}, not from {home}')
    script = os.path.join(work, 'c.script')
    with open(script, 'w') as f:
        f.write(LINES)
    subprocess.run([tool, '--screen', os.path.join(work, 'expected.screen'), script], check=True)
    with open(os.path.join(work, 'c.screen'), 'rb') as a, \
            open(os.path.join(work, 'expected.screen'), 'rb') as b:
        if a.read() != b.read():
            sys.exit("the module's screen differs from umo-script's")
    with open(os.path.join(work, 'c.png'), 'rb') as f:
        png = f.read()
    if png[:8] != b'\x89PNG\r\n\x1a\n' or png[16:24] != (1600).to_bytes(4, 'big') + \
            (1200).to_bytes(4, 'big'):
        sys.exit('c.png is no 1600 by 1200 PNG')
    print(f'{made}: the screen of umo-script, and a 4:3 picture')


def plain_environment():
    """The environment less what points at the test tree's own module and its sanitizers."""
    return {k: v for k, v in os.environ.items()
            if k not in ('PYTHONPATH', 'LD_PRELOAD', 'UMO_KEYS', 'UMO_SNAPSHOT', 'UMO_RECORD')}


def fresh(work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)


def install(build, source, work, tool, package_dir):
    fresh(work)
    prefix = os.path.join(work, 'prefix')
    subprocess.run(['cmake', '--install', build, '--prefix', prefix], check=True,
                   stdout=subprocess.DEVNULL)
    env = dict(os.environ)  # the test tree's module is sanitized: LD_PRELOAD stays
    env['PYTHONPATH'] = os.path.join(prefix, package_dir)
    check_drawing(sys.executable, work, tool, env, prefix)


def pip(source, work, tool):
    fresh(work)
    checkout = os.path.join(work, 'umo')
    shutil.copytree(source, checkout, symlinks=True,
                    ignore=shutil.ignore_patterns('build', '.git', '*.egg-info', '__pycache__'))
    venv = os.path.join(work, 'venv')
    env = plain_environment()
    subprocess.run([sys.executable, '-m', 'venv', '--system-site-packages', venv], check=True,
                   env=env)
    python = os.path.join(venv, 'bin', 'python')
    subprocess.run([python, '-m', 'pip', 'install', '--no-build-isolation', '--no-index',
                    '--no-deps', checkout], check=True, env=env, cwd=work)
    check_drawing(python, work, tool, env, venv)


def main():
    how, *args = sys.argv[1:]
    if how == 'install':
        install(*args)
    elif how == 'pip':
        pip(*args)
    else:
        sys.exit(f'package_check.py: unknown way {how!r}')


if __name__ == '__main__':
    main()
