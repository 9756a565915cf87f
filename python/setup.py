# Pure Python over the shared library: `pip install ./python` needs nothing
# but setuptools, so it works offline.
from setuptools import setup

setup(
    name="cgmwriter",
    version="6.0.0",
    description="Write Computer Graphics Metafiles (CGM) from Python and matplotlib",
    packages=["cgmwriter"],
    package_data={"cgmwriter": ["*.so", "*.so.*", "*.dylib", "*.dll"]},
    python_requires=">=3.8",
    install_requires=["numpy"],
    extras_require={"matplotlib": ["matplotlib>=3.3"]},
)
