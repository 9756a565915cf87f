// The writer-side gate (gate.h): each call of cgmwriter.h becomes the element
// the reader would decode from its bytes, with the values the rules read.
#include "reader/gate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cgmwriter.h"

namespace mfr {

Gate::Gate(int profiles, int32_t encoding)
    : profiles_(profiles | MFR_PROFILE_ANY),
      encoding_(encoding),
      checker_(profiles, encoding, [this](int rule, const Element *, const std::string &message) {
          found_.push_back(Found{rule, message});
      }) {}

bool Gate::Allow(const char *rule) {
    const int r = rules::RuleOf(rule);
    if (r < 0 || rules::kRules[r].severity != MFR_WARNING || !(rules::kRules[r].profiles & profiles_)) return false;
    allowed_.insert(r);
    return true;
}

void Gate::Fill(const Found &f, Fault &refusal) {
    refusal = Fault{};
    refusal.code = MFR_FAULT_PROFILE;
    refusal.severity = rules::kRules[f.rule].severity;
    refusal.rule = rules::kRules[f.rule].id;
    refusal.message = f.message;
}

bool Gate::Refuses(const Found &f) const {
    return rules::kRules[f.rule].severity == MFR_ERROR || !allowed_.count(f.rule);
}

namespace {

// Builds the values of one element, as the reader decodes them.
struct Values {
    Element &e;
    const State &st;

    Value &Add(int32_t kind) {
        e.values.emplace_back();
        Value &v = e.values.back();
        v.kind = kind;
        return v;
    }
    void Int(int32_t i, int32_t depth = 0) {
        Value &v = Add(MFR_VALUE_INT);
        v.i[0] = i;
        v.r[0] = i;
        v.depth = depth;
    }
    void Real(double r) {
        Value &v = Add(MFR_VALUE_REAL);
        v.r[0] = r;
        v.i[0] = std::isfinite(r) && std::fabs(r) < 2e9 ? static_cast<int32_t>(r) : 0;
    }
    void Text(Value &v, const char *text, size_t n) {
        v.text_offset = static_cast<uint32_t>(e.text.size());
        v.text_length = static_cast<uint32_t>(n);
        if (n) e.text.append(text, n);
    }
    void Enum(int32_t i) {
        Value &v = Add(MFR_VALUE_ENUM);
        v.i[0] = i;
        const std::string k = std::to_string(i);
        Text(v, k.data(), k.size());
    }
    void String(const CgmString *s, int32_t depth = 0) {
        Value &v = Add(MFR_VALUE_STRING);
        v.depth = depth;
        if (s && s->text && s->length > 0) Text(v, s->text, static_cast<size_t>(s->length));
    }
    void Vdc(const VdcValue &x, int32_t depth = 0) {
        Value &v = Add(MFR_VALUE_VDC);
        v.depth = depth;
        if (st.vdc_type == 1) {
            v.i[1] = 1;
            v.r[0] = x.real;
        } else {
            v.i[0] = x.integer;
        }
    }
    void Point(const VdcPoint &p) {
        Value &v = Add(MFR_VALUE_POINT);
        if (st.vdc_type == 1) {
            v.i[1] = 1;
            v.r[0] = p.x.real;
            v.r[1] = p.y.real;
        } else {
            v.i[0] = p.x.integer;
            v.i[2] = p.y.integer;
        }
    }
    // The two corners of the box around points (what the clip rule reads of
    // a run of points); nothing for none.
    template <class Get>
    void Box(int64_t count, Get point) {
        if (count <= 0) return;
        VdcPoint lo = point(0), hi = lo;
        for (int64_t k = 1; k < count; ++k) {
            const VdcPoint &p = point(k);
            if (st.vdc_type == 1) {
                lo.x.real = std::min(lo.x.real, p.x.real), lo.y.real = std::min(lo.y.real, p.y.real);
                hi.x.real = std::max(hi.x.real, p.x.real), hi.y.real = std::max(hi.y.real, p.y.real);
            } else {
                lo.x.integer = std::min(lo.x.integer, p.x.integer), lo.y.integer = std::min(lo.y.integer, p.y.integer);
                hi.x.integer = std::max(hi.x.integer, p.x.integer), hi.y.integer = std::max(hi.y.integer, p.y.integer);
            }
        }
        Point(lo);
        Point(hi);
    }
    void Colour(const ColourValue &c) {
        if (c.is_direct) {
            Value &v = Add(MFR_VALUE_COLOUR);
            v.count = 3;
            v.i[0] = c.c0;
            v.i[1] = c.c1;
            v.i[2] = c.c2;
        } else {
            Add(MFR_VALUE_COLOUR_INDEX).i[0] = c.c0;
        }
    }
    // A structured data record's members: the forms the structure rules read
    // (indices and integers, strings, VDCs); the others by type and count.
    void Record(const SdrMember *m, int count, int32_t depth, int nesting) {
        Value &r = Add(MFR_VALUE_SDR);
        r.depth = depth;
        r.count = count;
        for (int k = 0; m && k < count; ++k) {
            Value &mv = Add(MFR_VALUE_MEMBER);
            mv.depth = depth;
            mv.i[0] = m[k].data_type;
            mv.i[1] = m[k].count;
            mv.count = m[k].count;
            if (!m[k].data || m[k].count <= 0) continue;
            switch (m[k].data_type) {
                case 1:
                    if (nesting < 32)
                        for (int n = 0; n < m[k].count; ++n)
                            Record(static_cast<const SdrMember *>(m[k].data) + n, 1, depth + 1, nesting + 1);
                    break;
                case 4: case 5: case 6: case 8: case 9: case 10: case 11:
                    for (int n = 0; n < m[k].count; ++n) Int(static_cast<const int *>(m[k].data)[n], depth + 1);
                    break;
                case 13: case 14:
                    for (int n = 0; n < m[k].count; ++n) String(static_cast<const CgmString *>(m[k].data) + n, depth + 1);
                    break;
                case 16:
                    for (int n = 0; n < m[k].count; ++n) Vdc(static_cast<const VdcValue *>(m[k].data)[n], depth + 1);
                    break;
                default: break;
            }
        }
    }
};

// Binary parameter bytes of a run of points (for the partitioning rule).
uint64_t PointBytes(const State &st, int64_t points) {
    const int64_t each = st.vdc_type == 1 ? (st.vdc_real_code == 0 || st.vdc_real_code == 2 ? 4 : 8)
                                          : st.vdc_integer_bytes;
    return points > 0 ? static_cast<uint64_t>(points) * 2u * static_cast<uint64_t>(each) : 0;
}

uint64_t StringBytes(const CgmString &s) {
    const uint64_t n = s.length > 0 ? static_cast<uint64_t>(s.length) : 0;
    return n < 255 ? 1 + n : 3 + n;
}

}  // namespace

bool Gate::Build(const MFR_Call &c) {
    element_ = Element{};
    Element &e = element_;
    Values add{e, state_};
    const std::string f = c.function ? c.function : "";
    const void *p0 = c.pointers[0], *p1 = c.pointers[1];
    int32_t element = -1;
    uint64_t bytes = 0;
    auto cast = [](const void *p, auto *type) { return static_cast<decltype(type)>(p); };
    // Boxes of runs of points only where a rule reads them: LibreOffice's clipping.
    const bool boxes = (profiles_ & MFR_PROFILE_LIBREOFFICE) != 0;
    if (f == "MFW_Term" || f == "MFW_Poly" || f == "MFW_PolySet" || f == "MFW_Rect" || f == "MFW_Orient" ||
        f == "MFW_Color" || f == "MFW_Width" || f == "MFW_Real" || f == "MFW_OffOn" || f == "MFW_Mode" ||
        f == "MFW_String" || f == "MFW_StringList" || f == "MFW_Integer" || f == "MFW_IntPrec" ||
        f == "MFW_RealPrecision" || f == "MFW_EscAppl")
        element = c.ints[0];
    if (f == "MFW_Term") {
    } else if (f == "MFW_String") {
        add.String(cast(p1, (const CgmString *)nullptr));
    } else if (f == "MFW_StringList") {
        const auto *r = cast(p1, (const StringListRecord *)nullptr);
        for (int k = 0; r && r->strings && k < r->count; ++k) add.String(r->strings + k);
    } else if (f == "MFW_Integer") {
        add.Int(c.ints[1]);
    } else if (f == "MFW_IntPrec") {
        add.Int(c.ints[1]);
        add.Int(c.ints[2]);
    } else if (f == "MFW_IndexPrec") {
        element = MFW_EL_INDEXPREC;
        add.Int(c.ints[0]);
        add.Int(c.ints[1]);
    } else if (f == "MFW_RealPrecision") {
        add.Real(c.reals[1]);
        add.Real(c.reals[2]);
        add.Int(c.ints[3]);
    } else if (f == "MFW_VdcType") {
        element = MFW_EL_VDCTYPE;
        add.Enum(c.ints[0]);
    } else if (f == "MFW_Mode" || f == "MFW_OffOn") {
        add.Enum(c.ints[1]);
    } else if (f == "MFW_ScaleMode") {
        element = MFW_EL_SCALEMODE;
        add.Enum(c.ints[0]);
        add.Real(c.reals[1]);
    } else if (f == "MFW_CharCodeAnnounce") {
        element = MFW_EL_CHARCODING;
        add.Enum(c.ints[0]);
    } else if (f == "MFW_CharSetList") {
        element = MFW_EL_CHARSETLIST;
        const auto *r = cast(p0, (const CharSetListRecord *)nullptr);
        for (int k = 0; r && r->types && r->names && k < r->count; ++k) {
            add.Enum(r->types[k]);
            add.String(r->names + k);
        }
    } else if (f == "MFW_MFElementList") {
        element = MFW_EL_MFELEMLIST;
        const auto *r = cast(p0, (const ElementListRecord *)nullptr);
        add.Int(r ? r->count : 0);
        for (int k = 0; r && r->elements && k < r->count; ++k) {
            Value &v = add.Add(MFR_VALUE_ELEMENT);
            const int32_t x = r->elements[k];
            const bool known = x >= 0 && x < mfw::kElementCount;
            v.i[0] = known ? mfw::ElementTable[x].element_class : 0;
            v.i[1] = known ? mfw::ElementTable[x].id : 0;
            v.i[2] = known ? x : -1;
        }
    } else if (f == "MFW_BeginMFDefaults") {
        element = MFW_EL_BEGMFDEFAULTS;
    } else if (f == "MFW_EndMFDefaults") {
        // The binary replacement is one element, written at its start.
        element = encoding_ == MFR_ENCODING_CLEARTEXT ? MFW_EL_ENDMFDEFAULTS : -2;
    } else if (f == "MFW_Poly") {
        const auto *r = cast(p1, (const PointListRecord *)nullptr);
        bytes = r ? PointBytes(state_, r->count) : 0;
        if (r && r->points && boxes) add.Box(r->count, [r](int64_t k) -> const VdcPoint & { return r->points[k]; });
    } else if (f == "MFW_PolySet") {
        const auto *r = cast(p1, (const PolySetRecord *)nullptr);
        bytes = r ? PointBytes(state_, r->count) + 2u * static_cast<uint64_t>(r->count > 0 ? r->count : 0) : 0;
        if (r && r->vertices && boxes)
            add.Box(r->count, [r](int64_t k) -> const VdcPoint & { return r->vertices[k].point; });
    } else if (f == "MFW_PolyBezier") {
        element = MFW_EL_POLYBEZIER;
        const auto *r = cast(p0, (const PolyBezierRecord *)nullptr);
        bytes = r ? 2 + PointBytes(state_, r->count) : 0;
        if (r && r->points && boxes) add.Box(r->count, [r](int64_t k) -> const VdcPoint & { return r->points[k]; });
    } else if (f == "MFW_Rect") {
        const auto *p = cast(p1, (const VdcPoint *)nullptr);
        if (p) {
            add.Point(p[0]);
            add.Point(p[1]);
        }
    } else if (f == "MFW_Orient") {
        const auto *p = cast(p1, (const VdcPoint *)nullptr);
        if (p) {
            add.Vdc(p[0].x);
            add.Vdc(p[0].y);
            add.Vdc(p[1].x);
            add.Vdc(p[1].y);
        }
    } else if (f == "MFW_Circle") {
        element = MFW_EL_CIRCLE;
        if (const auto *r = cast(p0, (const CircleRecord *)nullptr)) {
            add.Point(r->centre);
            add.Vdc(r->radius);
        }
    } else if (f == "MFW_Arc3Pt") {
        element = MFW_EL_ARC3PT;
    } else if (f == "MFW_Arc3PtClose") {
        element = MFW_EL_ARC3PTCLOSE;
    } else if (f == "MFW_ArcCenter") {
        element = MFW_EL_ARCCTR;
    } else if (f == "MFW_ArcCenterClose") {
        element = MFW_EL_ARCCTRCLOSE;
    } else if (f == "MFW_Ellipse" || f == "MFW_EllipticalArc") {
        // The centre and the ends of the two conjugate diameters.
        element = f == "MFW_Ellipse" ? MFW_EL_ELLIPSE : MFW_EL_ELLIPARC;
        if (const auto *p = cast(p0, (const VdcPoint *)nullptr))
            for (int k = 0; k < 3; ++k) add.Point(p[k]);
    } else if (f == "MFW_EllipticalArcClose") {
        element = MFW_EL_ELLIPARCCLOSE;
        if (const auto *r = cast(p0, (const EllipticalArcCloseRecord *)nullptr)) {
            add.Point(r->centre);
            add.Point(r->first_cdp);
            add.Point(r->second_cdp);
        }
    } else if (f == "MFW_Text") {
        element = MFW_EL_TEXT;
        if (const auto *r = cast(p0, (const TextRecord *)nullptr)) {
            add.Point(r->position);
            add.Enum(r->final_flag);
            add.String(&r->text);
            bytes = PointBytes(state_, 1) + 2 + StringBytes(r->text);
        }
    } else if (f == "MFW_AppendText") {
        element = MFW_EL_APNDTEXT;
        if (const auto *r = cast(p0, (const AppendTextRecord *)nullptr)) {
            add.Enum(r->final_flag);
            add.String(&r->text);
        }
    } else if (f == "MFW_RestrictedText") {
        element = MFW_EL_RESTRTEXT;
        if (const auto *r = cast(p0, (const RestrictedTextRecord *)nullptr)) {
            add.Vdc(r->delta_width);
            add.Vdc(r->delta_height);
            add.Point(r->position);
            add.Enum(r->final_flag);
            add.String(&r->text);
        }
    } else if (f == "MFW_Gdp") {
        element = MFW_EL_GDP;
    } else if (f == "MFW_Color") {
        if (const auto *v = cast(p1, (const ColourValue *)nullptr)) {
            ColourValue colour = *v;
            if (element == MFW_EL_BACKCOLR) colour.is_direct = 1;  // always written direct
            add.Colour(colour);
        }
    } else if (f == "MFW_ColorExtent") {
        element = MFW_EL_COLRVALUEEXT;
    } else if (f == "MFW_ColorTable") {
        element = MFW_EL_COLRTABLE;
        if (const auto *r = cast(p0, (const ColorTableRecord *)nullptr)) {
            add.Int(r->start_index);
            for (int k = 0; r->colours && k < r->count; ++k)
                add.Colour(ColourValue{1, r->colours[k].red, r->colours[k].green, r->colours[k].blue});
        }
    } else if (f == "MFW_Width") {
    } else if (f == "MFW_Real") {
        add.Real(c.reals[1]);
    } else if (f == "MFW_InteriorStyle") {
        element = MFW_EL_INTSTYLE;
        add.Enum(c.ints[0]);
    } else if (f == "MFW_TextAlign") {
        element = MFW_EL_TEXTALIGN;
        if (const auto *r = cast(p0, (const TextAlignRecord *)nullptr)) {
            add.Enum(r->horizontal);
            add.Enum(r->vertical);
            add.Real(r->continuous_horizontal);
            add.Real(r->continuous_vertical);
        }
    } else if (f == "MFW_TextPath") {
        element = MFW_EL_TEXTPATH;
        add.Enum(c.ints[0]);
    } else if (f == "MFW_TextPrec") {
        element = MFW_EL_TEXTPREC;
        add.Enum(c.ints[0]);
    } else if (f == "MFW_CharHeight") {
        element = MFW_EL_CHARHEIGHT;
    } else if (f == "MFW_FillRefPoint") {
        element = MFW_EL_FILLREFPT;
    } else if (f == "MFW_AsfList") {
        element = MFW_EL_ASF;
    } else if (f == "MFW_TransparentCellColor") {
        element = MFW_EL_TRANSPCELLCOLR;
    } else if (f == "MFW_NoOp") {
        element = MFW_EL_NOOP;
    } else if (f == "MFW_CellArray") {
        element = MFW_EL_CELLARRAY;
        if (const auto *r = cast(p0, (const CellArrayRecord *)nullptr)) {
            bytes = PointBytes(state_, 3) + 16 + static_cast<uint64_t>(r->byte_count > 0 ? r->byte_count : 0);
            add.Point(r->p);
            add.Point(r->q);
            add.Point(r->r);
            add.Int(r->nx);
            add.Int(r->ny);
            add.Int(r->precision);
            add.Enum(r->representation_mode);
            // The cells' precision as the reader takes it (0: the metafile's).
            const bool direct = state_.colour_mode == 1;
            Value &cells = add.Add(MFR_VALUE_CELLS);
            cells.i[0] = r->nx;
            cells.i[1] = r->ny;
            cells.i[2] = r->precision ? r->precision : 8 * (direct ? state_.colour_bytes : state_.colour_index_bytes);
            cells.i[3] = direct;
            cells.count = r->representation_mode == 0;  // run-length rows, as the reader marks them
        }
    } else if (f == "MFW_PatternTable") {
        element = MFW_EL_PATTABLE;
    } else if (f == "MFW_BeginTileArray") {
        element = MFW_EL_BEGTILEARRAY;
    } else if (f == "MFW_BitonalTile") {
        element = MFW_EL_BITONALTILE;
        if (const auto *r = cast(p0, (const BitonalTileRecord *)nullptr)) add.Enum(r->compression_type);
    } else if (f == "MFW_Tile") {
        element = MFW_EL_TILE;
        if (const auto *r = cast(p0, (const TileRecord *)nullptr)) add.Enum(r->compression_type);
    } else if (f == "MFW_BeginStructure") {
        element = MFW_EL_BEGAPS;
        if (const auto *r = cast(p0, (const BeginStructureRecord *)nullptr)) {
            add.String(&r->identifier);
            add.String(&r->type);
            add.Enum(r->inheritance);
        }
    } else if (f == "MFW_StructureAttribute") {
        element = MFW_EL_APSATTR;
        if (const auto *r = cast(p0, (const StructureAttributeRecord *)nullptr)) {
            add.String(&r->attribute_type);
            add.Record(r->members, r->member_count, 0, 0);
        }
    } else if (f == "MFW_EscAppl") {
        if (const auto *r = cast(p1, (const EscApplRecord *)nullptr))
            bytes = static_cast<uint64_t>(state_.integer_bytes) + StringBytes(r->data);
        e.parameter_bytes = bytes;
    } else if (f == "MFW_Message") {
        element = MFW_EL_MESSAGE;
    } else {
        return false;
    }
    e.element = element;
    if (element >= 0 && element < mfw::kElementCount) {
        e.element_class = mfw::ElementTable[element].element_class;
        e.id = mfw::ElementTable[element].id;
        e.keyword = mfw::ElementTable[element].keyword;
    } else if (element == -1) {
        e.keyword = "UNKNOWN";
    }
    if (!e.parameter_bytes) e.parameter_bytes = bytes;
    e.partitions = bytes > static_cast<uint64_t>(32767) ? 2 : 1;
    e.depth = in_defaults_ && element != MFW_EL_BEGMFDEFAULTS && element != MFW_EL_ENDMFDEFAULTS ? 1 : 0;
    e.number = number_;
    return true;
}

int Gate::Call(const MFR_Call &call, Fault &refusal) {
    if (!Build(call)) return -1;
    const std::string function = call.function;
    const bool begin_defaults = function == "MFW_BeginMFDefaults", end_defaults = function == "MFW_EndMFDefaults";
    if (element_.element == -2) {  // nothing of its own to judge
        in_defaults_ = false;
        return 0;
    }
    State after = state_;
    if (element_.element >= 0) ApplyState(after, encoding_, element_, scratch_);
    found_.clear();
    Checker before = checker_;
    checker_.OnElement(element_, state_, after);
    // The refusal names the profile's own rule where one of the consistency
    // rules breaks with it (a BEGIN APPLICATION STRUCTURE under METAFILE
    // VERSION 3 breaks C9 and M8).
    const Found *refused = nullptr;
    for (const Found &f : found_)
        if (Refuses(f) && (!refused || (rules::kRules[refused->rule].profiles == MFR_PROFILE_ANY &&
                                        rules::kRules[f.rule].profiles != MFR_PROFILE_ANY)))
            refused = &f;
    if (refused) {
        Fill(*refused, refusal);
        refusal.element = element_.element;
        refusal.element_number = number_;
        checker_ = std::move(before);
        return 1;
    }
    state_ = after;
    if (begin_defaults) in_defaults_ = true;
    if (end_defaults) in_defaults_ = false;
    ++number_;
    return 0;
}

void Gate::Mark() {
    mark_.emplace(checker_);
    mark_state_ = state_;
    mark_in_defaults_ = in_defaults_;
    mark_number_ = number_;
}

void Gate::Rollback() {
    if (!mark_) return;
    checker_ = *mark_;
    state_ = mark_state_;
    in_defaults_ = mark_in_defaults_;
    number_ = mark_number_;
}

int Gate::Finish(bool gzip, Fault &refusal) {
    found_.clear();
    Checker end = checker_;
    end.Finish(gzip);
    for (const Found &f : found_)
        if (Refuses(f)) {
            Fill(f, refusal);
            return 1;
        }
    return 0;
}

}  // namespace mfr
