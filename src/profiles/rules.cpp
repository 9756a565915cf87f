#include "profiles/rules.h"

#include <cstring>

namespace mfr::rules {

const MFR_Rule kRules[kRuleCount] = {
#define MFR_RULE(id, profiles, severity, message, tests) {#id, profiles, severity, message, tests},
#include "profiles/rules.inc"
#undef MFR_RULE
};

int ProfileBit(const char *name) {
    static const struct {
        const char *name;
        int bit;
    } kProfiles[] = {{"version1", MFR_PROFILE_VERSION1},     {"libreoffice", MFR_PROFILE_LIBREOFFICE},
                     {"webcgm-1.0", MFR_PROFILE_WEBCGM10},   {"webcgm-2.0", MFR_PROFILE_WEBCGM20},
                     {"webcgm-2.1", MFR_PROFILE_WEBCGM21}};
    if (!name) return 0;
    for (const auto &p : kProfiles)
        if (std::strcmp(p.name, name) == 0) return p.bit;
    return 0;
}

}  // namespace mfr::rules
