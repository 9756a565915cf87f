// The element and enumeration keyword tables.
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "encoding/enum_lists.h"
#include "encoding/tables.h"
#include "support/support.h"

namespace {

using mfw::ElementTable;
using mfw::EnumKeywordTable;

// Checks the keyword tables against values written out by hand and against the public header, read
// as text. Rows are addressed by index throughout, so a row inserted or moved shifts the later
// ones and shows in several tests at once. The header test ties the public constants to those
// indices, and the last test follows the indices that each enumerated list keeps into the keyword
// table.
TEST(Tables, SampleRows) {
    struct Row { int index; const char *keyword; int cls, id; } rows[] = {
        {0, "LINE", 4, 1},           {12, "BEGMF", 0, 1},         {13, "ENDMF", 0, 2},
        {29, "ENDMFDEFAULTS", 1, 0}, {56, "GDP", 4, 10},          {58, "CIRCLE", 4, 12},
        {92, "ASF", 5, 35},          {96, "DRAWINGSET", -1, 0},   {98, "NOOP", 0, 0},
        {116, "INCRSYMBOL", 4, 0},   {160, "LINETYPEINITOFFSET", 5, 40},
        {167, "EDGETYPEINITOFFSET", 5, 47}, {185, "VERSION4", -1, 6}, {188, "OBSAPSATTR", 7, 3},
    };
    for (const Row &r : rows) {
        EXPECT_STREQ(ElementTable[r.index].keyword, r.keyword) << r.index;
        EXPECT_EQ(ElementTable[r.index].element_class, r.cls) << r.index;
        EXPECT_EQ(ElementTable[r.index].id, r.id) << r.index;
    }
    // The angle keywords are text like the others: row 65 holds the characters 90, not a number.
    struct Enum { int index; const char *keyword; } enums[] = {
        {0, "INTEGER"}, {35, "HOLLOW"}, {56, "STD94"}, {64, "0"}, {65, "90"}, {66, "180"}, {67, "270"}, {70, "BOTH"},
    };
    for (const Enum &e : enums) EXPECT_STREQ(EnumKeywordTable[e.index].keyword, e.keyword) << e.index;
}

TEST(Tables, KeywordLengthsAndClassIdPairs) {
    // Collects the row indices under their class and id, so that two rows sharing a pair end up in
    // one set.
    std::map<std::pair<int, int>, std::set<int>> pairs;
    for (int i = 0; i < mfw::kElementCount; ++i) {
        const mfw::ElementRow &row = ElementTable[i];
        size_t n = std::strlen(row.keyword);
        // The length is stored beside the keyword, so an edited keyword needs its length changed
        // too: LINE must carry 4.
        EXPECT_EQ(static_cast<size_t>(row.keyword_length), n) << i;
        EXPECT_GE(n, 3u) << i;
        EXPECT_LE(n, 18u) << i;
        EXPECT_GE(row.element_class, -1) << i;
        EXPECT_LE(row.element_class, 9) << i;
        pairs[{row.element_class, row.id}].insert(i);
    }
    for (const auto &[pair, indices] : pairs) {
        // Six rows share class 4 with id 0; any other pair must belong to a single row.
        if (pair == std::make_pair(4, 0))
            EXPECT_EQ(indices, (std::set<int>{46, 48, 50, 52, 54, 116}));
        else
            EXPECT_EQ(indices.size(), 1u) << "class " << pair.first << " id " << pair.second;
    }
    // The loop has already limited each of these sets to one row, so a sum of 2 proves that both
    // pairs exist. Indexing a missing pair would add an empty set and lower the sum.
    EXPECT_EQ((pairs[{-1, 0}].size() + pairs[{-1, 6}].size()), 2u);
    // No minimum length is checked here, since a keyword such as 0 has a single character.
    for (int i = 0; i < mfw::kEnumKeywordCount; ++i)
        EXPECT_EQ(static_cast<size_t>(EnumKeywordTable[i].keyword_length), std::strlen(EnumKeywordTable[i].keyword));
}

// The MFW_EL_ constants of the public header name the table's rows.
TEST(Tables, PublicElementConstantsMatchTheTable) {
    std::ifstream header(std::string(CGMW_INCLUDE_DIR) + "/cgmwriter.h");
    ASSERT_TRUE(header);
    // Takes the name and the decimal index, such as CIRCLE and 58. A define with an underscore in
    // the name or a trailing comment does not match and is skipped, which the count after the loop
    // then reveals.
    std::regex define(R"(^#define MFW_EL_([A-Z0-9]+)\s+(\d+)\s*$)");
    std::set<int> seen;
    std::string line;
    while (std::getline(header, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, define)) continue;
        int index = std::stoi(m[2]);
        // Stops the test before an index past the end is used to read the table.
        ASSERT_LT(index, mfw::kElementCount);
        EXPECT_EQ(m[1].str(), ElementTable[index].keyword) << index;
        EXPECT_TRUE(seen.insert(index).second) << "index defined twice: " << index;
    }
    // The indices seen are distinct and below kElementCount, so reaching that number means that
    // every row has a constant.
    EXPECT_EQ(seen.size(), static_cast<size_t>(mfw::kElementCount));
    EXPECT_EQ(MFW_EL_CIRCLE, 58);
    EXPECT_EQ(MFW_EL_OBSAPSATTR, 188);
    EXPECT_EQ(MFW_ELEMENT_COUNT, mfw::kElementCount);
}

TEST(Tables, ElementIndexCheck) {
    // Besides indices outside the table, some rows within it are refused, among them 96 and 185,
    // which have class -1. The accepted list includes 180, 186 and 188 to pin the edges of that
    // range.
    for (int bad : {-1, 189, 1000, 96, 97, 181, 182, 183, 184, 185}) {
        EXPECT_EQ(mfw::CheckElementIndex(bad), 1) << bad;
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_RANGE);
    }
    for (int good : {0, 13, 29, 46, 98, 180, 186, 188}) EXPECT_EQ(mfw::CheckElementIndex(good), 0) << good;
}

}  // namespace

namespace {

// Every enumerated list as ISO/IEC 8632-4 spells it, value 0 first: a list
// with two keywords swapped, or one keyword missing, shows here.
TEST(Tables, EnumeratedListsSpellTheirValues) {
    struct List { const mfw::EnumList &list; const char *keywords; } lists[] = {
        {mfw::enums::kVdcType, "INTEGER REAL"},
        {mfw::enums::kColourMode, "INDEXED DIRECT"},
        {mfw::enums::kWidthMode, "ABS SCALED"},
        {mfw::enums::kScaleMode, "ABSTRACT METRIC"},
        {mfw::enums::kCharCoding, "BASIC7BIT BASIC8BIT EXTD7BIT EXTD8BIT"},
        {mfw::enums::kCharSetType, "STD94 STD96 STD94MULTIBYTE STD96MULTIBYTE COMPLETECODE"},
        {mfw::enums::kFinalFlag, "NOTFINAL FINAL"},
        {mfw::enums::kCloseType, "PIE CHORD"},
        {mfw::enums::kEdgeOut, "INVIS VIS CLOSEINVIS CLOSEVIS"},
        {mfw::enums::kOffOn, "OFF ON"},
        {mfw::enums::kInteriorStyle, "HOLLOW SOLID PAT HATCH EMPTY"},
        {mfw::enums::kHorizontalAlign, "NORMHORIZ LEFT CTR RIGHT CONTHORIZ"},
        {mfw::enums::kVerticalAlign, "NORMVERT TOP CAP HALF BASE BOTTOM CONTVERT"},
        {mfw::enums::kTextPath, "RIGHT LEFT UP DOWN"},
        {mfw::enums::kTextPrecision, "STRING CHAR STROKE"},
        {mfw::enums::kAsfGroup, "ALL ALLLINE ALLMARKER ALLTEXT ALLFILL ALLEDGE"},
        {mfw::enums::kAsfValue, "INDIV BUNDLED"},
        {mfw::enums::kCellPath, "0 90 180 270"},
        {mfw::enums::kLineProgression, "90 270"},
        {mfw::enums::kInheritance, "STLIST APS"},
        {mfw::enums::kAction, "NOACTION ACTION"},
    };
    for (const List &l : lists) {
        std::string spelled;
        for (int v = 0; v < l.list.count; ++v)
            spelled += std::string(v ? " " : "") + EnumKeywordTable[l.list.keywords[v]].keyword;
        EXPECT_EQ(spelled, l.keywords);
    }
}

}  // namespace
