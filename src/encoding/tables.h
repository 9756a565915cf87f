// The vocabulary of the metafile: element keywords with their binary class
// and id, and the clear-text keywords of enumerated parameters.
#pragma once

#include <array>
#include <cstdint>

namespace mfw {

struct ElementRow {
    const char *keyword;
    int32_t keyword_length;
    int32_t element_class;  // -1 for the element-set names of the element list
    int32_t id;
    // Worked out with the table, so that an element call does not: the
    // binary command word (class and id, the length bits clear) and
    // whether the binary encoding has the element at all.
    uint16_t command_word;
    uint8_t binary_form;
};

// Class 4 id 0 (the incremental forms) and class 1 id 0 (ENDMFDEFAULTS) name
// clear-text elements that the binary encoding does not have.
constexpr bool BinaryForm(int32_t element_class, int32_t id) {
    return id != 0 || (element_class != 4 && element_class != 1);
}
constexpr uint16_t CommandWordOf(int32_t element_class, int32_t id) {
    return static_cast<uint16_t>(((static_cast<uint32_t>(element_class) << 7 | static_cast<uint32_t>(id)) << 5) & 0xFFFF);
}

struct EnumKeywordRow {
    const char *keyword;
    int32_t keyword_length;
};

inline constexpr int kElementCount = 189;
// The longest element keyword (EDGETYPEINITOFFSET, LINETYPEINITOFFSET).
inline constexpr int32_t kLongestKeyword = 18;

constexpr int32_t KeywordLength(const char *keyword) {
    int32_t n = 0;
    while (keyword[n]) ++n;
    return n;
}

// The clear-text keywords of enumerated values, each under its own name (the
// angles of a cell path are DEG0..DEG270).
#define MFW_ENUM_KEYWORDS(X)                                                                   \
    X(INTEGER, "INTEGER") \
    X(REAL, "REAL") \
    X(BASIC7BIT, "BASIC7BIT") \
    X(BASIC8BIT, "BASIC8BIT") \
    X(EXTD7BIT, "EXTD7BIT") \
    X(EXTD8BIT, "EXTD8BIT") \
    X(ABSTRACT, "ABSTRACT") \
    X(METRIC, "METRIC") \
    X(INDEXED, "INDEXED") \
    X(DIRECT, "DIRECT") \
    X(ABS, "ABS") \
    X(SCALED, "SCALED") \
    X(OFF, "OFF") \
    X(ON, "ON") \
    X(INVIS, "INVIS") \
    X(VIS, "VIS") \
    X(CLOSEINVIS, "CLOSEINVIS") \
    X(CLOSEVIS, "CLOSEVIS") \
    X(STRING, "STRING") \
    X(CHAR, "CHAR") \
    X(STROKE, "STROKE") \
    X(RIGHT, "RIGHT") \
    X(LEFT, "LEFT") \
    X(UP, "UP") \
    X(DOWN, "DOWN") \
    X(NORMHORIZ, "NORMHORIZ") \
    X(CTR, "CTR") \
    X(CONTHORIZ, "CONTHORIZ") \
    X(NORMVERT, "NORMVERT") \
    X(TOP, "TOP") \
    X(CAP, "CAP") \
    X(HALF, "HALF") \
    X(BASE, "BASE") \
    X(BOTTOM, "BOTTOM") \
    X(CONTVERT, "CONTVERT") \
    X(HOLLOW, "HOLLOW") \
    X(SOLID, "SOLID") \
    X(PAT, "PAT") \
    X(HATCH, "HATCH") \
    X(EMPTY, "EMPTY") \
    X(INDIV, "INDIV") \
    X(BUNDLED, "BUNDLED") \
    X(ASFNAME, "ASFNAME") \
    X(PSEUDOASF, "PSEUDOASF") \
    X(ALL, "ALL") \
    X(ALLLINE, "ALLLINE") \
    X(ALLMARKER, "ALLMARKER") \
    X(ALLTEXT, "ALLTEXT") \
    X(ALLFILL, "ALLFILL") \
    X(ALLEDGE, "ALLEDGE") \
    X(ACTION, "ACTION") \
    X(NOACTION, "NOACTION") \
    X(FINAL, "FINAL") \
    X(NOTFINAL, "NOTFINAL") \
    X(PIE, "PIE") \
    X(CHORD, "CHORD") \
    X(STD94, "STD94") \
    X(STD96, "STD96") \
    X(STD94MULTIBYTE, "STD94MULTIBYTE") \
    X(STD96MULTIBYTE, "STD96MULTIBYTE") \
    X(COMPLETECODE, "COMPLETECODE") \
    X(INDEX, "INDEX") \
    X(STLIST, "STLIST") \
    X(APS, "APS") \
    X(DEG0, "0") \
    X(DEG90, "90") \
    X(DEG180, "180") \
    X(DEG270, "270") \
    X(HEIGHT, "HEIGHT") \
    X(WIDTH, "WIDTH") \
    X(BOTH, "BOTH")

namespace kw {
enum Keyword : int8_t {
#define MFW_KEYWORD(name, text) name,
    MFW_ENUM_KEYWORDS(MFW_KEYWORD)
#undef MFW_KEYWORD
};
}  // namespace kw

inline constexpr int kEnumKeywordCount = 71;

extern const std::array<ElementRow, kElementCount> ElementTable;
extern const EnumKeywordRow EnumKeywordTable[kEnumKeywordCount];

// The check every export applies to an element index that comes from the
// caller: inside the table and not an element-set name. Sets 3013 and
// returns 1 otherwise.
int CheckElementIndex(int32_t element);
// The same check inline, for the exports (1 for a bad index, no code set).
inline bool BadElementIndex(int32_t element) {
    return element < 0 || element >= kElementCount || ElementTable[element].element_class < 0;
}

// See BinaryForm.
inline bool HasBinaryForm(int32_t element) { return ElementTable[element].binary_form != 0; }

}  // namespace mfw
