// Huffman tables: from the code counts and symbols of a DHT segment to the lookup tables of the scan
// routines (see THuffmanTable).
#include "imaging/jpeg/JpegInternal.h"

#include <cstring>

namespace jpegdec {

namespace {

// The lookup entry of a code of the given length for symbol (see MakeEntry); 0 for a DC size over 16.
std::uint32_t SymbolEntry(bool isAc, int length, int symbol) {
    if (!isAc)
        return symbol > 16 ? 0 : MakeEntry(length, symbol, 0);
    if ((symbol & 15) == 0) // sixteen zeros, or the end of the block
        return MakeEntry(length, 0,
                         (symbol >> 4) == 15 ? 16 : RunEndOfBlock + static_cast<std::uint32_t>(symbol >> 4));
    return MakeEntry(length, symbol & 15, static_cast<std::uint32_t>((symbol >> 4) + 1));
}

} // namespace

bool BuildHuffmanTable(THuffmanTable& t, bool isAc, const std::uint8_t* counts, const std::uint8_t* symbols,
                       int total) {
    std::memset(&t, 0, sizeof t);
    std::memcpy(t.Symbols, symbols, static_cast<std::size_t>(total));
    t.IsAc = isAc;
    std::uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int n = counts[length - 1];
        t.Delta[length] = index - static_cast<std::int32_t>(code);
        code += n;
        index += n;
        if (code > (1u << length))
            return false;
        t.MaxCode[length] = code << (16 - length);
        code <<= 1;
    }
    t.MaxCode[17] = 0xFFFFFFFFu;
    // Every code of up to LookupBits bits fills the entries of all the bit patterns it begins.
    code = 0;
    index = 0;
    for (int length = 1; length <= LookupBits; ++length) {
        const int n = counts[length - 1];
        for (int i = 0; i < n; ++i, ++code, ++index) {
            const std::uint32_t entry = SymbolEntry(isAc, length, symbols[index]);
            const std::uint32_t first = code << (LookupBits - length);
            const std::uint32_t last = (code + 1) << (LookupBits - length);
            for (std::uint32_t j = first; j < last; ++j)
                t.Lookup[j] = entry;
        }
        code <<= 1;
    }
    // Pairs of codes for skipped blocks.
    if (isAc) {
        for (std::uint32_t i = 0; i < (1u << LookupBits); ++i) {
            const std::uint32_t first = t.Lookup[i];
            if (first == 0)
                continue;
            const std::uint32_t bits = first & 63, step = first >> 24;
            std::uint32_t entry = bits | (step << 8) | (bits << 16) | (step << 24);
            if (bits < LookupBits && step < RunEndOfBlock) {
                const std::uint32_t second = t.Lookup[(i << bits) & ((1u << LookupBits) - 1)];
                if (second != 0 && (second & 63) <= LookupBits - bits)
                    entry =
                        (bits + (second & 63)) | (step << 8) | (bits << 16) | ((step + (second >> 24)) << 24);
            }
            t.Skip[i] = entry;
        }
    }
    // The longer codes, when their prefixes fit the second table: one entry per 16-bit prefix.
    const std::uint32_t longBase = t.MaxCode[LookupBits];
    const std::uint32_t longEnd = t.MaxCode[16];
    if (longEnd - longBase <= static_cast<std::uint32_t>(LongEntries)) {
        t.LongBase = longBase;
        t.LongCount = longEnd - longBase;
        int length = LookupBits + 1;
        for (std::uint32_t top = longBase; top < longEnd; ++top) {
            while (top >= t.MaxCode[length])
                ++length;
            const int symbol =
                t.Symbols[(static_cast<std::int32_t>(top >> (16 - length)) + t.Delta[length]) & 0xFF];
            t.Long[top - longBase] = SymbolEntry(isAc, length, symbol);
        }
    }
    t.Defined = true;
    return true;
}

} // namespace jpegdec
