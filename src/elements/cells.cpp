// Cell arrays, pattern tables and tiles: raster elements whose colour data
// the caller hands over already laid out as ISO/IEC 8632-3 carries it.
#include <initializer_list>
#include <limits>

#include "elements/element_common.h"
#include "encoding/sdr.h"

using namespace mfw;

namespace {

// A local colour precision as each encoding states it, and the value size
// the clear-text data writer reads (-1: one bit per cell).
struct CellPrecision {
    int32_t written;
    int32_t value_bytes;
};

// The binary encoding writes any precision unchanged; clear text can only
// express the widths it has a largest value for (and, outside tiles, one bit
// per cell). 0 stands for the file's precision of what the cells hold: the
// colour precision for direct colour, the colour index precision for
// indexes.
int ResolvePrecision(const FileRecord &file, int32_t bits, bool allow_bits, bool direct, CellPrecision &out) {
    out = CellPrecision{bits, 0};
    if (file.encoding != kClearText) return 0;
    switch (bits) {
        case 0: {
            static constexpr int32_t kLargest[] = {255, 65535, 16777215, -1};
            int32_t code = direct ? file.colour_precision : file.colour_index_precision;
            if (code < 0 || code > 3) return Fail(MFW_ERR_VALUE_KIND);
            out = CellPrecision{kLargest[code], code + 1};
            return 0;
        }
        case 1:
            if (!allow_bits) return Fail(MFW_ERR_CELL_PRECISION);
            out = CellPrecision{1, -1};
            return 0;
        case 8: out = CellPrecision{255, 1}; return 0;
        case 16: out = CellPrecision{65535, 2}; return 0;
        case 24: out = CellPrecision{16777215, 3}; return 0;
        case 32: out = CellPrecision{-1, 4}; return 0;
        default: return Fail(MFW_ERR_CELL_PRECISION);
    }
}

// The clear-text data writer's refusals of data it cannot lay out in rows
// (text::CheckCellData), asked with the other arguments, in their order.
int CheckTextData(const FileRecord &file, const unsigned char *data, int32_t byte_count, int32_t value_bytes,
                  int32_t values_per_row) {
    if (file.encoding != kClearText) return 0;
    return text::CheckCellData(data, static_cast<uint32_t>(byte_count), value_bytes, values_per_row);
}

// Values per row of nx cells: three components each for direct colour.
// Capped to int32: only a row of more than 2^31 one-bit values (over 256 MiB
// of data) would come out differently.
int32_t ValuesPerRow(int32_t colour_mode, int32_t nx) {
    constexpr int64_t kCap = std::numeric_limits<int32_t>::max();
    int64_t values = static_cast<int64_t>(nx) * (colour_mode == 1 ? 3 : 1);
    return static_cast<int32_t>(values < kCap ? values : kCap);
}

// Compression types of ISO/IEC 8632-1 that a tile may name: 0..6 and 8.
int CheckCompressionType(int32_t type) {
    return (type >= 0 && type <= 6) || type == 8 ? 0 : Fail(MFW_ERR_RANGE);
}

// What a cell array and a pattern table share: nx by ny cells of a local
// precision, their data, and in clear text the data's layout in rows.
struct CellLayout {
    CellPrecision precision;
    int32_t values_per_row;
};

int CheckCells(const FileRecord &file, int32_t nx, int32_t ny, int32_t bits, int32_t colour_mode, int32_t byte_count,
               const unsigned char *data, CellLayout &out) {
    if (CheckCount(nx) || CheckCount(ny) || CheckArray(byte_count, data)) return 1;
    if (ResolvePrecision(file, bits, true, colour_mode == 1, out.precision)) return 1;
    out.values_per_row = ValuesPerRow(colour_mode, nx);
    return CheckTextData(file, data, byte_count, out.precision.value_bytes, out.values_per_row);
}

}  // namespace

extern "C" MFW_API int MFW_CALL MFW_CellArray(const CellArrayRecord *cells) {
    FileRecord *file = ActiveRecordFor(cells);
    CellLayout layout;
    if (!file || CheckCells(*file, cells->nx, cells->ny, cells->precision, cells->colour_mode, cells->byte_count,
                            cells->data, layout))
        return 1;
    return WriteElement(*file, MFW_EL_CELLARRAY, [&](auto &ctx) {
        if (WritePoint(ctx, cells->p) || WritePoint(ctx, cells->q) || WritePoint(ctx, cells->r)) return 1;
        if (WriteInt(ctx, kIntegerKind, cells->nx) || WriteInt(ctx, kIntegerKind, cells->ny)) return 1;
        if (WriteInt(ctx, kIntegerKind, layout.precision.written)) return 1;
        // The clear-text element has no representation mode parameter.
        if (ctx.file->encoding == kBinary && WriteInt(ctx, kEnumKind, cells->representation_mode)) return 1;
        return WriteCellData(ctx, cells->data, static_cast<uint32_t>(cells->byte_count), layout.precision.value_bytes,
                             layout.values_per_row, cells->row_alignment);
    });
}

extern "C" MFW_API int MFW_CALL MFW_PatternTable(const PatternTableRecord *pattern) {
    FileRecord *file = ActiveRecordFor(pattern);
    CellLayout layout;
    if (!file || CheckCells(*file, pattern->nx, pattern->ny, pattern->precision, pattern->colour_mode,
                            pattern->byte_count, pattern->data, layout))
        return 1;
    // Pattern rows are always aligned to 16 bits (alignment code 1).
    constexpr int32_t kPatternAlignment = 1;

    return WriteElement(*file, MFW_EL_PATTABLE, [&](auto &ctx) {
        if (WriteInt(ctx, kIndexKind, pattern->index)) return 1;
        if (WriteInt(ctx, kIntegerKind, pattern->nx) || WriteInt(ctx, kIntegerKind, pattern->ny)) return 1;
        if (WriteInt(ctx, kIntegerKind, layout.precision.written)) return 1;
        return WriteCellData(ctx, pattern->data, static_cast<uint32_t>(pattern->byte_count),
                             layout.precision.value_bytes, layout.values_per_row, kPatternAlignment);
    });
}

extern "C" MFW_API int MFW_CALL MFW_BeginTileArray(const BeginTileArrayRecord *array) {
    FileRecord *file = ActiveRecordFor(array);
    if (!file) return 1;
    if (enums::CheckEnum(enums::kCellPath, array->cell_path) ||
        enums::CheckEnum(enums::kLineProgression, array->line_progression))
        return 1;

    return WriteElement(*file, MFW_EL_BEGTILEARRAY, [&](auto &ctx) {
        if (WritePoint(ctx, array->position)) return 1;
        if (WriteEnum(ctx, enums::kCellPath, array->cell_path)) return 1;
        if (WriteEnum(ctx, enums::kLineProgression, array->line_progression)) return 1;
        for (int32_t count : {array->tiles_path, array->tiles_line, array->cells_path, array->cells_line})
            if (WriteInt(ctx, kIntegerKind, count)) return 1;
        if (WriteReal(ctx, kRealKind, array->cell_size_path) || WriteReal(ctx, kRealKind, array->cell_size_line))
            return 1;
        for (int32_t value :
             {array->image_offset_path, array->image_offset_line, array->image_cells_path, array->image_cells_line})
            if (WriteInt(ctx, kIntegerKind, value)) return 1;
        return 0;
    });
}

extern "C" MFW_API int MFW_CALL MFW_BitonalTile(BitonalTileRecord *tile) {
    FileRecord *file = ActiveRecordFor(tile);
    if (!file || CheckCompressionType(tile->compression_type)) return 1;
    // Compression types 0 and 1 carry no data of their own: neither encoding
    // writes any, and the count goes back to the caller as 0 once the
    // element is being written (a refused call changes no caller record).
    const bool no_data = tile->compression_type == 0 || tile->compression_type == 1;
    const int32_t byte_count = no_data ? 0 : tile->byte_count;
    if (CheckArray(byte_count, tile->data)) return 1;
    // Tile data has no clear-text form (values per row 0); one byte per value.
    if (CheckTextData(*file, tile->data, byte_count, 1, 0)) return 1;
    int64_t members_bytes = 0;
    if (PrepareSdrRecord(*file, tile->parameters, 1, members_bytes)) return 1;

    int32_t direct = tile->colour_flag != 0;
    return WriteElement(*file, MFW_EL_BITONALTILE, [&](auto &ctx) {
        if (no_data && WritesTo(ctx, *file)) tile->byte_count = 0;
        if (WriteInt(ctx, kIndexKind, tile->compression_type)) return 1;
        if (WriteInt(ctx, kIntegerKind, tile->row_padding)) return 1;
        const ColourValue &bg = tile->background, &fg = tile->foreground;
        if (WriteColour(ctx, direct, bg.c0, bg.c0, bg.c1, bg.c2)) return 1;
        if (WriteColour(ctx, direct, fg.c0, fg.c0, fg.c1, fg.c2)) return 1;
        if (WriteSdrRecord(ctx, tile->parameters, 1, members_bytes)) return 1;
        return WriteCellData(ctx, tile->data, static_cast<uint32_t>(byte_count), 1, 0, 0);
    });
}

extern "C" MFW_API int MFW_CALL MFW_Tile(TileRecord *tile) {
    FileRecord *file = ActiveRecordFor(tile);
    if (!file || CheckCompressionType(tile->compression_type) || CheckArray(tile->byte_count, tile->data)) return 1;
    CellPrecision precision;
    // A tile's cells follow the colour selection mode.
    if (ResolvePrecision(*file, tile->precision, false, file->colour_selection_mode == 1, precision)) return 1;
    if (CheckTextData(*file, tile->data, tile->byte_count, precision.value_bytes, 0)) return 1;
    int64_t members_bytes = 0;
    if (PrepareSdrRecord(*file, tile->parameters, 1, members_bytes)) return 1;

    return WriteElement(*file, MFW_EL_TILE, [&](auto &ctx) {
        if (WriteInt(ctx, kIndexKind, tile->compression_type)) return 1;
        if (WriteInt(ctx, kIntegerKind, tile->row_padding)) return 1;
        if (WriteInt(ctx, kIntegerKind, precision.written)) return 1;
        if (WriteSdrRecord(ctx, tile->parameters, 1, members_bytes)) return 1;
        return WriteCellData(ctx, tile->data, static_cast<uint32_t>(tile->byte_count), precision.value_bytes, 0, 0);
    });
}
