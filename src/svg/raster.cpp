// PNG images of cell arrays, patterns and tiles (ISO/IEC 15948), written
// without a compression library: the zlib stream is made of stored deflate
// blocks, each in its own IDAT chunk.
#include <array>
#include <cstring>

#include "svg/svg.h"

namespace mfr::svg {

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrc = MakeCrcTable();

uint32_t Crc(uint32_t crc, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) crc = kCrc[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void Put32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// A stored deflate block holds at most 65535 bytes.
constexpr size_t kBlock = 65535;

}  // namespace

void Png::Chunk(const char *type, const uint8_t *data, size_t n) {
    uint8_t head[8];
    Put32(head, static_cast<uint32_t>(n));
    std::memcpy(head + 4, type, 4);
    out_.Base64(head, 8);
    uint32_t crc = Crc(0xFFFFFFFFu, head + 4, 4);
    if (n) {
        out_.Base64(data, n);
        crc = Crc(crc, data, n);
    }
    uint8_t tail[4];
    Put32(tail, crc ^ 0xFFFFFFFFu);
    out_.Base64(tail, 4);
}

void Png::Begin(uint32_t width, uint32_t height, int colour_type, const uint8_t *palette, int palette_entries,
                const uint8_t *alpha, int alpha_entries) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out_.Base64(kSignature, 8);
    uint8_t header[13] = {};
    Put32(header, width);
    Put32(header + 4, height);
    header[8] = 8;  // bits per sample
    header[9] = static_cast<uint8_t>(colour_type);
    Chunk("IHDR", header, sizeof header);
    if (colour_type == 3) {
        Chunk("PLTE", palette, static_cast<size_t>(palette_entries) * 3);
        if (alpha_entries) Chunk("tRNS", alpha, static_cast<size_t>(alpha_entries));
    }
    row_bytes_ = static_cast<size_t>(width) * (colour_type == 2 ? 3 : colour_type == 6 ? 4 : 1);
    // The block's room: 2 zlib octets, 5 of the block header, the data, and
    // the 4 of the checksum behind the last one.
    buffer_.assign(7, 0);
    buffer_.reserve(kBlock + 11);
    first_block_ = true;
    adler_a_ = 1;
    adler_b_ = 0;
}

void Png::Block(bool final) {
    const size_t data = buffer_.size() - 7;
    uint8_t *p = buffer_.data();
    size_t start = 2;
    if (first_block_) {
        p[0] = 0x78;  // deflate, 32 KiB window
        p[1] = 0x01;  // no preset dictionary, fastest; 0x7801 % 31 == 0
        start = 0;
    }
    p[2] = final ? 1 : 0;  // BFINAL, BTYPE 00 (stored)
    p[3] = static_cast<uint8_t>(data);
    p[4] = static_cast<uint8_t>(data >> 8);
    p[5] = static_cast<uint8_t>(~data);
    p[6] = static_cast<uint8_t>(~data >> 8);
    // The checksum of the image data so far, behind the last block.
    for (size_t i = 7; i < buffer_.size(); ++i) {
        adler_a_ = (adler_a_ + p[i]) % 65521u;
        adler_b_ = (adler_b_ + adler_a_) % 65521u;
    }
    if (final) {
        uint8_t sum[4];
        Put32(sum, adler_b_ << 16 | adler_a_);
        buffer_.insert(buffer_.end(), sum, sum + 4);
        p = buffer_.data();
    }
    Chunk("IDAT", p + start, buffer_.size() - start);
    first_block_ = false;
    buffer_.assign(7, 0);
}

void Png::Row(const uint8_t *pixels) {
    uint8_t filter = 0;
    const uint8_t *parts[2] = {&filter, pixels};
    const size_t sizes[2] = {1, row_bytes_};
    for (int k = 0; k < 2; ++k) {
        const uint8_t *p = parts[k];
        size_t n = sizes[k];
        while (n) {
            const size_t room = kBlock - (buffer_.size() - 7);
            const size_t take = n < room ? n : room;
            buffer_.insert(buffer_.end(), p, p + take);
            p += take;
            n -= take;
            if (buffer_.size() - 7 == kBlock) Block(false);
        }
    }
}

void Png::End() {
    Block(true);
    Chunk("IEND", nullptr, 0);
    out_.Base64End();
}

uint32_t CellValue(const uint8_t *row, uint64_t k, int bits) {
    switch (bits) {
        case 1: return row[k >> 3] >> (7 - (k & 7)) & 1;
        case 2: return row[k >> 2] >> (6 - 2 * (k & 3)) & 3;
        case 4: return row[k >> 1] >> (k & 1 ? 0 : 4) & 15;
        case 8: return row[k];
        case 16: return static_cast<uint32_t>(row[2 * k]) << 8 | row[2 * k + 1];
        case 24: return static_cast<uint32_t>(row[3 * k]) << 16 | static_cast<uint32_t>(row[3 * k + 1]) << 8 | row[3 * k + 2];
        case 32:
            return static_cast<uint32_t>(row[4 * k]) << 24 | static_cast<uint32_t>(row[4 * k + 1]) << 16 |
                   static_cast<uint32_t>(row[4 * k + 2]) << 8 | row[4 * k + 3];
        default: return 0;
    }
}

}  // namespace mfr::svg
