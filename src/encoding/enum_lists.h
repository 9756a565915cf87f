// Keyword lists of the enumerated parameters: entry v is the EnumKeywordTable
// index that names value v in clear text.
#pragma once

#include "encoding/writers.h"

namespace mfw::enums {

// Internal linkage throughout: inline or template variables would be
// emitted as unique global symbols that escape the hidden visibility.
#define MFW_ENUM_LIST(name, ...)                                    \
    constexpr int8_t name##Keywords[] = {__VA_ARGS__};              \
    constexpr EnumList name = {name##Keywords, static_cast<int32_t>(sizeof name##Keywords)}

MFW_ENUM_LIST(kVdcType, 0, 1);               // INTEGER REAL
MFW_ENUM_LIST(kColourMode, 8, 9);            // INDEXED DIRECT
MFW_ENUM_LIST(kWidthMode, 10, 11);           // ABS SCALED
MFW_ENUM_LIST(kScaleMode, 6, 7);             // ABSTRACT METRIC
MFW_ENUM_LIST(kCharCoding, 2, 3, 4, 5);      // BASIC7BIT .. EXTD8BIT
MFW_ENUM_LIST(kCharSetType, 56, 57, 58, 59, 60);
MFW_ENUM_LIST(kFinalFlag, 53, 52);           // NOTFINAL FINAL
MFW_ENUM_LIST(kCloseType, 54, 55);           // PIE CHORD
MFW_ENUM_LIST(kEdgeOut, 14, 15, 16, 17);     // INVIS VIS CLOSEINVIS CLOSEVIS
MFW_ENUM_LIST(kOffOn, 12, 13);               // OFF ON
MFW_ENUM_LIST(kInteriorStyle, 35, 36, 37, 38, 39);
MFW_ENUM_LIST(kHorizontalAlign, 25, 22, 26, 21, 27);
MFW_ENUM_LIST(kVerticalAlign, 28, 29, 30, 31, 32, 33, 34);
MFW_ENUM_LIST(kTextPath, 21, 22, 23, 24);    // RIGHT LEFT UP DOWN
MFW_ENUM_LIST(kTextPrecision, 18, 19, 20);   // STRING CHAR STROKE
MFW_ENUM_LIST(kAsfGroup, 44, 45, 46, 47, 48, 49);  // ASF types 18..23
MFW_ENUM_LIST(kAsfValue, 40, 41);            // INDIV BUNDLED
MFW_ENUM_LIST(kCellPath, 64, 65, 66, 67);    // 0 90 180 270
MFW_ENUM_LIST(kLineProgression, 65, 67);     // 90 270
MFW_ENUM_LIST(kInheritance, 62, 63);         // STLIST PIC
MFW_ENUM_LIST(kAction, 51, 50);              // NOACTION ACTION

#undef MFW_ENUM_LIST

// 3013 unless 0 <= value < the list's length.
inline int CheckEnum(const EnumList &list, int32_t value) {
    return value >= 0 && value < list.count ? 0 : Fail(MFW_ERR_RANGE);
}

}  // namespace mfw::enums
