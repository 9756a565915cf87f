// The reader: a strict, streaming decoder of binary (ISO/IEC 8632-3) and
// clear-text (ISO/IEC 8632-4) metafiles, versions 1 to 4. It holds one input
// buffer and the element being decoded, whatever the size of the file, and
// decodes every parameter by the element table of src/encoding/params.h under
// the precisions and modes in force.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cgmreader.h"
#include "cgmwriter.h"  // the MFW_EL_ element indices
#include "encoding/params.h"
#include "encoding/tables.h"

namespace mfr {

using mfw::params::State;

// A clear-text token.
struct Token {
    enum Type { kEnd, kTerm, kWord, kInt, kReal, kString, kBad } type = kEnd;
    std::string text;
    int64_t integer = 0;
    double real = 0;
    uint64_t offset = 0;
    int32_t line = 0, column = 0;
};

// One fault: what (an MFR_FAULT_ code), where (byte offset; line and column
// in clear text) and in which element.
struct Fault {
    int32_t code = 0;
    int32_t severity = MFR_ERROR;
    uint64_t offset = 0;
    int32_t line = 0, column = 0;
    int64_t element_number = -1;  // 0-based, in the order read
    int32_t element = -1;         // MFW_EL_ index, -1 unknown
    std::string message;
    std::string rule;  // profile rule id, empty for the reader's own faults
};

// One decoded value (MFR_Value without the text pointer, which points into
// the element's text storage).
struct Value {
    int32_t kind = 0;
    int32_t depth = 0;
    int32_t count = 0;
    int32_t i[4] = {0, 0, 0, 0};
    double r[2] = {0, 0};
    uint32_t text_offset = 0, text_length = 0;
};

struct Element {
    int32_t element = -1;  // MFW_EL_ index, -1 for an unknown one
    int32_t element_class = -1, id = -1;
    uint64_t offset = 0, size = 0;
    int32_t line = 0, column = 0;
    int32_t depth = 0;  // 1 inside a metafile defaults replacement
    int64_t number = -1;
    uint64_t parameter_bytes = 0;  // binary: parameter octets the header declared
    int32_t partitions = 0;
    int32_t faults = 0;  // faults found in it
    bool values_dropped = false;  // the memory cap stopped keeping its values
    std::string keyword;
    std::vector<Value> values;
    std::string text;  // strings, keywords and data of the values
};

struct Options {
    int32_t encoding = 0;  // 0: tell from the first bytes
    uint64_t max_memory = 64u << 20;
    double max_seconds = 0;
    bool keep_values = true;
    int32_t max_nesting = 32;
    uint64_t max_faults = 1000;
};

struct Inflater;

// Buffered input from a stream or from memory, gzip-compressed or not. The
// buffer holds at most kWindow bytes at a time.
class Source {
public:
    static constexpr size_t kWindow = 1 << 20;
    Source();
    ~Source();
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;
    void OpenStream(FILE *stream);
    void OpenMemory(const uint8_t *data, size_t size);
    // Called before the first byte is taken: when the input begins with the
    // gzip magic (1F 8B, RFC 1952), it is decompressed as it is read, member
    // after member, into the window; offsets then count decompressed octets.
    // Faults of the compressed stream itself (corrupt, truncated, trailing
    // bytes, no zlib in this build) wait in TakeFault. Returns whether the
    // input is compressed.
    bool StartGzip();
    bool compressed() const { return inflater_ != nullptr; }
    // Decompressed octets produced so far (0 for plain input).
    uint64_t inflated() const;
    // The oldest fault of the compressed stream not yet taken.
    bool TakeFault(Fault &out);
    // At least `n` bytes from the current position are in the buffer, or
    // false at the end of the input (then Available() tells how many).
    bool Ensure(size_t n) {
        if (static_cast<size_t>(end_ - pos_) >= n) return true;
        return Refill(n);
    }
    size_t Available() const { return static_cast<size_t>(end_ - pos_); }
    const uint8_t *Data() const { return pos_; }
    void Advance(size_t n) { pos_ += n; }
    // Skips n bytes; false when the input ends first (having skipped all it had).
    bool Skip(uint64_t n);
    uint64_t Offset() const { return base_ + static_cast<uint64_t>(pos_ - begin_); }
    bool AtEnd() { return !Ensure(1); }
    bool Failed() const { return failed_; }
    // NCAR Graphics metafiles (NCGM) carry the binary metafile in records of
    // 1440 octets, each led by a 4-octet header whose first word counts the
    // metafile octets it holds. Called before the first byte is taken, it
    // reads the metafile out of the records; offsets then count the metafile
    // octets alone. Returns whether the input is such a file.
    bool UnwrapRecords();

private:
    bool Refill(size_t n);
    size_t ReadRecords(uint8_t *to, size_t room);
    // Up to `room` octets of the input as stored (plain or decompressed).
    size_t ReadRaw(uint8_t *to, size_t room);
    size_t Inflate(uint8_t *to, size_t room);
    bool NextMember();
    bool FeedCompressed();
    uint64_t CompressedOffset() const;
    void CompressedFault(int32_t severity, const std::string &what);
    FILE *stream_ = nullptr;
    std::unique_ptr<Inflater> inflater_;
    std::vector<Fault> faults_;
    bool records_ = false;
    std::vector<uint8_t> unwrapped_;  // a memory input's metafile, out of its records
    std::vector<uint8_t> record_;
    std::vector<uint8_t> buffer_;
    const uint8_t *begin_ = nullptr, *pos_ = nullptr, *end_ = nullptr;
    uint64_t base_ = 0;  // offset of begin_
    bool memory_ = false, eof_ = false, failed_ = false;
};

class Reader {
public:
    explicit Reader(const Options &options) : options_(options) {}
    bool OpenFile(const char *path);
    void OpenStream(FILE *stream);
    void OpenMemory(const void *data, size_t size);
    ~Reader();

    // The next element: true, or false at the end (of the input, or after a
    // fault that leaves nothing to read).
    bool Next();
    const Element &Current() const { return element_; }
    int32_t encoding() const { return encoding_; }
    // The input is gzip-compressed (known once opened).
    bool compressed() const { return main_.compressed(); }
    // A compressed input of which not one octet could be decompressed: no
    // metafile to hold rules against.
    bool compressed_unreadable() const { return main_.compressed() && main_.inflated() == 0 && error_count_ > 0; }
    const State &state() const { return state_; }
    const std::vector<Fault> &faults() const { return faults_; }
    uint64_t fault_count() const { return fault_count_; }
    uint64_t error_count() const { return error_count_; }
    bool stopped() const { return stopped_; }
    void AddFault(int32_t code, int32_t severity, uint64_t offset, int32_t line, int32_t column, std::string message,
                  const char *rule = nullptr);
    // A fault of a profile rule, in element `e` (null: the file as a whole).
    void AddRuleFault(const char *rule, int32_t severity, const Element *e, const std::string &message);
    // A fault in the current element, at `offset` (binary) or the element's
    // place (clear text: the current token's).
    void ElementFault(int32_t code, std::string message, int32_t severity = MFR_ERROR);

    // Called by the decoders.
    Source &source() { return *source_; }
    State &mutable_state() { return state_; }
    Element &element() { return element_; }
    const Options &options() const { return options_; }
    bool keep() const { return keep_; }
    void Emit(const Value &v) {
        if (keep_) Store(v);
    }
    uint32_t StoreText(const void *bytes, size_t n);
    bool OverTime();

    // Fault location inside the current element.
    uint64_t fault_offset = 0;
    int32_t fault_line = 0, fault_column = 0;

private:
    void Store(const Value &v);
    bool NextBinary();
    bool NextText();
    void AfterElement();
    void DetectEncoding();
    void TakeSourceFaults();

    Options options_;
    FILE *owned_ = nullptr;
    Source main_;
    Source nested_;             // the elements of a binary defaults replacement
    std::vector<uint8_t> nested_bytes_;
    Source *source_ = &main_;
    int32_t encoding_ = 0;
    State state_;
    Element element_;
    int64_t number_ = 0;
    bool keep_ = true;
    bool stopped_ = false;
    bool in_defaults_ = false;  // reading the elements of a binary defaults replacement
    uint64_t defaults_offset_ = 0;
    std::vector<Fault> faults_;
    uint64_t fault_count_ = 0, error_count_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    // Clear text: the line and where it starts.
    friend struct TextScanner;
    friend struct BinaryDecoder;
    int32_t text_line_ = 1;
    uint64_t text_line_start_ = 0;
    bool text_defaults_ = false;
    // A token read past the end of an element (the next element's keyword,
    // where a terminator was missing): the next element begins with it.
    Token pending_;
    bool have_pending_ = false;
};

// Elements whose values a check does not need (runs of points and cells):
// with values not asked for, they are checked without being kept. Every other
// element's values are kept for the state and the rules.
inline bool BulkElement(int32_t element) {
    switch (element) {
        case MFW_EL_LINE: case MFW_EL_POLYGON: case MFW_EL_DISJTLINE: case MFW_EL_MARKER: case MFW_EL_POLYGONSET:
        case MFW_EL_INCRLINE: case MFW_EL_INCRPOLYGON: case MFW_EL_INCRDISJTLINE: case MFW_EL_INCRMARKER:
        case MFW_EL_INCRPOLYGONSET: case MFW_EL_CELLARRAY: case MFW_EL_PATTABLE: case MFW_EL_POLYBEZIER:
        case MFW_EL_GDP: case MFW_EL_NUB: case MFW_EL_NURB:
            return true;
        default: return false;
    }
}

// The state an element leaves behind (precisions, modes), from its values.
void ApplyState(State &state, int32_t encoding, const Element &e, Reader &reader);

// Whether a clear-text word (any case, '_' and '$' ignored) is an element keyword.
bool IsElementKeyword(const std::string &word);

// Human-readable name of a fault code ("length", "pad-missing", ...).
const char *FaultName(int32_t code);

}  // namespace mfr
