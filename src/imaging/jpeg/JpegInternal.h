// The decoder's internal state, shared by the marker parser (JpegMarkers.cpp), the entry points
// (JpegDecoder.cpp) and the scan routines (JpegScan*.cpp and the .inc files they include).
// Plain data only: the scan routines are compiled twice (portable and AVX2), so nothing here may carry
// code that the two builds could disagree on.
#pragma once

#include "imaging/jpeg/JpegDecoder.h"

#include <cstdint>

namespace jpegdec {

// Codes up to this length are decoded by one table lookup, whatever the length of the value bits that follow;
// longer ones by a second table (or the canonical code ranges). 11 bits keep the tables of a scan (two DC,
// two AC) inside the first-level cache; on a detailed photograph at quality 90 about 4% of the codes are
// longer.
constexpr int LookupBits = 11;

// A lookup entry holds everything the decoder needs about the next code, so that the only work on the
// chain from one code to the next is one load and one shift:
//   bits 0..5    code length + value bits: the bits the code takes in all (a shift by the whole entry
//                uses just these bits on x86, the mask is free)
//   bits 8..13   code length
//   bits 16..21  63 - value bits
//   bits 24..31  AC: zero run + 1 (the step to the coefficient's position), 16 for sixteen zeros,
//                RunEndOfBlock + r for the end of block (an end-of-band run of 2^r blocks and r more bits in
//                a progressive scan; sequential scans take any r as the end of the block); DC: 0
// 0 when the next code is longer than LookupBits, is no code of the table, or (DC) has a size over 16.
constexpr std::uint32_t RunEndOfBlock = 64;

constexpr std::uint32_t MakeEntry(int codeLength, int size, std::uint32_t step) {
    return static_cast<std::uint32_t>(codeLength + size) | (static_cast<std::uint32_t>(codeLength) << 8) |
           (static_cast<std::uint32_t>(63 - size) << 16) | (step << 24);
}

// Codes longer than LookupBits fill a contiguous range of 16-bit prefixes (the code is canonical); when the
// range is no longer than this, a second table holds their entries too.
constexpr int LongEntries = 1024;

struct THuffmanTable {
    std::uint32_t Lookup[1 << LookupBits];
    // The entries of the codes longer than LookupBits, indexed by the next 16 bits - LongBase; LongCount 0
    // when they do not fit.
    std::uint32_t LongBase, LongCount;
    std::uint32_t Long[LongEntries];
    // One past the last code of each length, left-aligned to 16 bits; MaxCode[17] is a sentinel.
    std::uint32_t MaxCode[18];
    // Symbol index = code of length L + Delta[L].
    std::int32_t Delta[17];
    // AC tables, for blocks whose coefficients are not wanted: one lookup takes two codes when both,
    // with their value bits, lie in the next LookupBits bits. Bits 0..5 all the bits taken, 8..15 the first
    // code's step (as in the entries above), 16..21 the first code's bits alone, 24..31 both steps. 0 where
    // Lookup is 0.
    std::uint32_t Skip[1 << LookupBits];
    std::uint8_t Symbols[256];
    bool IsAc;
    bool Defined;
};

// Natural (row-major) position of each zig-zag index.
constexpr std::uint8_t ZigZagOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                          12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                          35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                          58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
constexpr int ZigZagRow(int k) {
    return ZigZagOrder[k] >> 3;
}
constexpr int ZigZagColumn(int k) {
    return ZigZagOrder[k] & 7;
}

struct TComponent {
    int Id;             // the frame's component identifier, which scans refer to
    int H, V;           // blocks per MCU in each direction (in an interleaved scan)
    int RatioH, RatioV; // Hmax / H, Vmax / V: 1 to 4, the upsampling in that direction
    int QuantTable;
    int DcTable, AcTable;
    std::int32_t DcPredictor;
    int BlocksWide, BlocksHigh; // blocks that hold the component's samples: a non-interleaved scan's blocks
    int BufferBlocksWide;       // blocks per row of the coefficient buffer: McusPerRow x H
    int OutW, OutH;             // samples per block at the output size: (8 / Scale) x ratio
    int KeepW, KeepH;           // coefficients used in each direction: 8, or 1 for one sample a block
    int WeightsW, WeightsH;     // TransformSizeIndex of OutW and OutH
    // Buffered decoding: (McusPerRow x H) x (McuRows x V) blocks of 64 coefficients in natural order.
    std::int16_t* Coefficients;
    // Progressive: per block of the buffer, its non-zero AC coefficients by zig-zag position.
    std::uint64_t* NonZero;
    bool Scanned;      // sequential: its scan was read; progressive: its first DC scan was
    bool QuantLatched; // the quantisation table is taken at the component's first scan, as libjpeg does
    // The dequantisation factors in zig-zag order, with room for runs that go past the block end
    // (positions beyond 63 are taken as 63); the same in natural order.
    alignas(32) float Quant[80];
    alignas(32) float QuantNatural[64];
};

// Entropy-coded bits, most significant first, read from the decoder's input window (below), which holds
// the data without its stuffed zero bytes. Buffer holds Bits valid bits at its top (56 or more right after
// a refill); the bits below them are the data's own next bits or zero, so a refill may OR them in again.
struct TBitReader {
    std::uint64_t Buffer;
    int Bits;
    const std::uint8_t* Pos; // the next window byte not yet in Buffer
};

// The input window: the entropy-coded data of the current restart interval with 0xFF 0x00 turned into
// 0xFF, a piece at a time. Reads stay inside it: before each block the reader's position is checked against
// Limit, far enough from the end that a whole block (at most 64 codes of 32 bits) and the refills' 8-byte
// loads fit; past Limit the window is moved on. After the last piece (a marker or the end of the data
// follows) WindowSlack zero bytes stand behind the data, and reading into them is the error "too few bits".
constexpr int WindowBytes = 16384;
constexpr int WindowSlack = 1024;
constexpr int MaxBlockBytes = 300; // 64 codes x 32 bits, and the 8 bytes a refill loads

// Sizes of the general inverse transform: samples per block in one direction, (8 / Scale) x ratio.
constexpr int TransformSizes[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
constexpr int TransformSizeCount = 10;
constexpr int TransformSizeIndex(int n) {
    for (int i = 0; i < TransformSizeCount; ++i)
        if (TransformSizes[i] == n)
            return i;
    return -1;
}

// The transform matrices, made once and shared read-only by every decoding.
struct TTransformTables {
    // General transform: weight of coefficient k (at most 8) on sample n of an N-point inverse DCT, for
    // each N of TransformSizes: Weights[index][n][k].
    alignas(32) float Weights[TransformSizeCount][32][8];
    // Vertical pass: weight of coefficient row v on sample row y, for the first half of the rows
    // (the other half follows by symmetry).
    alignas(32) float Vert8[4][8];
    alignas(32) float Vert16[8][8];
    // Horizontal pass: row u holds the weights of coefficient column u on every sample column.
    alignas(32) float Horz8[8][8];
    alignas(32) float Horz16[8][16];
};

constexpr int MaxMcuSide = 32; // factors up to 4 of 8-sample blocks

struct TSampleRequest; // the caller's choice of pixels, known to the entry point only

// Where a sampled decoding (thumbnails) wants pixels: the crossings of Columns and Rows, both ascending.
// Per MCU column the range of its sample columns and a mask of the 8-pixel strips they fall in, likewise
// per MCU row; the scan transforms only the blocks whose strips hold samples and converts only the samples.
struct TSampling {
    const std::int32_t* Columns;
    const std::int32_t* Rows;
    int ColumnCount, RowCount;
    const std::int32_t* ColumnStart; // McusPerRow + 1 entries: first sample column of each MCU column
    const std::int32_t* RowStart;    // McuRows + 1 entries
    const std::uint8_t* ColumnStrips;
    const std::uint8_t* RowStrips;
    std::uint8_t* Pixels; // RowCount x ColumnCount pixels, 4 bytes each, as the full decoding gives them
};

// How the scans become pixels: Fast, one scan with every component, grey or YCbCr with ratios 1 or 2 at full
// size (JpegScan.inc); Direct, any other frame whose one scan holds every component, an MCU at a time
// (JpegDirect.inc); Buffered, a progressive or multi-scan frame, whose coefficients are kept until the end
// (JpegProgressive.inc) and then transformed (JpegDirect.inc).
enum class TMode : std::uint8_t { Undecided, Fast, Direct, Buffered };

struct TJpegDecoder : TJpegDecodeContext {
    const TTransformTables* Tables;
    bool FrameRead;
    bool Progressive;
    int Precision;
    int ComponentCount;
    TComponent Components[4];
    TJpegColour Colour;
    int AdobeTransform; // -1 without an Adobe segment
    bool Jfif;
    TMode Mode;
    TJpegRefusal Refusal;
    bool HeadersOnly; // ReadJpegInfo: stop at the first scan header
    int BlockSide;    // samples per block side at the output size: 8 / Scale
    int OutMcuWidth, OutMcuHeight;
    // The current scan: its components (indices into Components), spectral band and successive
    // approximation, its MCUs (blocks of its one component when it has one).
    int ScanCount;
    int ScanComponents[4];
    int Ss, Se, Ah, Al;
    std::uint32_t EobRun;
    int ScanMcusPerRow;
    std::int64_t ScanMcuCount;
    bool ScanSkipped; // not needed at this scale: its data is passed over
    std::int16_t* CoefficientMemory;
    std::size_t CoefficientBytes;
    int Hmax, Vmax;
    int McuWidth, McuHeight;
    int McusPerRow, McuRows;
    std::int64_t McuCount, McusDone;
    std::uint16_t QuantRaw[4][64]; // zig-zag order as stored
    bool QuantDefined[4];
    THuffmanTable Dc[4], Ac[4];
    TBitReader Reader;
    // The input window (see TBitReader); ScanPos is where the next piece starts in the JPEG data.
    const std::uint8_t* Limit;
    const std::uint8_t* ValidEnd; // end of the data in the window after the last piece, else the window end
    const std::uint8_t* ScanPos;
    bool LastPiece;
    const std::uint8_t* Data;
    const std::uint8_t* DataEnd;
    const std::uint8_t* Pos; // the marker parser's position
    bool UseAvx2;
    // Sampled decoding: set by the entry point, filled in when the scan starts.
    TSampleRequest* Request;
    bool Sampled;
    TSampling Sampling;
    // One MCU of samples per component at full MCU resolution, rows of McuWidth floats (OutMcuWidth in the
    // Direct and Buffered modes).
    alignas(32) float Samples[4][MaxMcuSide * MaxMcuSide];
    alignas(32) float Coefficients[64];
    alignas(32) std::uint8_t Window[WindowBytes + WindowSlack];
};

// Moves the input window on: keeps the bytes from the reader's position Pos and appends the next piece of
// the scan; returns the reader's new position. Null when the reader has gone past the last piece's data.
const std::uint8_t* RefillWindow(TJpegDecoder& D, const std::uint8_t* Pos);

// Decodes the next Count MCUs of the scan; false (with Status set) when the entropy-coded data fails.
bool DecodeMcusPortable(TJpegDecoder& D, std::int64_t Count);
bool DecodeMcusAvx2(TJpegDecoder& D, std::int64_t Count);

// Buffered mode, at the end of the image: every MCU (or every MCU with wanted samples) from the coefficient
// buffer into pixels.
void ReconstructPortable(TJpegDecoder& D);
void ReconstructAvx2(TJpegDecoder& D);

// Sets Status and Refusal and returns false.
bool Fail(TJpegDecoder& D, int Status, TJpegRefusal Refusal);

// Builds the lookup tables of a canonical Huffman code; false when the counts do not form a prefix code.
bool BuildHuffmanTable(THuffmanTable& Table, bool IsAc, const std::uint8_t* Counts,
                       const std::uint8_t* Symbols, int Total);

// Runs the marker state machine from Pos until it stops with a status (JpegMarkers.cpp).
void RunMarkers(TJpegDecoder& D);

// At the first scan, with the mode chosen: the pixel buffer (or the sampling tables), the coefficient buffer
// of a buffered frame. False with the status set when they cannot be made.
bool StartImage(TJpegDecoder& D);
// Frees the pixel and coefficient buffers.
void FreeBuffers(TJpegDecoder& D);

// Decodes the next restart interval of the scan (or all its MCUs without restart markers) from Pos.
bool DecodeInterval(TJpegDecoder& D);

} // namespace jpegdec
