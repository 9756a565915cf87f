// Graphical primitives: polylines, polygons and polygon sets, curves, arcs,
// ellipses, the three text elements and the generalized drawing primitive.
#include "elements/element_common.h"

using namespace mfw;

namespace {

// An element whose parameters are `n` points in a row.
MFW_INLINE int WritePointsElement(FileRecord &file, int32_t element, const VdcPoint *points, int32_t n) {
    return WriteElement(file, element, [points, n](auto &ctx) { return WritePoints(ctx, points, n); });
}

// The metafile for a closed arc, whose close type is checked first.
template <class Arc>
FileRecord *ActiveRecordForClosedArc(const Arc *arc) {
    // The lookup comes first, so close_type is read only once there is a record to write to.
    FileRecord *file = ActiveRecordFor(arc);
    // CheckEnum gives 0 for a listed value, here 0 or 1. A close type of 2 yields null just as a
    // failed lookup does, and the callers return 1 for both.
    return file && !enums::CheckEnum(enums::kCloseType, arc->close_type) ? file : nullptr;
}

// The whole export of an element of a fixed number of points.
int FixedPointsExport(int32_t element, const VdcPoint *points, int32_t n) {
    // The n points must lie in a row behind the pointer; the caller passes no count, so the length
    // of the array cannot be checked here.
    FileRecord *file = ActiveRecordFor(points);
    return file ? WritePointsElement(*file, element, points, n) : 1;
}

// The vertices of a polygon set, each a point and its edge flag; measured
// in one step, like a run of points.
template <class Ctx>
int WriteVertices(Ctx &ctx, const PolySetVertex *vertices, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (WritePoint(ctx, vertices[i].point) || WriteEnum(ctx, enums::kEdgeOut, vertices[i].edge_out)) return 1;
    return 0;
}
int WriteVertices(Measure &m, const PolySetVertex *vertices, int32_t count) {
    if (FixedRealVdcs(*m.file))
        for (int32_t i = 0; i < count; ++i)
            if (CheckPoints(*m.file, &vertices[i].point, 1)) return 1;
    m.bytes += int64_t{count} * (2 * int64_t{VdcSize(*m.file)} + IntSize(*m.file, kEnumKind));
    return 0;
}

// The three text elements end in a final flag and the text itself.
template <class Ctx>
MFW_INLINE int WriteTextTail(Ctx &ctx, int32_t final_flag, CgmString &text) {
    // The string comes by non-const reference because the binary WriteString lowers its length to
    // kMaxStringBytes when it cuts a longer text. That is also why the exports take their text
    // records non-const.
    if (WriteEnum(ctx, enums::kFinalFlag, final_flag)) return 1;
    return WriteString(ctx, text);
}

}  // namespace

// The caller chooses the element, so the lookup is given it along with the record. A refused count
// or pointer returns before WriteElement is reached.
extern "C" MFW_API int MFW_CALL MFW_Poly(int element, const PointListRecord *points) {
    FileRecord *file = ActiveRecordForElement(element, points);
    if (!file || CheckArray(points->count, points->points)) return 1;
    return WritePointsElement(*file, element, points->points, points->count);
}

// Edge flags 0 to 3 pass; a 4 in even the last vertex refuses the whole set.
extern "C" MFW_API int MFW_CALL MFW_PolySet(int element, const PolySetRecord *set) {
    FileRecord *file = ActiveRecordForElement(element, set);
    if (!file || CheckArray(set->count, set->vertices)) return 1;
    // Every flag is checked up front: a bad one found mid-element would leave
    // fewer bytes than the header declared.
    for (int32_t i = 0; i < set->count; ++i)
        if (enums::CheckEnum(enums::kEdgeOut, set->vertices[i].edge_out)) return 1;
    return WriteElement(*file, element, [&](auto &ctx) { return WriteVertices(ctx, set->vertices, set->count); });
}

extern "C" MFW_API int MFW_CALL MFW_PolyBezier(const PolyBezierRecord *curve) {
    FileRecord *file = ActiveRecordFor(curve);
    if (!file || CheckArray(curve->count, curve->points)) return 1;
    // The continuity index goes in front of the points, and no point count is written beside it.
    return WriteElement(*file, MFW_EL_POLYBEZIER, [&](auto &ctx) {
        if (WriteInt(ctx, kIndexKind, curve->continuity)) return 1;
        return WritePoints(ctx, curve->points, curve->count);
    });
}

// The two corners go out in the order given; they are not sorted by coordinate.
extern "C" MFW_API int MFW_CALL MFW_Rect(int element, const VdcPoint *corners) {
    FileRecord *file = ActiveRecordForElement(element, corners);
    if (!file) return 1;
    return WritePointsElement(*file, element, corners, 2);
}

extern "C" MFW_API int MFW_CALL MFW_Circle(const CircleRecord *circle) {
    FileRecord *file = ActiveRecordFor(circle);
    if (!file) return 1;
    return WriteElement(*file, MFW_EL_CIRCLE, [&](auto &ctx) {
        // Writers return nonzero on failure, so the chain runs left to right and stops at the
        // first one that fails. The order of the operands is the order of the parameters in the
        // metafile.
        return WritePoint(ctx, circle->centre) || WriteVdc(ctx, circle->radius);
    });
}

extern "C" MFW_API int MFW_CALL MFW_Arc3Pt(const VdcPoint *points) {
    return FixedPointsExport(MFW_EL_ARC3PT, points, 3);
}

extern "C" MFW_API int MFW_CALL MFW_Arc3PtClose(const Arc3PtCloseRecord *arc) {
    FileRecord *file = ActiveRecordForClosedArc(arc);
    if (!file) return 1;
    // The close type is the last parameter, so a bad value found only here would come after the
    // three points; ActiveRecordForClosedArc has already ruled that out.
    return WriteElement(*file, MFW_EL_ARC3PTCLOSE, [&](auto &ctx) {
        return WritePoint(ctx, arc->start) || WritePoint(ctx, arc->intermediate) || WritePoint(ctx, arc->end) ||
               WriteEnum(ctx, enums::kCloseType, arc->close_type);
    });
}

namespace {
// A template because the open and closed records are separate types sharing these field names. The
// closed form appends its close type, so a change here alters the leading part of both elements.
template <class Ctx, class Arc>
int WriteArcCenter(Ctx &ctx, const Arc &arc) {
    return WritePoint(ctx, arc.centre) || WritePoint(ctx, arc.start_vector) || WritePoint(ctx, arc.end_vector) ||
           WriteVdc(ctx, arc.radius);
}
}  // namespace

extern "C" MFW_API int MFW_CALL MFW_ArcCenter(const ArcCenterRecord *arc) {
    FileRecord *file = ActiveRecordFor(arc);
    if (!file) return 1;
    return WriteElement(*file, MFW_EL_ARCCTR, [&](auto &ctx) { return WriteArcCenter(ctx, *arc); });
}

extern "C" MFW_API int MFW_CALL MFW_ArcCenterClose(const ArcCenterCloseRecord *arc) {
    FileRecord *file = ActiveRecordForClosedArc(arc);
    if (!file) return 1;
    return WriteElement(*file, MFW_EL_ARCCTRCLOSE, [&](auto &ctx) {
        return WriteArcCenter(ctx, *arc) || WriteEnum(ctx, enums::kCloseType, arc->close_type);
    });
}

extern "C" MFW_API int MFW_CALL MFW_Ellipse(const VdcPoint *points) {
    return FixedPointsExport(MFW_EL_ELLIPSE, points, 3);
}

// Five points, as many as the closed form writes before its close type. In binary with two-byte
// coordinates that is 5 * 4 = 20 bytes, within the 30 that a one-word command header can carry.
extern "C" MFW_API int MFW_CALL MFW_EllipticalArc(const VdcPoint *points) {
    return FixedPointsExport(MFW_EL_ELLIPARC, points, 5);
}

extern "C" MFW_API int MFW_CALL MFW_EllipticalArcClose(const EllipticalArcCloseRecord *arc) {
    FileRecord *file = ActiveRecordForClosedArc(arc);
    if (!file) return 1;
    return WriteElement(*file, MFW_EL_ELLIPARCCLOSE, [&](auto &ctx) {
        return WritePoint(ctx, arc->centre) || WritePoint(ctx, arc->first_cdp) ||
               WritePoint(ctx, arc->second_cdp) || WritePoint(ctx, arc->start_vector) ||
               WritePoint(ctx, arc->end_vector) || WriteEnum(ctx, enums::kCloseType, arc->close_type);
    });
}

// Flag and string are checked up front because they are written last, after the position.
extern "C" MFW_API int MFW_CALL MFW_Text(TextRecord *text) {
    FileRecord *file = ActiveRecordFor(text);
    if (!file || enums::CheckEnum(enums::kFinalFlag, text->final_flag) || CheckString(text->text)) return 1;
    return WriteElement(*file, MFW_EL_TEXT, [&](auto &ctx) {
        return WritePoint(ctx, text->position) || WriteTextTail(ctx, text->final_flag, text->text);
    });
}

extern "C" MFW_API int MFW_CALL MFW_AppendText(AppendTextRecord *text) {
    FileRecord *file = ActiveRecordFor(text);
    if (!file || enums::CheckEnum(enums::kFinalFlag, text->final_flag) || CheckString(text->text)) return 1;
    // There is no position here: the flag and the text are the whole element.
    return WriteElement(*file, MFW_EL_APNDTEXT,
                        [&](auto &ctx) { return WriteTextTail(ctx, text->final_flag, text->text); });
}

extern "C" MFW_API int MFW_CALL MFW_RestrictedText(RestrictedTextRecord *text) {
    FileRecord *file = ActiveRecordFor(text);
    if (!file || enums::CheckEnum(enums::kFinalFlag, text->final_flag) || CheckString(text->text)) return 1;
    return WriteElement(*file, MFW_EL_RESTRTEXT, [text](auto &ctx) {
        return WriteVdc(ctx, text->delta_width) || WriteVdc(ctx, text->delta_height) ||
               WritePoint(ctx, text->position) || WriteTextTail(ctx, text->final_flag, text->text);
    });
}

extern "C" MFW_API int MFW_CALL MFW_Gdp(GdpRecord *gdp) {
    FileRecord *file = ActiveRecordFor(gdp);
    if (!file || CheckArray(gdp->count, gdp->points) || CheckString(gdp->data)) return 1;
    // The return type is spelled out because the lambda returns both the int 1 and the bool of an
    // || chain, which deduction would reject.
    return WriteElement(*file, MFW_EL_GDP, [&](auto &ctx) -> int {
        if (WriteInt(ctx, kIntegerKind, gdp->identifier)) return 1;
        // The clear-text form carries no point count.
        if (file->encoding == kBinary && WriteInt(ctx, kIntegerKind, gdp->count)) return 1;
        // In binary the count written before the points shows where they end and the string
        // begins. With two-byte integers and coordinates, 2 points and 6 bytes of data take 2 + 2
        // + 8 + 1 + 6 = 19 bytes, an odd length that EndElement pads.
        return WritePoints(ctx, gdp->points, gdp->count) || WriteString(ctx, gdp->data);
    });
}
