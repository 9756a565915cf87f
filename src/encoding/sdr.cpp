// Structured data records: members are written by the ordinary typed writers
// into the staging buffer, then handed to the string writer as one string.
#include "encoding/sdr.h"

#include <cmath>
#include <limits>

namespace mfw {

namespace {

// Category and ValueKind of each data type of ISO/IEC 8632-1; category -1
// means the caller's `category` decides (data type 7 and unknown types).
struct DataTypeRow {
    int8_t category;
    int8_t kind;
};

constexpr DataTypeRow kDataTypes[23] = {
    {-1, kIntegerKind},                                   // 0: not a data type
    {MFW_SDR_NESTED, kIntegerKind},                       // 1 structured data record
    {MFW_SDR_UNSIGNED, kColourIndexKind},                 // 2 colour index
    {MFW_SDR_COLOUR, kColourKind},                        // 3 colour direct
    {MFW_SDR_SIGNED, kNameKind},                          // 4 name
    {MFW_SDR_SIGNED, kEnumKind},                          // 5 enumerated
    {MFW_SDR_SIGNED, kIntegerKind},                       // 6 integer
    {-1, kIntegerKind},                                   // 7 none
    {MFW_SDR_SIGNED, kS8},                                // 8 signed 8-bit
    {MFW_SDR_SIGNED, kS16},                               // 9 signed 16-bit
    {MFW_SDR_SIGNED, kS32},                               // 10 signed 32-bit
    {MFW_SDR_SIGNED, kIndexKind},                         // 11 index
    {MFW_SDR_REAL, kIntegerKind},                         // 12 real
    {MFW_SDR_STRING, kIntegerKind},                       // 13 string
    {MFW_SDR_STRING, kIntegerKind},                       // 14 fixed string
    {MFW_SDR_SIGNED, kIntegerKind},                       // 15 viewport coordinate (see CategoryOf)
    {MFW_SDR_VDC, kIntegerKind},                          // 16 VDC
    {MFW_SDR_UNSIGNED, kColourKind},                      // 17 colour component
    {MFW_SDR_UNSIGNED, kU8},                              // 18 unsigned 8-bit
    {MFW_SDR_UNSIGNED, kU32},                             // 19 unsigned 32-bit
    {MFW_SDR_UNSIGNED, kU16},                             // 20 bit stream
    {MFW_SDR_UNSIGNED, kU16},                             // 21 colour list
    {MFW_SDR_UNSIGNED, kU16},                             // 22 unsigned 16-bit
};

inline constexpr int32_t kViewportCoordinate = 15;

// The member's category: its data type's own, else the caller's. A
// viewport coordinate (ISO/IEC 8632-3, VC) is a real of the real precision
// while the device viewport is given as a fraction of the drawing surface,
// an integer of the integer precision in the other two modes.
int32_t CategoryOf(const FileRecord &file, const SdrMember &member) {
    if (member.data_type == kViewportCoordinate)
        return params::VcIsReal(file.device_viewport_mode) ? MFW_SDR_REAL : MFW_SDR_SIGNED;
    if (member.data_type >= 1 && member.data_type <= 22 && kDataTypes[member.data_type].category >= 0)
        return kDataTypes[member.data_type].category;
    return member.category;
}

// The ValueKind the member's integer elements take.
int32_t KindOf(const SdrMember &member) {
    return member.data_type >= 1 && member.data_type <= 22 ? kDataTypes[member.data_type].kind
                                                            : static_cast<int32_t>(kIntegerKind);
}

// The category goes into the caller's record only while the element is
// really written: a measuring walk or a probe changes no caller record.
void StoreCategory(const FileRecord &file, SdrMember &member, bool store) {
    if (store) member.category = CategoryOf(file, member);
}

bool WritesElements(int32_t category) { return category >= MFW_SDR_NESTED && category <= MFW_SDR_VDC; }

bool BadString(const CgmString &s) { return params::StringRefused(s.text, s.length); }

// A record's members stay within one string's text (kMaxStringBytes), so no
// member string or nested record is ever cut.
int64_t PrefixedSize(int64_t n) { return params::StringBytes(n); }

// 3012 for a real of `kind` the encoding has no form for: one that is not
// finite in clear text, one outside its fixed-point form in binary.
int CheckMemberReal(const FileRecord &file, bool binary, int32_t kind, double value) {
    if (binary) return CheckReal(file, kind, value);
    return std::isfinite(value) ? 0 : Fail(MFW_ERR_FORMAT_REAL);
}

// 3012 unless the encoding can write every real element of the member: its
// reals, and its VDCs while they are reals.
int CheckMemberReals(const FileRecord &file, bool binary, const SdrMember &member, int32_t category) {
    if (category == MFW_SDR_REAL) {
        const double *values = static_cast<const double *>(member.data);
        for (int32_t i = 0; i < member.count; ++i)
            if (CheckMemberReal(file, binary, kRealKind, values[i])) return 1;
    } else if (category == MFW_SDR_VDC && file.vdc_type != 0) {
        const VdcValue *values = static_cast<const VdcValue *>(member.data);
        for (int32_t i = 0; i < member.count; ++i)
            if (CheckMemberReal(file, binary, kVdcRealKind, values[i].real)) return 1;
    }
    return 0;
}

// The size of a member's data elements that are values, not records, added
// to `size`; -1 once it passes `room` or a string is malformed. Kept out of
// the recursion of nested records so that each level's frame stays small.
int64_t ValueElementsSize(const FileRecord &file, bool binary, const SdrMember &member, int32_t category,
                          int64_t room, int64_t size) {
    const int32_t too_long = binary ? MFW_ERR_LAYOUT : MFW_ERR_STAGING_FULL;
    const int64_t n = member.count;
    const int32_t kind = KindOf(member);
    switch (category) {
        case MFW_SDR_SIGNED:
        case MFW_SDR_UNSIGNED: size += n * (binary ? IntSize(file, kind) : 2); break;
        case MFW_SDR_COLOUR: size += 3 * n * (binary ? IntSize(file, kind) : 2); break;
        case MFW_SDR_REAL: size += n * (binary ? RealSize(file, kRealKind) : 2); break;
        case MFW_SDR_STRING: {
            const CgmString *strings = static_cast<const CgmString *>(member.data);
            for (int64_t i = 0; i < n; ++i) {
                if (BadString(strings[i])) return Fail(MFW_ERR_COUNT), -1;
                size += binary ? PrefixedSize(strings[i].length) : 3 + strings[i].length;
                if (size > room) return Fail(too_long), -1;
            }
            return size;
        }
        case MFW_SDR_VDC: size += n * (binary ? VdcSize(file) : 2); break;
        default: break;
    }
    if (size > room) return Fail(too_long), -1;
    // Read only once the count is known to fit.
    return CheckMemberReals(file, binary, member, category) ? -1 : size;
}

// The size of one member, or -1 when it is malformed (3016) or as soon as it
// would pass `room` (3009 binary, 3014 clear text). In binary the size is
// exact; in clear text it is a lower bound of the staged text (each token at
// least a blank and one character), enough to bound the walk. Sizes are
// added before descending, so the depth and the work of the walk stay
// bounded by `room` whatever the member graph looks like, cycles included.
int64_t MeasureMember(const FileRecord &file, bool binary, SdrMember &member, int64_t room, bool store) {
    const int32_t too_long = binary ? MFW_ERR_LAYOUT : MFW_ERR_STAGING_FULL;
    if (member.count < 0) return Fail(MFW_ERR_COUNT), -1;
    int64_t size = binary ? IntSize(file, kIndexKind) + IntSize(file, kIntegerKind) : 4;
    if (size > room) return Fail(too_long), -1;
    if (member.count == 0) return size;
    const int32_t category = CategoryOf(file, member);
    StoreCategory(file, member, store);
    if (!WritesElements(category)) return size;
    if (!member.data) return Fail(MFW_ERR_COUNT), -1;
    if (category != MFW_SDR_NESTED) return ValueElementsSize(file, binary, member, category, room, size);
    SdrMember *elements = static_cast<SdrMember *>(member.data);
    for (int64_t i = 0; i < member.count; ++i) {
        const int64_t child = MeasureMember(file, binary, elements[i], room - size - (binary ? 1 : 3), store);
        if (child < 0) return -1;
        size += binary ? PrefixedSize(child) : child + 3;
        if (size > room) return Fail(too_long), -1;
    }
    return size;
}

void RestoreContext(ElementContext &ctx, const SdrCursor &cursor) {
    ctx.accounted = cursor.saved_accounted;
    ctx.partition_left = cursor.saved_partition_left;
    ctx.more_partitions = cursor.saved_more_partitions;
    ctx.pad = cursor.saved_pad;
    ctx.column = cursor.saved_column;
}

// Clear-text delimiter of a record nested at `depth` (2 or more).
char NestedQuote(int32_t depth) { return (depth & 1) ? '\'' : '"'; }

// Binary length of a member, or -1 with the code set; as SdrMemberLength,
// writing categories only when `store` is set.
int64_t MemberLength(const FileRecord &file, SdrMember &member, bool store) {
    return MeasureMember(file, true, member, kMaxStringBytes, store);
}

// The staged text of a nested clear-text record, from `text` to the end of
// the staged bytes, becomes the content of a string delimited by `quote`:
// each `quote` in it is doubled, in place and from the end, as ISO/IEC
// 8632-4 doubles a delimiter inside a string. Records nested up to three
// deep hold none, so only deeper nesting (or strings inside nested records)
// changes here.
int DoubleStagedQuotes(FileRecord &file, uint8_t *text, char quote) {
    uint8_t *end = file.staging_pos;
    size_t extra = 0;
    for (const uint8_t *p = text; p < end; ++p) extra += *p == static_cast<uint8_t>(quote);
    if (extra == 0) return 0;
    if (static_cast<size_t>(file.staging_end - end) < extra) return Fail(MFW_ERR_STAGING_FULL);
    uint8_t *to = end + extra;
    for (uint8_t *from = end; from > text;) {
        const uint8_t c = *--from;
        *--to = c;
        if (c == static_cast<uint8_t>(quote)) *--to = c;
    }
    file.staging_pos = end + extra;
    return 0;
}

// The data elements of a member that are values, not records. Kept out of
// the recursion of nested records so that each level's frame stays small.
int WriteValueElements(ElementContext &ctx, const SdrMember &member, int32_t category, int32_t kind) {
    const int32_t n = member.count;
    switch (category) {
        case MFW_SDR_SIGNED:
        case MFW_SDR_UNSIGNED: {
            const int32_t *values = static_cast<const int32_t *>(member.data);
            for (int32_t i = 0; i < n; ++i)
                if (WriteInt(ctx, kind, values[i])) return 1;
            return 0;
        }
        case MFW_SDR_COLOUR: {
            const int32_t *values = static_cast<const int32_t *>(member.data);
            for (int64_t i = 0; i < 3 * static_cast<int64_t>(n); ++i)
                if (WriteInt(ctx, kind, values[i])) return 1;
            return 0;
        }
        case MFW_SDR_REAL: {
            const double *values = static_cast<const double *>(member.data);
            for (int32_t i = 0; i < n; ++i)
                if (WriteReal(ctx, kRealKind, values[i])) return 1;
            return 0;
        }
        case MFW_SDR_STRING: {
            CgmString *strings = static_cast<CgmString *>(member.data);
            for (int32_t i = 0; i < n; ++i) {
                if (BadString(strings[i])) return Fail(MFW_ERR_COUNT);
                if (WriteString(ctx, strings[i])) return 1;
            }
            return 0;
        }
        case MFW_SDR_VDC: {
            const VdcValue *values = static_cast<const VdcValue *>(member.data);
            for (int32_t i = 0; i < n; ++i)
                if (WriteVdc(ctx, values[i])) return 1;
            return 0;
        }
        default: return 0;  // not reached: categories without elements returned above
    }
}

int WriteMemberBody(ElementContext &ctx, SdrCursor &cursor, SdrMember &member) {
    FileRecord &file = *ctx.output;
    if (WriteInt(ctx, kIndexKind, member.data_type)) return 1;
    if (WriteInt(ctx, kIntegerKind, member.count)) return 1;
    if (member.count <= 0) return 0;
    // A probe run changes no caller record.
    const bool store = !file.discard;
    const int32_t category = CategoryOf(file, member);
    StoreCategory(file, member, store);
    if (!WritesElements(category)) return 0;
    if (!member.data) return Fail(MFW_ERR_COUNT);
    if (category != MFW_SDR_NESTED) return WriteValueElements(ctx, member, category, KindOf(member));
    SdrMember *elements = static_cast<SdrMember *>(member.data);
    for (int32_t i = 0; i < member.count; ++i) {
        int64_t length = 0;
        if (file.encoding == kBinary) {
            length = MemberLength(file, elements[i], store);
            if (length < 0) return 1;
        }
        cursor.length = static_cast<int32_t>(length);
        if (BeginSdr(ctx, cursor)) return 1;
        uint8_t *text = file.staging_pos;
        if (WriteSdrMember(ctx, cursor, elements[i])) return 1;
        if (file.encoding == kClearText && DoubleStagedQuotes(file, text, NestedQuote(cursor.depth))) return 1;
        if (EndSdr(ctx, cursor)) return 1;
    }
    return 0;
}

}  // namespace

int64_t SdrMemberLength(const FileRecord &file, SdrMember &member) { return MemberLength(file, member, true); }

int BeginSdr(ElementContext &ctx, SdrCursor &cursor) {
    FileRecord &file = *ctx.output;
    if (cursor.depth <= 0) {
        // The staging buffer holds one collection at a time; a binary
        // defaults replacement in progress keeps it.
        if (file.staging) return Fail(MFW_ERR_STAGING_FULL);
        cursor.record_start = file.staging_pos;
        cursor.saved_accounted = ctx.accounted;
        cursor.saved_partition_left = ctx.partition_left;
        cursor.saved_more_partitions = ctx.more_partitions;
        cursor.saved_pad = ctx.pad;
        cursor.saved_column = ctx.column;
        // The staged values are accounted once, as the string they become;
        // while staging, no partition header may land among them.
        if (file.encoding == kBinary) {
            ctx.partition_left = std::numeric_limits<int32_t>::max();
            ctx.more_partitions = 0;
        }
        file.staging = 1;
        cursor.depth = 1;
        return 0;
    }
    cursor.depth += 1;
    file.staging = 1;
    if (file.encoding == kBinary) {
        if (cursor.length < 255) return WriteInt(ctx, kU8, cursor.length);
        if (WriteInt(ctx, kU8, 255)) return 1;
        return WriteInt(ctx, kU16, cursor.length);
    }
    if (file.encoding != kClearText) return 0;
    const char open[2] = {' ', NestedQuote(cursor.depth)};
    return WriteBytes(file, open, sizeof open);
}

int WriteSdrMember(ElementContext &ctx, SdrCursor &cursor, SdrMember &member) {
    const int32_t depth = cursor.depth;
    if (depth < 1) return Fail(MFW_ERR_LAYOUT);  // no record open: nothing may bypass staging
    int result = WriteMemberBody(ctx, cursor, member);
    if (result && depth == 1) AbortSdr(ctx, cursor);
    return result;
}

int EndSdr(ElementContext &ctx, SdrCursor &cursor) {
    FileRecord &file = *ctx.output;
    if (cursor.depth > 1) {
        int result = 0;
        if (file.encoding == kClearText) {
            const char close = NestedQuote(cursor.depth);
            result = WriteBytes(file, &close, 1);
        }
        cursor.depth -= 1;
        return result;
    }
    if (cursor.depth < 1) return 0;
    uint8_t *start = cursor.record_start;
    const size_t n = static_cast<size_t>(file.staging_pos - start);
    const int32_t staged_column = ctx.column;
    RestoreContext(ctx, cursor);
    // The staged tokens moved the column as if they stood in the element;
    // take back what the record's own bytes added, when that is known.
    if (file.encoding == kClearText)
        ctx.column = static_cast<size_t>(staged_column) > n ? staged_column - static_cast<int32_t>(n) : staged_column;
    file.staging = 0;
    cursor.depth = 0;
    int result;
    if (file.encoding == kBinary && n > static_cast<size_t>(kMaxStringBytes)) {
        // The string writer would cut it and the element would fall short.
        result = Fail(MFW_ERR_LAYOUT);
    } else {
        CgmString record{static_cast<int>(n), reinterpret_cast<const char *>(start)};
        result = WriteString(ctx, record);
    }
    file.staging_pos = start;
    return result;
}

void AbortSdr(ElementContext &ctx, SdrCursor &cursor) {
    if (cursor.depth <= 0) return;
    FileRecord &file = *ctx.output;
    RestoreContext(ctx, cursor);
    file.staging = 0;
    file.staging_pos = cursor.record_start;
    cursor.depth = 0;
}

int PrepareSdrRecord(FileRecord &file, SdrMember *members, int32_t count, int64_t &members_bytes) {
    if (count < 0 || (count > 0 && !members)) return Fail(MFW_ERR_COUNT);
    if (file.staging) return Fail(MFW_ERR_STAGING_FULL);
    const bool binary = file.encoding == kBinary;
    const int64_t room = binary ? kMaxStringBytes : static_cast<int64_t>(file.staging_end - file.staging_pos);
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Measured only: the categories are written with the members.
        const int64_t size = MeasureMember(file, binary, members[i], room - total, false);
        if (size < 0) return 1;
        total += size;
    }
    // Bytes of a defaults replacement kept for a retry stay staged below the
    // record, so the record must fit the room above them.
    if (binary && total > static_cast<int64_t>(file.staging_end - file.staging_pos))
        return Fail(MFW_ERR_STAGING_FULL);
    members_bytes = binary ? total : 0;
    return 0;
}

int WriteSdrRecord(ElementContext &ctx, SdrMember *members, int32_t count, int64_t members_bytes) {
    FileRecord &file = *ctx.output;
    SdrCursor cursor{0, static_cast<int32_t>(members_bytes), nullptr, 0, 0, 0, 0, 0};
    if (BeginSdr(ctx, cursor)) return 1;
    for (int32_t i = 0; i < count; ++i) {
        if (WriteSdrMember(ctx, cursor, members[i])) {
            AbortSdr(ctx, cursor);
            return 1;
        }
    }
    // The element's header already declared members_bytes; anything else
    // would leave the element longer or shorter than it says.
    if (file.encoding == kBinary && file.staging_pos - cursor.record_start != members_bytes) {
        AbortSdr(ctx, cursor);
        return Fail(MFW_ERR_LAYOUT);
    }
    return EndSdr(ctx, cursor);
}

}  // namespace mfw
