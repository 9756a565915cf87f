// The checks every element export makes before its element is described:
// find the active metafile, check the arguments. The description itself is
// run by the run engine (encoding/element_run.h), included here for the
// exports.
#pragma once

#include <cstdint>
#include <limits>

#include "encoding/element_run.h"
#include "encoding/enum_lists.h"
#include "encoding/tables.h"
#include "frame/frame.h"

namespace mfw {

// The checks every export shares, one helper each. An export reads: find
// the metafile (one of the ActiveRecord forms), check the arguments, describe
// the parameters (WriteElement). Each check sets its code and returns 1, or
// returns 0; the finders return null with the code set.

// 3016 for a null caller record.
inline int CheckRecord(const void *record) { return record ? 0 : Fail(MFW_ERR_COUNT); }

// 3016 for a negative count.
inline int CheckCount(int32_t count) { return count >= 0 ? 0 : Fail(MFW_ERR_COUNT); }

// 3016 for an array of `count` entries that could not be read: a negative
// count, or no entries behind a positive one.
inline int CheckArray(int32_t count, const void *entries) {
    return count < 0 || (count > 0 && !entries) ? Fail(MFW_ERR_COUNT) : 0;
}

// 3016 unless a list has at least one entry and its entries are there.
inline int CheckList(int32_t count, const void *entries) {
    return count < 1 || !entries ? Fail(MFW_ERR_COUNT) : 0;
}

// CheckString (writers.h) is the writers' own refusal of a string, asked
// here of every string before the element is described: a negative length
// would become a bogus length (binary) or a huge copy (clear text), and a
// missing text behind a length would be read through null.

// The check of an element index that comes from the caller: inside the
// table and not an element-set name (3013), and an element of the metafile's
// encoding: the incremental forms and ENDMFDEFAULTS exist only in clear text
// (3015).
inline int CheckElementFor(const FileRecord &file, int32_t element) {
    if (BadElementIndex(element)) return Fail(MFW_ERR_RANGE);
    if (file.encoding == kBinary && !HasBinaryForm(element)) return Fail(MFW_ERR_CLEARTEXT_ONLY);
    return 0;
}

// The active metafile of an export that takes a record: null with 3007 when
// none is active, or with 3016 when the record is missing.
inline FileRecord *ActiveRecordFor(const void *record) {
    FileRecord *file = ActiveRecord();
    if (!file || CheckRecord(record)) return nullptr;
    return file;
}

// The active metafile of an export that takes an element index, and a
// record when it has one: null with 3007 when none is active, then with the
// code of the element index, then with 3016 for a missing record. The
// arguments are checked in the order the export takes them.
inline FileRecord *ActiveRecordForElement(int32_t element) {
    FileRecord *file = ActiveRecord();
    if (!file || CheckElementFor(*file, element)) return nullptr;
    return file;
}
inline FileRecord *ActiveRecordForElement(int32_t element, const void *record) {
    FileRecord *file = ActiveRecordForElement(element);
    if (!file || CheckRecord(record)) return nullptr;
    return file;
}

}  // namespace mfw
