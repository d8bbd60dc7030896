"""Builds the Python module umo with CMake, for pip: `pip install --no-build-isolation .` in a
source checkout (pyproject.toml). The package is python/umo with the compiled core _umo and the
calls' catalogue that the CMake target umo_python puts beside it; the version is the project's,
from CMakeLists.txt. CMake builds for the interpreter that runs pip."""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

TOP = os.path.dirname(os.path.abspath(__file__))


def version():
    with open(os.path.join(TOP, 'CMakeLists.txt'), encoding='utf-8') as f:
        return re.search(r'project\(umo\s+VERSION\s+([0-9.]+)', f.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.join(os.path.abspath(self.build_temp), 'cmake')
        generator = ['-G', 'Ninja'] if shutil.which('ninja') else []
        subprocess.run(['cmake', '-S', TOP, '-B', build, *generator, '-DCMAKE_BUILD_TYPE=Release',
                        f'-DUMO_PYTHON_EXECUTABLE={sys.executable}', '-DBUILD_TESTING=OFF',
                        '-DUMO_BUILD_EXAMPLES=OFF', '-DUMO_BUILD_BENCHMARKS=OFF',
                        '-DUMO_INSTALL=OFF'], check=True)
        subprocess.run(['cmake', '--build', build, '--target', 'umo_python'], check=True)
        built = os.path.join(build, 'python', 'umo')
        target = os.path.dirname(self.get_ext_fullpath(ext.name))
        os.makedirs(target, exist_ok=True)
        core = [n for n in os.listdir(built) if n.startswith('_umo.') and n.endswith('.so')]
        if len(core) != 1:
            raise RuntimeError(f'umo: the build made {core or "no"} core in {built}')
        shutil.copyfile(os.path.join(built, core[0]), self.get_ext_fullpath(ext.name))
        shutil.copyfile(os.path.join(built, 'calls.json'), os.path.join(target, 'calls.json'))


setup(
    version=version(),
    packages=['umo'],
    package_dir={'umo': 'python/umo'},
    ext_modules=[Extension('umo._umo', sources=[])],
    cmdclass={'build_ext': CMakeBuild},
)
