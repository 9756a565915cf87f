#include "profiles/rules.h"

#include "profiles/data.h"

namespace mfr::rules {

const MFR_Rule kRules[kRuleCount] = {
#define MFR_RULE(id, profiles, severity, message, tests) {#id, profiles, severity, message, tests},
#include "profiles/rules.inc"
#undef MFR_RULE
};

int ProfileBit(const char *name) {
    if (!name) return 0;
    const profiles::Profile *p = profiles::FindProfile(name);
    return p ? p->bits : 0;
}

int RuleOf(const char *id) {
    if (!id) return -1;
    for (int i = 0; i < kRuleCount; ++i)
        if (std::string_view(kRules[i].id) == id) return i;
    return -1;
}

}  // namespace mfr::rules
