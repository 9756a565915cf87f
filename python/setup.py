# Pure Python over the shared library: `pip install ./python` needs nothing
# but setuptools, so it works offline.
import atexit
import os
import shutil
import tempfile

from setuptools import setup

# setuptools builds in ./build and writes ./cgmwriter.egg-info beside this
# file; both go to a scratch folder instead, removed when the build step
# ends, so an install leaves the checkout as it was.
_scratch = tempfile.mkdtemp(prefix="cgmwriter-setup-")
atexit.register(shutil.rmtree, _scratch, True)

setup(
    name="cgmwriter",
    version="6.0.0",
    description="Write Computer Graphics Metafiles (CGM) from Python and matplotlib",
    packages=["cgmwriter", "cgmwriter.svg"],
    package_data={"cgmwriter": ["*.so", "*.so.*", "*.dylib", "*.dll"]},
    python_requires=">=3.8",
    install_requires=["numpy"],
    extras_require={"matplotlib": ["matplotlib>=3.3"], "svg": ["svgelements>=1.6", "Pillow"]},
    entry_points={"console_scripts": ["cgm-from-svg = cgmwriter.svg:main"]},
    options={"build": {"build_base": os.path.join(_scratch, "build")}, "egg_info": {"egg_base": _scratch}},
)
