// PNG chunk walk, scanline filters and a deflate decoder (RFC 1951), enough to
// read one pixel of a window capture. Every fault is a text, never a throw.

#include "vyr/script/png.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include <fmt/format.h>

namespace vyr::script::png {

namespace {

using Bytes = std::span<const std::uint8_t>;
template <class T>
using Result = std::expected<T, std::string>;

// Caps what inflate reserves before it has decoded anything, at 64 MiB. A larger wanted still
// works, because the vector then grows as bytes arrive.
constexpr std::uint64_t kFirstReservation = std::uint64_t{64} << 20;

// Big-endian read, so 00 00 01 00 gives 256. There is no bounds check: the caller must have shown
// that at + 3 lies inside b.
std::uint32_t be32(Bytes b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// Hands out bits from the lowest bit of each byte upwards, as deflate packs them. The low held_
// bits of buffer_ are the unread ones, and a new byte is placed above them. After a successful
// read fewer than 8 bits stay held, so align_to_byte drops at most the rest of one byte.
class BitReader {
public:
    explicit BitReader(Bytes input) : input_(input) {}

    // False when the input ran out.
    bool bits(unsigned count, std::uint32_t& out) {
        while (held_ < count) {
            if (pos_ >= input_.size()) return false;
            buffer_ |= std::uint64_t{input_[pos_++]} << held_;
            held_ += 8;
        }
        // A count of 0 makes the mask 0 and yields 0 without reading input, which codes with no
        // extra bits rely on. From the byte 0xB5 (10110101), bits(1) gives 1 and a following
        // bits(2) gives 2.
        out = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
        buffer_ >>= count;
        held_ -= count;
        return true;
    }
    void align_to_byte() {
        buffer_ >>= held_ % 8;
        held_ -= held_ % 8;
    }
    // Whole bytes: first those left in the bit buffer, then the input.
    bool byte(std::uint8_t& out) {
        std::uint32_t value = 0;
        if (!bits(8, value)) return false;
        out = static_cast<std::uint8_t>(value);
        return true;
    }

private:
    Bytes input_;
    std::size_t pos_ = 0;
    std::uint64_t buffer_ = 0;
    unsigned held_ = 0;
};

// A canonical Huffman code without stored bit patterns: counts[n] is the number of codes n bits
// long, and symbols lists the coded symbols by length, then by value. That order alone fixes each
// code.
struct Huffman {
    std::array<std::uint16_t, 16> counts{};
    std::vector<std::uint16_t> symbols;
};

// Takes one code length per symbol, 0 meaning unused. A length must be at most 15, as it indexes
// counts. Lengths {2, 1, 0, 2} give counts[1] = 1, counts[2] = 2 and symbols {1, 0, 3}, which
// stand for the codes 0, 10 and 11.
Huffman build_huffman_table(std::span<const std::uint8_t> lengths) {
    Huffman table;
    for (std::uint8_t length : lengths) ++table.counts[length];
    table.counts[0] = 0;
    std::array<std::uint16_t, 16> offsets{};
    // offsets[n] is where the symbols of length n start. The loop stops at 14 because it writes
    // the entry after the current one.
    for (int length = 1; length < 15; ++length) offsets[length + 1] = offsets[length] + table.counts[length];
    std::size_t coded = 0;
    for (int length = 1; length < 16; ++length) coded += table.counts[length];
    table.symbols.assign(coded, 0);
    // Walking the symbols in rising order keeps those of equal length sorted by value, which the
    // canonical numbering depends on.
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] != 0) table.symbols[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
    return table;
}

// Reads a code one bit at a time, highest bit first. At each length, first is the smallest code of
// that length and index is the place of its symbol. With the table for lengths {2, 1, 0, 2}, the
// bits 1, 1 pass length 1, then give code 3 with first 2 and index 1, so symbols[2] = 3 is
// returned.
Result<std::uint16_t> decode_huffman_symbol(BitReader& reader, const Huffman& table) {
    std::int32_t code = 0, first = 0, index = 0;
    for (int length = 1; length < 16; ++length) {
        std::uint32_t bit = 0;
        if (!reader.bits(1, bit)) return std::unexpected(std::string("deflate data ran out"));
        code |= static_cast<std::int32_t>(bit);
        const std::int32_t count = table.counts[length];
        if (code - count < first) {
            const std::size_t at = static_cast<std::size_t>(index + (code - first));
            if (at >= table.symbols.size()) return std::unexpected(std::string("bad Huffman symbol"));
            return table.symbols[at];
        }
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    // Reached when 15 bits match no code. A table with no codes at all also ends here once it is
    // used, so an empty distance table does no harm to a block that holds only literals.
    return std::unexpected(std::string("bad Huffman code"));
}

// Entry i belongs to symbol 257 + i: the base plus the value of its extra bits is the copy length.
// Symbol 266 is entry 9, base 13 with one extra bit, so it means 13 or 14.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol itself. Symbol 4 has base 5 and one extra bit, so it means 5 or
// 6; symbol 29 reaches 24577 + 8191 = 32768.
constexpr std::array<std::uint16_t, 30> kDistBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                     33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Appends one block's output to out, which must still hold the earlier blocks because distances
// may reach back into them. No value means success, either at the end-of-block symbol or because
// wanted was reached in mid-block; a text is a fault.
std::optional<std::string> inflate_codes(BitReader& reader, const Huffman& literals, const Huffman& distances,
                                         std::vector<std::uint8_t>& out, std::uint64_t wanted) {
    const std::string ran_out = "deflate data ran out";
    // The limit is tested between symbols, so a last copy of 258 bytes can carry out up to 257
    // bytes past wanted.
    while (out.size() < wanted) {
        auto symbol = decode_huffman_symbol(reader, literals);
        if (!symbol) return symbol.error();
        if (*symbol < 256) {
            out.push_back(static_cast<std::uint8_t>(*symbol));
            continue;
        }
        if (*symbol == 256) return std::nullopt;
        const std::size_t length_index = *symbol - 257u;
        // Symbols 286 and 287 can be decoded, since the fixed table codes them, but have no entry
        // in the length tables.
        if (length_index >= kLengthBase.size()) return std::string("bad length code");
        std::uint32_t extra = 0;
        if (!reader.bits(kLengthExtra[length_index], extra)) return ran_out;
        const std::size_t length = kLengthBase[length_index] + extra;
        auto distance_symbol = decode_huffman_symbol(reader, distances);
        if (!distance_symbol) return distance_symbol.error();
        // A dynamic block can define up to 32 distance symbols, two more than the tables describe.
        if (*distance_symbol >= kDistBase.size()) return std::string("bad distance code");
        if (!reader.bits(kDistExtra[*distance_symbol], extra)) return ran_out;
        const std::size_t distance = kDistBase[*distance_symbol] + extra;
        if (distance > out.size()) return std::string("distance before the start");
        // The copy may overlap its own output: distance 1 and length 5 repeat the last byte five
        // times. So it goes byte by byte, and by index, because push_back may move the storage.
        std::size_t from = out.size() - distance;
        for (std::size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
    }
    return std::nullopt;
}

const Huffman& fixed_literals() {
    static const Huffman table = [] {
        // Symbols 286 and 287 mean no length but must be counted. Without them the 9-bit codes
        // would start at 396 instead of 400 and the literals from 144 to 255 would decode wrongly.
        std::array<std::uint8_t, 288> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        return build_huffman_table(lengths);
    }();
    return table;
}

// Thirty codes of 5 bits each. The patterns 30 and 31 match no symbol, so decode_huffman_symbol
// fails on them.
const Huffman& fixed_distances() {
    static const Huffman table = [] {
        std::array<std::uint8_t, 30> lengths{};
        lengths.fill(5);
        return build_huffman_table(lengths);
    }();
    return table;
}

// Reads the code that describes the code lengths, then the lengths themselves, then the data. The
// bit order is fixed by the format, so none of these reads can be moved.
std::optional<std::string> dynamic_block(BitReader& reader, std::vector<std::uint8_t>& out, std::uint64_t wanted) {
    const std::string ran_out = "deflate data ran out";
    std::uint32_t hlit = 0, hdist = 0, hclen = 0;
    if (!reader.bits(5, hlit) || !reader.bits(5, hdist) || !reader.bits(4, hclen)) return ran_out;
    hlit += 257;
    hdist += 1;
    hclen += 4;
    // The 3-bit lengths arrive in this order, and the ones not sent stay 0, which marks the symbol
    // as unused.
    static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> code_lengths{};
    for (std::uint32_t i = 0; i < hclen; ++i) {
        std::uint32_t length = 0;
        if (!reader.bits(3, length)) return ran_out;
        code_lengths[kOrder[i]] = static_cast<std::uint8_t>(length);
    }
    const Huffman length_table = build_huffman_table(code_lengths);
    std::vector<std::uint8_t> lengths;
    lengths.reserve(hlit + hdist);
    // Literal and distance lengths form one run, and a repeat may cross from the first group into
    // the second. They are therefore decoded together and split afterwards.
    while (lengths.size() < hlit + hdist) {
        auto symbol = decode_huffman_symbol(reader, length_table);
        if (!symbol) return symbol.error();
        if (*symbol < 16) {
            lengths.push_back(static_cast<std::uint8_t>(*symbol));
            continue;
        }
        std::uint8_t value = 0;
        std::uint32_t repeat = 0;
        // Symbol 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, and 18
        // writes 11 to 138 zeros.
        if (*symbol == 16) {
            if (lengths.empty()) return std::string("repeat with no previous length");
            value = lengths.back();
            if (!reader.bits(2, repeat)) return ran_out;
            repeat += 3;
        } else if (*symbol == 17) {
            if (!reader.bits(3, repeat)) return ran_out;
            repeat += 3;
        } else {
            if (!reader.bits(7, repeat)) return ran_out;
            repeat += 11;
        }
        // Checked before the insert, so the loop ends with exactly hlit + hdist entries and the
        // split below covers them all.
        if (lengths.size() + repeat > hlit + hdist) return std::string("too many code lengths");
        lengths.insert(lengths.end(), repeat, value);
    }
    const Huffman literals = build_huffman_table(std::span(lengths).first(hlit));
    const Huffman distances = build_huffman_table(std::span(lengths).subspan(hlit));
    return inflate_codes(reader, literals, distances, out, wanted);
}

}  // namespace

// Expands raw deflate data, with no zlib header, until at least wanted bytes exist or the final
// block ends. The result may be shorter or longer than wanted, so the caller compares sizes. A
// wanted of 0 returns an empty vector without reading input.
Result<std::vector<std::uint8_t>> inflate(Bytes compressed, std::uint64_t wanted) {
    if (wanted > kMaxOutputBytes) return std::unexpected(std::string("image data too large"));
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(std::min(wanted, kFirstReservation)));
    BitReader reader(compressed);
    const std::string ran_out = "deflate data ran out";
    while (out.size() < wanted) {
        std::uint32_t final_block = 0, type = 0;
        if (!reader.bits(1, final_block) || !reader.bits(2, type)) return std::unexpected(ran_out);
        std::optional<std::string> error;
        if (type == 0) {
            reader.align_to_byte();
            std::array<std::uint8_t, 4> header{};
            for (auto& b : header)
                if (!reader.byte(b)) return std::unexpected(std::string("short stored block"));
            // The length is little-endian in the first two of the four header bytes: 05 00 means
            // 5. A stored block is copied whole, even past wanted.
            const std::uint32_t length = header[0] | (std::uint32_t{header[1]} << 8);
            for (std::uint32_t i = 0; i < length; ++i) {
                std::uint8_t b = 0;
                if (!reader.byte(b)) return std::unexpected(std::string("short stored block"));
                out.push_back(b);
            }
        } else if (type == 1) {
            error = inflate_codes(reader, fixed_literals(), fixed_distances(), out, wanted);
        } else if (type == 2) {
            error = dynamic_block(reader, out, wanted);
        } else {
            return std::unexpected(std::string("bad deflate block type"));
        }
        if (error) return std::unexpected(*error);
        if (final_block != 0) break;
    }
    return out;
}

// Gathers the header fields and the still compressed image data; png_unfilter does the inflating.
// Only formats whose samples fill whole bytes are accepted, so later code can address a sample by
// byte offset.
Result<DecodedPng> decode_png(Bytes bytes) {
    static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
        return std::unexpected(std::string("not a PNG"));
    DecodedPng png;
    bool seen_header = false;
    std::uint32_t bit_depth = 0, color_type = 0, interlace = 0;
    std::size_t at = 8;
    // at never passes bytes.size(), so the subtraction cannot wrap. The check for 4 remaining
    // bytes before at moves on keeps it that way.
    while (bytes.size() - at >= 8) {
        const std::uint64_t length = be32(bytes, at);
        const std::uint32_t type = be32(bytes, at + 4);
        const std::size_t data = at + 8;
        // Compared with what remains instead of adding length to data, so a huge length cannot
        // overflow the sum.
        if (length > bytes.size() - data) return std::unexpected(std::string("truncated PNG chunk"));
        const Bytes payload = bytes.subspan(data, static_cast<std::size_t>(length));
        if (type == 0x49484452) {  // IHDR
            // The fields read below reach payload[12], hence 13 bytes.
            if (length < 13) return std::unexpected(std::string("short IHDR"));
            png.width = be32(payload, 0);
            png.height = be32(payload, 4);
            bit_depth = payload[8];
            color_type = payload[9];
            interlace = payload[12];
            seen_header = true;
        } else if (type == 0x49444154) {  // IDAT
            // One compressed stream may be cut at any byte between IDAT chunks, so the pieces are
            // joined before inflating.
            png.image_data.insert(png.image_data.end(), payload.begin(), payload.end());
        } else if (type == 0x49454E44) {  // IEND
            break;
        }
        // Length, type, data and the CRC, which is not checked.
        const std::size_t next = data + static_cast<std::size_t>(length);
        if (bytes.size() - next < 4) break;
        at = next + 4;
    }
    if (!seen_header) return std::unexpected(std::string("no IHDR"));
    if (interlace != 0) return std::unexpected(std::string("interlaced PNG"));
    // Color type 3, the palette form, falls to the default and is refused by number.
    switch (color_type) {
        case 0: png.channels = 1; break;
        case 2: png.channels = 3; break;
        case 4: png.channels = 2; break;
        case 6: png.channels = 4; break;
        default: return std::unexpected(fmt::format("PNG color type {}", color_type));
    }
    if (bit_depth != 8 && bit_depth != 16) return std::unexpected(fmt::format("PNG bit depth {}", bit_depth));
    png.bytes_per_sample = bit_depth / 8;
    return png;
}

// Takes the first byte of each sample. PNG stores 16-bit samples high byte first, so 12 34 becomes
// 0x12. Gray is copied to all three colors, and a missing alpha counts as 255.
Pixel png_pixel_rgba(std::uint32_t channels, std::uint32_t bytes_per_sample, const std::uint8_t* pixel) {
    auto s = [&](std::uint32_t i) -> Pixel { return pixel[i * bytes_per_sample]; };
    Pixel r = 0, g = 0, b = 0, a = 255;
    switch (channels) {
        case 1: r = g = b = s(0); break;
        // clang-format off
        case 2: r = g = b = s(0); a = s(1); break;
        case 3: r = s(0); g = s(1); b = s(2); break;
        default: r = s(0); g = s(1); b = s(2); a = s(3); break;
            // clang-format on
    }
    // Red ends up in the lowest byte: r 0x11, g 0x22, b 0x33 and a 0xFF give 0xFF332211.
    return r | (g << 8) | (b << 16) | (a << 24);
}

// An empty optional means the point lies outside the image, while an error text means the data
// could not be read. Only rows 0 to y are inflated and rebuilt, so a pixel near the top costs
// less.
Result<std::optional<Pixel>> png_unfilter(const DecodedPng& png, std::uint64_t x, std::uint64_t y) {
    if (x >= png.width || y >= png.height) return std::optional<Pixel>();
    // At least two bytes are needed, because the two-byte zlib header is skipped with subspan
    // before inflating.
    if (png.image_data.size() <= 1) return std::unexpected(std::string("empty IDAT"));
    // The sizes are products of header fields: checked, and refused past the
    // output limit before anything is allocated.
    const std::uint64_t pixel_bytes = std::uint64_t{png.channels} * png.bytes_per_sample;
    // Each row is preceded by one filter byte. At width 100 with 4 channels of 1 byte, row is 400
    // and stride 401, so a pixel with y = 2 needs 1203 bytes.
    std::uint64_t row = 0, stride = 0, wanted = 0;
    if (__builtin_mul_overflow(png.width, pixel_bytes, &row) || __builtin_add_overflow(row, 1, &stride) ||
        __builtin_mul_overflow(y + 1, stride, &wanted) || wanted > kMaxOutputBytes)
        return std::unexpected(std::string("image data too large"));
    auto raw = inflate(std::span(png.image_data).subspan(2), wanted);
    if (!raw) return std::unexpected(raw.error());
    if (raw->size() < wanted) return std::unexpected(std::string("short image data"));
    const std::size_t bpp = static_cast<std::size_t>(pixel_bytes);
    const std::size_t length = static_cast<std::size_t>(row);
    // The zeros in previous stand for the row above the first one, which the filters expect.
    std::vector<std::uint8_t> previous(length, 0), current(length, 0);
    // Filters 2 to 4 use the rebuilt row above, so no row before y can be skipped.
    for (std::uint64_t r = 0; r <= y; ++r) {
        const std::uint8_t* line = raw->data() + r * stride;
        const std::uint8_t filter = line[0];
        if (filter > 4) return std::unexpected(fmt::format("PNG filter {}", filter));
        for (std::size_t i = 0; i < length; ++i) {
            // The left neighbor is the same byte one whole pixel back, not the byte before. Inside
            // the first pixel it counts as 0.
            const int left = i >= bpp ? current[i - bpp] : 0;
            const int above = previous[i];
            const int corner = i >= bpp ? previous[i - bpp] : 0;
            int predictor = 0;
            switch (filter) {
                case 1: predictor = left; break;
                case 2: predictor = above; break;
                // Added as int, so the sum keeps its ninth bit: 200 and 100 average to 150.
                case 3: predictor = (left + above) / 2; break;
                case 4: {
                    // Picks the neighbor nearest to left + above - corner; ties go to left, then
                    // above. With left 10, above 20 and corner 12, p is 18 and the distances are
                    // 8, 2 and 6, so above is used.
                    const int p = left + above - corner;
                    const int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - corner);
                    predictor = (pa <= pb && pa <= pc) ? left : (pb <= pc ? above : corner);
                    break;
                }
                default: break;
            }
            // The sum wraps modulo 256, as the filters require: 250 + 10 becomes 4.
            current[i] = static_cast<std::uint8_t>(line[1 + i] + predictor);
        }
        // The finished row becomes previous. After the loop, previous therefore holds row y, and
        // the pixel is read from it.
        std::swap(previous, current);
    }
    return std::optional<Pixel>(png_pixel_rgba(png.channels, png.bytes_per_sample, previous.data() + x * bpp));
}

}  // namespace vyr::script::png
