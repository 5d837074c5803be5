"""Builds the package's compiled core with the project's CMake build, so that
it is compiled with the flags that keep the engine's bits (see README)."""
import os
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        out = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DLATFFT_BUILD_TESTS=OFF", "-DLATFFT_BUILD_EXAMPLES=OFF",
                        "-DLATFFT_INSTALL=OFF", "-DLATFFT_BUILD_PYTHON=ON",
                        "-DLATFFT_PYTHON_REQUIRED=ON",
                        f"-DLATFFT_PYTHON={sys.executable}",
                        f"-DLATFFT_PYTHON_OUTPUT_DIR={out}"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 2)
        subprocess.run(["cmake", "--build", build, "--target", "_core", "-j", jobs], check=True)


setup(packages=["latfft"], package_dir={"": "python"},
      ext_modules=[Extension("latfft._core", sources=[])], cmdclass={"build_ext": CMakeBuild})
