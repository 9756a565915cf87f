// The C interface of the reader (cgmreader.h): nothing escapes it but the
// MFR_ functions, and no exception crosses it.
#include <cstring>
#include <new>

#include "profiles/data.h"
#include "profiles/rules.h"
#include "reader/check.h"
#include "reader/gate.h"
#include "reader/reader.h"

struct MFR_Reader {
    explicit MFR_Reader(const mfr::Options &o) : reader(o) {}
    mfr::Reader reader;
};

struct MFR_Gate {
    MFR_Gate(int profiles, int encoding) : gate(profiles, encoding) {}
    mfr::Gate gate;
    mfr::Fault refusal;  // the texts of the last refusal
};

namespace {

mfr::Options OptionsOf(const MFR_Options *o, bool keep) {
    mfr::Options out;
    out.keep_values = keep;
    if (!o) return out;
    out.encoding = o->encoding;
    if (o->skip_values) out.keep_values = false;
    if (o->max_memory) out.max_memory = o->max_memory;
    out.max_seconds = o->max_seconds;
    if (o->max_nesting > 0) out.max_nesting = o->max_nesting;
    return out;
}

// A check keeps no values of the bulk elements (points, cells) but where a
// profile's rules read them: LibreOffice's geometry rules (clipping, cell
// array corners, ellipses) read the points of lines, polygons and cell arrays.
bool CheckKeepsValues(int profiles) { return (profiles & MFR_PROFILE_LIBREOFFICE) != 0; }

void FillElement(const mfr::Reader &r, MFR_Element *out) {
    const mfr::Element &e = r.Current();
    out->element = e.element;
    out->element_class = e.element_class;
    out->id = e.id;
    out->keyword = e.keyword.c_str();
    out->offset = e.offset;
    out->size = e.size;
    out->line = e.line;
    out->column = e.column;
    out->depth = e.depth;
    out->number = e.number;
    out->value_count = static_cast<int>(e.values.size());
    out->faults = e.faults;
}

void FillFault(const mfr::Fault &f, MFR_Fault *out) {
    out->code = f.code;
    out->severity = f.severity;
    out->offset = f.offset;
    out->line = f.line;
    out->column = f.column;
    out->element_number = f.element_number;
    out->element = f.element;
    out->message = f.message.c_str();
    out->rule = f.rule.c_str();
}

// A whole read with the checker behind it; the faults go to the callback.
int RunCheck(mfr::Reader &r, int profiles, MFR_FaultCallback callback, void *user, MFR_Summary *summary) {
    mfr::Checker checker(profiles, r.encoding(), [&r](int rule, const mfr::Element *e, const std::string &message) {
        r.AddRuleFault(mfr::rules::kRules[rule].id, mfr::rules::kRules[rule].severity, e, message);
    });
    mfr::State before;
    size_t reported = 0;
    auto flush = [&] {
        for (; reported < r.faults().size(); ++reported)
            if (callback) {
                MFR_Fault f;
                FillFault(r.faults()[reported], &f);
                callback(&f, user);
            }
    };
    int64_t elements = 0;
    before = r.state();
    while (r.Next()) {
        ++elements;
        checker.set_encoding(r.encoding());
        checker.OnElement(r.Current(), before, r.state());
        before = r.state();
        flush();
    }
    checker.set_encoding(r.encoding());
    checker.Finish(r.compressed(), !r.compressed_unreadable());
    flush();
    int warnings = 0, errors = 0;
    for (const mfr::Fault &f : r.faults()) (f.severity == MFR_ERROR ? errors : warnings) += 1;
    // Faults past the kept ones still count.
    errors = static_cast<int>(r.error_count());
    warnings = static_cast<int>(r.fault_count() - r.error_count());
    if (summary) {
        summary->encoding = r.encoding();
        summary->elements = elements;
        summary->errors = errors;
        summary->warnings = warnings;
        summary->unreadable = 0;
        summary->bytes = r.Current().offset + r.Current().size;
    }
    return errors ? 1 : 0;
}

}  // namespace

extern "C" {

MFR_API MFR_Reader *MFR_CALL MFR_Open(const char *path, const MFR_Options *options) {
    if (!path) return nullptr;
    MFR_Reader *r = new (std::nothrow) MFR_Reader(OptionsOf(options, true));
    if (!r) return nullptr;
    if (!r->reader.OpenFile(path)) {
        delete r;
        return nullptr;
    }
    return r;
}

MFR_API MFR_Reader *MFR_CALL MFR_OpenMemory(const void *bytes, size_t size, const MFR_Options *options) {
    if (!bytes && size) return nullptr;
    MFR_Reader *r = new (std::nothrow) MFR_Reader(OptionsOf(options, true));
    if (!r) return nullptr;
    static const unsigned char kNone = 0;
    r->reader.OpenMemory(bytes ? bytes : &kNone, size);
    return r;
}

MFR_API int MFR_CALL MFR_Next(MFR_Reader *reader, MFR_Element *element) {
    if (!reader) return 0;
    if (!reader->reader.Next()) return 0;
    if (element) FillElement(reader->reader, element);
    return 1;
}

MFR_API int MFR_CALL MFR_GetValue(const MFR_Reader *reader, int index, MFR_Value *value) {
    if (!reader || !value) return 0;
    const mfr::Element &e = reader->reader.Current();
    if (index < 0 || static_cast<size_t>(index) >= e.values.size()) return 0;
    const mfr::Value &v = e.values[static_cast<size_t>(index)];
    value->kind = v.kind;
    value->depth = v.depth;
    value->count = v.count;
    std::memcpy(value->i, v.i, sizeof v.i);
    value->r[0] = v.r[0];
    value->r[1] = v.r[1];
    const bool has_text = v.kind == MFR_VALUE_STRING || v.kind == MFR_VALUE_ENUM || v.kind == MFR_VALUE_CELLS ||
                          v.kind == MFR_VALUE_DATA;
    const bool inside = static_cast<size_t>(v.text_offset) + v.text_length <= e.text.size();
    value->text = has_text && inside && (v.text_length || v.kind != MFR_VALUE_ENUM) ? e.text.data() + v.text_offset
                                                                                      : nullptr;
    value->length = has_text && inside ? v.text_length : 0;
    return 1;
}

MFR_API int MFR_CALL MFR_FaultCount(const MFR_Reader *reader) {
    return reader ? static_cast<int>(reader->reader.faults().size()) : 0;
}

MFR_API int MFR_CALL MFR_GetFault(const MFR_Reader *reader, int index, MFR_Fault *fault) {
    if (!reader || !fault || index < 0 || static_cast<size_t>(index) >= reader->reader.faults().size()) return 0;
    FillFault(reader->reader.faults()[static_cast<size_t>(index)], fault);
    return 1;
}

MFR_API int MFR_CALL MFR_Encoding(const MFR_Reader *reader) { return reader ? reader->reader.encoding() : 0; }

MFR_API void MFR_CALL MFR_Close(MFR_Reader *reader) { delete reader; }

MFR_API const char *MFR_CALL MFR_FaultName(int code) { return mfr::FaultName(code); }

MFR_API int MFR_CALL MFR_Check(const char *path, const char *profile, const MFR_Options *options,
                               MFR_FaultCallback callback, void *user, MFR_Summary *summary) {
    if (summary) *summary = MFR_Summary{0, 0, 0, 0, 1, 0};
    const int bits = profile && *profile ? mfr::rules::ProfileBit(profile) : 0;
    if (profile && *profile && !bits) return 2;
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 2;
    MFR_Reader *r = new (std::nothrow) MFR_Reader(OptionsOf(options, CheckKeepsValues(bits)));
    if (!r) {
        std::fclose(f);
        return 2;
    }
    r->reader.OpenStream(f);
    int status = RunCheck(r->reader, bits, callback, user, summary);
    const bool io = !r->reader.faults().empty() && r->reader.faults().front().code == MFR_FAULT_IO;
    delete r;
    std::fclose(f);
    if (io) {
        if (summary) summary->unreadable = 1;
        return 2;
    }
    return status;
}

MFR_API int MFR_CALL MFR_CheckMemory(const void *bytes, size_t size, const char *profile, const MFR_Options *options,
                                     MFR_FaultCallback callback, void *user, MFR_Summary *summary) {
    if (summary) *summary = MFR_Summary{0, 0, 0, 0, 1, 0};
    const int bits = profile && *profile ? mfr::rules::ProfileBit(profile) : 0;
    if ((profile && *profile && !bits) || (!bytes && size)) return 2;
    MFR_Reader *r = new (std::nothrow) MFR_Reader(OptionsOf(options, CheckKeepsValues(bits)));
    if (!r) return 2;
    static const unsigned char kNone = 0;
    r->reader.OpenMemory(bytes ? bytes : &kNone, size);
    const int status = RunCheck(r->reader, bits, callback, user, summary);
    delete r;
    return status;
}

MFR_API int MFR_CALL MFR_RuleCount(void) { return mfr::rules::kRuleCount; }

MFR_API const MFR_Rule *MFR_CALL MFR_GetRule(int index) {
    return index >= 0 && index < mfr::rules::kRuleCount ? &mfr::rules::kRules[index] : nullptr;
}

MFR_API int MFR_CALL MFR_ProfileBit(const char *name) { return mfr::rules::ProfileBit(name); }

MFR_API int MFR_CALL MFR_ElementIndex(int element_class, int id) {
    for (int e = 0; e < mfw::kElementCount; ++e) {
        const mfw::ElementRow &row = mfw::ElementTable[e];
        if (row.element_class == element_class && row.id == id && (element_class < 0 || row.binary_form)) return e;
    }
    return -1;
}

MFR_API const char *MFR_CALL MFR_ElementKeyword(int element) {
    return element >= 0 && element < mfw::kElementCount ? mfw::ElementTable[element].keyword : nullptr;
}

MFR_API const char *MFR_CALL MFR_Version(void) { return CGMR_VERSION_STRING; }

MFR_API const char *MFR_CALL MFR_ProfileValue(int table, int index) {
    namespace pd = mfr::profiles;
    if (index < 0) return nullptr;
    auto at = [index](const char *const *list, int count) { return index < count ? list[index] : nullptr; };
    switch (table) {
        case MFR_VALUES_PROFILES: return index < pd::kProfileCount ? pd::kProfiles[index].name : nullptr;
        case MFR_VALUES_EDITIONS:
            return index < pd::kProfileCount ? (pd::kProfiles[index].edition ? pd::kProfiles[index].edition : "")
                                             : nullptr;
        case MFR_VALUES_APS_TYPES: return index < pd::kApsTypeCount ? pd::kApsTypes[index].name : nullptr;
        case MFR_VALUES_ATTRIBUTES: return index < pd::kAttributeCount ? pd::kAttributes[index].name : nullptr;
        case MFR_VALUES_BEHAVIOURS: return at(pd::kBehaviours, pd::kBehaviourCount);
        case MFR_VALUES_FONTS: return at(pd::kCoreFonts, pd::kCoreFontCount);
        case MFR_VALUES_PHRASES: return index < pd::kPhraseCount ? pd::kPhrases[index].key : nullptr;
        case MFR_VALUES_UNICODE: return at(pd::kUnicodeTails, 2);
        case MFR_VALUES_REGIONS: return index < 4 ? pd::kRegions[index].name : nullptr;
        default: return nullptr;
    }
}

MFR_API size_t MFR_CALL MFR_ProfileDescription(const char *profile, const char *source, const char *date,
                                               int monochrome, char *out, size_t size) {
    const mfr::profiles::Profile *p = profile ? mfr::profiles::FindProfile(profile) : nullptr;
    if (!p || !p->edition || !date || std::strlen(date) != 8 || !out) return 0;
    for (const char *d = date; *d; ++d)
        if (*d < '0' || *d > '9') return 0;
    if (!source || !*source) source = "cgmwriter";
    if (std::strchr(source, '"')) return 0;
    // The phrases in the order of the table, the values of each in turn.
    const char *values[] = {"WebCGM", p->edition, monochrome ? "monochrome" : "colour", source, date};
    std::string text;
    for (int k = 0; k < mfr::profiles::kPhraseCount && k < 5; ++k)
        text += std::string(k ? "," : "") + "\"" + mfr::profiles::kPhrases[k].key + ":" + values[k] + "\"";
    if (text.size() + 1 > size) return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return text.size();
}

MFR_API MFR_Gate *MFR_CALL MFR_GateOpen(const char *profile, int encoding) {
    const int bits = profile && *profile ? mfr::rules::ProfileBit(profile) : 0;
    if ((profile && *profile && !bits) || (encoding != MFR_ENCODING_BINARY && encoding != MFR_ENCODING_CLEARTEXT))
        return nullptr;
    try {
        return new MFR_Gate(bits, encoding);
    } catch (...) {
        return nullptr;
    }
}

MFR_API int MFR_CALL MFR_GateAllow(MFR_Gate *gate, const char *rule) { return gate && gate->gate.Allow(rule) ? 1 : 0; }

MFR_API int MFR_CALL MFR_GateCall(MFR_Gate *gate, const MFR_Call *call, MFR_Fault *refusal) {
    if (!gate || !call || !call->function) return -1;
    try {
        const int result = gate->gate.Call(*call, gate->refusal);
        if (result == 1 && refusal) FillFault(gate->refusal, refusal);
        return result;
    } catch (...) {
        return -1;
    }
}

MFR_API void MFR_CALL MFR_GateMark(MFR_Gate *gate) {
    if (gate) gate->gate.Mark();
}

MFR_API void MFR_CALL MFR_GateRollback(MFR_Gate *gate) {
    if (gate) gate->gate.Rollback();
}

MFR_API int MFR_CALL MFR_GateFinish(MFR_Gate *gate, int gzip, MFR_Fault *refusal) {
    if (!gate) return 0;
    try {
        const int result = gate->gate.Finish(gzip != 0, gate->refusal);
        if (result == 1 && refusal) FillFault(gate->refusal, refusal);
        return result;
    } catch (...) {
        return 0;
    }
}

MFR_API void MFR_CALL MFR_GateClose(MFR_Gate *gate) { delete gate; }

}  // extern "C"
