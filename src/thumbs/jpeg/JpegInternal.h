// The decoder's internal state, shared by the header parser and the scan routines.
// Plain data only: the scan routines are compiled twice (portable and AVX2), so nothing here may carry
// code that the two builds could disagree on.
#pragma once

#include "thumbs/jpeg/JpegDecoder.h"

#include <cstdint>

namespace jpegdec {

// Codes up to this length are decoded by one table lookup; longer ones by the canonical code ranges.
// Measured on 15-megapixel photographs at quality 90: 11 bits decode about 15% faster than 9, because
// most coefficients then come out of one lookup together with their value bits.
constexpr int FastBits = 11;

// FastValue entries: total bits (code and value) in bits 0..7, zero run in bits 8..11, end of block in
// bit 12, the coefficient (or DC difference) in bits 16..31; 0 when the code and its value do not fit.
constexpr std::int32_t FastEndOfBlock = 0x1000;

struct THuffmanTable {
    // (code length << 8) | symbol for every code of up to FastBits bits, indexed by the next FastBits bits;
    // 0 when the next code is longer.
    std::uint16_t Fast[1 << FastBits];
    // A whole coefficient in one lookup, see FastEndOfBlock.
    std::int32_t FastValue[1 << FastBits];
    // One past the last code of each length, left-aligned to 16 bits; MaxCode[17] is a sentinel.
    std::uint32_t MaxCode[18];
    // Symbol index = code of length L + Delta[L].
    std::int32_t Delta[17];
    std::uint8_t Symbols[256];
    bool Defined;
};

struct TComponent {
    int H, V;           // blocks per MCU in each direction
    int RatioH, RatioV; // 1, or 2 when the component is upsampled in that direction
    int QuantTable;
    int DcTable, AcTable;
    std::int32_t DcPredictor;
    // The dequantisation factors in zig-zag order, with room for runs that go past the block end
    // (positions beyond 63 are taken as 63).
    alignas(32) float Quant[80];
};

// Entropy-coded bits, most significant first. The buffer may hold zero bits that were put in at a marker
// or at the end of the data; consuming them is the error "too few bits".
struct TBitReader {
    std::uint64_t Buffer;
    int Bits;             // valid bits at the top of Buffer, counting the padding
    std::int64_t Padding; // zero bits put in after the real data
    const std::uint8_t* Pos;
    const std::uint8_t* End;
};

// The transform matrices, made once and shared read-only by every decoding.
struct TTransformTables {
    // Vertical pass: weight of coefficient row v on sample row y, for the first half of the rows
    // (the other half follows by symmetry).
    alignas(32) float Vert8[4][8];
    alignas(32) float Vert16[8][8];
    // Horizontal pass: row u holds the weights of coefficient column u on every sample column.
    alignas(32) float Horz8[8][8];
    alignas(32) float Horz16[8][16];
};

constexpr int MaxMcuSide = 32; // factors up to 4 of 8-sample blocks

struct TJpegDecoder : TJpegDecodeContext {
    const TTransformTables* Tables;
    bool FrameRead;
    int Precision;
    int ComponentCount;
    TComponent Components[3];
    int Hmax, Vmax;
    int McuWidth, McuHeight;
    int McusPerRow, McuRows;
    std::int64_t McuCount, McusDone;
    std::uint16_t QuantRaw[4][64]; // zig-zag order as stored
    bool QuantDefined[4];
    THuffmanTable Dc[4], Ac[4];
    TBitReader Reader;
    const std::uint8_t* Data;
    const std::uint8_t* DataEnd;
    const std::uint8_t* Pos; // the marker parser's position
    bool UseAvx2;
    // One MCU of samples per component at full MCU resolution, rows of McuWidth floats.
    alignas(32) float Samples[3][MaxMcuSide * MaxMcuSide];
    alignas(32) float Coefficients[64];
};

// Decodes the next Count MCUs of the scan; false (with Status set) when the entropy-coded data fails.
bool DecodeMcusPortable(TJpegDecoder& D, std::int64_t Count);
bool DecodeMcusAvx2(TJpegDecoder& D, std::int64_t Count);

} // namespace jpegdec
