"""The shared library and the C records of cgmwriter.h, through ctypes."""

import ctypes
import ctypes.util
import os
import sys

__all__ = ["lib", "library_path", "library_names"]


class VdcValue(ctypes.Union):
    _fields_ = [("integer", ctypes.c_int), ("real", ctypes.c_double)]


class VdcPoint(ctypes.Structure):
    _fields_ = [("x", VdcValue), ("y", VdcValue)]


class ColourValue(ctypes.Structure):
    _fields_ = [("is_direct", ctypes.c_int), ("c0", ctypes.c_int), ("c1", ctypes.c_int), ("c2", ctypes.c_int)]


class CgmString(ctypes.Structure):
    _fields_ = [("length", ctypes.c_int), ("text", ctypes.c_char_p)]


class SdrMember(ctypes.Structure):
    _fields_ = [("data_type", ctypes.c_int), ("count", ctypes.c_int), ("category", ctypes.c_int),
                ("data", ctypes.c_void_p)]


class StringListRecord(ctypes.Structure):
    _fields_ = [("count", ctypes.c_int), ("strings", ctypes.POINTER(CgmString))]


class ElementListRecord(ctypes.Structure):
    _fields_ = [("count", ctypes.c_int), ("elements", ctypes.POINTER(ctypes.c_int))]


class CharSetListRecord(ctypes.Structure):
    _fields_ = [("count", ctypes.c_int), ("types", ctypes.POINTER(ctypes.c_int)),
                ("names", ctypes.POINTER(CgmString))]


class PointListRecord(ctypes.Structure):
    _fields_ = [("count", ctypes.c_int), ("reserved", ctypes.c_int), ("points", ctypes.c_void_p)]


class PolyBezierRecord(ctypes.Structure):
    _fields_ = [("continuity", ctypes.c_int), ("count", ctypes.c_int), ("points", ctypes.c_void_p)]


class PolySetRecord(ctypes.Structure):
    _fields_ = [("count", ctypes.c_int), ("reserved", ctypes.c_int), ("vertices", ctypes.c_void_p)]


class CircleRecord(ctypes.Structure):
    _fields_ = [("centre", VdcPoint), ("radius", VdcValue)]


class Arc3PtCloseRecord(ctypes.Structure):
    _fields_ = [("start", VdcPoint), ("intermediate", VdcPoint), ("end", VdcPoint), ("close_type", ctypes.c_int)]


class ArcCenterRecord(ctypes.Structure):
    _fields_ = [("centre", VdcPoint), ("start_vector", VdcPoint), ("end_vector", VdcPoint), ("radius", VdcValue)]


class ArcCenterCloseRecord(ctypes.Structure):
    _fields_ = ArcCenterRecord._fields_ + [("close_type", ctypes.c_int)]


class EllipticalArcCloseRecord(ctypes.Structure):
    _fields_ = [("centre", VdcPoint), ("first_cdp", VdcPoint), ("second_cdp", VdcPoint),
                ("start_vector", VdcPoint), ("end_vector", VdcPoint), ("close_type", ctypes.c_int)]


class TextRecord(ctypes.Structure):
    _fields_ = [("position", VdcPoint), ("final_flag", ctypes.c_int), ("text", CgmString)]


class AppendTextRecord(ctypes.Structure):
    _fields_ = [("final_flag", ctypes.c_int), ("text", CgmString)]


class RestrictedTextRecord(ctypes.Structure):
    _fields_ = [("delta_width", VdcValue), ("delta_height", VdcValue), ("position", VdcPoint),
                ("final_flag", ctypes.c_int), ("text", CgmString)]


class GdpRecord(ctypes.Structure):
    _fields_ = [("identifier", ctypes.c_int), ("count", ctypes.c_int), ("points", ctypes.c_void_p),
                ("data", CgmString)]


class RgbValue(ctypes.Structure):
    _fields_ = [("red", ctypes.c_int), ("green", ctypes.c_int), ("blue", ctypes.c_int)]


class ColorTableRecord(ctypes.Structure):
    _fields_ = [("start_index", ctypes.c_int), ("count", ctypes.c_int), ("colours", ctypes.c_void_p)]


class WidthRecord(ctypes.Structure):
    _fields_ = [("reserved", ctypes.c_double), ("width", VdcValue)]


class TextAlignRecord(ctypes.Structure):
    _fields_ = [("horizontal", ctypes.c_int), ("vertical", ctypes.c_int),
                ("continuous_horizontal", ctypes.c_double), ("continuous_vertical", ctypes.c_double)]


class AsfListRecord(ctypes.Structure):
    _fields_ = [("count", ctypes.c_int), ("types", ctypes.POINTER(ctypes.c_int)),
                ("values", ctypes.POINTER(ctypes.c_int))]


class TransparentCellColorRecord(ctypes.Structure):
    _fields_ = [("indicator", ctypes.c_int), ("colour", ColourValue)]


class CellArrayRecord(ctypes.Structure):
    _fields_ = [("colour_mode", ctypes.c_int), ("p", VdcPoint), ("q", VdcPoint), ("r", VdcPoint),
                ("nx", ctypes.c_int), ("ny", ctypes.c_int), ("precision", ctypes.c_int),
                ("representation_mode", ctypes.c_int), ("byte_count", ctypes.c_int),
                ("data", ctypes.c_void_p), ("row_alignment", ctypes.c_int)]


class BeginStructureRecord(ctypes.Structure):
    _fields_ = [("identifier", CgmString), ("type", CgmString), ("inheritance", ctypes.c_int)]


class StructureAttributeRecord(ctypes.Structure):
    _fields_ = [("attribute_type", CgmString), ("member_count", ctypes.c_int),
                ("members", ctypes.POINTER(SdrMember))]


class EscApplRecord(ctypes.Structure):
    _fields_ = [("identifier", ctypes.c_int), ("data", CgmString)]


class MessageRecord(ctypes.Structure):
    _fields_ = [("action", ctypes.c_int), ("text", CgmString)]


_P = ctypes.c_void_p  # records travel as plain addresses
_I = ctypes.c_int
_D = ctypes.c_double

# name: argument types; every function returns int.
_SIGNATURES = {
    "MFW_Initialize": [_P, _P], "MFW_Terminate": [], "MFW_CreateCgmFile": [ctypes.c_char_p, _I],
    "MFW_CreateRemoteCgmFile": [_P, _I], "MFW_CloseCgmFile": [_I], "MFW_SetActiveHandle": [_I],
    "MFW_GetLastError": [], "MFW_GetVersion": [_P], "MFW_SetDebug": [_I], "MFW_Term": [_I],
    "MFW_String": [_I, _P], "MFW_StringList": [_I, _P], "MFW_Integer": [_I, _I], "MFW_IntPrec": [_I, _I, _I],
    "MFW_IndexPrec": [_I, _I], "MFW_RealPrecision": [_I, _D, _D, _I], "MFW_VdcType": [_I], "MFW_Mode": [_I, _I],
    "MFW_ScaleMode": [_I, _D], "MFW_CharCodeAnnounce": [_I], "MFW_CharSetList": [_P], "MFW_MFElementList": [_P],
    "MFW_BeginMFDefaults": [], "MFW_EndMFDefaults": [], "MFW_Poly": [_I, _P], "MFW_PolySet": [_I, _P],
    "MFW_PolyBezier": [_P], "MFW_Rect": [_I, _P], "MFW_Circle": [_P], "MFW_Arc3Pt": [_P],
    "MFW_Arc3PtClose": [_P], "MFW_ArcCenter": [_P], "MFW_ArcCenterClose": [_P], "MFW_Ellipse": [_P],
    "MFW_EllipticalArc": [_P], "MFW_EllipticalArcClose": [_P], "MFW_Text": [_P], "MFW_AppendText": [_P],
    "MFW_RestrictedText": [_P], "MFW_Gdp": [_P], "MFW_Color": [_I, _P], "MFW_ColorExtent": [_P, _P],
    "MFW_ColorTable": [_P], "MFW_Width": [_I, _P], "MFW_Real": [_I, _D], "MFW_OffOn": [_I, _I],
    "MFW_Orient": [_I, _P], "MFW_InteriorStyle": [_I], "MFW_TextAlign": [_P], "MFW_TextPath": [_I],
    "MFW_TextPrec": [_I], "MFW_CharHeight": [_P], "MFW_FillRefPoint": [_P], "MFW_AsfList": [_P],
    "MFW_TransparentCellColor": [_P], "MFW_NoOp": [_I], "MFW_CellArray": [_P], "MFW_PatternTable": [_P],
    "MFW_BeginTileArray": [_P], "MFW_BitonalTile": [_P], "MFW_Tile": [_P], "MFW_BeginStructure": [_P],
    "MFW_StructureAttribute": [_P], "MFW_EscAppl": [_I, _P], "MFW_Message": [_P],
}


# The shared libraries by platform: the file names looked for beside the
# package (a copy bundled by `pip install`, or put there by hand) and the
# names loaded from the system's library path. On Linux the system's is
# loaded by soname only, so a library of another major version (another ABI)
# is never taken for this one.
SONAME_MAJOR = 6


def library_names(name):
    """(names beside the package, names on the system) of library `name`."""
    if sys.platform == "win32":
        return [name + ".dll", "lib%s.dll" % name], [name + ".dll"]
    if sys.platform == "darwin":
        versioned = "lib%s.%d.dylib" % (name, SONAME_MAJOR)
        return [versioned, "lib%s.dylib" % name], [versioned, ctypes.util.find_library(name)]
    soname = "lib%s.so.%d" % (name, SONAME_MAJOR)
    return [soname, "lib%s.so" % name], [soname]


def _candidates():
    """Where the library may be, in the order it is looked for."""
    env = os.environ.get("CGMWRITER_LIBRARY")
    if env:
        return [env], True
    here = os.path.dirname(os.path.abspath(__file__))
    beside, system = library_names("cgmwriter")
    found = [os.path.join(here, n) for n in beside if os.path.exists(os.path.join(here, n))]
    return found + [s for s in system if s], False


def _load():
    candidates, from_env = _candidates()
    errors = []
    for path in candidates:
        try:
            return ctypes.CDLL(path), path
        except OSError as exc:
            errors.append("%s: %s" % (path, exc))
            if from_env:
                break
    raise OSError("cgmwriter: cannot load the shared library (set CGMWRITER_LIBRARY to its path); tried "
                  + "; ".join(errors))


lib, library_path = _load()
for _name, _args in _SIGNATURES.items():
    _f = getattr(lib, _name)
    _f.argtypes = _args
    _f.restype = ctypes.c_int
