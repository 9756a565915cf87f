// The clear-text tokens formed straight into the output buffer: integers,
// byte cell values, and the framing of an element. Writers that form bytes
// in place do so only where the in-place rule lets them (InPlaceRoom,
// Reserve), so the buffer flushes at the same bytes either way.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "encoding/element_context.h"
#include "encoding/number_format.h"
#include "encoding/tables.h"
#include "frame/frame.h"

namespace mfw::text {

inline constexpr int64_t kLineLimit = 80;

// The line-feed rule of every token: a token `width` columns wide (its
// blank included) starts a new line when it would pass column 80 on a line
// that holds something already. A text wider than a line is left whole on
// a line of its own.
//
// A writer whose token is never wider than `kMaxWidth` columns says so: a
// token no wider than a line passes column 80 only on a line that holds
// something, so the rule is then one comparison (the short integer and byte
// tokens of a run, where every instruction shows in a polyline).
template <int64_t kMaxWidth = std::numeric_limits<int64_t>::max()>
MFW_INLINE bool BreaksLine(int64_t column, int64_t width) {
    if constexpr (kMaxWidth <= kLineLimit) return column + width > kLineLimit;
    return column + width > kLineLimit && column > 0;
}

// `n` bytes copied without a call for the short texts of most tokens: two
// overlapping loads and stores.
inline void CopyBytes(uint8_t *out, const char *in, size_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, in, 8);
        std::memcpy(&tail, in + n - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t head, tail;
        std::memcpy(&head, in, 4);
        std::memcpy(&tail, in + n - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + n - 4, &tail, 4);
    } else if (n > 0) {
        std::memcpy(out, in, n);
    }
}

// " 0" .. " 255", packed: the tokens of byte cell values, looked up rather
// than formed, and their widths.
struct ByteTokenTable {
    uint32_t chars[256];
    uint8_t width[256];
    constexpr ByteTokenTable() : chars{}, width{} {
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t packed = ' ', n = 1;
            const uint32_t digits[3] = {v / 100, v / 10 % 10, v % 10};
            for (uint32_t d = v >= 100 ? 0 : v >= 10 ? 1 : 2; d < 3; ++d) packed |= ('0' + digits[d]) << (8 * n++);
            chars[v] = packed;
            width[v] = static_cast<uint8_t>(n);
        }
    }
};
extern const ByteTokenTable kByteTokens;

// A token of the digit table (SmallToken) with the line feed in front when
// it is due: one word, for one store. Its top byte, the width, is shifted
// out by the feed or lies past the token, where nothing has been written.
MFW_INLINE uint64_t FedToken(uint64_t token, bool feed) { return feed ? token << 8 | '\n' : token; }

// The column saturates: past the limit only "more than 80" matters, and a
// run of long texts in one element must not overflow it.
inline int32_t SaturatedColumn(int64_t column) {
    return column > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                        : static_cast<int32_t>(column);
}

// What a token of the general path leaves: the run's position and column,
// and the writer's result.
struct LargeToken {
    uint8_t *pos;
    int64_t column;
    int result;
};
// Writes the integer token at `pos` (the run's position, `last` the last
// one a token may start at in place) in place when it fits, or through
// WriteBytes.
MFW_NOINLINE LargeToken PutLargeToken(ElementContext &ctx, uint8_t *pos, int64_t column, uintptr_t last,
                                      int32_t value);

// The integer tokens of a run, formed in place as IntegerToken does, with
// the buffer position and the column held in locals (stores of text could
// otherwise alias them) and handed back whenever a token takes the general
// path, and at the end of the run. No token is longer than the flush
// margin, so a token goes in place exactly where the in-place rule lets a
// token of the margin's length (InPlaceLast): then WriteBytes would have
// copied it straight in.
//
// A token of up to 4 digits (most VDCs, every colour of 8 bits) takes a
// short path: blank, sign and digits are one entry of the digit table, the
// line feed goes in front, and the word goes out with one 8-byte store (two
// overlapping stores cost far more); one of 5 digits does much the same out
// of line (PutLargeToken). The margin makes the bytes past the token
// harmless: nothing has been written beyond the position yet. Such a token
// is never wider than 6 columns, so a line that holds nothing never has to
// break for it.
class TokenRun {
public:
    static_assert(2 + kIntegerTextMax <= kFlushMargin, "an integer token with its line feed fits the margin");

    explicit TokenRun(ElementContext &ctx)
        : ctx_(ctx), pos_(ctx.output->buffer_pos), column_(ctx.column) {
        Refresh();
    }
    ~TokenRun() { HandBack(); }
    TokenRun(const TokenRun &) = delete;
    TokenRun &operator=(const TokenRun &) = delete;

    MFW_INLINE int Put(int32_t value) {
        const bool small = static_cast<uint32_t>(value) + (kSmallLimit - 1) < 2 * kSmallLimit - 1;
        if (MFW_UNLIKELY(!small || !Fits())) return PutLarge(value);
        PutSmall(SmallToken(value));
        return 0;
    }

    // A group of N integers: the coordinates of a point, a colour. When all
    // lie within -8191 .. 8192 (one test for the group: offset by 8191,
    // their bits together stay below 16384) and the group fits on the line,
    // the tokens go out without the line-feed logic of each.
    template <int N>
    MFW_INLINE int PutGroup(const int32_t (&values)[N]) {
        uint32_t any = 0;
        for (int i = 0; i < N; ++i) any |= static_cast<uint32_t>(values[i]) + kGroupOffset;
        if (MFW_UNLIKELY(any >= 2 * kGroupOffset + 2 ||
                         reinterpret_cast<uintptr_t>(pos_) + (N - 1) * kSmallWidth > last_)) {
            for (int i = 0; i < N; ++i)
                if (Put(values[i])) return 1;
            return 0;
        }
        uint64_t token[N];
        int64_t total = 0;
        for (int i = 0; i < N; ++i) {
            token[i] = SmallToken(values[i]);
            total += SmallTokenWidth(token[i]);
        }
        if (MFW_UNLIKELY(BreaksLine<N * kSmallTokenWidth>(column_, total))) {
            for (int i = 0; i < N; ++i) PutSmall(token[i]);
            return 0;
        }
        uint8_t *out = pos_;
        for (int i = 0; i < N; ++i) {
            StoreLittleEndian64(out, token[i]);
            out += SmallTokenWidth(token[i]);
        }
        pos_ = out;
        column_ += total;
        return 0;
    }

    // Four byte values: when they fit on the line, without the line-feed
    // logic of each. A token of a byte value takes at most 4 bytes, so the
    // last of the four starts within 12 bytes of the first.
    MFW_INLINE int PutFourBytes(const uint8_t *values) {
        const int64_t w0 = kByteTokens.width[values[0]], w1 = kByteTokens.width[values[1]];
        const int64_t w2 = kByteTokens.width[values[2]], w3 = kByteTokens.width[values[3]];
        const int64_t total = w0 + w1 + w2 + w3;
        if (MFW_UNLIKELY(reinterpret_cast<uintptr_t>(pos_) + 3 * 4 > last_ || BreaksLine<4 * kByteTokenWidth>(column_, total)))
            return PutByte(values[0]) || PutByte(values[1]) || PutByte(values[2]) || PutByte(values[3]);
        uint8_t *out = pos_;
        StoreLittleEndian64(out, kByteTokens.chars[values[0]]);
        StoreLittleEndian64(out += w0, kByteTokens.chars[values[1]]);
        StoreLittleEndian64(out += w1, kByteTokens.chars[values[2]]);
        StoreLittleEndian64(out += w2, kByteTokens.chars[values[3]]);
        pos_ = out + w3;
        column_ += total;
        return 0;
    }

    MFW_INLINE int PutByte(uint8_t value) {
        if (MFW_UNLIKELY(!Fits())) return PutLarge(value);
        const int64_t width = kByteTokens.width[value];
        const bool feed = Feed(width);
        uint64_t word = kByteTokens.chars[value];
        if (feed) word = word << 8 | '\n';
        StoreLittleEndian64(pos_, word);
        pos_ += width + feed;
        return 0;
    }

private:
    // Integers of a magnitude below this take the short path (the digit
    // table's); their tokens, line feed included, are at most kSmallWidth
    // bytes. A group takes its own short path within kGroupOffset of 0.
    static constexpr uint32_t kSmallLimit = DigitTable::kLimit;
    static constexpr uint32_t kGroupOffset = 8191;
    static_assert(kGroupOffset + 1 < kSmallLimit, "a group's values are in the digit table");
    static constexpr uintptr_t kSmallWidth = 7;
    // The widest short token in columns (blank, sign, four digits), and the
    // widest token of a byte value (blank, three digits).
    static constexpr int64_t kSmallTokenWidth = 6;
    static constexpr int64_t kByteTokenWidth = 4;

    // A token of the digit table (up to 4 digits), where the buffer holds
    // it.
    MFW_INLINE void PutSmall(uint64_t token) {
        const int64_t width = SmallTokenWidth(token);
        const bool feed = Feed(width);
        StoreLittleEndian64(pos_, FedToken(token, feed));
        pos_ += width + feed;
    }

    // Whether a short token of `width` starts a new line (BreaksLine);
    // moves the column past it. A token that does not start a line follows
    // one of at most 80 columns, so the column stays far from saturating.
    MFW_INLINE bool Feed(int64_t width) {
        const bool feed = BreaksLine<kSmallTokenWidth>(column_, width);
        column_ = feed ? width : column_ + width;
        return feed;
    }

    // A token the short paths do not take: larger, or at the flush margin.
    // The run's state goes by value, so that the run itself never has its
    // address taken and stays in registers.
    int PutLarge(int32_t value) {
        const LargeToken token = PutLargeToken(ctx_, pos_, column_, last_, value);
        pos_ = token.pos;
        column_ = token.column;
        Refresh();
        return token.result;
    }

    // The in-place rule (InPlaceLast): a last position of 0 admits none.
    void Refresh() { last_ = InPlaceLast(*ctx_.output); }
    bool Fits() const { return reinterpret_cast<uintptr_t>(pos_) <= last_; }

    void HandBack() {
        ctx_.output->buffer_pos = pos_;
        ctx_.column = SaturatedColumn(column_);
    }
    ElementContext &ctx_;
    uint8_t *pos_;
    uintptr_t last_;  // the last position a token may start at in place
    int64_t column_;
};

// The keyword that opens an element and the terminator that closes it,
// inline in the element's own code; BeginElement and EndElement write the
// same.
inline int BeginElement(ElementContext &ctx) {
    FileRecord &file = *ctx.output;
    const ElementRow &row = ElementTable[ctx.element];
    const size_t n = static_cast<size_t>(row.keyword_length);
    ctx.column = row.keyword_length;
    if (uint8_t *out = Reserve(file, n)) {
        CopyBytes(out, row.keyword, n);
        Commit(file, out + n);
        return 0;
    }
    return WriteBytesSlow(file, reinterpret_cast<const uint8_t *>(row.keyword), n);
}

inline int EndElement(ElementContext &ctx) { return WriteBytes(*ctx.output, ";\n", 2); }

// An element without parameters, keyword and terminator in one write: the
// stream failing at that write leaves the element whole or not begun, never
// cut (a failed ENDMF is mended by the close, see MFW_Term).
inline int WriteEmptyElement(FileRecord &file, int32_t element) {
    const ElementRow &row = ElementTable[element];
    const size_t n = static_cast<size_t>(row.keyword_length);
    char bytes[kLongestKeyword + 2];
    std::memcpy(bytes, row.keyword, n);
    bytes[n] = ';';
    bytes[n + 1] = '\n';
    return WriteBytes(file, bytes, n + 2);
}

}  // namespace mfw::text
