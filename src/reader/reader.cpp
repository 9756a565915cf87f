// The reader's frame: opening, telling the encoding, one element at a time,
// the faults, and the state each element leaves behind.
#include "reader/reader.h"

#include <cstring>

namespace mfr {

using namespace mfw::params;

const char *FaultName(int32_t code) {
    static const char *const kNames[] = {"?",
                                         "truncated",
                                         "length",
                                         "pad-missing",
                                         "pad-counted",
                                         "partition",
                                         "unknown-element",
                                         "range",
                                         "string",
                                         "keyword",
                                         "terminator",
                                         "unterminated-string",
                                         "parameter-count",
                                         "number",
                                         "nesting",
                                         "limit",
                                         "io",
                                         "place",
                                         "version",
                                         "element-list",
                                         "unclosed",
                                         "profile",
                                         "deprecated",
                                         "compressed"};
    return code > 0 && code < static_cast<int32_t>(sizeof kNames / sizeof *kNames) ? kNames[code] : "?";
}

Reader::~Reader() {
    if (owned_) std::fclose(owned_);
}

bool Reader::OpenFile(const char *path) {
    owned_ = std::fopen(path, "rb");
    if (!owned_) return false;
    main_.OpenStream(owned_);
    return true;
}

void Reader::OpenStream(FILE *stream) { main_.OpenStream(stream); }

void Reader::OpenMemory(const void *data, size_t size) {
    main_.OpenMemory(static_cast<const uint8_t *>(data), size);
}

// Clear text begins (after blanks and comments) with an element keyword
// followed by a separator or terminator; anything else is read as binary,
// whose first octet is a command header's (BEGIN METAFILE: 0x00 0x2n).
void Reader::DetectEncoding() {
    if (options_.encoding == MFR_ENCODING_CLEARTEXT) {
        encoding_ = options_.encoding;
        return;
    }
    if (options_.encoding == MFR_ENCODING_BINARY) {
        encoding_ = options_.encoding;
        main_.UnwrapRecords();
        return;
    }
    encoding_ = MFR_ENCODING_BINARY;
    if (options_.encoding != MFR_ENCODING_BINARY && main_.UnwrapRecords()) return;
    main_.Ensure(256);
    const uint8_t *p = main_.Data();
    const size_t n = main_.Available();
    size_t k = 0;
    while (k < n) {
        if (p[k] == '%') {
            ++k;
            while (k < n && p[k] != '%') ++k;
            ++k;
        } else if (p[k] == ' ' || p[k] == '\t' || p[k] == '\r' || p[k] == '\n') {
            ++k;
        } else {
            break;
        }
    }
    std::string word;
    while (k < n && word.size() < 40 &&
           ((p[k] >= 'A' && p[k] <= 'Z') || (p[k] >= 'a' && p[k] <= 'z') || (p[k] >= '0' && p[k] <= '9') ||
            p[k] == '_' || p[k] == '$'))
        word += static_cast<char>(p[k++]);
    const bool ended = k == n || p[k] == ' ' || p[k] == ';' || p[k] == '/' || p[k] == '\n' || p[k] == '\r' ||
                       p[k] == '\t' || p[k] == '"' || p[k] == '\'' || p[k] == ',' || p[k] == '(' || p[k] == '%';
    if (!word.empty() && ended && IsElementKeyword(word)) encoding_ = MFR_ENCODING_CLEARTEXT;
}

bool Reader::OverTime() {
    if (options_.max_seconds <= 0) return false;
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return spent > options_.max_seconds;
}

void Reader::AddFault(int32_t code, int32_t severity, uint64_t offset, int32_t line, int32_t column,
                      std::string message, const char *rule) {
    ++fault_count_;
    if (severity == MFR_ERROR) ++error_count_;
    if (faults_.size() >= options_.max_faults) return;
    Fault f;
    f.code = code;
    f.severity = severity;
    f.offset = offset;
    f.line = line;
    f.column = column;
    f.element_number = element_.number;
    f.element = element_.element;
    f.message = std::move(message);
    if (rule) f.rule = rule;
    faults_.push_back(std::move(f));
}

void Reader::AddRuleFault(const char *rule, int32_t severity, const Element *e, const std::string &message) {
    ++fault_count_;
    if (severity == MFR_ERROR) ++error_count_;
    if (faults_.size() >= options_.max_faults) return;
    Fault f;
    f.code = MFR_FAULT_PROFILE;
    if (rule[0] == 'C') f.code = rule[1] == '9' ? MFR_FAULT_VERSION : rule[1] == '1' && rule[2] == '0' ? MFR_FAULT_ELEMENT_LIST
                               : (rule[1] == '2' || rule[1] == '6' || rule[1] == '7' || rule[1] == '8') && !e ? MFR_FAULT_UNCLOSED
                               : MFR_FAULT_PLACE;
    f.severity = severity;
    f.rule = rule;
    f.message = message;
    if (e) {
        f.offset = e->offset;
        f.line = e->line;
        f.column = e->column;
        f.element_number = e->number;
        f.element = e->element;
    } else {
        f.offset = main_.Offset();
        f.element_number = -1;
    }
    faults_.push_back(std::move(f));
}

void Reader::ElementFault(int32_t code, std::string message, int32_t severity) {
    element_.faults += 1;
    AddFault(code, severity, fault_offset, fault_line, fault_column, std::move(message));
}

uint32_t Reader::StoreText(const void *bytes, size_t n) {
    const size_t at = element_.text.size();
    if (at + n > options_.max_memory) {
        element_.values_dropped = true;
        return static_cast<uint32_t>(at);
    }
    element_.text.append(static_cast<const char *>(bytes), n);
    return static_cast<uint32_t>(at);
}

void Reader::Store(const Value &v) {
    if ((element_.values.size() + 1) * sizeof(Value) + element_.text.size() > options_.max_memory) {
        element_.values_dropped = true;
        return;
    }
    element_.values.push_back(v);
}

bool Reader::Next() {
    if (stopped_) return false;
    if (encoding_ == 0) {
        main_.StartGzip();
        DetectEncoding();
        state_ = State{};
    }
    if (OverTime()) {
        AddFault(MFR_FAULT_LIMIT, MFR_ERROR, main_.Offset(), 0, 0, "the time allowed for reading ran out");
        stopped_ = true;
        return false;
    }
    keep_ = options_.keep_values;
    bool got;
    if (encoding_ == MFR_ENCODING_BINARY) {
        got = NextBinary();
        if (!got && in_defaults_) {
            // The replacement's elements are read: back to the file.
            in_defaults_ = false;
            source_ = &main_;
            nested_bytes_.clear();
            got = NextBinary();
        }
    } else {
        got = NextText();
    }
    TakeSourceFaults();
    if (!got) {
        stopped_ = true;
        return false;
    }
    AfterElement();
    return true;
}

// The faults of the compressed stream, about the file as a whole.
void Reader::TakeSourceFaults() {
    Fault f;
    while (main_.TakeFault(f)) {
        ++fault_count_;
        if (f.severity == MFR_ERROR) ++error_count_;
        if (faults_.size() < options_.max_faults) faults_.push_back(std::move(f));
    }
}

void Reader::AfterElement() {
    if (element_.element == MFW_EL_MFELEMLIST && encoding_ == MFR_ENCODING_BINARY && !element_.values.empty()) {
        // The binary list's (class, id) pairs, as the entries they name.
        std::vector<Value> &v = element_.values;
        std::vector<Value> entries{v[0]};
        for (size_t k = 1; k + 1 < v.size(); k += 2) {
            int index = -1;
            for (int e = 0; e < mfw::kElementCount && index < 0; ++e) {
                const mfw::ElementRow &row = mfw::ElementTable[e];
                if (row.element_class == v[k].i[0] && row.id == v[k + 1].i[0] &&
                    (row.element_class < 0 || row.binary_form))
                    index = e;
            }
            if (index < 0) {
                AddFault(MFR_FAULT_RANGE, MFR_ERROR, element_.offset, 0, 0,
                         "element list entry (" + std::to_string(v[k].i[0]) + ", " + std::to_string(v[k + 1].i[0]) +
                             ") names no element");
                continue;
            }
            Value item;
            item.kind = MFR_VALUE_ELEMENT;
            item.i[0] = v[k].i[0];
            item.i[1] = v[k + 1].i[0];
            item.i[2] = index;
            entries.push_back(item);
        }
        if (static_cast<size_t>(v[0].i[0]) != (v.size() - 1) / 2)
            AddFault(MFR_FAULT_RANGE, MFR_ERROR, element_.offset, 0, 0,
                     "the element list says " + std::to_string(v[0].i[0]) + " entries and holds " +
                         std::to_string((v.size() - 1) / 2));
        v.swap(entries);
    }
    if (element_.element >= 0) ApplyState(state_, encoding_, element_, *this);
    if (element_.values_dropped)
        AddFault(MFR_FAULT_LIMIT, MFR_WARNING, element_.offset, element_.line, element_.column,
                 "the element's values pass the memory allowed for one element: they are checked, not kept");
}

namespace {

int32_t BytesOfLargest(int64_t largest) {
    const uint64_t u = static_cast<uint64_t>(largest) & 0xFFFFFFFFu;
    if (u == 0) return 0;
    if (u <= 0xFF) return 1;
    if (u <= 0xFFFF) return 2;
    if (u <= 0xFFFFFF) return 3;
    return 4;
}

// Bytes of a signed clear-text range (smallest, largest).
int32_t BytesOfRange(int64_t smallest, int64_t largest) {
    for (int32_t n = 1; n <= 4; ++n) {
        const int64_t lo = -(int64_t{1} << (8 * n - 1)), hi = (int64_t{1} << (8 * n - 1)) - 1;
        if (smallest >= lo && largest <= hi) return n;
    }
    return 4;
}

}  // namespace

// The precisions and modes an element sets, from its decoded values.
void ApplyState(State &s, int32_t encoding, const Element &e, Reader &reader) {
    const std::vector<Value> &v = e.values;
    if (v.empty()) return;
    const bool binary = encoding == MFR_ENCODING_BINARY;
    auto bad = [&](const std::string &what) {
        reader.fault_offset = e.offset;
        reader.fault_line = e.line;
        reader.fault_column = e.column;
        reader.AddFault(MFR_FAULT_RANGE, MFR_ERROR, e.offset, e.line, e.column, what);
    };
    auto int_bytes = [&](int32_t *field, const char *what) {
        if (binary) {
            const int32_t n = BytesOfBits(v[0].i[0]);
            if (n) *field = n;
            else bad(std::string(what) + " of " + std::to_string(v[0].i[0]) + " bits: only 8, 16, 24 and 32 exist");
        } else if (v.size() >= 2) {
            *field = BytesOfRange(v[0].i[0], v[1].i[0]);
        }
    };
    auto real_code = [&](int32_t *code, int32_t *digits, const char *what) {
        if (binary) {
            if (v.size() < 3) return;
            const int32_t c = RealCodeOfTriple(v[0].i[0], v[1].i[0], v[2].i[0]);
            if (c >= 0) *code = c;
            else
                bad(std::string(what) + " (" + std::to_string(v[0].i[0]) + ", " + std::to_string(v[1].i[0]) + ", " +
                    std::to_string(v[2].i[0]) + ") is none of the four forms of ISO/IEC 8632-3");
        } else if (v.size() >= 3) {
            *digits = v[2].i[0];
        }
    };
    switch (e.element) {
        case MFW_EL_MFVERSION: s.version = v[0].i[0]; break;
        case MFW_EL_VDCTYPE: s.vdc_type = v[0].i[0] == 1 ? 1 : 0; break;
        case MFW_EL_INTEGERPREC: int_bytes(&s.integer_bytes, "an integer precision"); break;
        case MFW_EL_INDEXPREC: int_bytes(&s.index_bytes, "an index precision"); break;
        case MFW_EL_NAMEPREC: int_bytes(&s.name_bytes, "a name precision"); break;
        case MFW_EL_VDCINTEGERPREC:
            int_bytes(&s.vdc_integer_bytes, "a VDC integer precision");
            if (binary && (s.vdc_integer_bytes != 2 && s.vdc_integer_bytes != 3 && s.vdc_integer_bytes != 4))
                s.vdc_integer_bytes = 2;
            break;
        case MFW_EL_COLRPREC:
        case MFW_EL_COLRINDEXPREC: {
            int32_t *field = e.element == MFW_EL_COLRPREC ? &s.colour_bytes : &s.colour_index_bytes;
            const int32_t n = binary ? BytesOfBits(v[0].i[0]) : BytesOfLargest(v[0].i[0]);
            if (n) *field = n;
            else
                bad(std::string(e.element == MFW_EL_COLRPREC ? "a colour precision" : "a colour index precision") +
                    " of " + std::to_string(v[0].i[0]) + (binary ? " bits" : ""));
            break;
        }
        case MFW_EL_REALPREC: real_code(&s.real_code, &s.real_digits, "REAL PRECISION"); break;
        case MFW_EL_VDCREALPREC: real_code(&s.vdc_real_code, &s.vdc_real_digits, "VDC REAL PRECISION"); break;
        case MFW_EL_COLRMODE: s.colour_mode = v[0].i[0] == 1 ? 1 : 0; break;
        case MFW_EL_COLRMODEL: s.colour_model = v[0].i[0]; break;
        case MFW_EL_LINEWIDTHMODE: s.size_mode[kLineWidthMode] = v[0].i[0]; break;
        case MFW_EL_MARKERSIZEMODE: s.size_mode[kMarkerSizeMode] = v[0].i[0]; break;
        case MFW_EL_EDGEWIDTHMODE: s.size_mode[kEdgeWidthMode] = v[0].i[0]; break;
        case MFW_EL_INTSTYLEMODE: s.size_mode[kInteriorStyleMode] = v[0].i[0]; break;
        case MFW_EL_DEVVPMODE: s.device_viewport_mode = v[0].i[0]; break;
        default: break;
    }
}

}  // namespace mfr
