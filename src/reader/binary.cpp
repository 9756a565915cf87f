// The binary encoding (ISO/IEC 8632-3): command headers, partitions and pad
// octets, and every parameter decoded by the element's row of the parameter
// table under the precisions in force.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "reader/reader.h"

namespace mfr {

using namespace mfw::params;

namespace {

// MFW_EL_ index of each binary class and id, -1 for none.
struct BinaryIndex {
    int16_t index[16][128];
    BinaryIndex() {
        for (auto &row : index)
            for (int16_t &v : row) v = -1;
        for (int e = 0; e < mfw::kElementCount; ++e) {
            const mfw::ElementRow &row = mfw::ElementTable[e];
            if (row.element_class < 0 || !row.binary_form) continue;
            index[row.element_class][row.id] = static_cast<int16_t>(e);
        }
    }
};
const BinaryIndex &Index() {
    static const BinaryIndex kIndex;
    return kIndex;
}

inline uint32_t Be(const uint8_t *p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}
inline int32_t Signed(uint32_t v, int n) {
    if (n < 4 && (v & (1u << (8 * n - 1)))) v |= ~0u << (8 * n);
    return static_cast<int32_t>(v);
}

// A real of `code` stored at p, as the shared table of the kinds says.
double RealOf(const uint8_t *p, int32_t code) {
    const uint64_t bits = RealBytes(code) == 8 ? uint64_t{Be(p, 4)} << 32 | Be(p + 4, 4) : Be(p, 4);
    return RealOfBits(code, bits);
}

// How many command headers in a row, from p, name elements and fit the bytes
// there (at most 8): the measure by which a non-zero octet after an odd
// length is told to be a pad octet of the wrong value or the first octet of
// the next element.
int ElementChain(const uint8_t *p, size_t n) {
    int chain = 0;
    size_t at = 0;
    while (chain < 8 && at + 2 <= n) {
        const uint32_t word = Be(p + at, 2);
        const uint32_t cls = word >> 12, id = word >> 5 & 0x7F;
        uint64_t length = word & 31;
        size_t header = 2;
        if (length == 31) {
            if (at + 4 > n) break;
            length = Be(p + at + 2, 2) & 0x7FFF;
            header = 4;
        }
        if (Index().index[cls][id] < 0) break;
        ++chain;
        at += header + length + (length & 1);
    }
    return chain;
}

}  // namespace

// The parameter bytes of one element, partition after partition.
struct BinaryDecoder {
    Reader &r;
    Source &src;
    State &st;
    Element &e;
    uint64_t base;          // offset of the source's byte 0 in the file
    uint64_t part_left = 0;
    bool more = false;
    bool odd_last = false;
    bool failed = false;     // truncated, or parameters past the declared length
    uint64_t consumed = 0;
    int32_t ints[kVarCount] = {};
    int32_t last_ints[4] = {};  // the last integers read, for the cell list
    int32_t enum_last = 0;
    uint8_t last_byte = 0;  // the last byte Rest passed
    uint64_t bit_acc = 0;   // run-length rows: bits taken and not yet used
    int bit_have = 0;

    uint64_t Here() const { return base + src.Offset(); }

    void Fault(int32_t code, std::string message, uint64_t at, int32_t severity = MFR_ERROR) {
        r.fault_offset = at;
        r.ElementFault(code, std::move(message), severity);
    }

    // Opens the next partition when the current one is used up.
    bool NextPartition() {
        while (part_left == 0 && more) {
            const uint64_t at = Here();
            if (!src.Ensure(2)) {
                Fault(MFR_FAULT_TRUNCATED, "the input ends where a partition header of a continued element should be",
                      at);
                failed = true;
                return false;
            }
            if (odd_last)
                Fault(MFR_FAULT_PARTITION, "a partition of odd length is followed by another", at);
            const uint32_t word = Be(src.Data(), 2);
            src.Advance(2);
            part_left = word & 0x7FFF;
            more = (word & 0x8000) != 0;
            odd_last = (part_left & 1) != 0;
            e.partitions += 1;
            e.parameter_bytes += part_left;
        }
        return part_left > 0;
    }
    bool AtEnd() { return !NextPartition(); }

    // n bytes (up to 8) of the parameters, across partitions.
    bool Read(uint8_t *out, int n, const char *what) {
        const uint64_t at = Here();
        for (int k = 0; k < n;) {
            if (!NextPartition()) {
                if (!failed)
                    Fault(MFR_FAULT_LENGTH,
                          std::string("the parameters end inside ") + what + ": the declared length is too short", at);
                failed = true;
                return false;
            }
            if (!src.Ensure(1)) return Truncated(at);
            *out++ = *src.Data();
            src.Advance(1);
            --part_left;
            ++consumed;
            ++k;
        }
        return true;
    }
    // Fast form of Read when the partition holds the bytes.
    bool Take(const uint8_t *&p, int n, const char *what) {
        if (part_left >= static_cast<uint64_t>(n) && src.Ensure(static_cast<size_t>(n))) {
            p = src.Data();
            src.Advance(static_cast<size_t>(n));
            part_left -= static_cast<uint64_t>(n);
            consumed += static_cast<uint64_t>(n);
            return true;
        }
        static thread_local uint8_t scratch[8];
        if (!Read(scratch, n, what)) return false;
        p = scratch;
        return true;
    }
    bool Truncated(uint64_t at) {
        if (!failed) {
            r.fault_offset = at;
            r.ElementFault(MFR_FAULT_TRUNCATED, src.Failed() ? "the input could not be read further"
                                                             : "the input ends inside the element's parameters");
        }
        failed = true;
        return false;
    }

    // All the parameter bytes left (through the partitions), kept as bytes
    // of `text` when `store`.
    uint64_t Rest(std::string *store) {
        uint64_t n = 0;
        while (NextPartition()) {
            const uint64_t at = Here();
            while (part_left > 0) {
                if (!src.Ensure(1)) {
                    Truncated(at);
                    return n;
                }
                size_t here = src.Available();
                size_t step = part_left < here ? static_cast<size_t>(part_left) : here;
                if (store) {
                    if (store->size() + step > r.options().max_memory) {
                        e.values_dropped = true;
                        store = nullptr;
                    } else {
                        store->append(reinterpret_cast<const char *>(src.Data()), step);
                    }
                }
                last_byte = src.Data()[step - 1];
                src.Advance(step);
                part_left -= step;
                consumed += step;
                n += step;
            }
        }
        return n;
    }

    bool Int(int32_t &v, int n, bool is_signed, const char *what) {
        const uint8_t *p;
        if (!Take(p, n, what)) return false;
        uint32_t u = Be(p, n);
        v = is_signed ? Signed(u, n) : static_cast<int32_t>(u);
        return true;
    }
    // The next n (up to 32) bits, most significant first: the fields of
    // run-length rows, which are packed without regard to octets.
    bool Bits(uint32_t &v, int n, const char *what) {
        while (bit_have < n) {
            const uint8_t *p;
            if (!Take(p, 1, what)) return false;
            bit_acc = (bit_acc << 8 | *p) & 0xFFFFFFFFFFull;
            bit_have += 8;
        }
        bit_have -= n;
        v = static_cast<uint32_t>(bit_acc >> bit_have) & (n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1);
        return true;
    }
    // The offset of the octet that holds the next bit (fewer than 8 are
    // left over from the last octet taken).
    uint64_t BitHere() const { return Here() - (bit_have > 0 ? 1 : 0); }

    bool Real(double &v, int32_t code, const char *what) {
        const uint8_t *p;
        if (!Take(p, RealBytes(code), what)) return false;
        v = RealOf(p, code);
        return true;
    }
    bool FloatReal(double &v) {
        // SCALE MODE's factor: floating point as wide as the real precision.
        const int32_t code = RealBytes(st.real_code) == 8 ? 3 : 2;
        return Real(v, code, "a scale factor");
    }
    bool Vdc(Value &v) {
        v.kind = MFR_VALUE_VDC;
        if (st.vdc_type == 0) {
            v.i[1] = 0;
            return Int(v.i[0], st.vdc_integer_bytes, true, "a VDC");
        }
        v.i[1] = 1;
        return Real(v.r[0], st.vdc_real_code, "a VDC");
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
    bool Vc(Value &v) {
        v.kind = MFR_VALUE_VC;
        if (VcIsReal(st)) {
            v.i[1] = 1;
            return Real(v.r[0], st.real_code, "a viewport coordinate");
        }
        v.i[1] = 0;
        return Int(v.i[0], st.integer_bytes, true, "a viewport coordinate");
    }
    bool Colour(Value &v, bool direct) {
        if (!direct) {
            v.kind = MFR_VALUE_COLOUR_INDEX;
            return Int(v.i[0], st.colour_index_bytes, false, "a colour index");
        }
        v.kind = MFR_VALUE_COLOUR;
        v.count = DirectComponents(st);
        for (int k = 0; k < v.count; ++k)
            if (!Int(v.i[k], st.colour_bytes, false, "a direct colour")) return false;
        return true;
    }

    // A binary string: one octet of length below 255, else 255 and 16-bit
    // lengths, the top bit of each announcing another piece.
    bool String(Value &v, const char *what) {
        const uint64_t at = Here();
        int32_t n;
        if (!Int(n, 1, false, what)) return false;
        uint64_t total = 0;
        std::string *store = r.keep() ? &e.text : nullptr;
        const size_t start = e.text.size();
        bool more_pieces = false;
        if (n == kLongStringMark) more_pieces = true;
        else total = static_cast<uint64_t>(n);
        do {
            if (more_pieces) {
                int32_t word;
                if (!Int(word, 2, false, what)) return false;
                n = word & 0x7FFF;
                more_pieces = (word & 0x8000) != 0;
                total += static_cast<uint64_t>(n);
            }
            for (int32_t left = n; left > 0;) {
                if (AtEnd()) {
                    Fault(MFR_FAULT_STRING,
                          "a string of " + std::to_string(total) + " octets runs past the end of its element", at);
                    failed = true;
                    return false;
                }
                if (!src.Ensure(1)) return Truncated(at);
                size_t here = src.Available();
                size_t step = static_cast<size_t>(left);
                if (step > part_left) step = static_cast<size_t>(part_left);
                if (step > here) step = here;
                if (store) {
                    if (store->size() + step > r.options().max_memory) {
                        e.values_dropped = true;
                        store = nullptr;
                    } else {
                        store->append(reinterpret_cast<const char *>(src.Data()), step);
                    }
                }
                src.Advance(step);
                part_left -= step;
                consumed += step;
                left -= static_cast<int32_t>(step);
            }
        } while (more_pieces);
        v.kind = MFR_VALUE_STRING;
        v.text_offset = static_cast<uint32_t>(start);
        v.text_length = store ? static_cast<uint32_t>(e.text.size() - start) : 0;
        return true;
    }

    bool Enum(Value &v, int list) {
        const uint64_t at = Here();
        if (!Int(v.i[0], 2, true, "an enumerated value")) return false;
        v.kind = MFR_VALUE_ENUM;
        const char *keyword = EnumKeyword(list, v.i[0]);
        if (!keyword) {
            Fault(MFR_FAULT_RANGE,
                  "enumerated value " + std::to_string(v.i[0]) + " is not one of " + EnumListOf(list).name, at);
        } else if (r.keep()) {
            v.text_offset = r.StoreText(keyword, std::strlen(keyword));
            v.text_length = static_cast<uint32_t>(std::strlen(keyword));
        }
        enum_last = v.i[0];
        return true;
    }

    bool Sdr(int depth);
    bool SdrMembers(uint64_t length, int depth, int32_t &members);
    bool Cells();
    void RunLengthRows(int32_t nx, int32_t ny, int32_t bits, int32_t components, std::string *store);
    bool One(const Op &op, bool &stop);
    bool Run(const Program &p);
};

bool BinaryDecoder::SdrMembers(uint64_t length, int depth, int32_t &members) {
    const uint64_t end = consumed + length;
    members = 0;
    while (consumed < end && !failed) {
        const uint64_t at = Here();
        int32_t type, count;
        if (!Int(type, st.index_bytes, true, "a record member's data type")) return false;
        if (!Int(count, st.integer_bytes, true, "a record member's count")) return false;
        ++members;
        Value m;
        m.kind = MFR_VALUE_MEMBER;
        m.depth = depth;
        m.i[0] = type;
        m.i[1] = count;
        m.count = count;
        r.Emit(m);
        const SdrKind kind = SdrKindOf(type);
        if (kind == kSdrNone) {
            Fault(MFR_FAULT_RANGE, "record member data type " + std::to_string(type) + " is not one of 1..6, 8..22",
                  at);
            failed = true;
            return false;
        }
        if (count < 0) {
            Fault(MFR_FAULT_RANGE, "record member count " + std::to_string(count) + " is negative", at);
            failed = true;
            return false;
        }
        const int32_t each = SdrElementBytes(st, kind);
        if (each > 0 && static_cast<uint64_t>(count) * static_cast<uint64_t>(each) > end - consumed) {
            Fault(MFR_FAULT_LENGTH,
                  "a record member of " + std::to_string(count) + " elements runs past the end of its record", at);
            failed = true;
            return false;
        }
        for (int32_t k = 0; k < count && !failed; ++k) {
            Value v;
            v.depth = depth + 1;
            switch (kind) {
                case kSdrRecord: {
                    if (!Sdr(depth + 1)) return false;
                    continue;
                }
                case kSdrString:
                    if (!String(v, "a string of a record")) return false;
                    break;
                case kSdrReal:
                    v.kind = MFR_VALUE_REAL;
                    if (!Real(v.r[0], st.real_code, "a real of a record")) return false;
                    break;
                case kSdrVdc:
                    if (!Vdc(v)) return false;
                    v.depth = depth + 1;
                    break;
                case kSdrVc:
                    if (!Vc(v)) return false;
                    v.depth = depth + 1;
                    break;
                case kSdrColourIndex:
                    if (!Colour(v, false)) return false;
                    v.depth = depth + 1;
                    break;
                case kSdrDirectColour:
                    if (!Colour(v, true)) return false;
                    v.depth = depth + 1;
                    break;
                default: {
                    const bool is_signed = kind == kSdrName || kind == kSdrEnum || kind == kSdrInt ||
                                           kind == kSdrInt8 || kind == kSdrInt16 || kind == kSdrInt32 ||
                                           kind == kSdrIndex;
                    v.kind = MFR_VALUE_INT;
                    if (!Int(v.i[0], SdrElementBytes(st, kind), is_signed, "an integer of a record")) return false;
                }
            }
            r.Emit(v);
        }
    }
    if (consumed > end && !failed) {
        Fault(MFR_FAULT_LENGTH, "a record's members run past the length its prefix declares", Here());
        failed = true;
    }
    return !failed;
}

// A record: its length prefix (as a string's), then members to that length.
bool BinaryDecoder::Sdr(int depth) {
    const uint64_t at = Here();
    if (depth > r.options().max_nesting) {
        Fault(MFR_FAULT_NESTING, "records nested deeper than " + std::to_string(r.options().max_nesting), at);
        failed = true;
        return false;
    }
    int32_t n;
    if (!Int(n, 1, false, "a record's length")) return false;
    uint64_t length = static_cast<uint64_t>(n);
    if (n == kLongStringMark) {
        int32_t word;
        if (!Int(word, 2, false, "a record's length")) return false;
        length = static_cast<uint64_t>(word & 0x7FFF);
        if (word & 0x8000) {
            Fault(MFR_FAULT_RANGE, "a record continued in pieces: not read", at);
            failed = true;
            return false;
        }
    }
    Value v;
    v.kind = MFR_VALUE_SDR;
    v.depth = depth;
    const size_t slot = e.values.size();
    r.Emit(v);
    int32_t members = 0;
    if (!SdrMembers(length, depth, members)) return false;
    if (r.keep() && slot < e.values.size()) e.values[slot].count = members;
    return true;
}

// The cell colour list of a cell array or pattern table: nx by ny cells of
// the local colour precision (0: the metafile's), packed rows padded to 16
// bits or run-length rows.
bool BinaryDecoder::Cells() {
    const uint64_t at = Here();
    const bool cell_array = e.element == MFW_EL_CELLARRAY;
    // Cell array: nx, ny, precision, then the representation mode (enum_last);
    // pattern table: nx, ny, precision.
    const int32_t nx = last_ints[1], ny = last_ints[2], precision = last_ints[3];
    // Mode 0 is run-length; any other (1 packed, or a mode out of range,
    // reported at the enumerated value) is read as packed.
    const bool packed = !cell_array || enum_last != 0;
    const bool direct = st.colour_mode == 1;
    int32_t bits = precision;
    if (bits == 0) bits = 8 * (direct ? st.colour_bytes : st.colour_index_bytes);
    const bool valid = direct ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                              : (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                                 bits == 32);
    Value v;
    v.kind = MFR_VALUE_CELLS;
    v.i[0] = nx;
    v.i[1] = ny;
    v.i[2] = bits;
    v.i[3] = direct;
    if (nx < 0 || ny < 0) {
        Fault(MFR_FAULT_RANGE, "a cell list of " + std::to_string(nx) + " by " + std::to_string(ny) + " cells", at);
        Rest(nullptr);
        return true;
    }
    if (!valid) {
        Fault(MFR_FAULT_RANGE, "local colour precision " + std::to_string(precision) + " is not one the standard has",
              at);
        Rest(nullptr);
        return true;
    }
    std::string *store = r.keep() ? &e.text : nullptr;
    const size_t start = e.text.size();
    uint64_t have = 0;
    if (packed) {
        const uint64_t row_bits = static_cast<uint64_t>(nx) * static_cast<uint64_t>(bits) * (direct ? DirectComponents(st) : 1);
        const uint64_t row_bytes = (row_bits + 15) / 16 * 2;
        const uint64_t need = row_bytes * static_cast<uint64_t>(ny);
        have = Rest(store);
        if (have != need && !failed) {
            const bool pad_counted = have == need + 1 && e.parameter_bytes % 2 == 0 && last_byte == 0;
            if (pad_counted) {
                Fault(MFR_FAULT_PAD_COUNTED, "the length counts the pad octet after the cell list", Here() - 1);
                if (store && store->size() > start) store->pop_back();
            } else {
                Fault(MFR_FAULT_LENGTH,
                      "the cell list holds " + std::to_string(have) + " octets; " + std::to_string(nx) + " by " +
                          std::to_string(ny) + " cells of " + std::to_string(bits) + " bits need " +
                          std::to_string(need),
                      at);
            }
        }
    } else {
        v.count = 1;
        RunLengthRows(nx, ny, bits, direct ? DirectComponents(st) : 1, store);
    }
    v.text_offset = static_cast<uint32_t>(start);
    v.text_length = store ? static_cast<uint32_t>(e.text.size() - start) : 0;
    r.Emit(v);
    return true;
}


namespace {

// Sets `count` cells from cell x of a packed row to one colour of
// `components` values of `bits` bits each: cell by cell up to an octet, then
// whole octets at a time (a cell of 1, 2 or 4 bits divides an octet; any
// other cell is whole octets).
void FillRun(uint8_t *row, uint64_t x, uint64_t count, const uint32_t *colour, int32_t bits, int32_t components) {
    const uint32_t cell = static_cast<uint32_t>(bits * components);
    if (cell % 8 == 0) {
        const size_t cell_bytes = cell / 8, value_bytes = static_cast<size_t>(bits) / 8;
        uint8_t *p = row + x * cell_bytes;
        for (int32_t k = 0; k < components; ++k)
            for (size_t b = 0; b < value_bytes; ++b)
                p[static_cast<size_t>(k) * value_bytes + b] = static_cast<uint8_t>(colour[k] >> (8 * (value_bytes - 1 - b)));
        const size_t total = count * cell_bytes;
        for (size_t done = cell_bytes; done < total;) {
            const size_t n = std::min(done, total - done);
            std::memcpy(p + done, p, n);
            done += n;
        }
        return;
    }
    const uint64_t per_octet = 8 / cell;
    auto set = [&](uint64_t at) {
        const uint64_t bit = at * cell;
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | colour[0] << (8 - cell - bit % 8));
    };
    for (; count > 0 && x % per_octet != 0; --count) set(x++);
    if (count >= per_octet) {
        uint8_t octet = 0;
        for (uint64_t k = 0; k < per_octet; ++k) octet = static_cast<uint8_t>(octet | colour[0] << (8 - cell * (k + 1)));
        std::memset(row + x / per_octet, octet, count / per_octet);
        x += count / per_octet * per_octet;
        count %= per_octet;
    }
    for (; count > 0; --count) set(x++);
}

}  // namespace

// Run-length rows (ISO/IEC 8632-3, cell representation mode 0): each row a
// list of (count, colour) pairs, the count at the integer precision and the
// colour at the cell colour precision, bit-packed, until nx cells; each row
// padded to 16 bits from the start of the list. Checked as read and, when
// values are kept, expanded into the packed rows MFR_VALUE_CELLS holds,
// within max_memory: a row past it drops the cells (reported), not the
// checking.
void BinaryDecoder::RunLengthRows(int32_t nx, int32_t ny, int32_t bits, int32_t components, std::string *store) {
    const uint64_t row_bytes = (static_cast<uint64_t>(nx) * static_cast<uint64_t>(bits * components) + 15) / 16 * 2;
    const int count_bits = 8 * st.integer_bytes;
    bit_acc = 0;
    bit_have = 0;
    uint64_t list_bits = 0;  // bits of the list read so far, for the row pads
    auto fault = [&](int32_t code, const std::string &message, uint64_t at) {
        Fault(code, message, at);
        Rest(nullptr);
    };
    for (int32_t y = 0; y < ny && nx > 0 && !failed; ++y) {
        uint8_t *row = nullptr;
        if (store) {
            if (store->size() + row_bytes > r.options().max_memory) {
                e.values_dropped = true;
                store = nullptr;
            } else {
                store->resize(store->size() + row_bytes, '\0');
                row = reinterpret_cast<uint8_t *>(store->data()) + store->size() - row_bytes;
            }
        }
        const std::string where = "row " + std::to_string(y + 1) + " of " + std::to_string(ny);
        for (int64_t x = 0; x < nx;) {
            if (bit_have == 0 && AtEnd()) {
                if (!failed)
                    fault(MFR_FAULT_LENGTH,
                          "the run-length cell list ends in " + where + ", after " + std::to_string(x) + " of " +
                              std::to_string(nx) + " cells",
                          Here());
                return;
            }
            const uint64_t at = BitHere();
            uint32_t raw;
            if (!Bits(raw, count_bits, "a run count of a cell list")) return;
            const int32_t count = Signed(raw, st.integer_bytes);
            uint32_t colour[4] = {0, 0, 0, 0};
            for (int32_t k = 0; k < components; ++k)
                if (!Bits(colour[k], bits, "a run colour of a cell list")) return;
            list_bits += static_cast<uint64_t>(count_bits + bits * components);
            if (count <= 0) {
                fault(MFR_FAULT_RANGE, "a run count of " + std::to_string(count) + " in " + where, at);
                return;
            }
            if (x + count > nx) {
                fault(MFR_FAULT_RANGE,
                      "a run of " + std::to_string(count) + " cells from cell " + std::to_string(x + 1) +
                          " passes the " + std::to_string(nx) + " cells of " + where,
                      at);
                return;
            }
            if (row) FillRun(row, static_cast<uint64_t>(x), static_cast<uint64_t>(count), colour, bits, components);
            x += count;
        }
        // The row's pad to 16 bits.
        const int pad = static_cast<int>((16 - list_bits % 16) % 16);
        if (pad > 0) {
            const uint64_t at = BitHere();
            if (bit_have < pad && AtEnd()) {
                if (!failed) fault(MFR_FAULT_LENGTH, "the pad to 16 bits after " + where + " is missing", at);
                return;
            }
            uint32_t fill;
            if (!Bits(fill, pad, "the pad of a run-length row")) return;
            list_bits += static_cast<uint64_t>(pad);
            if (fill != 0) {
                fault(MFR_FAULT_LENGTH,
                      "the pad after " + where + " is not zero: the next row does not start on a 16-bit boundary",
                      at);
                return;
            }
        }
    }
    if (failed) return;
    const uint64_t at = Here();
    const uint64_t left = Rest(nullptr);
    if (left == 1 && last_byte == 0 && e.parameter_bytes % 2 == 0)
        Fault(MFR_FAULT_PAD_COUNTED, "the length counts the pad octet after the cell list", at);
    else if (left > 0)
        Fault(MFR_FAULT_LENGTH,
              (left == 1 ? std::string("an octet follows") : std::to_string(left) + " octets follow") + " the " +
                  std::to_string(ny) + " rows of the run-length cell list",
              at);
}

bool BinaryDecoder::One(const Op &op, bool &stop) {
    Value v;
    stop = false;
    switch (op.kind) {
        case kInt:
        case kIndex:
        case kName: {
            const int n = op.kind == kInt ? st.integer_bytes : op.kind == kIndex ? st.index_bytes : st.name_bytes;
            v.kind = MFR_VALUE_INT;
            if (!Int(v.i[0], n, true, op.kind == kInt ? "an integer" : op.kind == kIndex ? "an index" : "a name"))
                return false;
            last_ints[0] = last_ints[1];
            last_ints[1] = last_ints[2];
            last_ints[2] = last_ints[3];
            last_ints[3] = v.i[0];
            if (op.bind != kNoVar) ints[op.bind] = v.i[0];
            break;
        }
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
            v.kind = MFR_VALUE_REAL;
            if (!Real(v.r[0], st.real_code, "a real")) return false;
            break;
        case kFloatReal:
            v.kind = MFR_VALUE_REAL;
            if (!FloatReal(v.r[0])) return false;
            break;
        case kString:
        case kFixedString:
            if (!String(v, "a string")) return false;
            break;
        case kVdc:
            if (!Vdc(v)) return false;
            break;
        case kPoint:
            if (!Point(v)) return false;
            break;
        case kVc:
            if (!Vc(v)) return false;
            break;
        case kViewportPoint: {
            Value y;
            if (!Vc(v) || !Vc(y)) return false;
            r.Emit(v);
            v = y;
            break;
        }
        case kSize:
            if (SizeIsVdc(st, op.arg)) {
                if (!Vdc(v)) return false;
            } else {
                v.kind = MFR_VALUE_REAL;
                if (!Real(v.r[0], st.real_code, "a size")) return false;
            }
            break;
        case kEnum:
            if (!Enum(v, op.arg)) return false;
            break;
        case kSdr:
            return Sdr(0);
        case kCells:
            return Cells();
        case kBitstream:
        case kData: {
            const size_t start = e.text.size();
            Rest(r.keep() ? &e.text : nullptr);
            v.kind = MFR_VALUE_DATA;
            v.text_offset = static_cast<uint32_t>(start);
            v.text_length = static_cast<uint32_t>(e.text.size() - start);
            break;
        }
        default:
            stop = true;
            return true;
    }
    r.Emit(v);
    return true;
}

// The program of the element's row. A group or kind repeated to the end
// stops where the parameters end; a run of values of one fixed size that
// nobody keeps is passed over in one step.
bool BinaryDecoder::Run(const Program &p) {
    struct Loop {
        int begin;
        int64_t left;  // counted: repetitions still to come; -1 to the end
    };
    Loop loops[kMaxOps];
    int depth = 0;
    for (int k = 0; k < p.count && !failed;) {
        const Op &op = p.ops[k];
        if (op.kind == kGroupEnd) {
            Loop &l = loops[depth - 1];
            const bool again = l.left < 0 ? !AtEnd() : --l.left > 0;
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
                Fault(MFR_FAULT_RANGE, "a count of " + std::to_string(times), Here());
                failed = true;
                return false;
            }
        }
        if (op.kind == kGroupBegin) {
            if ((op.repeat == kRest && AtEnd()) || (op.repeat == kCounted && times == 0)) {
                k = op.jump + 1;
                continue;
            }
            loops[depth++] = Loop{k, op.repeat == kRest ? -1 : times};
            ++k;
            continue;
        }
        const int32_t size = KindBytes(st, op.kind, op.arg);
        if (op.repeat == kRest && size > 0 && !r.keep()) {
            const uint64_t at = Here();
            const uint64_t n = Rest(nullptr);
            if (n % static_cast<uint64_t>(size) != 0 && !failed) {
                const bool pad_counted = n % static_cast<uint64_t>(size) == 1 && e.parameter_bytes % 2 == 0 &&
                                         last_byte == 0;
                if (pad_counted)
                    Fault(MFR_FAULT_PAD_COUNTED, "the length counts the pad octet", Here() - 1);
                else
                    Fault(MFR_FAULT_LENGTH,
                          std::to_string(n) + " parameter octets are not a whole number of " + std::to_string(size) +
                              "-octet values",
                          at);
            }
            ++k;
            continue;
        }
        if (op.repeat == kRest) {
            while (!AtEnd() && !failed) {
                if (size > 0 && part_left < static_cast<uint64_t>(size) && !more && part_left == 1) {
                    if (e.parameter_bytes % 2 == 0 && src.Ensure(1) && *src.Data() == 0) break;  // pad counted
                }
                bool stop;
                if (!One(op, stop)) return false;
            }
        } else {
            for (int64_t t = 0; t < times && !failed; ++t) {
                bool stop;
                if (!One(op, stop)) return false;
            }
        }
        ++k;
    }
    return !failed;
}

bool Reader::NextBinary() {
    Source &s = *source_;
    const uint64_t base = in_defaults_ ? defaults_offset_ : 0;
    Element &e = element_;
    if (!s.Ensure(2)) {
        if (s.Available() == 1) {
            e = Element{};
            AddFault(MFR_FAULT_TRUNCATED, MFR_ERROR, base + s.Offset(), 0, 0,
                     "one octet after the last element, too few for a command header");
            s.Advance(1);
        }
        if (s.Failed()) AddFault(MFR_FAULT_IO, MFR_ERROR, base + s.Offset(), 0, 0, "the input could not be read");
        return false;
    }
    e.element = -1;
    e.values.clear();
    e.text.clear();
    e.faults = 0;
    e.values_dropped = false;
    e.offset = base + s.Offset();
    e.line = e.column = 0;
    e.depth = in_defaults_ ? 1 : 0;
    e.number = number_++;
    e.partitions = 1;
    const uint32_t word = Be(s.Data(), 2);
    s.Advance(2);
    e.element_class = static_cast<int32_t>(word >> 12);
    e.id = static_cast<int32_t>(word >> 5 & 0x7F);
    uint64_t length = word & 31;
    bool more = false;
    if (length == static_cast<uint64_t>(kLongFormMark)) {
        if (!s.Ensure(2)) {
            fault_offset = e.offset;
            e.keyword = "UNKNOWN";
            ElementFault(MFR_FAULT_TRUNCATED, "the input ends inside a long-form command header");
            s.Advance(s.Available());
            return false;
        }
        const uint32_t w2 = Be(s.Data(), 2);
        s.Advance(2);
        length = w2 & 0x7FFF;
        more = (w2 & 0x8000) != 0;
    }
    e.parameter_bytes = length;
    const int16_t index = Index().index[e.element_class][e.id];
    e.element = index;
    e.keyword = index >= 0 ? mfw::ElementTable[index].keyword : "UNKNOWN";
    BinaryDecoder d{*this, s, state_, e, base};
    d.part_left = length;
    d.more = more;
    d.odd_last = (length & 1) != 0;
    fault_offset = e.offset;
    if (index < 0) {
        ElementFault(MFR_FAULT_UNKNOWN_ELEMENT, "class " + std::to_string(e.element_class) + " id " +
                                                    std::to_string(e.id) + " is no element of ISO/IEC 8632");
        d.Rest(nullptr);
    } else if (index == MFW_EL_BEGMFDEFAULTS) {
        // The replacement's elements are read one by one from a copy of its
        // parameters, which holds no more than the octets really there.
        if (in_defaults_) {
            ElementFault(MFR_FAULT_NESTING, "a metafile defaults replacement inside another");
            d.Rest(nullptr);
        } else {
            std::string bytes;
            d.Rest(&bytes);
            nested_bytes_.assign(bytes.begin(), bytes.end());
            defaults_offset_ = e.offset + (e.parameter_bytes > 30 || more ? 4 : 2);
        }
    } else {
        const Program &program = mfw::params::ElementParamsOf(index).binary;
        keep_ = options_.keep_values || !BulkElement(index);
        d.Run(program);
        if (!d.failed) {
            const uint64_t at = d.Here();
            std::string left;
            const uint64_t n = d.Rest(nullptr);
            if (n > 0 && !d.failed) {
                fault_offset = at;
                if (n == 1 && e.parameter_bytes % 2 == 0 && d.last_byte == 0)
                    ElementFault(MFR_FAULT_PAD_COUNTED, "the length counts the pad octet after the parameters");
                else
                    ElementFault(MFR_FAULT_LENGTH, std::to_string(n) + " octets are left after the parameters: the "
                                                   "declared length does not match them");
            }
        } else {
            d.Rest(nullptr);
        }
    }
    keep_ = options_.keep_values;
    if (!d.failed && d.odd_last) {
        const uint64_t at = d.Here();
        if (!s.Ensure(1)) {
            fault_offset = at;
            ElementFault(MFR_FAULT_PAD_MISSING, "the input ends where the pad octet after an odd length should be");
        } else if (*s.Data() != 0) {
            // A non-zero octet: the pad with another value, or the next
            // element's first octet when the pad is missing. The reading that
            // makes more elements of what follows wins; a tie keeps the pad.
            s.Ensure(256);
            const int kept = ElementChain(s.Data() + 1, s.Available() - 1);
            const int missing = ElementChain(s.Data(), s.Available());
            fault_offset = at;
            if (missing > kept) {
                ElementFault(MFR_FAULT_PAD_MISSING, "no pad octet after the odd parameter length " +
                                                        std::to_string(e.parameter_bytes));
            } else {
                char value[8];
                std::snprintf(value, sizeof value, "0x%02X", *s.Data());
                ElementFault(MFR_FAULT_PAD_MISSING, std::string("the pad octet after the odd parameter length is ") +
                                                        value + ", not zero", MFR_WARNING);
                s.Advance(1);
            }
        } else {
            s.Advance(1);
        }
    }
    e.size = base + s.Offset() - e.offset;
    if (d.failed && s.AtEnd()) stopped_ = stopped_ || false;
    if (index == MFW_EL_BEGMFDEFAULTS && !in_defaults_ && !nested_bytes_.empty()) {
        nested_.OpenMemory(nested_bytes_.data(), nested_bytes_.size());
        source_ = &nested_;
        in_defaults_ = true;
    }
    return true;
}

}  // namespace mfr
