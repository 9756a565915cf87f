# The Python package of cgmwriter: pure Python over the shared libraries
# (ctypes), built from the cgmwriter checkout this folder belongs to.
#
# `pip install ./python` and `pip wheel ./python` build the writer and reader
# libraries with CMake (needs cmake and a C++20 compiler; nothing from outside
# the distribution) and put them inside the package, so the package needs no
# library on the system and no variable set. The wheel is tagged for this
# platform only (py3-none-<platform>: no Python extension, any Python 3).
#
# CGMWRITER_BUNDLE=0 builds the package without the libraries: it then loads
# the system's libcgmwriter.so.6 and libcgmreader.so.6 by soname, as the
# Debian package python3-cgmwriter does.
#
# The version is the one of the CMake project (CMakeLists.txt, project()).
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)

# The shared libraries the package loads, by CMake target. A new one is one
# entry here and one in _clib.py's table of names.
LIBRARIES = ["cgmwriter", "cgmreader"]


def _project_version():
    path = os.path.join(SOURCE, "CMakeLists.txt")
    try:
        with open(path, encoding="utf-8") as f:
            found = re.search(r"^project\(cgmwriter VERSION (\d+\.\d+\.\d+)\b", f.read(), re.M)
    except OSError:
        found = None
    if not found:
        sys.exit("cgmwriter: setup.py builds from the cgmwriter source tree, and finds no "
                 "project(cgmwriter VERSION ...) in %s" % path)
    return found.group(1)


VERSION = _project_version()
MAJOR = VERSION.split(".")[0]


def _bundling():
    value = os.environ.get("CGMWRITER_BUNDLE", "1").strip().lower()
    if value not in ("0", "1", "no", "yes", "off", "on", "false", "true"):
        sys.exit("cgmwriter: CGMWRITER_BUNDLE is %r; use 1 (bundle the libraries, the default) or 0" % value)
    return value in ("1", "yes", "on", "true")


BUNDLE = _bundling()

# setuptools builds in ./build and writes ./cgmwriter.egg-info beside this
# file; both go to a scratch folder instead, removed when the build step
# ends, so an install leaves the checkout as it was. The CMake build of the
# libraries goes there too.
_scratch = tempfile.mkdtemp(prefix="cgmwriter-setup-")
atexit.register(shutil.rmtree, _scratch, True)


def _library_file(target):
    """The file name the loader looks for: the soname's on Linux."""
    if sys.platform == "win32":
        return target + ".dll"
    if sys.platform == "darwin":
        return "lib%s.%s.dylib" % (target, MAJOR)
    return "lib%s.so.%s" % (target, MAJOR)


def _build_libraries(destination):
    """Builds the shared libraries with CMake in the scratch folder and copies
    them (the files, not their links) into `destination`."""
    cmake = shutil.which("cmake")
    if not cmake:
        sys.exit("cgmwriter: building the package's libraries needs cmake (Debian: apt-get install cmake g++); "
                 "or set CGMWRITER_BUNDLE=0 to use the system's libcgmwriter")
    build = os.path.join(_scratch, "cmake")
    configure = [cmake, "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                 "-DCGMW_BUILD_TESTS=OFF", "-DCGMW_BUILD_EXAMPLES=OFF", "-DCGMW_BUILD_TOOLS=OFF",
                 "-DCGMW_INSTALL=OFF"]
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
    compile_ = [cmake, "--build", build, "--parallel", jobs, "--target"] + LIBRARIES
    for command in (configure, compile_):
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            sys.stderr.write(run.stdout)
            sys.exit("cgmwriter: %s failed (exit %d)" % (" ".join(command), run.returncode))
    os.makedirs(destination, exist_ok=True)
    for target in LIBRARIES:
        name = _library_file(target)
        built = os.path.join(build, name)
        if not os.path.exists(built):
            sys.exit("cgmwriter: the CMake build made no %s" % built)
        shutil.copyfile(os.path.realpath(built), os.path.join(destination, name))


class BuildPy(build_py):
    """Adds the generated _version.py and, when bundling, the libraries."""

    def run(self):
        super().run()
        package = os.path.join(self.build_lib, "cgmwriter")
        with open(os.path.join(package, "_version.py"), "w", encoding="utf-8") as f:
            f.write('"""Written when the package is built, from the CMake project version."""\n\n'
                    '__version__ = "%s"\n' % VERSION)
        if BUNDLE and not self.dry_run:
            _build_libraries(package)


class BinaryDistribution(Distribution):
    """With the libraries inside, the package is one of this platform."""

    def has_ext_modules(self):
        return BUNDLE


commands = {"build_py": BuildPy}
try:
    from wheel.bdist_wheel import bdist_wheel

    class BdistWheel(bdist_wheel):
        """py3-none-<platform>: ctypes needs no particular Python, only this platform's libraries."""

        def get_tag(self):
            python, abi, platform = super().get_tag()
            return ("py3", "none", platform) if BUNDLE else (python, abi, platform)

    commands["bdist_wheel"] = BdistWheel
except ImportError:  # no wheel package: pip installs without building a wheel
    pass

setup(
    name="cgmwriter",
    version=VERSION,
    description="Write Computer Graphics Metafiles (CGM) from Python and matplotlib",
    long_description="Writes Computer Graphics Metafiles (CGM, ISO/IEC 8632) in the binary and clear-text "
                     "encodings through the cgmwriter C library, reads and checks them through its reader, "
                     "saves matplotlib figures as CGM (import cgmwriter.matplotlib) and converts SVG drawings (cgm-from-svg).",
    license="MIT",
    packages=["cgmwriter", "cgmwriter.svg"],
    package_data={"cgmwriter": ["*.so", "*.so.*", "*.dylib", "*.dll"]},
    python_requires=">=3.8",
    install_requires=["numpy"],
    extras_require={"matplotlib": ["matplotlib>=3.3"], "svg": ["svgelements>=1.6", "Pillow"]},
    entry_points={"console_scripts": ["cgm-from-svg = cgmwriter.svg:main"]},
    cmdclass=commands,
    distclass=BinaryDistribution,
    zip_safe=False,
    options={"build": {"build_base": os.path.join(_scratch, "build")}, "egg_info": {"egg_base": _scratch}},
)
