// Keyword lists of the enumerated parameters: entry v is the keyword that
// names value v in clear text, in the order of the standard's values.
#pragma once

#include "encoding/tables.h"
#include "encoding/writers.h"

namespace mfw::enums {

// Internal linkage throughout: inline or template variables would be
// emitted as unique global symbols that escape the hidden visibility.
#define MFW_ENUM_LIST(name, ...)                                    \
    constexpr int8_t name##Keywords[] = {__VA_ARGS__};              \
    constexpr EnumList name = {name##Keywords, static_cast<int32_t>(sizeof name##Keywords)}

MFW_ENUM_LIST(kVdcType, kw::INTEGER, kw::REAL);
MFW_ENUM_LIST(kColourMode, kw::INDEXED, kw::DIRECT);
MFW_ENUM_LIST(kWidthMode, kw::ABS, kw::SCALED);
MFW_ENUM_LIST(kScaleMode, kw::ABSTRACT, kw::METRIC);
MFW_ENUM_LIST(kCharCoding, kw::BASIC7BIT, kw::BASIC8BIT, kw::EXTD7BIT, kw::EXTD8BIT);
MFW_ENUM_LIST(kCharSetType, kw::STD94, kw::STD96, kw::STD94MULTIBYTE, kw::STD96MULTIBYTE, kw::COMPLETECODE);
MFW_ENUM_LIST(kFinalFlag, kw::NOTFINAL, kw::FINAL);
MFW_ENUM_LIST(kCloseType, kw::PIE, kw::CHORD);
MFW_ENUM_LIST(kEdgeOut, kw::INVIS, kw::VIS, kw::CLOSEINVIS, kw::CLOSEVIS);
MFW_ENUM_LIST(kOffOn, kw::OFF, kw::ON);
MFW_ENUM_LIST(kInteriorStyle, kw::HOLLOW, kw::SOLID, kw::PAT, kw::HATCH, kw::EMPTY);
MFW_ENUM_LIST(kHorizontalAlign, kw::NORMHORIZ, kw::LEFT, kw::CTR, kw::RIGHT, kw::CONTHORIZ);
MFW_ENUM_LIST(kVerticalAlign, kw::NORMVERT, kw::TOP, kw::CAP, kw::HALF, kw::BASE, kw::BOTTOM, kw::CONTVERT);
MFW_ENUM_LIST(kTextPath, kw::RIGHT, kw::LEFT, kw::UP, kw::DOWN);
MFW_ENUM_LIST(kTextPrecision, kw::STRING, kw::CHAR, kw::STROKE);
// ASF group types 18..23.
MFW_ENUM_LIST(kAsfGroup, kw::ALL, kw::ALLLINE, kw::ALLMARKER, kw::ALLTEXT, kw::ALLFILL, kw::ALLEDGE);
MFW_ENUM_LIST(kAsfValue, kw::INDIV, kw::BUNDLED);
MFW_ENUM_LIST(kCellPath, kw::DEG0, kw::DEG90, kw::DEG180, kw::DEG270);
MFW_ENUM_LIST(kLineProgression, kw::DEG90, kw::DEG270);
MFW_ENUM_LIST(kInheritance, kw::STLIST, kw::APS);
MFW_ENUM_LIST(kAction, kw::NOACTION, kw::ACTION);

#undef MFW_ENUM_LIST

// 3013 unless 0 <= value < the list's length.
inline int CheckEnum(const EnumList &list, int32_t value) {
    return value >= 0 && value < list.count ? 0 : Fail(MFW_ERR_RANGE);
}

}  // namespace mfw::enums
