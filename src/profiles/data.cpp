#include "profiles/data.h"

#include <cctype>

#include "cgmwriter.h"
#include "profiles/rules.h"

namespace mfr::profiles {

const Profile kProfiles[] = {
    {"version1", MFR_PROFILE_VERSION1, nullptr},
    {"libreoffice", MFR_PROFILE_LIBREOFFICE, nullptr},
    {"webcgm-1.0", MFR_PROFILE_WEBCGM10, "1.0"},
    {"webcgm-2.0", MFR_PROFILE_WEBCGM20, "2.0"},
    {"webcgm-2.1", MFR_PROFILE_WEBCGM21, "2.1"},
    // WebCGM 2.1 and the ICN.
    {"s1000d", MFR_PROFILE_S1000D | MFR_PROFILE_WEBCGM21, "2.1"},
};
const int kProfileCount = static_cast<int>(sizeof kProfiles / sizeof kProfiles[0]);

const Profile *FindProfile(std::string_view name) {
    for (const Profile &p : kProfiles)
        if (name == p.name) return &p;
    return nullptr;
}

const char *Edition(int bits) {
    if (bits & MFR_PROFILE_WEBCGM21) return "2.1";
    if (bits & MFR_PROFILE_WEBCGM20) return "2.0";
    if (bits & MFR_PROFILE_WEBCGM10) return "1.0";
    return nullptr;
}

namespace {
constexpr int Bit(ApsType t) { return 1 << t; }
constexpr int kContainers = Bit(kLayer) | Bit(kGrobject) | Bit(kGrnode);
constexpr int kObjects = Bit(kGrobject) | Bit(kPara) | Bit(kSubpara);
constexpr int kAllButGrnode = Bit(kLayer) | kObjects;
}  // namespace

// Layers are not nested and stand at the top; a subpara lies in a para;
// grobjects, paras and grnodes group at the top, in layers and in one another
// (a para holds text, so nothing but subparas stands in it).
const ApsTypeRow kApsTypes[kApsTypeCount] = {
    {"layer", kWebCgm, true, true, 0},
    {"grobject", kWebCgm, true, true, kContainers},
    {"para", kWebCgm, true, true, kContainers},
    {"subpara", kWebCgm, true, false, Bit(kPara)},
    {"grnode", kWebCgm2x, false, true, kContainers},
};

int ApsTypeOf(std::string_view name) {
    for (int t = 0; t < kApsTypeCount; ++t)
        if (name == kApsTypes[t].name) return t;
    return -1;
}

const AttributeRow kAttributes[] = {
    {"region", kWebCgm, kFormRegion, kObjects, false},
    {"viewcontext", kWebCgm, kFormViewContext, kObjects, false},
    {"linkuri", kWebCgm, kFormLink, kObjects, true},
    {"layername", kWebCgm, kFormString, Bit(kLayer), false},
    {"layerdesc", kWebCgm, kFormString, Bit(kLayer), false},
    {"screentip", kWebCgm, kFormString, kObjects, false},
    {"name", kWebCgm, kFormString, kObjects, false},
    {"content", kWebCgm, kFormString, Bit(kPara) | Bit(kSubpara), false},
    {"visibility", kWebCgm2x, kFormOnOff, kAllButGrnode, false},
    {"interactivity", kWebCgm2x, kFormOnOff, kAllButGrnode, false},
};
const int kAttributeCount = static_cast<int>(sizeof kAttributes / sizeof kAttributes[0]);

int AttributeOf(std::string_view name) {
    for (int a = 0; a < kAttributeCount; ++a)
        if (name == kAttributes[a].name) return a;
    return -1;
}

// Rectangle: two corners; ellipse: the centre and two conjugate diameter end
// points; polygon: three vertices or more; continuous polybezier: 3n + 1
// points.
const RegionRow kRegions[4] = {
    {1, "rectangle", 4, 0}, {2, "ellipse", 6, 0}, {3, "polygon", 6, 2}, {4, "polybezier", 8, 6}};

bool RegionCoordinatesFit(int index, int64_t coordinates) {
    for (const RegionRow &r : kRegions)
        if (r.index == index)
            return coordinates == r.min_coordinates ||
                   (r.step && coordinates > r.min_coordinates && (coordinates - r.min_coordinates) % r.step == 0);
    return false;
}

const char *const kBehaviours[] = {"_blank", "_self", "_parent", "_top", "_replace"};
const int kBehaviourCount = static_cast<int>(sizeof kBehaviours / sizeof kBehaviours[0]);

bool BehaviourAllowed(std::string_view b) {
    if (b.empty()) return true;
    for (const char *k : kBehaviours)
        if (b == k) return true;
    // A frame name: a letter, then letters, digits, '_' or '-'.
    if (!std::isalpha(static_cast<unsigned char>(b[0]))) return false;
    for (char c : b)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

const char *const kOnOff[2] = {"on", "off"};

const char *const kCoreFonts[] = {"Helvetica",        "Helvetica-Bold",  "Helvetica-Oblique",
                                  "Helvetica-BoldOblique", "Times-Roman", "Times-Bold",
                                  "Times-Italic",     "Times-BoldItalic", "Courier",
                                  "Courier-Bold",     "Courier-Oblique", "Courier-BoldOblique",
                                  "Symbol"};
const int kCoreFontCount = static_cast<int>(sizeof kCoreFonts / sizeof kCoreFonts[0]);

bool CoreFont(std::string_view name) {
    for (const char *f : kCoreFonts)
        if (name == f) return true;
    return false;
}

const PhraseRow kPhrases[] = {
    {"ProfileId", true}, {"ProfileEd", true}, {"ColourClass", true}, {"Source", false}, {"Date", false}};
const int kPhraseCount = static_cast<int>(sizeof kPhrases / sizeof kPhrases[0]);

// ISO 2022 designations without their ESC: 2/5 2/15 4/9 (UTF-8) and
// 2/5 2/15 4/12 (UTF-16).
const char *const kUnicodeTails[2] = {"%/I", "%/L"};

bool Utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!n || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

Compression TileCompression(int32_t element, int32_t type) {
    // 0 null background, 1 null foreground (bitonal only in 2.1's sense),
    // 2 T6, 7 JPEG, 9 PNG; TILE's types 0..2 and BITONAL TILE's 0, 1 are
    // deprecated in 2.0 and forbidden in 2.1.
    const bool deprecated = type == 0 || type == 1 || (element == MFW_EL_TILE && type == 2);
    if (deprecated) return kCompressionDeprecated;
    return type == 2 || type == 7 || type == 9 ? kCompressionAllowed : kCompressionForeign;
}

const ForbiddenRow kForbidden[] = {
    {MFW_EL_ESCAPE, rules::M4, kWebCgm2x},        {MFW_EL_GDP, rules::M4, kWebCgm2x},
    {MFW_EL_APPLDATA, rules::M4, kWebCgm2x},      {MFW_EL_SYMBOLLIBLIST, rules::M6, kWebCgm2x},
    {MFW_EL_SYMBOLLIBINDEX, rules::M6, kWebCgm2x}, {MFW_EL_SYMBOLCOLR, rules::M6, kWebCgm2x},
    {MFW_EL_SYMBOLSIZE, rules::M6, kWebCgm2x},    {MFW_EL_SYMBOLORI, rules::M6, kWebCgm2x},
    {MFW_EL_SYMBOL, rules::M6, kWebCgm2x},        {MFW_EL_INCRSYMBOL, rules::M6, kWebCgm2x},
    {MFW_EL_BEGSEG, rules::M10, kWebCgm},         {MFW_EL_ENDSEG, rules::M10, kWebCgm},
    {MFW_EL_NUB, rules::M10, MFR_PROFILE_WEBCGM10}, {MFW_EL_NURB, rules::M10, MFR_PROFILE_WEBCGM10},
    {MFW_EL_POLYBEZIER, rules::M10, MFR_PROFILE_WEBCGM10},
    {MFW_EL_BEGPROTREGION, rules::M10, MFR_PROFILE_WEBCGM10},
    {MFW_EL_ENDPROTREGION, rules::M10, MFR_PROFILE_WEBCGM10},
    {MFW_EL_PROTREGION, rules::M10, MFR_PROFILE_WEBCGM10},
    {MFW_EL_APNDTEXT, rules::L2, MFR_PROFILE_LIBREOFFICE},
};
const int kForbiddenCount = static_cast<int>(sizeof kForbidden / sizeof kForbidden[0]);

bool IcnForm(std::string_view s) {
    if (s.size() > kIcnMaxLength || s.substr(0, 4) != "ICN-") return false;
    // CAGE code, unique id, issue, security class.
    const struct {
        std::size_t min, max;
        bool digits;
    } parts[] = {{5, 5, false}, {1, 15, false}, {3, 3, true}, {2, 2, true}};
    std::size_t at = 4;
    for (std::size_t k = 0; k < 4; ++k) {
        std::size_t n = 0;
        while (at + n < s.size() && s[at + n] != '-') {
            const unsigned char c = static_cast<unsigned char>(s[at + n]);
            if (parts[k].digits ? !std::isdigit(c) : !(std::isdigit(c) || std::isupper(c))) return false;
            ++n;
        }
        if (n < parts[k].min || n > parts[k].max) return false;
        at += n;
        if (k < 3) {
            if (at >= s.size() || s[at] != '-') return false;
            ++at;
        }
    }
    return at == s.size();
}

}  // namespace mfr::profiles
