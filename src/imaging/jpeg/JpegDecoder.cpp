// Markers, segments and the decoder's entry points. The scan itself is decoded in JpegScan.inc.
#include "imaging/jpeg/JpegDecoder.h"

#include "imaging/ZpBitmap.h"
#include "imaging/jpeg/JpegInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>

using namespace jpegdec;

// Besides the pixel buffer and the caller's data, a decoding holds only this context: no allocation per
// block or MCU, and the memory it needs stays far below 1 MiB.
static_assert(sizeof(TJpegDecoder) < 256 * 1024);

// A sampled decoding's request and the per-MCU tables made from it when the scan starts.
struct jpegdec::TSampleRequest {
    const TJpegSampleChooser* Choose = nullptr;
    TJpegSamples* Samples = nullptr;
    std::vector<std::int32_t> Starts;
    std::vector<std::uint8_t> Strips;
};

namespace {

std::atomic<bool> VectorInstructionsAllowed{true};

bool ProcessorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2");
    return has;
#else
    return false;
#endif
}

const TTransformTables& TransformTables() {
    static const TTransformTables tables = [] {
        TTransformTables t{};
        const double pi = 3.14159265358979323846;
        // Weight of frequency k on sample n of an N-point inverse DCT whose 8 lowest frequencies are the
        // block's; N = 16 evaluates the same cosine sum at the centres of twice as many samples.
        auto w = [pi](int n, int k, int N) {
            const double c = k == 0 ? std::sqrt(0.5) : 1.0;
            return static_cast<float>(0.5 * c * std::cos((2 * n + 1) * k * pi / (2 * N)));
        };
        for (int k = 0; k < 8; ++k) {
            for (int n = 0; n < 4; ++n)
                t.Vert8[n][k] = w(n, k, 8);
            for (int n = 0; n < 8; ++n)
                t.Vert16[n][k] = w(n, k, 16);
            for (int n = 0; n < 8; ++n)
                t.Horz8[k][n] = w(n, k, 8);
            for (int n = 0; n < 16; ++n)
                t.Horz16[k][n] = w(n, k, 16);
        }
        return t;
    }();
    return tables;
}

inline int Read16(const std::uint8_t* p) {
    return (p[0] << 8) | p[1];
}

enum : int {
    MarkerSof0 = 0xC0,
    MarkerSof1 = 0xC1,
    MarkerDht = 0xC4,
    MarkerRst = 0xD0, // every RSTn
    MarkerSoi = 0xD8,
    MarkerEoi = 0xD9,
    MarkerSos = 0xDA,
    MarkerDqt = 0xDB,
    MarkerDri = 0xDD,
    MarkerApp = 0xE0, // every APPn, the JPEG extensions and COM
};

bool Fail(TJpegDecoder& d, int status) {
    d.Status = status;
    return false;
}

// The next marker code at or after Pos, with every RSTn as RST0 and every code from 0xE0 up as 0xE0;
// -1 when the data ends first.
int FindMarker(TJpegDecoder& d) {
    const std::uint8_t* p = d.Pos;
    const std::uint8_t* end = d.DataEnd;
    for (;;) {
        while (p < end && *p != 0xFF)
            ++p;
        while (p < end && *p == 0xFF)
            ++p; // fill bytes
        if (p >= end) {
            d.Pos = end;
            return -1;
        }
        const int code = *p++;
        if (code > 0xBF) {
            d.Pos = p;
            if (code >= 0xD0 && code <= 0xD7)
                return MarkerRst;
            return code >= 0xE0 ? MarkerApp : code;
        }
    }
}

// Takes the segment length at Pos; on success [begin, end) is the segment's content and Pos is past it.
bool ReadSegment(TJpegDecoder& d, const std::uint8_t*& begin, const std::uint8_t*& end) {
    if (d.DataEnd - d.Pos < 2)
        return Fail(d, JpegStatusDataEnded);
    const int length = Read16(d.Pos);
    if (length < 2)
        return Fail(d, JpegStatusUnsupported);
    if (d.DataEnd - d.Pos < length)
        return Fail(d, JpegStatusDataEnded);
    begin = d.Pos + 2;
    end = d.Pos + length;
    d.Pos = end;
    return true;
}

// The pixel buffer needs no zero fill: a context is handed out only after every MCU was written. It is
// aligned to cache lines so that each 16-pixel row of an MCU is one line, and large buffers ask for huge
// pages, which saves most of the page faults of a fresh 50 MB buffer.
std::uint8_t* AllocatePixels(std::size_t bytes) {
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(64, (bytes + 63) & ~std::size_t(63)));
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = 2u << 20;
    if (p != nullptr && bytes >= 2 * huge) {
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(huge - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
    return p;
}

void FreePixels(TJpegDecoder& d) {
    std::free(d.Pixels);
    d.Pixels = nullptr;
}

bool ReadFrame(TJpegDecoder& d) {
    const std::uint8_t *p, *end;
    if (!ReadSegment(d, p, end))
        return false;
    FreePixels(d);
    d.FrameRead = false;
    if (end - p < 6)
        return Fail(d, JpegStatusUnsupported);
    const int precision = p[0];
    const int height = Read16(p + 1);
    const int width = Read16(p + 3);
    const int count = p[5];
    p += 6;
    if ((precision != 8 && precision != 12) || height == 0 || width == 0 || (count != 1 && count != 3))
        return Fail(d, JpegStatusUnsupported);
    if (end - p < 3 * count)
        return Fail(d, JpegStatusUnsupported);
    int hmax = 0, vmax = 0;
    for (int i = 0; i < count; ++i, p += 3) {
        TComponent& c = d.Components[i];
        c.H = p[1] >> 4;
        c.V = p[1] & 15;
        c.QuantTable = p[2] & 3;
        if (c.H == 0 || c.V == 0)
            return Fail(d, JpegStatusUnsupported);
        hmax = c.H > hmax ? c.H : hmax;
        vmax = c.V > vmax ? c.V : vmax;
    }
    if (hmax > 4 || vmax > 4)
        return Fail(d, JpegStatusUnsupported);
    if (count == 1) {
        // A single-component scan is not interleaved: one block per MCU whatever the factors say.
        d.Components[0].H = d.Components[0].V = 1;
        hmax = vmax = 1;
    }
    for (int i = 0; i < count; ++i) {
        TComponent& c = d.Components[i];
        if (hmax % c.H != 0 || vmax % c.V != 0)
            return Fail(d, JpegStatusUnsupported);
        c.RatioH = hmax / c.H;
        c.RatioV = vmax / c.V;
        if (c.RatioH > 2 || c.RatioV > 2)
            return Fail(d, JpegStatusUnsupported);
    }
    d.Precision = precision;
    d.ComponentCount = count;
    d.Width = width;
    d.Height = height;
    d.Hmax = hmax;
    d.Vmax = vmax;
    d.McuWidth = 8 * hmax;
    d.McuHeight = 8 * vmax;
    d.McusPerRow = (width + d.McuWidth - 1) / d.McuWidth;
    d.McuRows = (height + d.McuHeight - 1) / d.McuHeight;
    d.Pitch = d.McusPerRow * d.McuWidth;
    d.BufferRows = d.McuRows * d.McuHeight;
    d.McuCount = static_cast<std::int64_t>(d.McusPerRow) * d.McuRows;
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(d.Pitch) * static_cast<std::uint64_t>(d.BufferRows) * 4;
    if (bytes == 0 || bytes > 0xFFFFFFFFull)
        return Fail(d, JpegStatusUnsupported);
    if (d.Sampled) { // only the wanted pixels are kept
        d.FrameRead = true;
        return true;
    }
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Under the sanitizers freeing a buffer of gigabytes takes minutes (its shadow is rewritten), which
    // stalls the fuzzer; such frames count as too large for memory there. The program has no such limit.
    if (bytes > (64u << 20))
        return Fail(d, JpegStatusNoMemory);
#endif
    d.Pixels = AllocatePixels(bytes);
    if (d.Pixels == nullptr)
        return Fail(d, JpegStatusNoMemory);
    d.FrameRead = true;
    return true;
}

bool ReadQuantisationTables(TJpegDecoder& d) {
    const std::uint8_t *p, *end;
    if (!ReadSegment(d, p, end))
        return false;
    while (p < end) {
        const int precision = p[0] >> 4;
        const int table = p[0] & 3;
        ++p;
        if (precision > 1 || end - p < 64 * (precision + 1))
            return Fail(d, JpegStatusUnsupported);
        for (int k = 0; k < 64; ++k) {
            d.QuantRaw[table][k] = static_cast<std::uint16_t>(precision ? Read16(p + 2 * k) : p[k]);
        }
        p += 64 * (precision + 1);
        d.QuantDefined[table] = true;
    }
    return true;
}

// The lookup entry of a code of the given length for symbol (see MakeEntry); 0 for a DC size over 16.
std::uint32_t SymbolEntry(bool isAc, int length, int symbol) {
    if (!isAc)
        return symbol > 16 ? 0 : MakeEntry(length, symbol, 0);
    if ((symbol & 15) == 0) // sixteen zeros, or the end of the block
        return MakeEntry(length, 0, (symbol >> 4) == 15 ? 16 : RunEndOfBlock);
    return MakeEntry(length, symbol & 15, static_cast<std::uint32_t>((symbol >> 4) + 1));
}

// Builds the lookup tables of a canonical Huffman code; false when the counts do not form a prefix code.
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
            if (bits < LookupBits && step != RunEndOfBlock) {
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

bool ReadHuffmanTables(TJpegDecoder& d) {
    const std::uint8_t *p, *end;
    if (!ReadSegment(d, p, end))
        return false;
    while (p < end) {
        const int tableClass = p[0] >> 4;
        const int table = p[0] & 3;
        ++p;
        if (tableClass > 1 || end - p < 16)
            return Fail(d, JpegStatusUnsupported);
        const std::uint8_t* counts = p;
        p += 16;
        int total = 0;
        for (int i = 0; i < 16; ++i)
            total += counts[i];
        if (total > 256 || end - p < total)
            return Fail(d, JpegStatusUnsupported);
        THuffmanTable& t = tableClass == 0 ? d.Dc[table] : d.Ac[table];
        if (!BuildHuffmanTable(t, tableClass == 1, counts, p, total))
            return Fail(d, JpegStatusUnsupported);
        p += total;
    }
    return true;
}

bool ReadRestartInterval(TJpegDecoder& d) {
    const std::uint8_t *p, *end;
    if (!ReadSegment(d, p, end))
        return false;
    if (end - p != 2)
        return Fail(d, JpegStatusUnsupported);
    d.RestartInterval = Read16(p);
    return true;
}

// Appends the next piece of the scan to the window at out, up to the window's end or the next marker (or the
// end of the data), with 0xFF 0x00 turned into 0xFF. Behind the last piece come zero bytes.
void FillWindow(TJpegDecoder& d, std::uint8_t* out) {
    std::uint8_t* const end = d.Window + WindowBytes;
    const std::uint8_t* p = d.ScanPos;
    const std::uint8_t* const dataEnd = d.DataEnd;
    bool last = false;
    while (out < end) {
        const std::size_t room =
            std::min<std::size_t>(static_cast<std::size_t>(end - out), static_cast<std::size_t>(dataEnd - p));
        const auto* ff = room != 0 ? static_cast<const std::uint8_t*>(std::memchr(p, 0xFF, room)) : nullptr;
        const std::size_t n = ff != nullptr ? static_cast<std::size_t>(ff - p) : room;
        std::memcpy(out, p, n);
        out += n;
        p += n;
        if (ff == nullptr) {
            if (p == dataEnd) {
                last = true;
                break;
            }
            continue; // the window is full
        }
        if (dataEnd - p >= 2 && p[1] == 0x00) {
            *out++ = 0xFF; // stuffed
            p += 2;
        } else {
            last = true; // a marker, fill bytes in front of one, or a 0xFF at the very end
            break;
        }
    }
    d.ScanPos = p;
    d.LastPiece = last;
    if (last) {
        std::memset(out, 0, WindowSlack);
        d.ValidEnd = out;
        // With the reader past this point more bits were taken than the data holds (the buffer holds
        // fewer than 64), so the next check fails the decoding.
        d.Limit = out + 8;
    } else {
        d.ValidEnd = d.Window + WindowBytes + WindowSlack;
        d.Limit = out - MaxBlockBytes;
    }
}

bool DecodeInterval(TJpegDecoder& d) {
    const std::int64_t left = d.McuCount - d.McusDone;
    std::int64_t count = d.RestartInterval != 0 ? d.RestartInterval : left;
    count = count < left ? count : left;
    if (count == 0)
        return true;
    d.ScanPos = d.Pos;
    FillWindow(d, d.Window);
    TBitReader& r = d.Reader;
    r.Buffer = 0;
    r.Bits = 0;
    r.Pos = d.Window;
    const bool ok = d.UseAvx2 ? DecodeMcusAvx2(d, count) : DecodeMcusPortable(d, count);
    // Data the interval did not need is skipped by the marker search.
    d.Pos = d.ScanPos;
    return ok;
}

bool Ascending(const std::vector<int>& list, int limit) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] < (i == 0 ? 0 : list[i - 1] + 1) || list[i] >= limit)
            return false;
    return true;
}

// For each MCU column (or row): the index of its first sample column and the mask of the 8-pixel strips
// its sample columns fall in.
void MapSamples(const std::vector<int>& list, int mcus, int mcuSide, std::int32_t* start,
                std::uint8_t* strips) {
    std::size_t i = 0;
    for (int m = 0; m < mcus; ++m) {
        start[m] = static_cast<std::int32_t>(i);
        const int first = m * mcuSide;
        for (; i < list.size() && list[i] < first + mcuSide; ++i)
            strips[m] = static_cast<std::uint8_t>(strips[m] | (1u << ((list[i] - first) >> 3)));
    }
    start[mcus] = static_cast<std::int32_t>(i);
}

// Asks the caller which pixels to make, now that the frame is known, and lays out the per-MCU tables.
bool PrepareSampling(TJpegDecoder& d) {
    TSampleRequest& request = *d.Request;
    TJpegSamples& samples = *request.Samples;
    samples.Width = d.Width;
    samples.Height = d.Height;
    samples.Columns.clear();
    samples.Rows.clear();
    samples.Pixels.clear();
    try {
        if (!(*request.Choose)(samples))
            return Fail(d, JpegStatusUnsupported);
        if (!Ascending(samples.Columns, d.Width) || !Ascending(samples.Rows, d.Height))
            return Fail(d, JpegStatusUnsupported);
        samples.Pixels.assign(samples.Columns.size() * samples.Rows.size() * 4, 0);
        request.Starts.assign(static_cast<std::size_t>(d.McusPerRow) + d.McuRows + 2, 0);
        request.Strips.assign(static_cast<std::size_t>(d.McusPerRow) + d.McuRows, 0);
    } catch (const std::bad_alloc&) {
        return Fail(d, JpegStatusNoMemory);
    } catch (...) { // the caller's choice failed
        return Fail(d, JpegStatusUnsupported);
    }
    std::int32_t* columnStart = request.Starts.data();
    std::int32_t* rowStart = columnStart + d.McusPerRow + 1;
    std::uint8_t* columnStrips = request.Strips.data();
    std::uint8_t* rowStrips = columnStrips + d.McusPerRow;
    MapSamples(samples.Columns, d.McusPerRow, d.McuWidth, columnStart, columnStrips);
    MapSamples(samples.Rows, d.McuRows, d.McuHeight, rowStart, rowStrips);
    TSampling& s = d.Sampling;
    s.Columns = samples.Columns.data();
    s.Rows = samples.Rows.data();
    s.ColumnCount = static_cast<int>(samples.Columns.size());
    s.RowCount = static_cast<int>(samples.Rows.size());
    s.ColumnStart = columnStart;
    s.RowStart = rowStart;
    s.ColumnStrips = columnStrips;
    s.RowStrips = rowStrips;
    s.Pixels = samples.Pixels.data();
    return true;
}

bool ReadScan(TJpegDecoder& d) {
    const std::uint8_t *p, *end;
    if (!ReadSegment(d, p, end))
        return false;
    if (!d.FrameRead || end - p < 1)
        return Fail(d, JpegStatusUnsupported);
    const int count = p[0];
    ++p;
    if (count != d.ComponentCount || end - p < 2 * count + 3)
        return Fail(d, JpegStatusUnsupported);
    const float scale = d.Precision == 12 ? 1.0f / 16 : 1.0f; // 12-bit samples come out as 8-bit ones
    for (int i = 0; i < count; ++i, p += 2) {
        TComponent& c = d.Components[i];
        c.DcTable = (p[1] >> 4) & 3;
        c.AcTable = p[1] & 3;
        if (!d.Dc[c.DcTable].Defined || !d.Ac[c.AcTable].Defined || !d.QuantDefined[c.QuantTable])
            return Fail(d, JpegStatusUnsupported);
        for (int k = 0; k < 64; ++k)
            c.Quant[k] = d.QuantRaw[c.QuantTable][k] * scale;
        for (int k = 64; k < 80; ++k)
            c.Quant[k] = c.Quant[63];
        c.DcPredictor = 0;
    }
    if (d.Sampled && !PrepareSampling(d))
        return false;
    d.McusDone = 0;
    return DecodeInterval(d);
}

void RunMarkers(TJpegDecoder& d) {
    for (;;) {
        const int marker = FindMarker(d);
        if (marker < 0) {
            d.Status = JpegStatusDataEnded;
            return;
        }
        bool ok = true;
        switch (d.State) {
        case 0:
            if (marker != MarkerSoi) {
                d.Status = JpegStatusUnsupported;
                return;
            }
            d.State = 1;
            break;
        case 1:
            switch (marker) {
            case MarkerSof0:
            case MarkerSof1:
                ok = ReadFrame(d);
                break;
            case MarkerDqt:
                ok = ReadQuantisationTables(d);
                break;
            case MarkerDht:
                ok = ReadHuffmanTables(d);
                break;
            case MarkerDri:
                ok = ReadRestartInterval(d);
                break;
            case MarkerApp: {
                const std::uint8_t *begin, *end;
                ok = ReadSegment(d, begin, end);
                break;
            }
            case MarkerSos:
                d.State = 2;
                ok = ReadScan(d);
                break;
            default:
                d.Status = JpegStatusUnsupported;
                return;
            }
            break;
        default:
            if (marker == MarkerRst) {
                for (int i = 0; i < d.ComponentCount; ++i)
                    d.Components[i].DcPredictor = 0;
                ok = DecodeInterval(d);
            } else if (marker == MarkerEoi) {
                // An end marker in front of missing MCUs is a cut-off image, not a complete one.
                d.Status = d.McusDone == d.McuCount ? JpegStatusComplete : JpegStatusDataEnded;
                return;
            } else {
                d.Status = JpegStatusUnsupported;
                return;
            }
        }
        if (!ok)
            return;
    }
}

} // namespace

const std::uint8_t* jpegdec::RefillWindow(TJpegDecoder& d, const std::uint8_t* pos) {
    if (d.LastPiece) // the reader is past the end of the data
        return nullptr;
    const std::size_t keep = static_cast<std::size_t>(d.Window + WindowBytes - pos);
    std::memmove(d.Window, pos, keep);
    FillWindow(d, d.Window + keep);
    return d.Window;
}

void JpegAllowVectorInstructions(bool Allow) {
    VectorInstructionsAllowed.store(Allow);
}

bool JpegUsesVectorInstructions() {
    return VectorInstructionsAllowed.load() && ProcessorHasAvx2();
}

namespace {

TJpegDecoder* NewDecoder(const void* Data, std::size_t Size) {
    TJpegDecoder* d = new (std::nothrow) TJpegDecoder();
    if (d == nullptr)
        return nullptr;
    d->Tag = JpegContextTag;
    d->Tables = &TransformTables();
    d->UseAvx2 = JpegUsesVectorInstructions();
    d->Data = static_cast<const std::uint8_t*>(Data);
    d->DataEnd = d->Data + (Data != nullptr ? Size : 0);
    d->Pos = d->Data;
    d->Status = JpegStatusDataEnded;
    return d;
}

} // namespace

int DecodeJpeg(const void* Data, std::size_t Size, TJpegDecodeContext*& Context) {
    Context = nullptr;
    TJpegDecoder* d = NewDecoder(Data, Size);
    if (d == nullptr)
        return JpegStatusNoMemory;
    RunMarkers(*d);
    const int status = d->Status;
    if (status != JpegStatusComplete) {
        FreeJpegContext(d);
        return status;
    }
    Context = d;
    return status;
}

int DecodeJpegSampled(const void* Data, std::size_t Size, const TJpegSampleChooser& Choose,
                      TJpegSamples& Samples) {
    TSampleRequest request;
    request.Choose = &Choose;
    request.Samples = &Samples;
    int status = JpegStatusNoMemory;
    if (TJpegDecoder* d = NewDecoder(Data, Size)) {
        d->Sampled = true;
        d->Request = &request;
        RunMarkers(*d);
        status = d->Status;
        FreeJpegContext(d);
    }
    if (status != JpegStatusComplete) {
        Samples.Columns.clear();
        Samples.Rows.clear();
        Samples.Pixels.clear();
    }
    return status;
}

void FreeJpegContext(TJpegDecodeContext* Context) {
    if (Context == nullptr || Context->Tag != JpegContextTag)
        return;
    auto* d = static_cast<TJpegDecoder*>(Context);
    FreePixels(*d);
    d->Tag = 0;
    delete d;
}

std::unique_ptr<TZpBitmap> JpegContextToBitmap(const TJpegDecodeContext* Context) {
    if (Context == nullptr || Context->Tag != JpegContextTag || Context->Pixels == nullptr ||
        Context->Width <= 0 || Context->Height <= 0 || Context->Width > Context->Pitch ||
        Context->Height > Context->BufferRows)
        return nullptr;
    std::unique_ptr<TZpBitmap> bitmap;
    try {
        bitmap = std::make_unique<TZpBitmap>(Context->Width, Context->Height, 24);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const std::size_t sourceStride = static_cast<std::size_t>(Context->Pitch) * 4;
    for (int y = 0; y < Context->Height; ++y) {
        const std::uint8_t* src = Context->Pixels + sourceStride * static_cast<std::size_t>(y);
        std::uint8_t* dst = bitmap->Row(y);
        for (int x = 0; x < Context->Width; ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    return bitmap;
}

std::unique_ptr<TZpBitmap> DecodeJpegToBitmap(const void* Data, std::size_t Size) {
    TJpegDecodeContext* context = nullptr;
    if (DecodeJpeg(Data, Size, context) != JpegStatusComplete)
        return nullptr;
    std::unique_ptr<TZpBitmap> bitmap = JpegContextToBitmap(context);
    FreeJpegContext(context);
    return bitmap;
}
