"""What the Python module's tests share: the source tree, and a golden script run through the
module the way umo-script runs it.

The tests import umo from PYTHONPATH (ctest puts build/<kind>/python there) and find the source
tree beside this file. The program's unit runs headless (ctest sets UMO_DISPLAY=headless)."""

import os
import sys

import pytest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, 'tests'))


@pytest.fixture
def source():
    return SOURCE
