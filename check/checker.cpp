#include "check/checker.h"

#include <cstdint>
#include <string_view>

namespace cgmtest {

namespace {

std::string At(size_t offset) { return " at byte " + std::to_string(offset); }

// The element ids ISO/IEC 8632-3 assigns in each class. Class 0 has no ids
// 10 to 12; id 0 of class 0 is the no-op. Classes 10 to 15 are reserved.
bool KnownBinaryElement(int element_class, int id) {
    static const int kLastId[10] = {23, 25, 20, 20, 29, 52, 1, 3, 7, 1};
    if (element_class < 0 || element_class > 9) return false;
    if (element_class == 0) return id <= 9 || (id >= 13 && id <= 23);
    return id >= 1 && id <= kLastId[element_class];
}

unsigned Word(std::string_view bytes, size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(bytes[at])) << 8 | static_cast<uint8_t>(bytes[at + 1]);
}

// With kKeep false the walk only judges the framing: it keeps no element and
// allocates nothing for well-framed bytes (the fuzz driver checks every call
// this way).
template <bool kKeep>
CheckResult WalkBinary(std::string_view bytes, int depth) {
    CheckResult result;
    size_t pos = 0;
    const size_t n = bytes.size();
    auto fail = [&](const std::string &what) {
        result.error = what;
        return result;
    };
    std::string nested_params;
    while (pos < n) {
        CheckedElement element;
        element.offset = pos;
        if (n - pos < 2) return fail("command header cut short" + At(pos));
        unsigned word = Word(bytes, pos);
        pos += 2;
        element.element_class = static_cast<int>(word >> 12);
        element.id = static_cast<int>(word >> 5 & 0x7F);
        unsigned length = word & 0x1F;
        if (!KnownBinaryElement(element.element_class, element.id))
            return fail("no element class " + std::to_string(element.element_class) + " id " +
                        std::to_string(element.id) + At(element.offset));
        // The metafile defaults replacement carries whole elements.
        const bool defaults = element.element_class == 1 && element.id == 12 && depth == 0;
        std::string &params = kKeep ? element.params : nested_params;
        if (!kKeep) params.clear();
        bool more = false;
        do {
            if (length == 31 || element.partitions > 0) {
                // Long form: the partition word carries the continuation flag
                // and the partition's own length.
                if (n - pos < 2) return fail("partition header cut short" + At(pos));
                unsigned partition = Word(bytes, pos);
                pos += 2;
                more = (partition & 0x8000) != 0;
                length = partition & 0x7FFF;
            }
            ++element.partitions;
            if (n - pos < length)
                return fail("parameter list of " + std::to_string(length) + " bytes cut short after " +
                            std::to_string(n - pos) + At(pos));
            if (kKeep || defaults) params.append(bytes.data() + pos, length);
            pos += length;
            if (length & 1) {
                // Every command and every partition header starts on a word
                // boundary, so an odd partition can only be the last one.
                if (more) return fail("odd partition followed by another" + At(pos));
                if (pos >= n) return fail("pad byte missing" + At(pos));
                if (bytes[pos] != 0) return fail("pad byte not zero" + At(pos));
                ++pos;
            }
        } while (more);
        element.size = pos - element.offset;
        if (defaults) {
            CheckResult inner = WalkBinary<kKeep>(params, depth + 1);
            if (!inner.ok)
                return fail("inside the defaults replacement" + At(element.offset) + ": " + inner.error);
            element.nested = std::move(inner.elements);
        }
        if (kKeep) result.elements.push_back(std::move(element));
    }
    result.ok = true;
    return result;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// [+-] digits [. digits] | [+-] . digits, then an optional exponent.
bool IsNumber(std::string_view t) {
    size_t i = 0, n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    size_t whole = 0, fraction = 0;
    while (i < n && IsDigit(t[i])) ++i, ++whole;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && IsDigit(t[i])) ++i, ++fraction;
    }
    if (whole + fraction == 0) return false;
    if (i < n && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < n && IsDigit(t[i])) ++i, ++exponent;
        if (!exponent) return false;
    }
    return i == n;
}

bool IsName(std::string_view t) {
    if (t.empty() || !IsLetter(t[0])) return false;
    for (char c : t)
        if (!IsNameChar(c)) return false;
    return true;
}

template <bool kKeep>
CheckResult WalkClearText(std::string_view bytes) {
    CheckResult result;
    size_t pos = 0;
    const size_t n = bytes.size();
    auto fail = [&](const std::string &what) {
        result.error = what;
        return result;
    };
    while (pos < n) {
        CheckedElement element;
        element.offset = pos;
        while (pos < n && IsNameChar(bytes[pos])) ++pos;
        std::string_view keyword = bytes.substr(element.offset, pos - element.offset);
        if (kKeep) element.keyword = keyword;
        if (!IsName(keyword)) return fail("element does not start with a keyword" + At(element.offset));
        for (;;) {
            if (pos >= n) return fail("element " + std::string(keyword) + " not terminated" + At(pos));
            char c = bytes[pos];
            if (c == ';') {
                if (pos + 1 >= n || bytes[pos + 1] != '\n')
                    return fail("\";\" not followed by a line feed" + At(pos));
                pos += 2;
                break;
            }
            // Each token follows one blank, with an optional line feed before it.
            if (c == '\n') ++pos;
            if (pos >= n || bytes[pos] != ' ')
                return fail("expected a blank before the next token of " + std::string(keyword) + At(pos));
            ++pos;
            if (pos >= n) return fail("element " + std::string(keyword) + " not terminated" + At(pos));
            TextToken token{TextToken::kName, {}, 0};
            size_t start = pos;
            if (bytes[pos] == '\'' || bytes[pos] == '"') {
                token.kind = TextToken::kString;
                token.quote = bytes[pos++];
                // The text runs up to the next delimiter; a doubled one stands
                // for itself and the text goes on.
                for (;;) {
                    size_t close = bytes.find(token.quote, pos);
                    if (close == std::string_view::npos) return fail("string not closed" + At(start));
                    if (kKeep) token.text.append(bytes.data() + pos, close - pos);
                    pos = close;
                    if (pos + 1 < n && bytes[pos + 1] == token.quote) {
                        if (kKeep) token.text += token.quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                if (pos < n && bytes[pos] != ' ' && bytes[pos] != '\n' && bytes[pos] != ';')
                    return fail("string runs into the next token" + At(pos));
            } else {
                while (pos < n && bytes[pos] != ' ' && bytes[pos] != '\n' && bytes[pos] != ';' &&
                       bytes[pos] != '\'' && bytes[pos] != '"')
                    ++pos;
                std::string_view text = bytes.substr(start, pos - start);
                if (kKeep) token.text = text;
                if (IsNumber(text))
                    token.kind = TextToken::kNumber;
                else if (!IsName(text))
                    return fail("token \"" + std::string(text) + "\" is neither a number, a name nor a string" + At(start));
            }
            if (kKeep) element.tokens.push_back(std::move(token));
        }
        element.size = pos - element.offset;
        if (kKeep) result.elements.push_back(std::move(element));
    }
    result.ok = true;
    return result;
}

}  // namespace

CheckResult CheckBinary(const std::string &bytes) { return WalkBinary<true>(bytes, 0); }

CheckResult CheckClearText(const std::string &bytes) { return WalkClearText<true>(bytes); }

CheckResult CheckFraming(std::string_view bytes, int encoding) {
    return encoding == 3 ? WalkClearText<false>(bytes) : WalkBinary<false>(bytes, 0);
}

CheckResult CheckMetafile(const std::string &bytes, int encoding) {
    CheckResult result = encoding == 3 ? CheckClearText(bytes) : CheckBinary(bytes);
    if (!result.ok) return result;
    auto is = [&](const CheckedElement &e, int id, const char *keyword) {
        return encoding == 3 ? e.keyword == keyword : e.element_class == 0 && e.id == id;
    };
    if (result.elements.empty() || !is(result.elements.front(), 1, "BEGMF")) {
        result.ok = false;
        result.error = "metafile does not begin with BEGMF";
    } else if (!is(result.elements.back(), 2, "ENDMF")) {
        result.ok = false;
        result.error = "metafile does not end with ENDMF";
    }
    return result;
}

std::string Describe(const CheckResult &result) {
    std::string out = result.ok ? "ok" : "error: " + result.error;
    for (const CheckedElement &e : result.elements) {
        out += "\n  @" + std::to_string(e.offset) + " ";
        if (e.keyword.empty())
            out += "class " + std::to_string(e.element_class) + " id " + std::to_string(e.id) + " (" +
                   std::to_string(e.params.size()) + " bytes)";
        else
            out += e.keyword + " " + std::to_string(e.tokens.size()) + " tokens";
    }
    return out;
}

}  // namespace cgmtest
