// Clear-text encoding (ISO/IEC 8632-4) of the typed parameter writers.
#include <cmath>
#include <cstring>
#include <limits>

#include "encoding/number_format.h"
#include "encoding/tables.h"
#include "encoding/text_tokens.h"
#include "encoding/writers.h"

namespace mfw::text {

namespace {

inline bool BreaksLine(const ElementContext &ctx, int64_t width) { return text::BreaksLine(int64_t{ctx.column}, width); }

inline void Advance(ElementContext &ctx, int64_t by) { ctx.column = SaturatedColumn(ctx.column + by); }

// A number formed at token + 2 with `length` characters: the line feed (if
// due) and the blank go in front, and the whole goes out in one write.
int WriteNumberToken(ElementContext &ctx, char *token, size_t length) {
    int64_t width = 1 + static_cast<int64_t>(length);
    char *start = token + 1;
    if (BreaksLine(ctx, width)) {
        token[0] = '\n';
        start = token;
        ctx.column = 0;
    }
    token[1] = ' ';
    if (WriteBytes(*ctx.output, start, static_cast<size_t>(token + 2 + length - start))) return 1;
    Advance(ctx, width);
    return 0;
}

// An integer token, formed in place where the in-place rule lets it, so
// that the buffer flushes at the same bytes.
inline int IntegerToken(ElementContext &ctx, int32_t value) {
    FileRecord &file = *ctx.output;
    const size_t length = IntegerLength(value);
    const int64_t width = 1 + static_cast<int64_t>(length);
    const bool feed = BreaksLine(ctx, width);
    const size_t count = static_cast<size_t>(width) + feed;
    if (uint8_t *at = Reserve(file, count)) {
        char *out = reinterpret_cast<char *>(at);
        if (feed) {
            *out++ = '\n';
            ctx.column = 0;
        }
        *out++ = ' ';
        PutInteger(out, value, length);
        Commit(file, at + count);
        Advance(ctx, width);
        return 0;
    }
    char token[2 + kIntegerTextMax];
    PutInteger(token + 2, value, length);
    return WriteNumberToken(ctx, token, length);
}

}  // namespace

constexpr ByteTokenTable kByteTokens;

LargeToken PutLargeToken(ElementContext &ctx, uint8_t *pos, int64_t column, uintptr_t last, int32_t value) {
    const uint32_t magnitude = Magnitude(value);
    if (reinterpret_cast<uintptr_t>(pos) <= last && magnitude >= 10000 && magnitude < 100000) {
        // Five digits (the rest of 16-bit coordinates): the table's token
        // of the first four, with blank and sign, then the last, and the
        // line feed in front, in one store. The division truncates toward
        // zero, so the sign stays with the first four.
        const int32_t tens = value / 10;
        const uint64_t head = SmallToken(tens);
        const uint32_t head_width = SmallTokenWidth(head);
        const uint64_t token = (head & ~(uint64_t{0xFF} << 56)) |
                               uint64_t{'0' + (magnitude - 10 * Magnitude(tens))} << (8 * head_width);
        const int64_t width = head_width + 1;
        const bool feed = BreaksLine(column, width);
        StoreLittleEndian64(pos, FedToken(token, feed));
        return LargeToken{pos + width + feed, feed ? width : column + width, 0};
    }
    // Longer, or at the flush margin: IntegerToken forms it in place when
    // the buffer has room, as the run would.
    ctx.output->buffer_pos = pos;
    ctx.column = SaturatedColumn(column);
    const int result = IntegerToken(ctx, value);
    return LargeToken{ctx.output->buffer_pos, ctx.column, result};
}

namespace {

inline char Delimiter(int32_t quote) { return quote == 1 ? '\'' : quote == 2 ? '"' : '\0'; }

// Width for the line-break test: the blank, the delimiters, and the text up
// to its first line feed (`before` characters). What follows a line feed
// starts a line of its own.
inline int64_t TokenWidth(int64_t before, int32_t length, int32_t quote) {
    int64_t width = 1 + before;
    if (quote) width += before < length ? 1 : 2;
    return width;
}

// Characters of a text before its first line feed.
inline int64_t BeforeFeed(const char *text, int32_t length) {
    if (length > 16) {
        const void *feed = std::memchr(text, '\n', static_cast<size_t>(length));
        return feed ? static_cast<const char *>(feed) - text : length;
    }
    int32_t i = 0;
    while (i < length && text[i] != '\n') ++i;
    return i;
}

int64_t TokenWidth(const char *text, int32_t length, int32_t quote) {
    return TokenWidth(BeforeFeed(text, length), length, quote);
}

// A text token through WriteBytes: line feed (when due), blank and opening
// delimiter, the text, the closing delimiter.
MFW_NOINLINE int WriteTextToken(ElementContext &ctx, const char *text, int32_t length, int32_t quote,
                                             bool feed) {
    FileRecord &file = *ctx.output;
    const char delimiter = Delimiter(quote);
    char head[3];
    size_t k = 0;
    if (feed) {
        head[k++] = '\n';
        ctx.column = 0;
    }
    head[k++] = ' ';
    if (quote) head[k++] = delimiter;
    if (WriteBytes(file, head, k)) return 1;
    Advance(ctx, quote ? 2 : 1);
    if (length > 0) {
        if (WriteBytes(file, text, static_cast<size_t>(length))) return 1;
        Advance(ctx, length);
    }
    if (quote) {
        if (WriteBytes(file, &delimiter, 1)) return 1;
        Advance(ctx, 1);
    }
    return 0;
}

// A text token of `width` for the line-break test. When the in-place rule
// leaves room for it and the flush margin after it, it is formed in place
// with one check: each of the three writes of WriteTextToken would have been
// a straight copy.
MFW_INLINE int TextToken(ElementContext &ctx, const char *text, int32_t length,
                                                    int32_t quote, int64_t width) {
    const bool feed = BreaksLine(ctx, width);
    FileRecord &file = *ctx.output;
    const size_t n = static_cast<size_t>(length);
    // Each caller passes one quote code always: the delimiters are stored
    // and stepped over without a test of it.
    const size_t delimited = quote != 0;
    const size_t count = feed + 1 + 2 * delimited + n;
    uint8_t *out = Reserve(file, count + kFlushMargin);
    if (MFW_UNLIKELY(!out)) return WriteTextToken(ctx, text, length, quote, feed);
    const uint8_t delimiter = static_cast<uint8_t>(Delimiter(quote));
    *out = '\n';
    out += feed;
    *out++ = ' ';
    *out = delimiter;
    out += delimited;
    CopyBytes(out, text, n);
    out += n;
    *out = delimiter;
    out += delimited;
    Commit(file, out);
    if (feed) ctx.column = 0;
    Advance(ctx, static_cast<int64_t>(count - feed));
    return 0;
}

inline int TextToken(ElementContext &ctx, const char *text, int32_t length, int32_t quote) {
    return TextToken(ctx, text, length, quote, TokenWidth(text, length, quote));
}

struct QuoteCounts {
    int64_t apostrophes;
    int64_t double_quotes;
};

QuoteCounts CountQuotes(const char *text, int32_t length) {
    QuoteCounts counts{0, 0};
    for (int32_t i = 0; i < length; ++i) {
        counts.apostrophes += text[i] == '\'';
        counts.double_quotes += text[i] == '"';
    }
    return counts;
}

// The quotes of a caller's text and the characters before its first line
// feed, in one pass over a short text.
struct TextScan {
    int64_t apostrophes;
    int64_t double_quotes;
    int64_t before_feed;
};

TextScan ScanText(const char *text, int32_t length) {
    if (length > 16) {
        const QuoteCounts counts = CountQuotes(text, length);
        return TextScan{counts.apostrophes, counts.double_quotes, BeforeFeed(text, length)};
    }
    TextScan scan{0, 0, length};
    for (int32_t i = length - 1; i >= 0; --i) {
        const char c = text[i];
        scan.apostrophes += c == '\'';
        scan.double_quotes += c == '"';
        if (c == '\n') scan.before_feed = i;
    }
    return scan;
}

// Spreads the text at the start of `copy` to `final_length` bytes, doubling
// each delimiter. It runs from the end so that no byte is overwritten before
// it is read.
void DoubleDelimiter(char *copy, int32_t final_length, int32_t text_length, int32_t quote) {
    const char delimiter = Delimiter(quote);
    int32_t to = final_length;
    for (int32_t from = text_length - 1; from >= 0; --from) {
        char c = copy[from];
        copy[--to] = c;
        if (c == delimiter) copy[--to] = c;
    }
}

// A caller's text: a negative length, or no text behind a length, is refused
// before anything is written.
inline int CheckText(const char *text, int32_t length) {
    return params::StringRefused(text, length) ? Fail(MFW_ERR_COUNT) : 0;
}

// The delimiter of a string token that holds `a` apostrophes and `q` double
// quotes: the double quote when it holds none of them; else the one of the
// two that occurs less often, the apostrophe when they tie.
inline int32_t StringQuote(int64_t a, int64_t q) {
    if (q == 0) return 2;
    return a == 0 || q >= a ? 1 : 2;
}

// Characters before the first line feed of a text whose `delimiter` is
// doubled, the text having `before` of them before it undoubled.
int64_t DoubledBeforeFeed(const char *text, int64_t before, int32_t quote) {
    const char delimiter = Delimiter(quote);
    int64_t doubled = before;
    for (int64_t i = 0; i < before; ++i) doubled += text[i] == delimiter;
    return doubled;
}

// A string with its delimiter doubled, staged (inside a structured data
// record): the text goes into the staging buffer and its delimiters are
// doubled there, in place, so no copy is needed. The same bytes, the same
// column and the same refusal for want of room (3014) as a copy written
// with WriteTextToken.
int StageDoubledText(ElementContext &ctx, const char *text, int32_t length, int32_t quote, int64_t doubled,
                     int64_t width) {
    FileRecord &file = *ctx.output;
    const char delimiter = Delimiter(quote);
    char head[3];
    size_t k = 0;
    if (BreaksLine(ctx, width)) {
        head[k++] = '\n';
        ctx.column = 0;
    }
    head[k++] = ' ';
    head[k++] = delimiter;
    if (WriteBytes(file, head, k)) return 1;
    Advance(ctx, 2);
    if (static_cast<int64_t>(file.staging_end - file.staging_pos) < doubled) return Fail(MFW_ERR_STAGING_FULL);
    std::memcpy(file.staging_pos, text, static_cast<size_t>(length));
    DoubleDelimiter(reinterpret_cast<char *>(file.staging_pos), static_cast<int32_t>(doubled), length, quote);
    file.staging_pos += doubled;
    Advance(ctx, doubled);
    if (WriteBytes(file, &delimiter, 1)) return 1;
    Advance(ctx, 1);
    return 0;
}

int TextCellRows(ElementContext &ctx, const uint8_t *data, uint32_t byte_count, int32_t value_bytes,
                 int32_t values_per_row, int32_t row_alignment_code) {
    const bool bits = value_bytes == -1;
    const uint32_t step = bits ? 1 : static_cast<uint32_t>(value_bytes);

    int64_t align_bits = 0, align_values = 0;
    if (row_alignment_code >= 0 && row_alignment_code <= 3) {
        align_bits = 8 * (row_alignment_code + 1);
        align_values = row_alignment_code + 1;
    }
    // An alignment that counts as 0 leaves the rows without fill.
    const int64_t align = bits ? align_bits : align_values;
    const int64_t row = align ? (values_per_row + align - 1) / align * align : values_per_row;

    TokenRun run(ctx);
    int64_t p = 0;
    const uint32_t steps = byte_count / step;
    if (step == 1 && !bits) {
        // One byte per value, the common case: row by row, each row's values
        // and then its fill skipped, the last row perhaps cut short.
        for (uint32_t i = 0; i < steps;) {
            const uint32_t left = steps - i;
            const uint32_t shown = static_cast<uint32_t>(values_per_row) < left ? values_per_row : left;
            const uint8_t *at = data + i;
            uint32_t k = 0;
            for (; k + 4 <= shown; k += 4)
                if (run.PutFourBytes(at + k)) return 1;
            for (; k < shown; ++k)
                if (run.PutByte(at[k])) return 1;
            if (static_cast<uint64_t>(row) >= left) break;
            i += static_cast<uint32_t>(row);
        }
        return 0;
    }
    for (uint32_t i = 0; i < steps; ++i) {
        const uint8_t *at = data + static_cast<size_t>(i) * step;
        if (bits) {
            for (int bit = 7; bit >= 0; --bit) {
                if (++p <= values_per_row && run.PutByte((*at >> bit) & 1)) return 1;
                if (p == row) p = 0;
            }
            continue;
        }
        uint32_t value = 0;
        for (uint32_t j = 0; j < step; ++j) value = value << 8 | at[j];
        if (++p <= values_per_row && run.Put(static_cast<int32_t>(value))) return 1;
        if (p == row) p = 0;
    }
    return 0;
}

}  // namespace

// In a probe run (a record with `discard` set) the writers form every token
// as they would for the metafile, so that the column, and the text staged
// for a structured data record, are what they will be; the bytes that
// would reach the main buffer are dropped.

int64_t QuotedCopyLength(const char *text, int32_t length) {
    if (length <= 0) return 0;
    const size_t n = static_cast<size_t>(length);
    if (!std::memchr(text, '\'', n) || !std::memchr(text, '"', n)) return 0;
    const QuoteCounts counts = CountQuotes(text, length);
    const int32_t quote = StringQuote(counts.apostrophes, counts.double_quotes);
    return length + (quote == 1 ? counts.apostrophes : counts.double_quotes);
}

int WriteIntegerPoints(ElementContext &ctx, const VdcPoint *points, int32_t count) {
    TokenRun run(ctx);
    for (int32_t i = 0; i < count; ++i)
        if (run.PutGroup<2>({points[i].x.integer, points[i].y.integer})) return 1;
    return 0;
}

int WriteReal(ElementContext &ctx, int32_t kind, double value) {
    if (CheckReal(value)) return 1;
    const FileRecord &file = *ctx.output;
    int32_t digits = kind == kVdcRealKind ? file.vdc_real_digits : file.real_digits;
    // Sized for the longest text any value and digits setting can give, so
    // that a real always goes out whole and in one write.
    char token[2 + kRealTextMax];
    size_t n = FormatReal(token + 2, value, digits);
    if (n == 0) return Fail(MFW_ERR_FORMAT_REAL);
    return WriteNumberToken(ctx, token, n);
}

int WriteEnum(ElementContext &ctx, const EnumList &keywords, int32_t value) {
    // Element writers check their values first; this keeps a stray one from
    // reading outside the lists.
    const int32_t k = EnumKeyword(keywords, value);
    if (k < 0) return Fail(MFW_ERR_RANGE);
    const EnumKeywordRow &row = EnumKeywordTable[k];
    // No keyword holds a line feed.
    return TextToken(ctx, row.keyword, row.keyword_length, 0, 1 + int64_t{row.keyword_length});
}

int WriteKeyword(ElementContext &ctx, const char *keyword, int32_t length) {
    if (CheckText(keyword, length)) return 1;
    return TextToken(ctx, keyword, length, 0);
}

int WriteString(ElementContext &ctx, const CgmString &string) {
    const int32_t n = string.length;
    if (CheckText(string.text, n)) return 1;
    const TextScan scan = ScanText(string.text, n);
    const int64_t a = scan.apostrophes, q = scan.double_quotes;
    const int32_t quote = StringQuote(a, q);
    if (a == 0 || q == 0) return TextToken(ctx, string.text, n, quote, TokenWidth(scan.before_feed, n, quote));

    // Both kinds occur, so the chosen delimiter does too: each occurrence is
    // doubled.
    const int64_t length = n + (quote == 1 ? a : q);
    if (length > std::numeric_limits<int32_t>::max()) return Fail(MFW_ERR_NO_MEMORY);
    FileRecord &file = *ctx.output;
    if (file.staging || file.discard) {
        const int64_t width = TokenWidth(DoubledBeforeFeed(string.text, scan.before_feed, quote), length, quote);
        if (file.staging) return StageDoubledText(ctx, string.text, n, quote, length, width);
        // A probe notes the copy the element will need, and moves the
        // column as the token would.
        if (length > ctx.quote_copy_size) ctx.quote_copy_size = length;
        if (BreaksLine(ctx, width)) ctx.column = 0;
        Advance(ctx, 3 + length);
        return 0;
    }
    // The element took a block for the copy before its first byte; a
    // writer called on its own takes one here.
    char *copy = ctx.quote_copy;
    const bool own = !copy || ctx.quote_copy_size < length;
    if (own && !(copy = static_cast<char *>(AllocBlock(static_cast<int32_t>(length))))) return 1;
    std::memcpy(copy, string.text, static_cast<size_t>(n));
    DoubleDelimiter(copy, static_cast<int32_t>(length), n, quote);
    int result = TextToken(ctx, copy, static_cast<int32_t>(length), quote);
    if (own) FreeBlock(copy);
    return result;
}

int WriteCellData(ElementContext &ctx, const uint8_t *data, uint32_t byte_count, int32_t value_bytes,
                  int32_t values_per_row, int32_t row_alignment_code) {
    if (CheckCellData(data, byte_count, value_bytes, values_per_row)) return 1;
    if (byte_count == 0) return 0;
    return TextCellRows(ctx, data, byte_count, value_bytes, values_per_row, row_alignment_code);
}

}  // namespace mfw::text
