// The values the profile rules name, stated once: the profiles, the WebCGM
// application structure types and attributes, link behaviours, the core
// fonts, the description's phrases, raster compressions, the elements each
// profile forbids, the S1000D ICN form, LibreOffice's limits. The checker
// (src/reader/check.cpp) and the writer-side gate (src/reader/gate.cpp) read
// them here; callers read them through the MFR_ functions of cgmreader.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cgmreader.h"

namespace mfr::profiles {

// ---- profiles
struct Profile {
    const char *name;  // as `cgm check --profile` takes it
    int bits;          // MFR_PROFILE_ bits it turns on
    const char *edition;  // WebCGM edition ("2.1"), nullptr for none
};
extern const Profile kProfiles[];
extern const int kProfileCount;
const Profile *FindProfile(std::string_view name);
constexpr int kWebCgm = MFR_PROFILE_WEBCGM10 | MFR_PROFILE_WEBCGM20 | MFR_PROFILE_WEBCGM21;
constexpr int kWebCgm2x = MFR_PROFILE_WEBCGM20 | MFR_PROFILE_WEBCGM21;
// The WebCGM edition of a set of profile bits, nullptr for none.
const char *Edition(int bits);

// ---- application structures (rules A1, A3, A4)
enum ApsType : int { kLayer, kGrobject, kPara, kSubpara, kGrnode, kApsTypeCount };
struct ApsTypeRow {
    const char *name;
    int profiles;      // where it exists
    bool attributes;   // may carry attributes
    bool top;          // may stand outside every structure
    int parents;       // bits (1 << ApsType) of the types it may stand in
};
extern const ApsTypeRow kApsTypes[kApsTypeCount];
// The type's index, -1 for a name WebCGM does not have (in any edition).
int ApsTypeOf(std::string_view name);

// ---- attributes (rules A2, A5 to A9, A13)
enum AttributeForm : int { kFormRegion, kFormViewContext, kFormLink, kFormString, kFormOnOff };
struct AttributeRow {
    const char *name;
    int profiles;
    AttributeForm form;
    int types;         // bits (1 << ApsType) of the structures it belongs on
    bool repeats;      // may be given more than once on one structure
};
extern const AttributeRow kAttributes[];
extern const int kAttributeCount;
int AttributeOf(std::string_view name);

// Region shapes (A6): index 1..4 and the VDC coordinates each takes.
struct RegionRow {
    int index;
    const char *name;
    int min_coordinates;  // the least it takes
    int step;             // then more in steps of this (0: exactly min)
};
extern const RegionRow kRegions[4];
// Whether a region of shape `index` may have `coordinates` VDC values.
bool RegionCoordinatesFit(int index, int64_t coordinates);
constexpr int kViewContextCoordinates = 4;
constexpr int kLinkStrings = 3;

// Link behaviours (A5): the named targets, or a frame name.
extern const char *const kBehaviours[];
extern const int kBehaviourCount;
bool BehaviourAllowed(std::string_view behaviour);
// Values of visibility and interactivity (A9).
extern const char *const kOnOff[2];

// ---- metafile rules
// M13: the core font names, spelt as the profile lists them.
extern const char *const kCoreFonts[];
extern const int kCoreFontCount;
bool CoreFont(std::string_view name);
// M9: the description's phrases, "Key:value" between double quotes.
struct PhraseRow {
    const char *key;
    bool required;  // checked (case-insensitive substring); the others are written by the gate
};
extern const PhraseRow kPhrases[];
extern const int kPhraseCount;
// M12: the tails of CHARACTER SET LIST entries of type COMPLETECODE that
// declare Unicode (UTF-8 first).
extern const char *const kUnicodeTails[2];
constexpr int kCompleteCode = 4;
// C12: whether bytes are well-formed UTF-8.
bool Utf8(std::string_view bytes);
// M7, M11: tile compression types.
enum Compression : int { kCompressionAllowed, kCompressionDeprecated, kCompressionForeign };
Compression TileCompression(int32_t element, int32_t type);
// Elements a profile forbids outright, with the rule that forbids them.
struct ForbiddenRow {
    int32_t element;
    int rule;      // rules::RuleId
    int profiles;  // where
};
extern const ForbiddenRow kForbidden[];
extern const int kForbiddenCount;

// ---- S1000D (S1): the ICN of the BEGIN METAFILE identifier.
constexpr std::size_t kIcnMaxLength = 45;
bool IcnForm(std::string_view identifier);

// ---- LibreOffice 7.4 (L3 to L24)
constexpr int64_t kLoMaxString = 127;       // longest TEXT, RESTRTEXT, FONTLIST string
constexpr int64_t kLoMaxColourIndex = 256;  // MAXCOLRINDEX 1..256
constexpr int64_t kLoSignedByte = 128;      // with 8-bit colour indices: below this
constexpr int64_t kLoMinApplData = 12;      // APPLDATA parameter bytes
constexpr int64_t kMaxPartition = 32767;    // L14: parameter bytes of one unpartitioned element
// L18: how far past the clip rectangle a primitive may reach unnoticed, as a
// part of the VDC extent's longer side (matplotlib's images overlap their
// axes by up to 0.16% of the figure: below a line's width).
constexpr double kLoClipSlack = 0.002;
constexpr int32_t kLoCellBits = 8;          // L22: the one cell colour precision it draws

}  // namespace mfr::profiles
