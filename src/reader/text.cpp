// The clear-text encoding (ISO/IEC 8632-4): keywords (any case, '_' and '$'
// ignored), parameters separated by blanks, commas, line ends or comments
// (%...%), strings between apostrophes or double quotes with the delimiter
// doubled inside, and ';' or '/' ending each element. Every parameter is
// decoded by the element's clear-text row of the parameter table.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "reader/reader.h"

namespace mfr {

using namespace mfw::params;

namespace {

// Element keywords, normalized (upper case, no '_' or '$'), in an open
// addressing table.
struct KeywordIndex {
    static constexpr int kSlots = 1024;
    int16_t slot[kSlots];
    static uint32_t Hash(const char *s, size_t n) {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(s[i])) * 16777619u;
        return h;
    }
    KeywordIndex() {
        for (int16_t &v : slot) v = -1;
        for (int e = 0; e < mfw::kElementCount; ++e) {
            const mfw::ElementRow &row = mfw::ElementTable[e];
            if (row.element_class < 0) continue;
            uint32_t h = Hash(row.keyword, static_cast<size_t>(row.keyword_length)) & (kSlots - 1);
            while (slot[h] >= 0) h = (h + 1) & (kSlots - 1);
            slot[h] = static_cast<int16_t>(e);
        }
    }
    int Find(const char *s, size_t n) const {
        uint32_t h = Hash(s, n) & (kSlots - 1);
        while (slot[h] >= 0) {
            const mfw::ElementRow &row = mfw::ElementTable[slot[h]];
            if (static_cast<size_t>(row.keyword_length) == n && std::memcmp(row.keyword, s, n) == 0) return slot[h];
            h = (h + 1) & (kSlots - 1);
        }
        return -1;
    }
};
const KeywordIndex &Keywords() {
    static const KeywordIndex kIndex;
    return kIndex;
}

// Upper case, '_' and '$' left out, into `out` (at most 40 characters).
size_t Normalize(const std::string &word, char *out) {
    size_t n = 0;
    for (char c : word) {
        if (c == '_' || c == '$') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (n < 40) out[n++] = c;
    }
    return n;
}

int ElementOfWord(const std::string &word) {
    char buf[48];
    const size_t n = Normalize(word, buf);
    return Keywords().Find(buf, n);
}

bool IsSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ',' || c == '(' ||
           c == ')';
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// A clear-text number: [sign] digits, [sign] base#digits, or a real with a
// point and/or an exponent. Returns 1 integer, 2 real, 0 malformed.
int ParseNumber(const std::string &t, int64_t &integer, double &real) {
    size_t i = 0, n = t.size();
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const size_t digits_at = i;
    uint64_t v = 0;
    bool overflow = false;
    while (i < n && IsDigit(t[i])) {
        v = v * 10 + static_cast<uint64_t>(t[i++] - '0');
        if (v > (uint64_t{1} << 40)) overflow = true;
    }
    const size_t whole = i - digits_at;
    if (i == n) {
        if (whole == 0) return 0;
        if (overflow) {
            real = std::strtod(t.c_str(), nullptr);
            return 2;
        }
        integer = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
        return 1;
    }
    if (t[i] == '#') {
        if (whole == 0 || v < 2 || v > 16 || i + 1 == n) return 0;
        const uint64_t base = v;
        uint64_t x = 0;
        for (++i; i < n; ++i) {
            int c = t[i], d;
            if (IsDigit(c)) d = c - '0';
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else return 0;
            if (static_cast<uint64_t>(d) >= base) return 0;
            x = x * base + static_cast<uint64_t>(d);
            if (x > (uint64_t{1} << 40)) return 0;
        }
        integer = negative ? -static_cast<int64_t>(x) : static_cast<int64_t>(x);
        return 1;
    }
    size_t fraction = 0;
    if (t[i] == '.') {
        ++i;
        while (i < n && IsDigit(t[i])) ++i, ++fraction;
    }
    if (whole == 0 && fraction == 0) return 0;
    if (i < n && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        size_t e = 0;
        while (i < n && IsDigit(t[i])) ++i, ++e;
        if (e == 0) return 0;
    }
    if (i != n) return 0;
    real = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(real)) return 0;
    return 2;
}

}  // namespace

bool IsElementKeyword(const std::string &word) { return ElementOfWord(word) >= 0; }

struct TextScanner {
    Reader &r;
    Source &s;
    Token &tok;
    bool &have;
    const uint8_t *p = nullptr, *e = nullptr;

    TextScanner(Reader &reader) : r(reader), s(reader.source()), tok(reader.pending_), have(reader.have_pending_) {
        p = s.Data();
        e = p + s.Available();
    }
    ~TextScanner() { Sync(); }
    void Sync() {
        s.Advance(static_cast<size_t>(p - s.Data()));
        p = s.Data();
        e = p + s.Available();
    }
    int Cur() { return p < e ? *p : Slow(); }
    int Slow() {
        Sync();
        // Ensure may move the window even when the input has ended.
        const bool more = s.Ensure(1);
        p = s.Data();
        e = p + s.Available();
        return more ? *p : -1;
    }
    uint64_t Off() const { return s.Offset() + static_cast<uint64_t>(p - s.Data()); }
    void NewLine() {
        r.text_line_ += 1;
        r.text_line_start_ = Off();
    }

    void Fault(int32_t code, const std::string &message, const Token &at, int32_t severity = MFR_ERROR) {
        r.fault_offset = at.offset;
        r.fault_line = at.line;
        r.fault_column = at.column;
        r.ElementFault(code, message, severity);
    }

    void Scan(Token &t) {
        t.text.clear();
        for (;;) {
            int c = Cur();
            if (c < 0) {
                t.type = Token::kEnd;
                t.offset = Off();
                t.line = r.text_line_;
                t.column = static_cast<int32_t>(t.offset - r.text_line_start_ + 1);
                return;
            }
            if (c == '\n') {
                ++p;
                NewLine();
                continue;
            }
            if (IsSeparator(c)) {
                ++p;
                continue;
            }
            if (c == '%') {
                // A comment, to the next '%'.
                ++p;
                for (;;) {
                    int d = Cur();
                    if (d < 0) break;
                    ++p;
                    if (d == '\n') NewLine();
                    if (d == '%') break;
                }
                continue;
            }
            break;
        }
        t.offset = Off();
        t.line = r.text_line_;
        t.column = static_cast<int32_t>(t.offset - r.text_line_start_ + 1);
        const int c = Cur();
        if (c == ';' || c == '/') {
            ++p;
            t.type = Token::kTerm;
            return;
        }
        if (c == '\'' || c == '"') {
            ++p;
            for (;;) {
                const uint8_t *start = p;
                while (p < e && *p != c && *p != '\n') ++p;
                if (t.text.size() + static_cast<size_t>(p - start) <= r.options().max_memory)
                    t.text.append(reinterpret_cast<const char *>(start), static_cast<size_t>(p - start));
                int d = Cur();
                if (d < 0) {
                    t.type = Token::kBad;
                    Fault(MFR_FAULT_UNTERMINATED, "a string that the input ends in, never closed", t);
                    return;
                }
                if (d != c && d != '\n') continue;  // the window ended inside the string
                ++p;
                if (d == '\n') {
                    NewLine();
                    t.text += '\n';
                    continue;
                }
                if (Cur() == c) {  // a doubled delimiter stands for one
                    ++p;
                    t.text += static_cast<char>(c);
                    continue;
                }
                break;
            }
            t.type = Token::kString;
            return;
        }
        for (;;) {
            const uint8_t *start = p;
            while (p < e && !IsSeparator(*p) && *p != ';' && *p != '/' && *p != '\'' && *p != '"' && *p != '%') ++p;
            if (t.text.size() < 4096) t.text.append(reinterpret_cast<const char *>(start), static_cast<size_t>(p - start));
            if (p < e || Cur() < 0) break;
            int d = Cur();
            if (IsSeparator(d) || d == ';' || d == '/' || d == '\'' || d == '"' || d == '%') break;
        }
        if ((t.text[0] >= 'A' && t.text[0] <= 'Z') || (t.text[0] >= 'a' && t.text[0] <= 'z')) {
            t.type = Token::kWord;
            return;
        }
        const int kind = ParseNumber(t.text, t.integer, t.real);
        if (kind == 1) {
            t.type = Token::kInt;
            t.real = static_cast<double>(t.integer);
        } else if (kind == 2) {
            t.type = Token::kReal;
        } else {
            t.type = Token::kBad;
            Fault(MFR_FAULT_NUMBER, "'" + t.text.substr(0, 40) + "' is not a number", t);
        }
    }

    const Token &Peek() {
        if (!have) {
            Scan(tok);
            have = true;
        }
        return tok;
    }
    void Pop() { have = false; }
};

namespace {

// Bits of a clear-text local colour precision, given as the largest value.
int32_t BitsOfLargest(int64_t largest) {
    switch (static_cast<uint64_t>(largest) & 0xFFFFFFFFu) {
        case 1: return 1;
        case 3: return 2;
        case 15: return 4;
        case 255: return 8;
        case 65535: return 16;
        case 16777215: return 24;
        case 0xFFFFFFFFu: return 32;
        default: return -1;
    }
}

}  // namespace

struct TextDecoder {
    Reader &r;
    TextScanner &sc;
    State &st;
    Element &e;
    bool abandon = false;  // the element ended early: a missing terminator, or too few parameters
    int32_t ints[kVarCount] = {};
    int32_t last_ints[4] = {};

    // A keyword that starts a line and names an element: the element before
    // it has lost its terminator.
    bool StartsElement(const Token &t) { return t.type == Token::kWord && t.column == 1 && ElementOfWord(t.text) >= 0; }

    // The next token for a parameter, or null when the element has ended.
    const Token *Need(const char *what) {
        if (abandon) return nullptr;
        const Token &t = sc.Peek();
        if (t.type == Token::kTerm || t.type == Token::kEnd) {
            sc.Fault(MFR_FAULT_COUNT, std::string("too few parameters: ") + what + " is missing", t);
            abandon = true;
            return nullptr;
        }
        if (StartsElement(t)) {
            sc.Fault(MFR_FAULT_TERMINATOR, "the element has no terminator before the next element", t);
            abandon = true;
            return nullptr;
        }
        return &t;
    }

    bool Int(int32_t &v, const char *what) {
        const Token *t = Need(what);
        if (!t) return false;
        if (t->type == Token::kInt) {
            if (t->integer < INT32_MIN || t->integer > 0xFFFFFFFFll) sc.Fault(MFR_FAULT_RANGE, "an integer out of 32 bits", *t);
            v = static_cast<int32_t>(t->integer);
        } else if (t->type == Token::kReal) {
            sc.Fault(MFR_FAULT_NUMBER, std::string("a real where ") + what + " (an integer) stands", *t);
            v = t->real >= 2147483647.0 ? INT32_MAX : t->real <= -2147483648.0 ? INT32_MIN
                : t->real == t->real ? static_cast<int32_t>(t->real) : 0;
        } else if (t->type == Token::kBad) {
            v = 0;
        } else {
            sc.Fault(MFR_FAULT_NUMBER, std::string("'") + t->text.substr(0, 40) + "' where " + what + " stands", *t);
            v = 0;
        }
        sc.Pop();
        return true;
    }
    bool Real(double &v, const char *what) {
        const Token *t = Need(what);
        if (!t) return false;
        if (t->type == Token::kInt || t->type == Token::kReal) v = t->real;
        else if (t->type != Token::kBad)
            sc.Fault(MFR_FAULT_NUMBER, std::string("'") + t->text.substr(0, 40) + "' where " + what + " stands", *t);
        sc.Pop();
        return true;
    }
    bool Vdc(Value &v) {
        v.kind = MFR_VALUE_VDC;
        if (st.vdc_type == 0) {
            v.i[1] = 0;
            return Int(v.i[0], "a VDC");
        }
        v.i[1] = 1;
        return Real(v.r[0], "a VDC");
    }
    bool Point(Value &v) {
        Value x, y;
        if (!Vdc(x) || !Vdc(y)) return false;
        v.kind = MFR_VALUE_POINT;
        v.i[1] = x.i[1];
        v.i[0] = x.i[0];
        v.i[2] = y.i[0];
        v.r[0] = x.r[0];
        v.r[1] = y.r[0];
        return true;
    }
    bool Colour(Value &v, bool direct) {
        if (!direct) {
            v.kind = MFR_VALUE_COLOUR_INDEX;
            return Int(v.i[0], "a colour index");
        }
        v.kind = MFR_VALUE_COLOUR;
        v.count = DirectComponents(st);
        for (int k = 0; k < v.count; ++k)
            if (!Int(v.i[k], "a colour component")) return false;
        return true;
    }
    bool String(Value &v) {
        const Token *t = Need("a string");
        if (!t) return false;
        if (t->type != Token::kString) {
            if (t->type != Token::kBad)
                sc.Fault(MFR_FAULT_COUNT, "'" + t->text.substr(0, 40) + "' where a string stands", *t);
            sc.Pop();
            v.kind = MFR_VALUE_STRING;
            return true;
        }
        v.kind = MFR_VALUE_STRING;
        if (r.keep()) {
            v.text_offset = r.StoreText(t->text.data(), t->text.size());
            v.text_length = static_cast<uint32_t>(t->text.size());
        }
        sc.Pop();
        return true;
    }
    bool Enum(Value &v, int list) {
        const Token *t = Need("an enumerated value");
        if (!t) return false;
        v.kind = MFR_VALUE_ENUM;
        // Keywords may be digits ("0", "90", "180", "270" of a cell path).
        const bool word = t->type == Token::kWord ||
                          (t->type == Token::kInt &&
                           EnumValue(list, t->text.data(), static_cast<int32_t>(t->text.size()), v.i[0]));
        if (!word) {
            if (t->type != Token::kBad)
                sc.Fault(MFR_FAULT_KEYWORD, "'" + t->text.substr(0, 40) + "' where a keyword of " +
                                                EnumListOf(list).name + " stands", *t);
        } else if (EnumValue(list, t->text.data(), static_cast<int32_t>(t->text.size()), v.i[0])) {
            const char *k = EnumKeyword(list, v.i[0]);
            if (r.keep()) {
                v.text_offset = r.StoreText(k, std::strlen(k));
                v.text_length = static_cast<uint32_t>(std::strlen(k));
            }
        } else if (std::strcmp(EnumListOf(list).name, "inherit") == 0 &&
                   EnumValue(list, "APS", 3, v.i[0]) && (t->text == "PIC" || t->text == "pic")) {
            sc.Fault(MFR_FAULT_DEPRECATED, "inheritance flag PIC: ISO/IEC 8632-4 spells it APS", *t, MFR_WARNING);
            if (r.keep()) {
                v.text_offset = r.StoreText("APS", 3);
                v.text_length = 3;
            }
        } else {
            sc.Fault(MFR_FAULT_KEYWORD, "unknown keyword '" + t->text.substr(0, 40) + "' for " + EnumListOf(list).name,
                     *t);
        }
        sc.Pop();
        return true;
    }

    bool CanStart(Kind kind, const Token &t) {
        if (t.type == Token::kTerm || t.type == Token::kEnd || StartsElement(t)) return false;
        switch (kind) {
            case kString: case kFixedString: case kSdr: case kNames: return t.type == Token::kString;
            case kEnum: case kAsfType: return t.type == Token::kWord || t.type == Token::kInt;
            case kData: case kBitstream: return true;
            default: return t.type == Token::kInt || t.type == Token::kReal || t.type == Token::kBad;
        }
    }

    bool Sdr();
    bool SdrText(const std::string &text, int depth, const Token &at, int32_t &members);
    bool Cells();
    bool Names();
    bool One(const Op &op);
    void Run(const Program &p);
};

// A record in clear text: the quoted text of its members' tokens; nested
// records are quoted strings inside it.
bool TextDecoder::SdrText(const std::string &text, int depth, const Token &at, int32_t &members) {
    if (depth > r.options().max_nesting) {
        sc.Fault(MFR_FAULT_NESTING, "records nested deeper than " + std::to_string(r.options().max_nesting), at);
        return false;
    }
    // Tokens of the record's text.
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsSeparator(static_cast<uint8_t>(c))) {
            ++i;
            continue;
        }
        Token t;
        if (c == '\'' || c == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == c) {
                    if (i + 1 < text.size() && text[i + 1] == c) {
                        t.text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text += text[i++];
            }
            if (!closed) {
                sc.Fault(MFR_FAULT_UNTERMINATED, "a string inside a record is never closed", at);
                return false;
            }
            t.type = Token::kString;
        } else {
            while (i < text.size() && !IsSeparator(static_cast<uint8_t>(text[i])) && text[i] != '\'' && text[i] != '"')
                t.text += text[i++];
            const int kind = ParseNumber(t.text, t.integer, t.real);
            t.type = kind == 1 ? Token::kInt : kind == 2 ? Token::kReal : Token::kBad;
            if (kind == 1) t.real = static_cast<double>(t.integer);
            if (kind == 0) {
                sc.Fault(MFR_FAULT_NUMBER, "'" + t.text.substr(0, 40) + "' in a record is not a number", at);
                return false;
            }
        }
        tokens.push_back(std::move(t));
    }
    size_t k = 0;
    members = 0;
    auto integer = [&](int64_t &v) {
        if (k >= tokens.size() || tokens[k].type != Token::kInt) return false;
        v = tokens[k++].integer;
        return true;
    };
    while (k < tokens.size()) {
        int64_t type, count;
        if (!integer(type) || !integer(count)) {
            sc.Fault(MFR_FAULT_COUNT, "a record member without its data type and count", at);
            return false;
        }
        ++members;
        Value m;
        m.kind = MFR_VALUE_MEMBER;
        m.depth = depth;
        m.i[0] = static_cast<int32_t>(type);
        m.i[1] = static_cast<int32_t>(count);
        m.count = m.i[1];
        r.Emit(m);
        const SdrKind kind = SdrKindOf(static_cast<int32_t>(type));
        if (kind == kSdrNone || count < 0) {
            sc.Fault(MFR_FAULT_RANGE, "record member data type " + std::to_string(type) + ", count " +
                                          std::to_string(count), at);
            return false;
        }
        for (int64_t n = 0; n < count; ++n) {
            if (k >= tokens.size()) {
                sc.Fault(MFR_FAULT_COUNT, "a record member with fewer elements than its count", at);
                return false;
            }
            const Token &t = tokens[k++];
            Value v;
            v.depth = depth + 1;
            if (kind == kSdrRecord) {
                if (t.type != Token::kString) {
                    sc.Fault(MFR_FAULT_COUNT, "a nested record that is not a quoted string", at);
                    return false;
                }
                Value inner;
                inner.kind = MFR_VALUE_SDR;
                inner.depth = depth + 1;
                const size_t slot = e.values.size();
                r.Emit(inner);
                int32_t nested = 0;
                if (!SdrText(t.text, depth + 1, at, nested)) return false;
                if (r.keep() && slot < e.values.size()) e.values[slot].count = nested;
                continue;
            }
            if (kind == kSdrString) {
                if (t.type != Token::kString) {
                    sc.Fault(MFR_FAULT_COUNT, "a record's string that is not quoted", at);
                    return false;
                }
                v.kind = MFR_VALUE_STRING;
                if (r.keep()) {
                    v.text_offset = r.StoreText(t.text.data(), t.text.size());
                    v.text_length = static_cast<uint32_t>(t.text.size());
                }
            } else if (kind == kSdrReal || (kind == kSdrVdc && st.vdc_type == 1) || (kind == kSdrVc && VcIsReal(st))) {
                if (t.type != Token::kInt && t.type != Token::kReal) {
                    sc.Fault(MFR_FAULT_NUMBER, "a record's real that is not a number", at);
                    return false;
                }
                v.kind = kind == kSdrReal ? MFR_VALUE_REAL : kind == kSdrVdc ? MFR_VALUE_VDC : MFR_VALUE_VC;
                v.i[1] = 1;
                v.r[0] = t.real;
            } else if (kind == kSdrDirectColour) {
                v.kind = MFR_VALUE_COLOUR;
                v.count = DirectComponents(st);
                --k;
                for (int c = 0; c < v.count; ++c) {
                    int64_t x;
                    if (!integer(x)) {
                        sc.Fault(MFR_FAULT_NUMBER, "a record's colour component that is not an integer", at);
                        return false;
                    }
                    v.i[c] = static_cast<int32_t>(x);
                }
            } else {
                if (t.type != Token::kInt) {
                    sc.Fault(MFR_FAULT_NUMBER, "a record's integer that is not an integer", at);
                    return false;
                }
                v.kind = kind == kSdrVdc ? MFR_VALUE_VDC : kind == kSdrVc ? MFR_VALUE_VC
                         : kind == kSdrColourIndex ? MFR_VALUE_COLOUR_INDEX : MFR_VALUE_INT;
                v.i[0] = static_cast<int32_t>(t.integer);
            }
            r.Emit(v);
        }
    }
    return true;
}

bool TextDecoder::Sdr() {
    const Token *t = Need("a structured data record");
    if (!t) return false;
    const Token at = *t;
    sc.Pop();
    Value v;
    v.kind = MFR_VALUE_SDR;
    const size_t slot = e.values.size();
    r.Emit(v);
    if (at.type != Token::kString) {
        sc.Fault(MFR_FAULT_COUNT, "a structured data record that is not a quoted string", at);
        return true;
    }
    int32_t members = 0;
    SdrText(at.text, 0, at, members);
    if (r.keep() && slot < e.values.size()) e.values[slot].count = members;
    return true;
}

// Cell colours in clear text: one integer per value, rows one after another
// with no fill; kept as the packed rows of the binary encoding.
bool TextDecoder::Cells() {
    const Token first = sc.Peek();
    const int32_t nx = last_ints[1], ny = last_ints[2], largest = last_ints[3];
    const bool direct = st.colour_mode == 1;
    int32_t bits = largest == 0 ? 8 * (direct ? st.colour_bytes : st.colour_index_bytes) : BitsOfLargest(largest);
    Value v;
    v.kind = MFR_VALUE_CELLS;
    v.i[0] = nx;
    v.i[1] = ny;
    v.i[2] = bits;
    v.i[3] = direct;
    if (bits < 0 || nx < 0 || ny < 0) {
        sc.Fault(MFR_FAULT_RANGE, "a cell list of " + std::to_string(nx) + " by " + std::to_string(ny) +
                                      " cells with local colour precision " + std::to_string(largest), first);
        bits = 8;
    }
    const int comps = direct ? DirectComponents(st) : 1;
    const uint64_t per_row = static_cast<uint64_t>(nx < 0 ? 0 : nx) * static_cast<uint64_t>(comps);
    const uint64_t need = per_row * static_cast<uint64_t>(ny < 0 ? 0 : ny);
    const uint64_t row_bytes = (per_row * static_cast<uint64_t>(bits) + 15) / 16 * 2;
    std::string *store = r.keep() ? &e.text : nullptr;
    const size_t start = e.text.size();
    uint64_t got = 0, in_row = 0;
    uint64_t acc = 0;
    int acc_bits = 0;
    size_t row_start = start;
    while (CanStart(kInt, sc.Peek())) {
        const Token &t = sc.Peek();
        if (t.type == Token::kReal) sc.Fault(MFR_FAULT_NUMBER, "a real where a cell value stands", t);
        const uint64_t value = static_cast<uint64_t>(t.integer) & (bits == 32 ? 0xFFFFFFFFu : ((uint64_t{1} << bits) - 1));
        if (bits < 32 && (t.integer < 0 || static_cast<uint64_t>(t.integer) > (uint64_t{1} << bits) - 1))
            sc.Fault(MFR_FAULT_RANGE, "cell value " + std::to_string(t.integer) + " does not fit " +
                                          std::to_string(bits) + " bits", t);
        sc.Pop();
        ++got;
        if (store && got <= need) {
            acc = acc << bits | value;
            acc_bits += bits;
            while (acc_bits >= 8) {
                acc_bits -= 8;
                store->push_back(static_cast<char>(acc >> acc_bits));
            }
            if (++in_row == per_row) {
                if (acc_bits) store->push_back(static_cast<char>(acc << (8 - acc_bits)));
                acc_bits = 0;
                while (store->size() - row_start < row_bytes) store->push_back(0);
                row_start = store->size();
                in_row = 0;
            }
            if (store->size() > r.options().max_memory) {
                e.values_dropped = true;
                store->resize(start);
                store = nullptr;
            }
        }
    }
    if (got != need && !abandon)
        sc.Fault(MFR_FAULT_COUNT, std::to_string(got) + " cell values; " + std::to_string(nx) + " by " +
                                      std::to_string(ny) + " cells need " + std::to_string(need), first);
    v.text_offset = static_cast<uint32_t>(start);
    v.text_length = store ? static_cast<uint32_t>(e.text.size() - start) : 0;
    r.Emit(v);
    return true;
}

// The clear-text element list: one string of element and set names.
bool TextDecoder::Names() {
    const Token *t = Need("the element list");
    if (!t) return false;
    const Token at = *t;
    sc.Pop();
    if (at.type != Token::kString) {
        sc.Fault(MFR_FAULT_COUNT, "an element list that is not a quoted string", at);
        return true;
    }
    size_t i = 0;
    while (i < at.text.size()) {
        while (i < at.text.size() && IsSeparator(static_cast<uint8_t>(at.text[i]))) ++i;
        size_t j = i;
        while (j < at.text.size() && !IsSeparator(static_cast<uint8_t>(at.text[j]))) ++j;
        if (j == i) break;
        std::string name = at.text.substr(i, j - i);
        i = j;
        char buf[48];
        const size_t n = Normalize(name, buf);
        int index = -1;
        for (int k = 0; k < mfw::kElementCount; ++k)
            if (static_cast<size_t>(mfw::ElementTable[k].keyword_length) == n &&
                std::memcmp(mfw::ElementTable[k].keyword, buf, n) == 0)
                index = k;
        if (index < 0) {
            sc.Fault(MFR_FAULT_KEYWORD, "'" + name.substr(0, 40) + "' in the element list names no element", at);
            continue;
        }
        Value v;
        v.kind = MFR_VALUE_ELEMENT;
        v.i[0] = mfw::ElementTable[index].element_class;
        v.i[1] = mfw::ElementTable[index].id;
        v.i[2] = index;
        r.Emit(v);
    }
    return true;
}

bool TextDecoder::One(const Op &op) {
    Value v;
    switch (op.kind) {
        case kInt:
        case kIndex:
        case kName:
            v.kind = MFR_VALUE_INT;
            if (!Int(v.i[0], op.kind == kInt ? "an integer" : op.kind == kIndex ? "an index" : "a name")) return false;
            last_ints[0] = last_ints[1];
            last_ints[1] = last_ints[2];
            last_ints[2] = last_ints[3];
            last_ints[3] = v.i[0];
            if (op.bind != kNoVar) ints[op.bind] = v.i[0];
            break;
        case kColourIndex:
            if (!Colour(v, false)) return false;
            break;
        case kDirectColour:
            if (!Colour(v, true)) return false;
            break;
        case kColour:
            if (!Colour(v, st.colour_mode == 1)) return false;
            break;
        case kReal:
        case kFloatReal:
            v.kind = MFR_VALUE_REAL;
            if (!Real(v.r[0], "a real")) return false;
            break;
        case kString:
        case kFixedString:
            if (!String(v)) return false;
            break;
        case kVdc:
            if (!Vdc(v)) return false;
            break;
        case kPoint:
            if (!Point(v)) return false;
            break;
        case kVc:
        case kViewportPoint: {
            for (int c = 0; c < (op.kind == kVc ? 1 : 2); ++c) {
                Value x;
                x.kind = MFR_VALUE_VC;
                if (VcIsReal(st)) {
                    x.i[1] = 1;
                    if (!Real(x.r[0], "a viewport coordinate")) return false;
                } else if (!Int(x.i[0], "a viewport coordinate")) {
                    return false;
                }
                if (c == 0 && op.kind == kViewportPoint) r.Emit(x);
                else v = x;
            }
            break;
        }
        case kSize:
            if (SizeIsVdc(st, op.arg)) {
                if (!Vdc(v)) return false;
            } else {
                v.kind = MFR_VALUE_REAL;
                if (!Real(v.r[0], "a size")) return false;
            }
            break;
        case kEnum:
            if (!Enum(v, op.arg)) return false;
            break;
        case kAsfType:
            if (!Enum(v, EnumListIndex("asftype"))) return false;
            break;
        case kSdr:
            return Sdr();
        case kCells:
            return Cells();
        case kNames:
            return Names();
        case kData:
        case kBitstream: {
            const size_t start = e.text.size();
            while (CanStart(kData, sc.Peek())) {
                const Token &t = sc.Peek();
                if (r.keep()) {
                    if (e.text.size() > start) r.StoreText(" ", 1);
                    r.StoreText(t.text.data(), t.text.size());
                }
                sc.Pop();
            }
            v.kind = MFR_VALUE_DATA;
            v.text_offset = static_cast<uint32_t>(start);
            v.text_length = static_cast<uint32_t>(e.text.size() - start);
            break;
        }
        default: return true;
    }
    r.Emit(v);
    return true;
}

void TextDecoder::Run(const Program &p) {
    struct Loop {
        int begin;
        int64_t left;
    };
    Loop loops[kMaxOps];
    int depth = 0;
    for (int k = 0; k < p.count && !abandon;) {
        const Op &op = p.ops[k];
        if (op.kind == kGroupEnd) {
            Loop &l = loops[depth - 1];
            const Op &first = p.ops[l.begin + 1];
            const bool again = l.left < 0 ? CanStart(first.kind, sc.Peek()) : --l.left > 0;
            if (again) {
                k = l.begin + 1;
            } else {
                --depth;
                ++k;
            }
            continue;
        }
        int64_t times = 1;
        if (op.repeat == kCounted) {
            times = int64_t{ints[op.count_a]} + (op.count_b != kNoVar ? int64_t{ints[op.count_b]} : 0);
            if (times < 0) {
                sc.Fault(MFR_FAULT_RANGE, "a count of " + std::to_string(times), sc.Peek());
                abandon = true;
                return;
            }
        }
        if (op.kind == kGroupBegin) {
            const Op &first = p.ops[k + 1];
            if ((op.repeat == kRest && !CanStart(first.kind, sc.Peek())) || (op.repeat == kCounted && times == 0)) {
                k = op.jump + 1;
                continue;
            }
            loops[depth++] = Loop{k, op.repeat == kRest ? -1 : times};
            ++k;
            continue;
        }
        if (op.repeat == kRest) {
            while (CanStart(op.kind, sc.Peek()) && !abandon)
                if (!One(op)) return;
        } else {
            for (int64_t t = 0; t < times && !abandon; ++t)
                if (!One(op)) return;
        }
        ++k;
    }
}

bool Reader::NextText() {
    TextScanner sc(*this);
    Element &e = element_;
    e.values.clear();
    e.text.clear();
    e.faults = 0;
    e.values_dropped = false;
    e.partitions = 0;
    e.parameter_bytes = 0;
    const Token &first = sc.Peek();
    if (first.type == Token::kEnd) {
        if (source_->Failed()) AddFault(MFR_FAULT_IO, MFR_ERROR, first.offset, first.line, first.column,
                                        "the input could not be read");
        return false;
    }
    e.offset = first.offset;
    e.line = first.line;
    e.column = first.column;
    e.number = number_++;
    e.element = -1;
    e.element_class = e.id = -1;
    fault_offset = first.offset;
    fault_line = first.line;
    fault_column = first.column;
    bool skip = false;
    if (first.type != Token::kWord) {
        e.keyword = "UNKNOWN";
        sc.Fault(MFR_FAULT_KEYWORD, first.type == Token::kTerm ? "a terminator with no element before it"
                                                               : "an element that does not begin with a keyword",
                 first);
        skip = first.type != Token::kTerm;
        if (!skip) sc.Pop();
    } else {
        const int index = ElementOfWord(first.text);
        e.keyword = first.text.substr(0, 40);
        if (index < 0 || (mfw::params::ElementParamsOf(index).text.count == 0 &&
                             std::strcmp(mfw::params::ElementParamsOf(index).text_notation, "-") == 0)) {
            sc.Fault(MFR_FAULT_KEYWORD, "unknown element keyword '" + first.text.substr(0, 40) + "'", first);
            sc.Pop();
            skip = true;
        } else {
            sc.Pop();
            e.element = index;
            e.keyword = mfw::ElementTable[index].keyword;
            e.element_class = mfw::ElementTable[index].element_class;
            e.id = mfw::ElementTable[index].id;
            if (index == MFW_EL_ENDMFDEFAULTS) text_defaults_ = false;
            e.depth = text_defaults_ ? 1 : 0;
            if (index == MFW_EL_BEGMFDEFAULTS) {
                if (text_defaults_) sc.Fault(MFR_FAULT_NESTING, "a metafile defaults replacement inside another", first);
                text_defaults_ = true;
            }
            keep_ = options_.keep_values || !BulkElement(index);
            TextDecoder d{*this, sc, state_, e};
            d.Run(mfw::params::ElementParamsOf(index).text);
            if (d.abandon) {
                const Token &t = sc.Peek();
                if (t.type == Token::kTerm) sc.Pop();
                e.size = t.offset - e.offset;
                sc.Sync();
                return true;
            }
            const Token &t = sc.Peek();
            if (t.type == Token::kTerm) {
                sc.Pop();
            } else if (t.type == Token::kEnd || d.StartsElement(t)) {
                sc.Fault(MFR_FAULT_TERMINATOR, t.type == Token::kEnd ? "the input ends before the element's terminator"
                                                                     : "the element has no terminator before the next element",
                         t);
            } else {
                sc.Fault(MFR_FAULT_COUNT, "more parameters than " + e.keyword + " has", t);
                skip = true;
            }
        }
    }
    if (skip) {
        for (;;) {
            const Token &t = sc.Peek();
            if (t.type == Token::kEnd) {
                sc.Fault(MFR_FAULT_TERMINATOR, "the input ends before the element's terminator", t);
                break;
            }
            if (t.type == Token::kTerm) {
                sc.Pop();
                break;
            }
            if (t.type == Token::kWord && t.column == 1 && ElementOfWord(t.text) >= 0) {
                sc.Fault(MFR_FAULT_TERMINATOR, "the element has no terminator before the next element", t);
                break;
            }
            sc.Pop();
        }
    }
    sc.Sync();
    e.size = source_->Offset() - e.offset;
    return true;
}

}  // namespace mfr
