/*
 * Brings structured data records to one canonical text from two directions, so a test can compare
 * the values it passed with what the clear text says. DescribeMembers walks records in memory,
 * while ParseStructureAttribute and ParseRecord read text through a position that the helpers move
 * forward. Both directions recurse into nested records and must use the same punctuation, or equal
 * records would compare as different.
 */
#include "support/sdr_text.h"

#include <cstdlib>
#include <vector>

namespace cgmtest {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\n'; }

void SkipBlanks(const std::string &in, size_t &pos) {
    while (pos < in.size() && IsBlank(in[pos])) ++pos;
}

// The data types whose elements are strings, and the one whose elements are
// nested records.
bool IsStringType(long type) { return type == 13 || type == 14; }
constexpr long kNestedType = 1;

// Elements per unit of count: a direct colour is three values.
long ValuesPer(long type) { return type == 3 ? 3 : 1; }

std::string DescribeMember(const SdrMember &m);

// Built by appending: g++ 12 at -O3 takes "{" + std::string for an
// overlapping copy (-Wrestrict).
std::string Enclosed(char open, const std::string &text, char close) {
    std::string out(1, open);
    out += text;
    out += close;
    return out;
}

std::string DescribeElements(const SdrMember &m) {
    std::string out;
    // The comma test looks at the text so far, not at an index. That works because an element is
    // never empty: even an empty string arrives as "<>". ParseMembers relies on the same thing.
    auto add = [&](const std::string &e) {
        if (!out.empty()) out += ',';
        out += e;
    };
    if (m.data_type == kNestedType) {
        const SdrMember *nested = static_cast<const SdrMember *>(m.data);
        for (int i = 0; i < m.count; ++i) add(Enclosed('{', DescribeMember(nested[i]), '}'));
    } else if (IsStringType(m.data_type)) {
        const CgmString *strings = static_cast<const CgmString *>(m.data);
        for (int i = 0; i < m.count; ++i)
            add(Enclosed('<', std::string(strings[i].text, static_cast<size_t>(strings[i].length)), '>'));
    } else {
        const int *values = static_cast<const int *>(m.data);
        // The count is in units, not in ints: type 3 with a count of 2 reads 2 * 3 = 6 values, so
        // the caller's array must hold that many.
        for (long i = 0; i < m.count * ValuesPer(m.data_type); ++i) add(std::to_string(values[i]));
    }
    return out;
}

std::string DescribeMember(const SdrMember &m) {
    return std::to_string(m.data_type) + ":" + std::to_string(m.count) + "(" + DescribeElements(m) + ")";
}

// A token runs to the next blank, so a number must be followed by a blank or the end: "12'a'" is
// one token and fails. On such a failure pos is already past the token, and error texts report
// that place.
bool ReadNumber(const std::string &in, size_t &pos, long &value) {
    SkipBlanks(in, pos);
    size_t start = pos;
    while (pos < in.size() && !IsBlank(in[pos])) ++pos;
    // Without this test an empty token would pass as 0, because strtol stops at once on the
    // closing zero that the last line checks for.
    if (pos == start) return false;
    std::string token = in.substr(start, pos - start);
    char *end = nullptr;
    value = std::strtol(token.c_str(), &end, 10);
    return *end == '\0';
}

bool ParseMembers(const std::string &text, std::string &canonical, std::string &error, int &members) {
    size_t pos = 0;
    canonical.clear();
    members = 0;
    for (;;) {
        SkipBlanks(text, pos);
        // The text may end only between members. Empty text is therefore a valid record of no
        // members, with an empty canonical form.
        if (pos == text.size()) return true;
        long type = 0, count = 0;
        if (!ReadNumber(text, pos, type) || !ReadNumber(text, pos, count) || count < 0) {
            error = "no data type and count at " + std::to_string(pos) + " in [" + text + "]";
            return false;
        }
        std::string elements;
        for (long i = 0; i < count * ValuesPer(type); ++i) {
            if (!elements.empty()) elements += ',';
            if (type == kNestedType || IsStringType(type)) {
                std::string inner;
                if (!ReadQuoted(text, pos, inner)) {
                    error = "no string at " + std::to_string(pos) + " in [" + text + "]";
                    return false;
                }
                // ReadQuoted has just undone one level of doubled delimiters, so inner is plain
                // record text again and can go through this same function. Deeper nesting loses
                // one level of doubling at each step.
                if (type == kNestedType) {
                    std::string nested;
                    int n = 0;
                    if (!ParseMembers(inner, nested, error, n)) return false;
                    // In memory a nested element is one SdrMember, so its string must hold exactly
                    // one member to match what DescribeElements prints.
                    if (n != 1) {
                        error = "a nested record of " + std::to_string(n) + " members: [" + inner + "]";
                        return false;
                    }
                    elements += "{" + nested + "}";
                } else {
                    elements += "<" + inner + ">";
                }
            } else {
                long value = 0;
                if (!ReadNumber(text, pos, value)) {
                    error = "no number at " + std::to_string(pos) + " in [" + text + "]";
                    return false;
                }
                elements += std::to_string(value);
            }
        }
        if (members++) canonical += ' ';
        canonical += std::to_string(type) + ":" + std::to_string(count) + "(" + elements + ")";
    }
}

}  // namespace

std::string DescribeMembers(const SdrMember *members, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += DescribeMember(members[i]);
    }
    return out;
}

// On success pos is just past the closing delimiter, ready for the next token. An unclosed string
// returns false with pos at the end and text partly filled.
bool ReadQuoted(const std::string &in, size_t &pos, std::string &text) {
    SkipBlanks(in, pos);
    if (pos >= in.size() || (in[pos] != '\'' && in[pos] != '"')) return false;
    const char delimiter = in[pos++];
    text.clear();
    while (pos < in.size()) {
        char c = in[pos++];
        if (c != delimiter) {
            text += c;
            continue;
        }
        // A delimiter followed by its twin is content, otherwise it closes the string: 'a''b'
        // yields a'b. The other kind of quote is ordinary text.
        if (pos < in.size() && in[pos] == delimiter) {
            text += c;
            ++pos;
            continue;
        }
        return true;
    }
    return false;
}

bool ParseRecord(const std::string &text, std::string &canonical, std::string &error) {
    int members = 0;
    return ParseMembers(text, canonical, error, members);
}

bool ParseStructureAttribute(const std::string &line, std::string &type, std::string &canonical,
                             std::string &error) {
    const std::string keyword = "APSATTR";
    if (line.compare(0, keyword.size(), keyword) != 0) {
        error = "not an APSATTR element";
        return false;
    }
    size_t pos = keyword.size();
    std::string record;
    if (!ReadQuoted(line, pos, type) || !ReadQuoted(line, pos, record)) {
        error = "no attribute type and record strings";
        return false;
    }
    // The match is exact, so even a blank before the semicolon is refused.
    if (line.substr(pos) != ";\n") {
        error = "text after the record: [" + line.substr(pos) + "]";
        return false;
    }
    return ParseRecord(record, canonical, error);
}

}  // namespace cgmtest
