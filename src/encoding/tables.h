// The vocabulary of the metafile: element keywords with their binary class
// and id, and the clear-text keywords of enumerated parameters.
#pragma once

#include <cstdint>

namespace mfw {

struct ElementRow {
    const char *keyword;
    int32_t keyword_length;
    int32_t element_class;  // -1 for the element-set names of the element list
    int32_t id;
};

struct EnumKeywordRow {
    const char *keyword;
    int32_t keyword_length;
};

inline constexpr int kElementCount = 189;
inline constexpr int kEnumKeywordCount = 71;

extern const ElementRow ElementTable[kElementCount];
extern const EnumKeywordRow EnumKeywordTable[kEnumKeywordCount];

// The check every export applies to an element index that comes from the
// caller: inside the table and not an element-set name. Sets 3013 and
// returns 1 otherwise.
int CheckElementIndex(int32_t element);

// Class 4 id 0 (the incremental forms) and class 1 id 0 (ENDMFDEFAULTS) name
// clear-text elements that the binary encoding does not have.
inline bool HasBinaryForm(int32_t element) {
    const ElementRow &row = ElementTable[element];
    return row.id != 0 || (row.element_class != 4 && row.element_class != 1);
}

}  // namespace mfw
