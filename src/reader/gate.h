// The writer-side gate: the checker run on the calls a writer is about to
// make (cgmwriter.h's functions and their arguments), one element at a time,
// so that a call that breaks a rule of the profile is refused before it is
// written. Each call is turned into the element the reader would decode from
// the bytes it writes (the values the rules look at), and the checker judges
// it against the state the admitted calls left; a refused call leaves that
// state as it was.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reader/check.h"

namespace mfr {

class Gate {
public:
    // `profiles`: MFR_PROFILE_ bits; `encoding`: MFR_ENCODING_BINARY or _CLEARTEXT.
    Gate(int profiles, int32_t encoding);
    // Lets a warning of the profile through; false for an id that is no
    // warning of it (errors are never let through).
    bool Allow(const char *rule);
    // 0 admitted, 1 refused (`refusal` says why), -1 a function the gate
    // does not know (admitted unchecked).
    int Call(const MFR_Call &call, Fault &refusal);
    // Remembers the state the admitted calls left; Rollback returns to it
    // (the calls since were not written after all, or were only tried).
    void Mark();
    void Rollback();
    // The file-level rules at the end: 0, or 1 with the first fault.
    int Finish(bool gzip, Fault &refusal);

private:
    struct Found {
        int rule;
        std::string message;
    };
    bool Refuses(const Found &f) const;
    static void Fill(const Found &f, Fault &refusal);
    bool Build(const MFR_Call &call);  // into element_; false for an unknown function

    int profiles_;
    int32_t encoding_;
    std::set<int> allowed_;
    Reader scratch_{Options{}};  // takes the faults of ApplyState (the writer refuses those values first)
    State state_, mark_state_;
    std::vector<Found> found_;
    Checker checker_;
    std::optional<Checker> mark_;
    Element element_;
    bool in_defaults_ = false, mark_in_defaults_ = false;
    int64_t number_ = 0, mark_number_ = 0;
};

}  // namespace mfr
