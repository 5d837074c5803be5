#!/usr/bin/env python3
"""Runs numpy's and scipy's own fft tests against latfft, from copies made
now of the installed packages' test files (Debian's python3-numpy and
python3-scipy; nothing of them is kept in this repository):

  numpy  numpy/fft/tests/test_pocketfft.py and test_helper.py, with latfft's
         functions in numpy.fft's place;
  scipy  scipy/fft/tests/*.py and scipy/fft/_pocketfft/tests/test_basic.py
         (whose import of scipy.fft._pocketfft's functions is changed to
         scipy.fft's, so that they go through the backend), with
         latfft.scipy_fft as scipy.fft's backend (set_backend(latfft.scipy_fft,
         only=True) around every test, and as the global backend for the
         tests' own threads and processes).

A test listed in skips.txt (beside this file) is skipped with the reason
given there; every other test must pass.

Usage: python3 run.py numpy|scipy [pytest arguments]   (latfft importable)
"""
import os
import shutil
import sys
import tempfile

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))

# Applies skips.txt to the copied tests: lines "suite node-id-pattern  # reason",
# where * in a pattern stands for any text and everything else for itself.
COMMON = '''
import re
import pytest

SKIPS = []
with open({skips!r}) as f:
    for line in f:
        rule, _, reason = line.partition("#")
        words = rule.split()
        if len(words) == 2 and words[0] == {suite!r}:
            pattern = ".*".join(re.escape(part) for part in words[1].split("*"))
            SKIPS.append((re.compile(pattern + "$"), reason.strip()))


def pytest_collection_modifyitems(config, items):
    for item in items:
        for pattern, reason in SKIPS:
            if pattern.match(item.nodeid):
                item.add_marker(pytest.mark.skip(reason="latfft: " + reason))
'''

NUMPY = '''
import numpy as np
import latfft

for _name in ("fft", "ifft", "fft2", "ifft2", "fftn", "ifftn", "rfft", "irfft", "rfft2",
              "irfft2", "rfftn", "irfftn", "hfft", "ihfft"):
    setattr(np.fft, _name, getattr(latfft, _name))
'''

SCIPY = '''
import scipy.fft
import latfft.scipy_fft

scipy.fft.set_global_backend(latfft.scipy_fft, only=True)


@pytest.fixture(autouse=True)
def latfft_backend():
    with scipy.fft.set_backend(latfft.scipy_fft, only=True):
        yield
'''


def copy_tests(suite, into):
    if suite == "numpy":
        import numpy
        source = os.path.join(os.path.dirname(numpy.__file__), "fft", "tests")
        names = ["test_pocketfft.py", "test_helper.py"]
    else:
        import scipy
        source = os.path.join(os.path.dirname(scipy.__file__), "fft", "tests")
        names = sorted(n for n in os.listdir(source) if n.startswith("test_") and n.endswith(".py"))
        basic = os.path.join(source, "..", "_pocketfft", "tests", "test_basic.py")
        with open(basic) as f:
            text = f.read()
        pocketfft_import = "from scipy.fft._pocketfft import ("
        assert pocketfft_import in text, "scipy's test_basic.py imports otherwise now"
        with open(os.path.join(into, "test_pocketfft_basic.py"), "w") as f:
            f.write(text.replace(pocketfft_import, "from scipy.fft import ("))
    for name in names:
        shutil.copy(os.path.join(source, name), into)


def main(argv):
    if not argv or argv[0] not in ("numpy", "scipy"):
        sys.exit(__doc__)
    suite = argv[0]
    with tempfile.TemporaryDirectory(prefix=f"latfft-{suite}-tests-") as into:
        copy_tests(suite, into)
        with open(os.path.join(into, "conftest.py"), "w") as f:
            f.write(COMMON.format(skips=os.path.join(HERE, "skips.txt"), suite=suite))
            f.write(NUMPY if suite == "numpy" else SCIPY)
        return pytest.main(["-q", "-p", "no:cacheprovider", "-rs", "--rootdir", into, into]
                           + argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
