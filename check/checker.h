// An independent metafile checker, written from the framing rules of
// ISO/IEC 8632-3 (binary) and ISO/IEC 8632-4 (clear text). It shares no code
// or table with the library, so a framing fault cannot hide behind the
// library's own view of it. Plain C++, no test framework: the fuzz driver
// links it too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cgmtest {

// One token of a clear-text element.
struct TextToken {
    enum Kind { kName, kNumber, kString };
    Kind kind;
    std::string text;  // a string's contents, doubled delimiters undone
    char quote;        // the string's delimiter, 0 for names and numbers
};

// One element as the checker found it.
struct CheckedElement {
    size_t offset = 0;  // where the element begins in the checked bytes
    size_t size = 0;    // bytes the element occupies, headers and pad included
    // Binary: class, id, the parameter bytes of all partitions joined, and
    // the number of partitions (1 for the short form).
    int element_class = -1;
    int id = -1;
    std::string params;
    int partitions = 0;
    // Clear text: the keyword and the parameter tokens.
    std::string keyword;
    std::vector<TextToken> tokens;
    // Binary metafile defaults replacement (class 1, id 12): the elements its
    // parameter bytes hold, checked like a file of their own.
    std::vector<CheckedElement> nested;
};

struct CheckResult {
    bool ok = false;
    std::string error;  // empty when ok: what is wrong, and at which byte
    std::vector<CheckedElement> elements;  // the whole elements before any fault
};

// Walks a run of binary elements: short and long command headers, partitions
// and their continuation flags, zero pad bytes after odd lengths, element
// classes and ids of the standard's repertoire, and the total length equal to
// the input's. A run of no bytes is a valid run of no elements.
CheckResult CheckBinary(const std::string &bytes);

// Walks a run of clear-text elements as the library writes them: each element
// starts a line with its keyword, every parameter token follows one blank
// (a line feed may come before that blank), strings are delimited by
// apostrophes or double quotes with the delimiter doubled inside, and ";"
// outside a string, followed by a line feed, ends the element.
CheckResult CheckClearText(const std::string &bytes);

// CheckBinary (encoding 2) or CheckClearText (encoding 3) judging only the
// framing: `elements` stays empty, and well-framed bytes cost no allocation.
CheckResult CheckFraming(std::string_view bytes, int encoding);

// CheckBinary (encoding 2) or CheckClearText (encoding 3), then: the run is a
// whole metafile, BEGMF first and ENDMF last.
CheckResult CheckMetafile(const std::string &bytes, int encoding);

// "class 4 id 12 (6 bytes)" / "CIRCLE 3 tokens" lines, for failure messages.
std::string Describe(const CheckResult &result);

}  // namespace cgmtest
