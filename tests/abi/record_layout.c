/* The public records as a C caller lays them out: the natural layout, each
 * member at the next multiple of its own alignment (int 4, double 8, pointer
 * 4 on 32-bit and 8 on 64-bit targets) and each record padded to a multiple
 * of its widest member. The expected offsets are written out for both
 * pointer sizes, so that a header change that moves a member on either one
 * fails here. (32-bit x86 Linux aligns doubles to 4 inside records; the
 * library's 32-bit target is Windows, where they align to 8.) */
#include <stddef.h>
#include <stdio.h>

#include "cgmwriter.h"

/* Checks that the compiler places each listed record and member where a caller expects it, and
   prints every difference it finds. The compiler fills one column of a static table with the real
   sizes and offsets, and the two columns beside it hold the figures written by hand for 4-byte and
   8-byte pointers. main first makes sure that the basic type sizes are ones the table covers, then
   picks one expected column for the whole run and compares it row by row. The exit status is 0
   when every row agrees and 1 otherwise, also when the target has no matching column. */
struct Expected {
    /* Only printed, never looked up or compared. The type really measured is the one written
       inside sizeof or offsetof on the same row, so the two must be kept alike by hand when a row
       is copied or a record is renamed. */
    const char *record;
    /* A null pointer does more than mark the row as a size: main tests it again when it builds the
       message, where it drops the dot and prints the word size in place of a member name. */
    const char *member; /* 0 for the record's size */
    /* Comes from sizeof or offsetof, so the compiler works it out for the target being built and
       for the alignment rules in force when the header was read. Nothing is measured at run time,
       and no record object is ever created. */
    size_t actual;
    /* Bytes with 4-byte pointers. In BitonalTileRecord the foreground begins at 28 and takes 16
       bytes, so parameters can follow at once at 44, byte_count at 48 and data at 52, which makes
       56 bytes in all with no gap among them. */
    size_t bits32;
    /* Bytes with 8-byte pointers. The same BitonalTileRecord now has a gap of 4 after the
       foreground, because 44 is not a multiple of 8: parameters moves to 48 and byte_count to 56.
       That count ends at 60, so data moves on to 64 and the record ends at 72. A record without
       pointers, such as VdcPoint, has the same figure in both columns. */
    size_t bits64;
};

/* Each record has a size row followed by rows for its members. sizeof and offsetof give constant
   expressions, which is what lets them initialise a static array in C. A new member needs its own
   row in both columns: without one it is noticed only if it moves a listed member or changes the
   size, and one that fits into existing padding does neither. Types are not compared, so
   exchanging a member for another of equal size and alignment passes. Both members of VdcValue
   stand at 0 because they share the same 8 bytes. */
static const struct Expected kLayout[] = {
    {"VdcValue", 0, sizeof(VdcValue), 8, 8},
    {"VdcValue", "integer", offsetof(VdcValue, integer), 0, 0},
    {"VdcValue", "real", offsetof(VdcValue, real), 0, 0},
    {"VdcPoint", 0, sizeof(VdcPoint), 16, 16},
    {"VdcPoint", "x", offsetof(VdcPoint, x), 0, 0},
    {"VdcPoint", "y", offsetof(VdcPoint, y), 8, 8},
    {"ColourValue", 0, sizeof(ColourValue), 16, 16},
    {"ColourValue", "is_direct", offsetof(ColourValue, is_direct), 0, 0},
    {"ColourValue", "c0", offsetof(ColourValue, c0), 4, 4},
    {"ColourValue", "c1", offsetof(ColourValue, c1), 8, 8},
    {"ColourValue", "c2", offsetof(ColourValue, c2), 12, 12},
    {"CgmString", 0, sizeof(CgmString), 8, 16},
    {"CgmString", "length", offsetof(CgmString, length), 0, 0},
    {"CgmString", "text", offsetof(CgmString, text), 4, 8},
    {"SdrMember", 0, sizeof(SdrMember), 16, 24},
    {"SdrMember", "data_type", offsetof(SdrMember, data_type), 0, 0},
    {"SdrMember", "count", offsetof(SdrMember, count), 4, 4},
    {"SdrMember", "category", offsetof(SdrMember, category), 8, 8},
    {"SdrMember", "data", offsetof(SdrMember, data), 12, 16},
    {"StringListRecord", 0, sizeof(StringListRecord), 8, 16},
    {"StringListRecord", "count", offsetof(StringListRecord, count), 0, 0},
    {"StringListRecord", "strings", offsetof(StringListRecord, strings), 4, 8},
    {"ElementListRecord", 0, sizeof(ElementListRecord), 8, 16},
    {"ElementListRecord", "count", offsetof(ElementListRecord, count), 0, 0},
    {"ElementListRecord", "elements", offsetof(ElementListRecord, elements), 4, 8},
    {"CharSetListRecord", 0, sizeof(CharSetListRecord), 12, 24},
    {"CharSetListRecord", "count", offsetof(CharSetListRecord, count), 0, 0},
    {"CharSetListRecord", "types", offsetof(CharSetListRecord, types), 4, 8},
    {"CharSetListRecord", "names", offsetof(CharSetListRecord, names), 8, 16},
    {"PointListRecord", 0, sizeof(PointListRecord), 12, 16},
    {"PointListRecord", "count", offsetof(PointListRecord, count), 0, 0},
    {"PointListRecord", "reserved", offsetof(PointListRecord, reserved), 4, 4},
    {"PointListRecord", "points", offsetof(PointListRecord, points), 8, 8},
    {"PolyBezierRecord", 0, sizeof(PolyBezierRecord), 12, 16},
    {"PolyBezierRecord", "continuity", offsetof(PolyBezierRecord, continuity), 0, 0},
    {"PolyBezierRecord", "count", offsetof(PolyBezierRecord, count), 4, 4},
    {"PolyBezierRecord", "points", offsetof(PolyBezierRecord, points), 8, 8},
    {"PolySetVertex", 0, sizeof(PolySetVertex), 24, 24},
    {"PolySetVertex", "point", offsetof(PolySetVertex, point), 0, 0},
    {"PolySetVertex", "edge_out", offsetof(PolySetVertex, edge_out), 16, 16},
    {"PolySetRecord", 0, sizeof(PolySetRecord), 12, 16},
    {"PolySetRecord", "count", offsetof(PolySetRecord, count), 0, 0},
    {"PolySetRecord", "reserved", offsetof(PolySetRecord, reserved), 4, 4},
    {"PolySetRecord", "vertices", offsetof(PolySetRecord, vertices), 8, 8},
    {"CircleRecord", 0, sizeof(CircleRecord), 24, 24},
    {"CircleRecord", "centre", offsetof(CircleRecord, centre), 0, 0},
    {"CircleRecord", "radius", offsetof(CircleRecord, radius), 16, 16},
    {"Arc3PtCloseRecord", 0, sizeof(Arc3PtCloseRecord), 56, 56},
    {"Arc3PtCloseRecord", "start", offsetof(Arc3PtCloseRecord, start), 0, 0},
    {"Arc3PtCloseRecord", "intermediate", offsetof(Arc3PtCloseRecord, intermediate), 16, 16},
    {"Arc3PtCloseRecord", "end", offsetof(Arc3PtCloseRecord, end), 32, 32},
    {"Arc3PtCloseRecord", "close_type", offsetof(Arc3PtCloseRecord, close_type), 48, 48},
    {"ArcCenterRecord", 0, sizeof(ArcCenterRecord), 56, 56},
    {"ArcCenterRecord", "centre", offsetof(ArcCenterRecord, centre), 0, 0},
    {"ArcCenterRecord", "start_vector", offsetof(ArcCenterRecord, start_vector), 16, 16},
    {"ArcCenterRecord", "end_vector", offsetof(ArcCenterRecord, end_vector), 32, 32},
    {"ArcCenterRecord", "radius", offsetof(ArcCenterRecord, radius), 48, 48},
    {"ArcCenterCloseRecord", 0, sizeof(ArcCenterCloseRecord), 64, 64},
    {"ArcCenterCloseRecord", "centre", offsetof(ArcCenterCloseRecord, centre), 0, 0},
    {"ArcCenterCloseRecord", "start_vector", offsetof(ArcCenterCloseRecord, start_vector), 16, 16},
    {"ArcCenterCloseRecord", "end_vector", offsetof(ArcCenterCloseRecord, end_vector), 32, 32},
    {"ArcCenterCloseRecord", "radius", offsetof(ArcCenterCloseRecord, radius), 48, 48},
    {"ArcCenterCloseRecord", "close_type", offsetof(ArcCenterCloseRecord, close_type), 56, 56},
    {"EllipticalArcCloseRecord", 0, sizeof(EllipticalArcCloseRecord), 88, 88},
    {"EllipticalArcCloseRecord", "centre", offsetof(EllipticalArcCloseRecord, centre), 0, 0},
    {"EllipticalArcCloseRecord", "first_cdp", offsetof(EllipticalArcCloseRecord, first_cdp), 16, 16},
    {"EllipticalArcCloseRecord", "second_cdp", offsetof(EllipticalArcCloseRecord, second_cdp), 32, 32},
    {"EllipticalArcCloseRecord", "start_vector", offsetof(EllipticalArcCloseRecord, start_vector), 48, 48},
    {"EllipticalArcCloseRecord", "end_vector", offsetof(EllipticalArcCloseRecord, end_vector), 64, 64},
    {"EllipticalArcCloseRecord", "close_type", offsetof(EllipticalArcCloseRecord, close_type), 80, 80},
    {"TextRecord", 0, sizeof(TextRecord), 32, 40},
    {"TextRecord", "position", offsetof(TextRecord, position), 0, 0},
    {"TextRecord", "final_flag", offsetof(TextRecord, final_flag), 16, 16},
    {"TextRecord", "text", offsetof(TextRecord, text), 20, 24},
    {"AppendTextRecord", 0, sizeof(AppendTextRecord), 12, 24},
    {"AppendTextRecord", "final_flag", offsetof(AppendTextRecord, final_flag), 0, 0},
    {"AppendTextRecord", "text", offsetof(AppendTextRecord, text), 4, 8},
    {"RestrictedTextRecord", 0, sizeof(RestrictedTextRecord), 48, 56},
    {"RestrictedTextRecord", "delta_width", offsetof(RestrictedTextRecord, delta_width), 0, 0},
    {"RestrictedTextRecord", "delta_height", offsetof(RestrictedTextRecord, delta_height), 8, 8},
    {"RestrictedTextRecord", "position", offsetof(RestrictedTextRecord, position), 16, 16},
    {"RestrictedTextRecord", "final_flag", offsetof(RestrictedTextRecord, final_flag), 32, 32},
    {"RestrictedTextRecord", "text", offsetof(RestrictedTextRecord, text), 36, 40},
    {"GdpRecord", 0, sizeof(GdpRecord), 20, 32},
    {"GdpRecord", "identifier", offsetof(GdpRecord, identifier), 0, 0},
    {"GdpRecord", "count", offsetof(GdpRecord, count), 4, 4},
    {"GdpRecord", "points", offsetof(GdpRecord, points), 8, 8},
    {"GdpRecord", "data", offsetof(GdpRecord, data), 12, 16},
    {"RgbValue", 0, sizeof(RgbValue), 12, 12},
    {"RgbValue", "red", offsetof(RgbValue, red), 0, 0},
    {"RgbValue", "green", offsetof(RgbValue, green), 4, 4},
    {"RgbValue", "blue", offsetof(RgbValue, blue), 8, 8},
    {"ColorTableRecord", 0, sizeof(ColorTableRecord), 12, 16},
    {"ColorTableRecord", "start_index", offsetof(ColorTableRecord, start_index), 0, 0},
    {"ColorTableRecord", "count", offsetof(ColorTableRecord, count), 4, 4},
    {"ColorTableRecord", "colours", offsetof(ColorTableRecord, colours), 8, 8},
    {"WidthRecord", 0, sizeof(WidthRecord), 16, 16},
    {"WidthRecord", "reserved", offsetof(WidthRecord, reserved), 0, 0},
    {"WidthRecord", "width", offsetof(WidthRecord, width), 8, 8},
    {"TextAlignRecord", 0, sizeof(TextAlignRecord), 24, 24},
    {"TextAlignRecord", "horizontal", offsetof(TextAlignRecord, horizontal), 0, 0},
    {"TextAlignRecord", "vertical", offsetof(TextAlignRecord, vertical), 4, 4},
    {"TextAlignRecord", "continuous_horizontal", offsetof(TextAlignRecord, continuous_horizontal), 8, 8},
    {"TextAlignRecord", "continuous_vertical", offsetof(TextAlignRecord, continuous_vertical), 16, 16},
    {"AsfListRecord", 0, sizeof(AsfListRecord), 12, 24},
    {"AsfListRecord", "count", offsetof(AsfListRecord, count), 0, 0},
    {"AsfListRecord", "types", offsetof(AsfListRecord, types), 4, 8},
    {"AsfListRecord", "values", offsetof(AsfListRecord, values), 8, 16},
    {"TransparentCellColorRecord", 0, sizeof(TransparentCellColorRecord), 20, 20},
    {"TransparentCellColorRecord", "indicator", offsetof(TransparentCellColorRecord, indicator), 0, 0},
    {"TransparentCellColorRecord", "colour", offsetof(TransparentCellColorRecord, colour), 4, 4},
    {"CellArrayRecord", 0, sizeof(CellArrayRecord), 88, 96},
    {"CellArrayRecord", "colour_mode", offsetof(CellArrayRecord, colour_mode), 0, 0},
    {"CellArrayRecord", "p", offsetof(CellArrayRecord, p), 8, 8},
    {"CellArrayRecord", "q", offsetof(CellArrayRecord, q), 24, 24},
    {"CellArrayRecord", "r", offsetof(CellArrayRecord, r), 40, 40},
    {"CellArrayRecord", "nx", offsetof(CellArrayRecord, nx), 56, 56},
    {"CellArrayRecord", "ny", offsetof(CellArrayRecord, ny), 60, 60},
    {"CellArrayRecord", "precision", offsetof(CellArrayRecord, precision), 64, 64},
    {"CellArrayRecord", "representation_mode", offsetof(CellArrayRecord, representation_mode), 68, 68},
    {"CellArrayRecord", "byte_count", offsetof(CellArrayRecord, byte_count), 72, 72},
    {"CellArrayRecord", "data", offsetof(CellArrayRecord, data), 76, 80},
    {"CellArrayRecord", "row_alignment", offsetof(CellArrayRecord, row_alignment), 80, 88},
    {"PatternTableRecord", 0, sizeof(PatternTableRecord), 28, 32},
    {"PatternTableRecord", "colour_mode", offsetof(PatternTableRecord, colour_mode), 0, 0},
    {"PatternTableRecord", "index", offsetof(PatternTableRecord, index), 4, 4},
    {"PatternTableRecord", "nx", offsetof(PatternTableRecord, nx), 8, 8},
    {"PatternTableRecord", "ny", offsetof(PatternTableRecord, ny), 12, 12},
    {"PatternTableRecord", "precision", offsetof(PatternTableRecord, precision), 16, 16},
    {"PatternTableRecord", "byte_count", offsetof(PatternTableRecord, byte_count), 20, 20},
    {"PatternTableRecord", "data", offsetof(PatternTableRecord, data), 24, 24},
    {"BeginTileArrayRecord", 0, sizeof(BeginTileArrayRecord), 80, 80},
    {"BeginTileArrayRecord", "reserved", offsetof(BeginTileArrayRecord, reserved), 0, 0},
    {"BeginTileArrayRecord", "position", offsetof(BeginTileArrayRecord, position), 8, 8},
    {"BeginTileArrayRecord", "cell_path", offsetof(BeginTileArrayRecord, cell_path), 24, 24},
    {"BeginTileArrayRecord", "line_progression", offsetof(BeginTileArrayRecord, line_progression), 28, 28},
    {"BeginTileArrayRecord", "tiles_path", offsetof(BeginTileArrayRecord, tiles_path), 32, 32},
    {"BeginTileArrayRecord", "tiles_line", offsetof(BeginTileArrayRecord, tiles_line), 36, 36},
    {"BeginTileArrayRecord", "cells_path", offsetof(BeginTileArrayRecord, cells_path), 40, 40},
    {"BeginTileArrayRecord", "cells_line", offsetof(BeginTileArrayRecord, cells_line), 44, 44},
    {"BeginTileArrayRecord", "cell_size_path", offsetof(BeginTileArrayRecord, cell_size_path), 48, 48},
    {"BeginTileArrayRecord", "cell_size_line", offsetof(BeginTileArrayRecord, cell_size_line), 56, 56},
    {"BeginTileArrayRecord", "image_offset_path", offsetof(BeginTileArrayRecord, image_offset_path), 64, 64},
    {"BeginTileArrayRecord", "image_offset_line", offsetof(BeginTileArrayRecord, image_offset_line), 68, 68},
    {"BeginTileArrayRecord", "image_cells_path", offsetof(BeginTileArrayRecord, image_cells_path), 72, 72},
    {"BeginTileArrayRecord", "image_cells_line", offsetof(BeginTileArrayRecord, image_cells_line), 76, 76},
    {"BitonalTileRecord", 0, sizeof(BitonalTileRecord), 56, 72},
    {"BitonalTileRecord", "colour_flag", offsetof(BitonalTileRecord, colour_flag), 0, 0},
    {"BitonalTileRecord", "compression_type", offsetof(BitonalTileRecord, compression_type), 4, 4},
    {"BitonalTileRecord", "row_padding", offsetof(BitonalTileRecord, row_padding), 8, 8},
    {"BitonalTileRecord", "background", offsetof(BitonalTileRecord, background), 12, 12},
    {"BitonalTileRecord", "foreground", offsetof(BitonalTileRecord, foreground), 28, 28},
    {"BitonalTileRecord", "parameters", offsetof(BitonalTileRecord, parameters), 44, 48},
    {"BitonalTileRecord", "byte_count", offsetof(BitonalTileRecord, byte_count), 48, 56},
    {"BitonalTileRecord", "data", offsetof(BitonalTileRecord, data), 52, 64},
    {"TileRecord", 0, sizeof(TileRecord), 28, 40},
    {"TileRecord", "reserved", offsetof(TileRecord, reserved), 0, 0},
    {"TileRecord", "compression_type", offsetof(TileRecord, compression_type), 4, 4},
    {"TileRecord", "row_padding", offsetof(TileRecord, row_padding), 8, 8},
    {"TileRecord", "precision", offsetof(TileRecord, precision), 12, 12},
    {"TileRecord", "parameters", offsetof(TileRecord, parameters), 16, 16},
    {"TileRecord", "byte_count", offsetof(TileRecord, byte_count), 20, 24},
    {"TileRecord", "data", offsetof(TileRecord, data), 24, 32},
    {"BeginStructureRecord", 0, sizeof(BeginStructureRecord), 20, 40},
    {"BeginStructureRecord", "identifier", offsetof(BeginStructureRecord, identifier), 0, 0},
    {"BeginStructureRecord", "type", offsetof(BeginStructureRecord, type), 8, 16},
    {"BeginStructureRecord", "inheritance", offsetof(BeginStructureRecord, inheritance), 16, 32},
    {"StructureAttributeRecord", 0, sizeof(StructureAttributeRecord), 16, 32},
    {"StructureAttributeRecord", "attribute_type", offsetof(StructureAttributeRecord, attribute_type), 0, 0},
    {"StructureAttributeRecord", "member_count", offsetof(StructureAttributeRecord, member_count), 8, 16},
    {"StructureAttributeRecord", "members", offsetof(StructureAttributeRecord, members), 12, 24},
    {"EscApplRecord", 0, sizeof(EscApplRecord), 12, 24},
    {"EscApplRecord", "identifier", offsetof(EscApplRecord, identifier), 0, 0},
    {"EscApplRecord", "data", offsetof(EscApplRecord, data), 4, 8},
    {"MessageRecord", 0, sizeof(MessageRecord), 12, 24},
    {"MessageRecord", "action", offsetof(MessageRecord, action), 0, 0},
    {"MessageRecord", "text", offsetof(MessageRecord, text), 4, 8},
};

/* Messages go to standard output, one line for each difference, and the caller learns the outcome
   from the exit status alone. The two size checks must stay ahead of the loop, since the expected
   figures mean nothing on a target that fails them. */
int main(void) {
    /* size_t is the type of the quotient that limits the loop, so the comparison there does not
       mix signed and unsigned values. */
    size_t i;
    /* A flag that is set and never cleared, so that the loop can go on after a difference and
       still report failure at the end. It is not a count: where a system keeps only the low eight
       bits of an exit status, 256 differences would come out as 0 and look like success. */
    int wrong = 0;
    /* Describes the target of the build, not the machine it runs on: a 32-bit program on a 64-bit
       system gets 0 here and is held to the 32-bit column. Any size other than 8 gives 0 too, so
       this value alone does not prove that pointers have 4 bytes; the next test settles that. */
    int wide = sizeof(void *) == 8;
    /* Lets through exactly the two sizes that have a column. Without this test a target with, say,
       16-byte pointers would be compared with the 32-bit column and print a long list of
       differences that say nothing about the header. */
    if (sizeof(void *) != 4 && !wide) {
        /* The cast is there because C89 printf has no conversion for size_t, and passing a wider
           argument than %u expects is undefined. Sizes this small fit in an unsigned without loss. */
        printf("pointers of %u bytes: no expected layout\n", (unsigned)sizeof(void *));
        /* The same status as for a wrong offset: an unknown target counts as a failure, not as a
           test that was left out. */
        return 1;
    }
    /* Both columns are worked out from a 4-byte int and an 8-byte double. With a 2-byte int the
       second member of ColourValue would begin at 2 instead of 4, and one cause would show up as
       many differences, so the cause is named here instead. Only sizes are tested at this point; a
       different alignment of doubles gets past this line and is left for the table to show. */
    if (sizeof(int) != 4 || sizeof(double) != 8) {
        printf("int of %u bytes, double of %u bytes\n", (unsigned)sizeof(int), (unsigned)sizeof(double));
        return 1;
    }
    /* The limit is taken from the array itself, so a row added to or removed from the table needs
       no change here. This works only while kLayout is visible as an array: on a pointer the
       division would give a wrong count. */
    for (i = 0; i < sizeof kLayout / sizeof kLayout[0]; ++i) {
        const struct Expected *e = &kLayout[i];
        /* One run proves one column. The other is not looked at, so a change to the header needs a
           build for each pointer size before both are known to hold. For CgmString.text the value
           is 4 in a 32-bit build and 8 in a 64-bit one. */
        size_t want = wide ? e->bits64 : e->bits32;
        /* Tests for equality, so a member that moved down fails just as one that moved up. One
           edit can give several lines: a 4-byte member put at the front of RgbValue moves red,
           green and blue to 4, 8 and 12 and raises the size from 12 to 16, which makes four. The
           first line for a record is then the best place to start looking. */
        if (e->actual != want) {
            /* Prints a form such as "VdcPoint.y: 4, expected 8" for a member and "VdcPoint size:
               12, expected 16" for a whole record. Both conditions on the member are needed: the
               second keeps a null pointer away from %s, where it would be undefined. */
            printf("%s%s%s: %u, expected %u\n", e->record, e->member ? "." : "", e->member ? e->member : " size",
                   (unsigned)e->actual, (unsigned)want);
            wrong = 1;
        }
    }
    /* Still 0 if no row differed, so the flag serves directly as the exit status. */
    return wrong;
}
