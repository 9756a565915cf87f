// Keyword lists of the enumerated parameters: entry v is the EnumKeywordTable
// index that names value v in clear text.
#pragma once

#include "encoding/writers.h"

namespace mfw::enums {

namespace detail {
template <int8_t... K>
inline constexpr int8_t kList[] = {K...};
}

template <int8_t... K>
inline constexpr EnumList kMake = {detail::kList<K...>, static_cast<int32_t>(sizeof...(K))};

inline constexpr EnumList kVdcType = kMake<0, 1>;               // INTEGER REAL
inline constexpr EnumList kColourMode = kMake<8, 9>;            // INDEXED DIRECT
inline constexpr EnumList kWidthMode = kMake<10, 11>;           // ABS SCALED
inline constexpr EnumList kScaleMode = kMake<6, 7>;             // ABSTRACT METRIC
inline constexpr EnumList kCharCoding = kMake<2, 3, 4, 5>;      // BASIC7BIT .. EXTD8BIT
inline constexpr EnumList kCharSetType = kMake<56, 57, 58, 59, 60>;
inline constexpr EnumList kFinalFlag = kMake<53, 52>;           // NOTFINAL FINAL
inline constexpr EnumList kCloseType = kMake<54, 55>;           // PIE CHORD
inline constexpr EnumList kEdgeOut = kMake<14, 15, 16, 17>;     // INVIS VIS CLOSEINVIS CLOSEVIS
inline constexpr EnumList kOffOn = kMake<12, 13>;               // OFF ON
inline constexpr EnumList kInteriorStyle = kMake<35, 36, 37, 38, 39>;
inline constexpr EnumList kHorizontalAlign = kMake<25, 22, 26, 21, 27>;
inline constexpr EnumList kVerticalAlign = kMake<28, 29, 30, 31, 32, 33, 34>;
inline constexpr EnumList kTextPath = kMake<21, 22, 23, 24>;    // RIGHT LEFT UP DOWN
inline constexpr EnumList kTextPrecision = kMake<18, 19, 20>;   // STRING CHAR STROKE
inline constexpr EnumList kAsfGroup = kMake<44, 45, 46, 47, 48, 49>;  // ASF types 18..23
inline constexpr EnumList kAsfValue = kMake<40, 41>;            // INDIV BUNDLED
inline constexpr EnumList kCellPath = kMake<64, 65, 66, 67>;    // 0 90 180 270
inline constexpr EnumList kLineProgression = kMake<65, 67>;     // 90 270
inline constexpr EnumList kInheritance = kMake<62, 63>;         // STLIST PIC
inline constexpr EnumList kAction = kMake<51, 50>;              // NOACTION ACTION

// 3013 unless 0 <= value < the list's length.
inline int CheckEnum(const EnumList &list, int32_t value) {
    return value >= 0 && value < list.count ? 0 : Fail(MFW_ERR_RANGE);
}

}  // namespace mfw::enums
