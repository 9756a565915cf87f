// Each element read becomes the call of cgmwriter.h that writes it; the
// writer encodes it in the other encoding. Where the two encodings state an
// element differently (the precision elements), the call is the one the
// library documents for the target encoding (README, "cgm convert").
#include "convert.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <list>
#include <vector>

#include "cgmreader.h"
#include "cgmwriter.h"
#include "format.h"

namespace cgmtool {

namespace {

struct Store {
    std::list<std::vector<int>> ints;
    std::list<std::vector<double>> reals;
    std::list<std::vector<CgmString>> strings;
    std::list<std::vector<VdcValue>> vdcs;
    std::list<std::vector<SdrMember>> members;
    std::list<std::string> texts;
};

CgmString Str(const MFR_Value &v) { return CgmString{static_cast<int>(v.length), v.text ? v.text : ""}; }

VdcValue Vdc(const MFR_Value &v, int which = 0) {
    VdcValue out{};
    if (v.i[1] == 1) out.real = v.r[which];
    else out.integer = which == 0 ? v.i[0] : v.i[2];
    return out;
}

VdcPoint Point(const MFR_Value &v) {
    VdcPoint p{};
    p.x = Vdc(v, 0);
    p.y = Vdc(v, 1);
    return p;
}

ColourValue Colour(const MFR_Value &v) {
    ColourValue c{};
    c.is_direct = v.kind == MFR_VALUE_COLOUR;
    c.c0 = v.i[0];
    c.c1 = v.i[1];
    c.c2 = v.i[2];
    return c;
}

// The members of a record whose members stand at `depth`, from values[k].
bool BuildMembers(const std::vector<MFR_Value> &values, size_t &k, int depth, Store &store,
                  std::vector<SdrMember> &out) {
    while (k < values.size() && values[k].kind == MFR_VALUE_MEMBER && values[k].depth == depth) {
        const MFR_Value &m = values[k++];
        SdrMember member{m.i[0], m.i[1], 0, nullptr};
        const int type = m.i[0];
        const int count = m.i[1];
        if (type == 1) {
            auto &nested = store.members.emplace_back();
            for (int n = 0; n < count; ++n) {
                if (k >= values.size() || values[k].kind != MFR_VALUE_SDR) return false;
                ++k;
                std::vector<SdrMember> inner;
                if (!BuildMembers(values, k, depth + 1, store, inner) || inner.size() != 1) return false;
                nested.push_back(inner[0]);
            }
            member.data = nested.data();
        } else if (type == 12) {
            auto &reals = store.reals.emplace_back();
            for (int n = 0; n < count && k < values.size(); ++n) reals.push_back(values[k++].r[0]);
            member.data = reals.data();
        } else if (type == 13 || type == 14) {
            auto &strings = store.strings.emplace_back();
            for (int n = 0; n < count && k < values.size(); ++n) {
                store.texts.emplace_back(values[k].text ? values[k].text : "", values[k].length);
                strings.push_back(CgmString{static_cast<int>(values[k].length), store.texts.back().data()});
                ++k;
            }
            member.data = strings.data();
        } else if (type == 16 || (type == 15 && k < values.size() && values[k].i[1] == 1)) {
            auto &vdcs = store.vdcs.emplace_back();
            for (int n = 0; n < count && k < values.size(); ++n) vdcs.push_back(Vdc(values[k++]));
            member.data = vdcs.data();
        } else {
            auto &ints = store.ints.emplace_back();
            for (int n = 0; n < count && k < values.size(); ++n) {
                const MFR_Value &v = values[k++];
                if (type == 3)
                    for (int c = 0; c < 3; ++c) ints.push_back(v.i[c]);
                else
                    ints.push_back(v.i[0]);
            }
            member.data = ints.data();
        }
        out.push_back(member);
    }
    return true;
}

// The record that starts at values[k] (an MFR_VALUE_SDR).
bool BuildRecord(const std::vector<MFR_Value> &values, size_t &k, Store &store, std::vector<SdrMember> &out) {
    if (k >= values.size() || values[k].kind != MFR_VALUE_SDR) return false;
    const int depth = values[k].depth;
    ++k;
    return BuildMembers(values, k, depth, store, out);
}

// Run-length rows (binary cell representation mode 0) of the packed rows the
// reader hands over: the longest runs a count of `count_bits` holds, the
// fields bit-packed, each row padded with zero bits to 16. A file whose rows
// were written that way comes back byte for byte.
std::string RunLengthRows(const MFR_Value &cells, int components, int count_bits) {
    const unsigned long long nx = static_cast<unsigned long long>(cells.i[0] > 0 ? cells.i[0] : 0);
    const unsigned long long ny = static_cast<unsigned long long>(cells.i[1] > 0 ? cells.i[1] : 0);
    const int bits = cells.i[2];
    const unsigned long long cell = static_cast<unsigned long long>(bits) * static_cast<unsigned long long>(components);
    const unsigned long long row_bytes = (nx * cell + 15) / 16 * 2;
    const unsigned long long longest = (1ull << (count_bits - 1)) - 1;
    std::string out;
    unsigned long long at = 0;  // bits written
    auto put = [&](unsigned long long value, int n) {
        for (int b = n - 1; b >= 0; --b, ++at) {
            if (at % 8 == 0) out += '\0';
            if (value >> b & 1) out.back() = static_cast<char>(out.back() | 1 << (7 - at % 8));
        }
    };
    const unsigned char *data = reinterpret_cast<const unsigned char *>(cells.text);
    for (unsigned long long y = 0; y < ny && data && (y + 1) * row_bytes <= cells.length; ++y) {
        const unsigned char *row = data + y * row_bytes;
        auto same = [&](unsigned long long a, unsigned long long b) {
            for (int k = 0; k < components; ++k)
                if (CellField(row, a * cell + static_cast<unsigned long long>(k * bits), bits) !=
                    CellField(row, b * cell + static_cast<unsigned long long>(k * bits), bits))
                    return false;
            return true;
        };
        for (unsigned long long x = 0; x < nx;) {
            unsigned long long run = 1;
            while (x + run < nx && run < longest && same(x, x + run)) ++run;
            put(run, count_bits);
            for (int k = 0; k < components; ++k)
                put(CellField(row, x * cell + static_cast<unsigned long long>(k * bits), bits), bits);
            x += run;
        }
        put(0, static_cast<int>((16 - at % 16) % 16));
    }
    return out;
}

// The packed rows of `cells` with each value widened to 8 bits.
std::string WidenedRows(const MFR_Value &cells, int components) {
    const unsigned long long per_row = static_cast<unsigned long long>(cells.i[0] > 0 ? cells.i[0] : 0) *
                                       static_cast<unsigned long long>(components);
    const unsigned long long ny = static_cast<unsigned long long>(cells.i[1] > 0 ? cells.i[1] : 0);
    const int bits = cells.i[2];
    const unsigned long long row_bytes = (per_row * static_cast<unsigned long long>(bits) + 15) / 16 * 2;
    const unsigned long long wide_bytes = (per_row + 1) / 2 * 2;
    const unsigned char *data = reinterpret_cast<const unsigned char *>(cells.text);
    std::string out;
    for (unsigned long long y = 0; y < ny && data && (y + 1) * row_bytes <= cells.length; ++y) {
        for (unsigned long long k = 0; k < per_row; ++k)
            out += static_cast<char>(CellField(data + y * row_bytes, k * static_cast<unsigned long long>(bits), bits));
        out.resize((y + 1) * wide_bytes, '\0');
    }
    return out;
}

// Bits of a precision in binary, as the clear text states them: the
// largest value (32 bits: -1).
int LargestOfBits(int bits) { return bits >= 32 ? -1 : bits > 0 ? static_cast<int>((1u << bits) - 1) : bits; }
int BitsOfLargest(int largest) {
    const unsigned u = static_cast<unsigned>(largest);
    return u == 0xFFu ? 8 : u == 0xFFFFu ? 16 : u == 0xFFFFFFu ? 24 : u == 0xFFFFFFFFu ? 32 : 0;
}
int BitsOfRange(long long lo, long long hi) {
    for (int n = 8; n <= 32; n += 8)
        if (lo >= -(1ll << (n - 1)) && hi <= (1ll << (n - 1)) - 1) return n;
    return 32;
}

// The clear-text statement of each binary real form: its range and the
// digits after the point that hold its values.
struct RealForm {
    int form, whole, fraction;
    double smallest, largest;
    int digits;
};
constexpr RealForm kRealForms[] = {
    {1, 16, 16, -32768.0, 32767.0, 4},
    {1, 32, 32, -2147483648.0, 2147483647.0, 9},
    {0, 9, 23, -1.0e9, 1.0e9, 6},
    {0, 12, 52, -1.0e15, 1.0e15, 15},
};

// The element binary has for a clear-text incremental form (ISO/IEC 8632-4:
// the first point absolute, each further one a displacement from the one
// before it); any other element is its own.
int AbsoluteForm(int element) {
    switch (element) {
        case MFW_EL_INCRLINE: return MFW_EL_LINE;
        case MFW_EL_INCRDISJTLINE: return MFW_EL_DISJTLINE;
        case MFW_EL_INCRMARKER: return MFW_EL_MARKER;
        case MFW_EL_INCRPOLYGON: return MFW_EL_POLYGON;
        case MFW_EL_INCRPOLYGONSET: return MFW_EL_POLYGONSET;
        default: return element;
    }
}

// Displacements into points, in place; `stride` points from one to the next.
void Accumulate(VdcPoint *points, size_t count, size_t stride, bool real) {
    for (size_t k = 1; k < count; ++k) {
        VdcPoint &p = points[k * stride];
        const VdcPoint &before = points[(k - 1) * stride];
        if (real) {
            p.x.real += before.x.real;
            p.y.real += before.y.real;
        } else {
            p.x.integer = static_cast<int>(static_cast<unsigned>(p.x.integer) + static_cast<unsigned>(before.x.integer));
            p.y.integer = static_cast<int>(static_cast<unsigned>(p.y.integer) + static_cast<unsigned>(before.y.integer));
        }
    }
}

void AccumulateVertices(std::vector<PolySetVertex> &vertices, bool real) {
    std::vector<VdcPoint> points;
    for (const PolySetVertex &vertex : vertices) points.push_back(vertex.point);
    Accumulate(points.data(), points.size(), 1, real);
    for (size_t k = 0; k < vertices.size(); ++k) vertices[k].point = points[k];
}

}  // namespace

int Convert(const std::string &in, const std::string &out, int encoding, std::string &errors) {
    MFR_Reader *reader = MFR_Open(in.c_str(), nullptr);
    if (!reader) {
        errors += in + ": cannot be read\n";
        return 2;
    }
    FILE *file = std::fopen(out.c_str(), "wb");
    if (!file) {
        errors += out + ": cannot be created\n";
        MFR_Close(reader);
        return 2;
    }
    MFW_Initialize(nullptr, nullptr);
    int status = ConvertElements(reader, file, encoding, in, errors);
    MFW_Terminate();
    MFR_Close(reader);
    if (std::fclose(file) != 0 && status < 2) {
        errors += out + ": the write failed\n";
        status = 2;
    }
    return status;
}

int ConvertElements(MFR_Reader *reader, FILE *out, int encoding, const std::string &in, std::string &errors) {
    const int handle = MFW_CreateRemoteCgmFile(out, encoding);
    if (handle < 0 || MFW_SetActiveHandle(handle)) {
        errors += in + ": no metafile can be opened for the output\n";
        return 2;
    }
    const bool to_binary = encoding == MFW_ENCODING_BINARY;
    int status = 0;
    bool in_defaults = false, binary_defaults = false;
    int colour_mode = 0, colour_model = 1, integer_bits = 16;  // as the output states them
    MFR_Element e;
    std::vector<MFR_Value> v;
    auto fail = [&](const MFR_Element &el, const std::string &why) {
        status = 1;
        char place[64];
        if (el.line) std::snprintf(place, sizeof place, "line %d", el.line);
        else std::snprintf(place, sizeof place, "offset %llu", el.offset);
        errors += in + ": " + el.keyword + " at " + place + ": " + why + "\n";
    };
    while (MFR_Next(reader, &e) == 1) {
        v.assign(static_cast<size_t>(e.value_count), MFR_Value{});
        for (int k = 0; k < e.value_count; ++k) MFR_GetValue(reader, k, &v[static_cast<size_t>(k)]);
        if (binary_defaults && e.depth == 0) {
            MFW_EndMFDefaults();
            binary_defaults = in_defaults = false;
        }
        if (e.element < 0) {
            fail(e, "an unknown element is not written");
            continue;
        }
        const int x = e.element;
        int r = 0;
        Store store;
        auto ints = [&](size_t k) { return k < v.size() ? v[k].i[0] : 0; };
        switch (x) {
            case MFW_EL_BEGMFDEFAULTS:
                r = MFW_BeginMFDefaults();
                in_defaults = true;
                binary_defaults = MFR_Encoding(reader) == MFR_ENCODING_BINARY;
                break;
            case MFW_EL_ENDMFDEFAULTS:
                r = MFW_EndMFDefaults();
                in_defaults = false;
                break;
            case MFW_EL_NOOP:
                r = MFW_NoOp(v.empty() ? 0 : static_cast<int>(v[0].length));
                break;
            case MFW_EL_BEGMF: case MFW_EL_BEGPIC: case MFW_EL_MFDESC: {
                CgmString s = v.empty() ? CgmString{0, ""} : Str(v[0]);
                r = MFW_String(x, &s);
                break;
            }
            case MFW_EL_FONTLIST: case MFW_EL_SYMBOLLIBLIST: {
                std::vector<CgmString> strings;
                for (const MFR_Value &s : v) strings.push_back(Str(s));
                StringListRecord list{static_cast<int>(strings.size()), strings.data()};
                r = MFW_StringList(x, &list);
                break;
            }
            case MFW_EL_COLRPREC: case MFW_EL_COLRINDEXPREC: {
                int value = ints(0);
                if (MFR_Encoding(reader) == MFR_ENCODING_BINARY && !to_binary) value = LargestOfBits(value);
                else if (MFR_Encoding(reader) != MFR_ENCODING_BINARY && to_binary) value = BitsOfLargest(value);
                r = MFW_Integer(x, value);
                break;
            }
            case MFW_EL_INTEGERPREC: case MFW_EL_VDCINTEGERPREC: case MFW_EL_INDEXPREC: case MFW_EL_NAMEPREC: {
                int first = ints(0), second = ints(1);
                if (MFR_Encoding(reader) == MFR_ENCODING_BINARY && !to_binary) {
                    const int bits = first;
                    first = bits >= 32 ? INT32_MIN : -(1 << (bits - 1));
                    second = bits >= 32 ? INT32_MAX : (1 << (bits - 1)) - 1;
                } else if (MFR_Encoding(reader) != MFR_ENCODING_BINARY && to_binary) {
                    first = BitsOfRange(first, second);
                    second = 0;
                }
                r = x == MFW_EL_INDEXPREC ? MFW_IndexPrec(first, second) : MFW_IntPrec(x, first, second);
                if (!r && x == MFW_EL_INTEGERPREC && to_binary) integer_bits = first;
                break;
            }
            case MFW_EL_REALPREC: case MFW_EL_VDCREALPREC: {
                if (v.size() < 3) break;
                if (MFR_Encoding(reader) == MFR_ENCODING_BINARY) {
                    const RealForm *form = nullptr;
                    for (const RealForm &f : kRealForms)
                        if (f.form == v[0].i[0] && f.whole == v[1].i[0] && f.fraction == v[2].i[0]) form = &f;
                    if (to_binary || !form)
                        r = MFW_RealPrecision(x, v[0].i[0], v[1].i[0], v[2].i[0]);
                    else
                        r = MFW_RealPrecision(x, form->smallest, form->largest, form->digits);
                } else {
                    const double lo = v[0].r[0], hi = v[1].r[0];
                    const int digits = v[2].i[0];
                    // A fixed form holds -2^(n-1) .. 2^(n-1) - 1 in its whole part.
                    auto holds = [&](double smallest, double largest) { return lo >= smallest && hi <= largest; };
                    // The statement of a form (kRealForms) is that form; any
                    // other range takes the first form that holds it.
                    const RealForm *stated = nullptr;
                    for (const RealForm &f : kRealForms)
                        if (f.smallest == lo && f.largest == hi && f.digits == digits) stated = &f;
                    if (!to_binary) r = MFW_RealPrecision(x, lo, hi, digits);
                    else if (stated) r = MFW_RealPrecision(x, stated->form, stated->whole, stated->fraction);
                    else if (digits <= 4 && holds(-32768.0, 32767.0)) r = MFW_RealPrecision(x, 1, 16, 16);
                    else if (digits <= 9 && holds(-2147483648.0, 2147483647.0)) r = MFW_RealPrecision(x, 1, 32, 32);
                    else if (digits <= 6) r = MFW_RealPrecision(x, 0, 9, 23);
                    else r = MFW_RealPrecision(x, 0, 12, 52);
                }
                break;
            }
            case MFW_EL_MFVERSION: case MFW_EL_MAXCOLRINDEX: case MFW_EL_LINEINDEX: case MFW_EL_LINETYPE:
            case MFW_EL_MARKERINDEX: case MFW_EL_MARKERTYPE: case MFW_EL_TEXTINDEX: case MFW_EL_TEXTFONTINDEX:
            case MFW_EL_CHARSETINDEX: case MFW_EL_ALTCHARSETINDEX: case MFW_EL_FILLINDEX: case MFW_EL_HATCHINDEX:
            case MFW_EL_PATINDEX: case MFW_EL_EDGEINDEX: case MFW_EL_EDGETYPE: case MFW_EL_COLRMODEL:
            case MFW_EL_BEGPROTREGION: case MFW_EL_LINEJOIN: case MFW_EL_LINETYPECONT: case MFW_EL_RESTRTEXTTYPE:
            case MFW_EL_EDGEJOIN: case MFW_EL_EDGETYPECONT: case MFW_EL_SYMBOLLIBINDEX: case MFW_EL_SYMBOLINDEX:
            case MFW_EL_BEGSEG: case MFW_EL_PICKID: case MFW_EL_SAVEPRIMCONT: case MFW_EL_RESPRIMCONT:
                r = MFW_Integer(x, ints(0));
                if (!r && x == MFW_EL_COLRMODEL) colour_model = ints(0);
                break;
            case MFW_EL_VDCTYPE: r = MFW_VdcType(ints(0)); break;
            case MFW_EL_COLRMODE:
                r = MFW_Mode(x, ints(0));
                if (!r) colour_mode = ints(0);
                break;
            case MFW_EL_LINEWIDTHMODE: case MFW_EL_MARKERSIZEMODE: case MFW_EL_EDGEWIDTHMODE:
                r = MFW_Mode(x, ints(0));
                break;
            case MFW_EL_SCALEMODE: r = MFW_ScaleMode(ints(0), v.size() > 1 ? v[1].r[0] : 0.0); break;
            case MFW_EL_CHARCODING: r = MFW_CharCodeAnnounce(ints(0)); break;
            case MFW_EL_CHARSETLIST: {
                std::vector<int> types;
                std::vector<CgmString> names;
                for (size_t k = 0; k + 1 < v.size(); k += 2) {
                    types.push_back(v[k].i[0]);
                    names.push_back(Str(v[k + 1]));
                }
                CharSetListRecord list{static_cast<int>(types.size()), types.data(), names.data()};
                r = MFW_CharSetList(&list);
                break;
            }
            case MFW_EL_MFELEMLIST: {
                std::vector<int> entries;
                for (const MFR_Value &item : v)
                    if (item.kind == MFR_VALUE_ELEMENT) entries.push_back(item.i[2]);
                ElementListRecord list{static_cast<int>(entries.size()), entries.data()};
                r = MFW_MFElementList(&list);
                break;
            }
            case MFW_EL_LINE: case MFW_EL_POLYGON: case MFW_EL_DISJTLINE: case MFW_EL_MARKER: case MFW_EL_INCRLINE:
            case MFW_EL_INCRPOLYGON: case MFW_EL_INCRDISJTLINE: case MFW_EL_INCRMARKER: {
                std::vector<VdcPoint> points;
                for (const MFR_Value &p : v) points.push_back(Point(p));
                const int target = to_binary ? AbsoluteForm(x) : x;
                if (target != x) Accumulate(points.data(), points.size(), 1, !v.empty() && v[0].i[1] == 1);
                PointListRecord list{static_cast<int>(points.size()), 0, points.data()};
                r = MFW_Poly(target, &list);
                break;
            }
            case MFW_EL_POLYGONSET: case MFW_EL_INCRPOLYGONSET: {
                std::vector<PolySetVertex> vertices;
                for (size_t k = 0; k + 1 < v.size(); k += 2) vertices.push_back(PolySetVertex{Point(v[k]), v[k + 1].i[0]});
                const int target = to_binary ? AbsoluteForm(x) : x;
                if (target != x && !vertices.empty())
                    AccumulateVertices(vertices, v[0].i[1] == 1);
                PolySetRecord set{static_cast<int>(vertices.size()), 0, vertices.data()};
                r = MFW_PolySet(target, &set);
                break;
            }
            case MFW_EL_POLYBEZIER: {
                std::vector<VdcPoint> points;
                for (size_t k = 1; k < v.size(); ++k) points.push_back(Point(v[k]));
                PolyBezierRecord curve{ints(0), static_cast<int>(points.size()), points.data()};
                r = MFW_PolyBezier(&curve);
                break;
            }
            case MFW_EL_RECT: case MFW_EL_VDCEXT: case MFW_EL_CLIPRECT: case MFW_EL_MAXVDCEXT: {
                if (v.size() < 2) break;
                VdcPoint corners[2] = {Point(v[0]), Point(v[1])};
                r = MFW_Rect(x, corners);
                break;
            }
            case MFW_EL_CIRCLE: {
                if (v.size() < 2) break;
                CircleRecord c{Point(v[0]), Vdc(v[1])};
                r = MFW_Circle(&c);
                break;
            }
            case MFW_EL_ARC3PT: case MFW_EL_ELLIPSE: {
                if (v.size() < 3) break;
                VdcPoint p[3] = {Point(v[0]), Point(v[1]), Point(v[2])};
                r = x == MFW_EL_ARC3PT ? MFW_Arc3Pt(p) : MFW_Ellipse(p);
                break;
            }
            case MFW_EL_ARC3PTCLOSE: {
                if (v.size() < 4) break;
                Arc3PtCloseRecord a{Point(v[0]), Point(v[1]), Point(v[2]), v[3].i[0]};
                r = MFW_Arc3PtClose(&a);
                break;
            }
            case MFW_EL_ARCCTR: case MFW_EL_ARCCTRCLOSE: {
                if (v.size() < 6) break;
                VdcPoint start{Vdc(v[1]), Vdc(v[2])}, end{Vdc(v[3]), Vdc(v[4])};
                if (x == MFW_EL_ARCCTR) {
                    ArcCenterRecord a{Point(v[0]), start, end, Vdc(v[5])};
                    r = MFW_ArcCenter(&a);
                } else {
                    ArcCenterCloseRecord a{Point(v[0]), start, end, Vdc(v[5]), ints(6)};
                    r = MFW_ArcCenterClose(&a);
                }
                break;
            }
            case MFW_EL_ELLIPARC: case MFW_EL_ELLIPARCCLOSE: {
                if (v.size() < 7) break;
                VdcPoint p[5] = {Point(v[0]), Point(v[1]), Point(v[2]), VdcPoint{Vdc(v[3]), Vdc(v[4])},
                                 VdcPoint{Vdc(v[5]), Vdc(v[6])}};
                if (x == MFW_EL_ELLIPARC) {
                    r = MFW_EllipticalArc(p);
                } else {
                    EllipticalArcCloseRecord a{p[0], p[1], p[2], p[3], p[4], ints(7)};
                    r = MFW_EllipticalArcClose(&a);
                }
                break;
            }
            case MFW_EL_TEXT: {
                if (v.size() < 3) break;
                TextRecord t{Point(v[0]), v[1].i[0], Str(v[2])};
                r = MFW_Text(&t);
                break;
            }
            case MFW_EL_APNDTEXT: {
                if (v.size() < 2) break;
                AppendTextRecord t{v[0].i[0], Str(v[1])};
                r = MFW_AppendText(&t);
                break;
            }
            case MFW_EL_RESTRTEXT: {
                if (v.size() < 5) break;
                RestrictedTextRecord t{Vdc(v[0]), Vdc(v[1]), Point(v[2]), v[3].i[0], Str(v[4])};
                r = MFW_RestrictedText(&t);
                break;
            }
            case MFW_EL_GDP: {
                std::vector<VdcPoint> points;
                const size_t first = MFR_Encoding(reader) == MFR_ENCODING_BINARY ? 2 : 1;
                for (size_t k = first; k + 1 < v.size(); ++k) points.push_back(Point(v[k]));
                GdpRecord g{ints(0), static_cast<int>(points.size()), points.data(), v.empty() ? CgmString{0, ""} : Str(v.back())};
                r = MFW_Gdp(&g);
                break;
            }
            case MFW_EL_LINECOLR: case MFW_EL_MARKERCOLR: case MFW_EL_TEXTCOLR: case MFW_EL_FILLCOLR:
            case MFW_EL_EDGECOLR: case MFW_EL_AUXCOLR: case MFW_EL_SYMBOLCOLR: case MFW_EL_BACKCOLR: {
                if (v.empty()) break;
                ColourValue c = Colour(v[0]);
                r = MFW_Color(x, &c);
                break;
            }
            case MFW_EL_COLRVALUEEXT: {
                if (v.size() < 2) break;
                RgbValue lo{v[0].i[0], v[0].i[1], v[0].i[2]}, hi{v[1].i[0], v[1].i[1], v[1].i[2]};
                r = MFW_ColorExtent(&lo, &hi);
                break;
            }
            case MFW_EL_COLRTABLE: {
                std::vector<RgbValue> colours;
                for (size_t k = 1; k < v.size(); ++k) colours.push_back(RgbValue{v[k].i[0], v[k].i[1], v[k].i[2]});
                ColorTableRecord t{ints(0), static_cast<int>(colours.size()), colours.data()};
                r = MFW_ColorTable(&t);
                break;
            }
            case MFW_EL_LINEWIDTH: case MFW_EL_MARKERSIZE: case MFW_EL_EDGEWIDTH: {
                if (v.empty()) break;
                WidthRecord w{};
                if (v[0].kind == MFR_VALUE_REAL) w.width.real = v[0].r[0];
                else w.width = Vdc(v[0]);
                r = MFW_Width(x, &w);
                break;
            }
            case MFW_EL_CHAREXPAN: case MFW_EL_CHARSPACE: case MFW_EL_MITRELIMIT: case MFW_EL_LINETYPEINITOFFSET:
            case MFW_EL_EDGETYPEINITOFFSET:
                r = MFW_Real(x, v.empty() ? 0.0 : v[0].r[0]);
                break;
            case MFW_EL_CLIP: case MFW_EL_TRANSPARENCY: case MFW_EL_EDGEVIS: r = MFW_OffOn(x, ints(0)); break;
            case MFW_EL_CHARORI: case MFW_EL_SYMBOLORI: {
                if (v.size() < 4) break;
                VdcPoint vectors[2] = {VdcPoint{Vdc(v[0]), Vdc(v[1])}, VdcPoint{Vdc(v[2]), Vdc(v[3])}};
                r = MFW_Orient(x, vectors);
                break;
            }
            case MFW_EL_INTSTYLE: r = MFW_InteriorStyle(ints(0)); break;
            case MFW_EL_TEXTPATH: r = MFW_TextPath(ints(0)); break;
            case MFW_EL_TEXTPREC: r = MFW_TextPrec(ints(0)); break;
            case MFW_EL_TEXTALIGN: {
                if (v.size() < 4) break;
                TextAlignRecord a{v[0].i[0], v[1].i[0], v[2].r[0], v[3].r[0]};
                r = MFW_TextAlign(&a);
                break;
            }
            case MFW_EL_CHARHEIGHT: {
                if (v.empty()) break;
                VdcValue h = Vdc(v[0]);
                r = MFW_CharHeight(&h);
                break;
            }
            case MFW_EL_FILLREFPT: {
                if (v.empty()) break;
                VdcPoint p = Point(v[0]);
                r = MFW_FillRefPoint(&p);
                break;
            }
            case MFW_EL_ASF: {
                std::vector<int> types, values;
                for (size_t k = 0; k + 1 < v.size(); k += 2) {
                    const int type = v[k].i[0];
                    types.push_back(type >= 506 ? type - 506 + 18 : type);
                    values.push_back(v[k + 1].i[0]);
                }
                AsfListRecord list{static_cast<int>(types.size()), types.data(), values.data()};
                r = MFW_AsfList(&list);
                break;
            }
            case MFW_EL_TRANSPCELLCOLR: {
                if (v.size() < 2) break;
                TransparentCellColorRecord t{v[0].i[0], Colour(v[1])};
                r = MFW_TransparentCellColor(&t);
                break;
            }
            case MFW_EL_CELLARRAY: case MFW_EL_PATTABLE: {
                const bool cells = x == MFW_EL_CELLARRAY;
                const MFR_Value &data = v.back();
                if (v.empty() || data.kind != MFR_VALUE_CELLS) break;
                const bool binary_in = MFR_Encoding(reader) == MFR_ENCODING_BINARY;
                const size_t p = cells ? 3 : 1;  // nx, ny, precision follow
                int precision = v[p + 2].i[0];
                if (!binary_in) precision = precision == 1 ? 1 : BitsOfLargest(precision);
                // Run-length rows come expanded from the reader: clear text
                // takes them as the cells, binary as run-length rows again.
                // Clear text has no cells of 2 or 4 bits: they go as 8-bit
                // values, each the same number.
                const bool run_length = data.count == 1;
                const int mode = run_length ? 0 : 1;
                const int components = data.i[3] ? (colour_model == 4 ? 4 : 3) : 1;
                std::string own;
                bool owned = false;
                if (run_length && to_binary) {
                    own = RunLengthRows(data, components, integer_bits);
                    owned = true;
                } else if (!to_binary && (data.i[2] == 2 || data.i[2] == 4)) {
                    own = WidenedRows(data, components);
                    owned = true;
                    precision = 8;
                }
                const unsigned char *bytes =
                    reinterpret_cast<const unsigned char *>(owned ? own.data() : data.text ? data.text : "");
                const int length = static_cast<int>(owned ? own.size() : data.length);
                if (cells) {
                    CellArrayRecord c{colour_mode, Point(v[0]), Point(v[1]), Point(v[2]), v[3].i[0], v[4].i[0],
                                      precision, mode, length, bytes, 1};
                    r = MFW_CellArray(&c);
                } else {
                    PatternTableRecord t{colour_mode, v[0].i[0], v[1].i[0], v[2].i[0], precision, length, bytes};
                    r = MFW_PatternTable(&t);
                }
                break;
            }
            case MFW_EL_BEGTILEARRAY: {
                if (v.size() < 13) break;
                BeginTileArrayRecord t{0.0,      Point(v[0]), v[1].i[0], v[2].i[0], v[3].i[0], v[4].i[0], v[5].i[0],
                                       v[6].i[0], v[7].r[0],  v[8].r[0], v[9].i[0], v[10].i[0], v[11].i[0], v[12].i[0]};
                r = MFW_BeginTileArray(&t);
                break;
            }
            case MFW_EL_BITONALTILE: case MFW_EL_TILE: {
                const size_t at = x == MFW_EL_TILE ? 3 : 4;
                size_t k = at;
                std::vector<SdrMember> members;
                if (!BuildRecord(v, k, store, members) || members.size() != 1) {
                    fail(e, "compression parameters of other than one member are not converted");
                    break;
                }
                const MFR_Value *data = k < v.size() ? &v[k] : nullptr;
                const unsigned char *bytes = data && data->text ? reinterpret_cast<const unsigned char *>(data->text) : nullptr;
                const int count = data ? static_cast<int>(data->length) : 0;
                if (x == MFW_EL_TILE) {
                    TileRecord t{0, ints(0), ints(1), v[2].i[0], members.data(), count, bytes};
                    if (MFR_Encoding(reader) != MFR_ENCODING_BINARY) t.precision = BitsOfLargest(t.precision);
                    r = MFW_Tile(&t);
                } else {
                    BitonalTileRecord t{v[2].kind == MFR_VALUE_COLOUR, ints(0), ints(1), Colour(v[2]), Colour(v[3]),
                                        members.data(), count, bytes};
                    r = MFW_BitonalTile(&t);
                }
                break;
            }
            case MFW_EL_BEGAPS: {
                if (v.size() < 3) break;
                BeginStructureRecord s{Str(v[0]), Str(v[1]), v[2].i[0]};
                r = MFW_BeginStructure(&s);
                break;
            }
            case MFW_EL_APSATTR: {
                size_t k = 1;
                std::vector<SdrMember> members;
                if (!BuildRecord(v, k, store, members)) {
                    fail(e, "a record that does not read back as members");
                    break;
                }
                StructureAttributeRecord a{v.empty() ? CgmString{0, ""} : Str(v[0]), static_cast<int>(members.size()),
                                           members.data()};
                r = MFW_StructureAttribute(&a);
                break;
            }
            case MFW_EL_ESCAPE: case MFW_EL_APPLDATA: {
                if (v.size() < 2) break;
                EscApplRecord a{v[0].i[0], Str(v[1])};
                r = MFW_EscAppl(x, &a);
                break;
            }
            case MFW_EL_MESSAGE: {
                if (v.size() < 2) break;
                MessageRecord m{v[0].i[0], Str(v[1])};
                r = MFW_Message(&m);
                break;
            }
            case MFW_EL_ENDMF: case MFW_EL_BEGPICBODY: case MFW_EL_ENDPIC: case MFW_EL_ENDSEG:
            case MFW_EL_BEGFIGURE: case MFW_EL_ENDFIGURE: case MFW_EL_ENDPROTREGION: case MFW_EL_BEGCOMPOLINE:
            case MFW_EL_ENDCOMPOLINE: case MFW_EL_BEGCOMPOTEXTPATH: case MFW_EL_ENDCOMPOTEXTPATH:
            case MFW_EL_ENDTILEARRAY: case MFW_EL_BEGAPSBODY: case MFW_EL_ENDAPS: case MFW_EL_NEWREGION:
            case MFW_EL_CONNEDGE:
                r = MFW_Term(x);
                break;
            default:
                fail(e, "the writer has no call for this element");
                break;
        }
        if (r) fail(e, "the writer refused it: error " + std::to_string(MFW_GetLastError()));
        (void)in_defaults;
    }
    if (binary_defaults) MFW_EndMFDefaults();
    MFR_Fault f;
    for (int k = 0; MFR_GetFault(reader, k, &f); ++k)
        if (f.severity == MFR_ERROR) {
            errors += in + ": " + MFR_FaultName(f.code) + ": " + f.message + "\n";
            status = status ? status : 1;
        }
    if (MFW_CloseCgmFile(handle)) {
        errors += in + ": the converted metafile could not be written\n";
        status = 2;
    }
    return status;
}

}  // namespace cgmtool
