// The rules of the profiles, as data: one row per rule (its id, the profiles
// it belongs to, its severity, its message and what it tests). `cgm check`
// evaluates them (src/reader/check.cpp); a writer-side gate and the Python
// package read the same rows through MFR_RuleCount and MFR_GetRule.
#pragma once

#include "cgmreader.h"

namespace mfr::rules {

// The rule ids, in the order of the table.
enum RuleId {
#define MFR_RULE(id, profiles, severity, message, tests) id,
#include "profiles/rules.inc"
#undef MFR_RULE
    kRuleCount
};

extern const MFR_Rule kRules[kRuleCount];

// MFR_PROFILE_ bits of a profile name, 0 for none.
int ProfileBit(const char *name);
// The row of a rule id ("M2"), -1 for none.
int RuleOf(const char *id);

}  // namespace mfr::rules
