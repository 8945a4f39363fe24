// The decoder's entry points, its buffers and the input window of the scan routines. Markers and segments
// are read in JpegMarkers.cpp, Huffman tables built in JpegHuffman.cpp, scans decoded by JpegScan*.cpp.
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

// Besides the pixel buffer, a progressive image's coefficient buffer and the caller's data, a decoding holds
// only this context: no allocation per block or MCU.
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
        // Fewer than 8 samples (reduced sizes): each sample is the mean of the 8 samples of the full-size
        // transform over the part of the block it covers (fractions of a sample at its ends for 3 and 6), as
        // if the block were transformed at full size and the pixels averaged. Point samples of the cosines
        // would overshoot the higher frequencies and leave out what they add to the means.
        auto mean = [&w](int n, int k, int N) {
            const double a = 8.0 * n / N, b = 8.0 * (n + 1) / N;
            double sum = 0;
            for (int x = 0; x < 8; ++x) {
                const double overlap = std::min<double>(b, x + 1) - std::max<double>(a, x);
                if (overlap > 0)
                    sum += overlap * w(x, k, 8);
            }
            return static_cast<float>(sum / (b - a));
        };
        for (int i = 0; i < TransformSizeCount; ++i) {
            const int n = TransformSizes[i];
            for (int y = 0; y < n; ++y)
                for (int k = 0; k < 8; ++k)
                    t.Weights[i][y][k] = n < 8 ? mean(y, k, n) : w(y, k, n);
        }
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

// The coefficient buffer: fresh pages from the kernel, which are zero (a progressive scan adds to what is
// there), asking for huge pages: with 4 KB pages, the faults of a 45 MB buffer cost a third of the decoding.
std::int16_t* AllocateCoefficients(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    if (bytes >= (4u << 20))
        madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<std::int16_t*>(p);
}

} // namespace

void jpegdec::FreeBuffers(TJpegDecoder& d) {
    std::free(d.Pixels);
    d.Pixels = nullptr;
    if (d.CoefficientMemory != nullptr)
        munmap(d.CoefficientMemory, d.CoefficientBytes);
    d.CoefficientMemory = nullptr;
    for (TComponent& c : d.Components) {
        c.Coefficients = nullptr;
        c.NonZero = nullptr;
    }
}

bool jpegdec::Fail(TJpegDecoder& d, int status, TJpegRefusal refusal) {
    d.Status = status;
    d.Refusal = refusal;
    return false;
}

namespace {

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

} // namespace

bool jpegdec::DecodeInterval(TJpegDecoder& d) {
    const std::int64_t left = d.ScanMcuCount - d.McusDone;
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
    d.EobRun = 0; // an end-of-band run ends at a restart marker
    const bool ok = d.UseAvx2 ? DecodeMcusAvx2(d, count) : DecodeMcusPortable(d, count);
    // Data the interval did not need is skipped by the marker search.
    d.Pos = d.ScanPos;
    return ok;
}

namespace {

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
            return Fail(d, JpegStatusUnsupported, TJpegRefusal::Declined);
        if (!Ascending(samples.Columns, d.Width) || !Ascending(samples.Rows, d.Height))
            return Fail(d, JpegStatusUnsupported, TJpegRefusal::Declined);
        samples.Pixels.assign(samples.Columns.size() * samples.Rows.size() * 4, 0);
        request.Starts.assign(static_cast<std::size_t>(d.McusPerRow) + d.McuRows + 2, 0);
        request.Strips.assign(static_cast<std::size_t>(d.McusPerRow) + d.McuRows, 0);
    } catch (const std::bad_alloc&) {
        return Fail(d, JpegStatusNoMemory, TJpegRefusal::OutOfMemory);
    } catch (...) { // the caller's choice failed
        return Fail(d, JpegStatusUnsupported, TJpegRefusal::Declined);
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

} // namespace

// The pixel buffer needs no zero fill: a context is handed out only after every MCU was written. The
// coefficient buffer does (fresh pages, see AllocateCoefficients), since a progressive scan adds to it.
bool jpegdec::StartImage(TJpegDecoder& d) {
    if (d.Sampled) {
        if (!PrepareSampling(d))
            return false;
    } else {
        const std::size_t bytes =
            static_cast<std::size_t>(d.Pitch) * static_cast<std::size_t>(d.BufferRows) * 4;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // Under the sanitizers freeing a buffer of gigabytes takes minutes (its shadow is rewritten), which
        // stalls the fuzzer; such frames count as too large for memory there. The program has no such limit.
        if (bytes > (64u << 20))
            return Fail(d, JpegStatusNoMemory, TJpegRefusal::OutOfMemory);
#endif
        d.Pixels = AllocatePixels(bytes);
        if (d.Pixels == nullptr)
            return Fail(d, JpegStatusNoMemory, TJpegRefusal::OutOfMemory);
    }
    if (d.Mode != TMode::Buffered)
        return true;
    std::uint64_t blocks = 0;
    for (int i = 0; i < d.ComponentCount; ++i)
        blocks += static_cast<std::uint64_t>(d.Components[i].BufferBlocksWide) *
                  static_cast<std::uint64_t>(d.McuRows) * static_cast<std::uint64_t>(d.Components[i].V);
    // 64 coefficients of 2 bytes a block, and for a progressive frame the block's mask of non-zero ones.
    const std::uint64_t bytes =
        blocks * (64 * sizeof(std::int16_t) + (d.Progressive ? sizeof(std::uint64_t) : 0));
    if (bytes > 0xFFFFFFFFull)
        return Fail(d, JpegStatusUnsupported, TJpegRefusal::TooLarge);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    if (bytes > (64u << 20))
        return Fail(d, JpegStatusNoMemory, TJpegRefusal::OutOfMemory);
#endif
    d.CoefficientMemory = AllocateCoefficients(static_cast<std::size_t>(bytes));
    d.CoefficientBytes = static_cast<std::size_t>(bytes);
    if (d.CoefficientMemory == nullptr)
        return Fail(d, JpegStatusNoMemory, TJpegRefusal::OutOfMemory);
    std::int16_t* next = d.CoefficientMemory;
    auto* masks = reinterpret_cast<std::uint64_t*>(d.CoefficientMemory + blocks * 64);
    for (int i = 0; i < d.ComponentCount; ++i) {
        TComponent& c = d.Components[i];
        const std::size_t count = static_cast<std::size_t>(c.BufferBlocksWide) *
                                  static_cast<std::size_t>(d.McuRows) * static_cast<std::size_t>(c.V);
        c.Coefficients = next;
        next += count * 64;
        c.NonZero = d.Progressive ? masks : nullptr;
        masks += d.Progressive ? count : 0;
    }
    return true;
}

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

TJpegDecoder* NewDecoder(const void* Data, std::size_t Size, int Scale) {
    TJpegDecoder* d = new (std::nothrow) TJpegDecoder();
    if (d == nullptr)
        return nullptr;
    d->Tag = JpegContextTag;
    d->Tables = &TransformTables();
    d->UseAvx2 = JpegUsesVectorInstructions();
    d->Data = static_cast<const std::uint8_t*>(Data);
    d->DataEnd = d->Data + (Data != nullptr ? Size : 0);
    d->Pos = d->Data;
    d->Scale = Scale;
    d->BlockSide = 8 / Scale;
    d->AdobeTransform = -1;
    d->Status = JpegStatusDataEnded;
    d->Refusal = TJpegRefusal::DataEnded;
    return d;
}

int Report(TJpegRefusal* Refusal, int status, TJpegRefusal why) {
    if (Refusal != nullptr)
        *Refusal = why;
    return status;
}

} // namespace

int DecodeJpegScaled(const void* Data, std::size_t Size, int Scale, TJpegDecodeContext*& Context,
                     TJpegRefusal* Refusal) {
    Context = nullptr;
    if (Scale != 1 && Scale != 2 && Scale != 4 && Scale != 8)
        return Report(Refusal, JpegStatusUnsupported, TJpegRefusal::UnsupportedFormat);
    TJpegDecoder* d = NewDecoder(Data, Size, Scale);
    if (d == nullptr)
        return Report(Refusal, JpegStatusNoMemory, TJpegRefusal::OutOfMemory);
    RunMarkers(*d);
    const int status = d->Status;
    const TJpegRefusal why = d->Refusal;
    // The coefficients are not needed once the pixels are made.
    if (d->CoefficientMemory != nullptr)
        munmap(d->CoefficientMemory, d->CoefficientBytes);
    d->CoefficientMemory = nullptr;
    if (status != JpegStatusComplete) {
        FreeJpegContext(d);
        return Report(Refusal, status, why);
    }
    Context = d;
    return Report(Refusal, status, TJpegRefusal::None);
}

int DecodeJpeg(const void* Data, std::size_t Size, TJpegDecodeContext*& Context, TJpegRefusal* Refusal) {
    return DecodeJpegScaled(Data, Size, 1, Context, Refusal);
}

int ReadJpegInfo(const void* Data, std::size_t Size, TJpegInfo& Info, TJpegRefusal* Refusal) {
    Info = TJpegInfo{};
    TJpegDecoder* d = NewDecoder(Data, Size, 1);
    if (d == nullptr)
        return Report(Refusal, JpegStatusNoMemory, TJpegRefusal::OutOfMemory);
    d->HeadersOnly = true;
    RunMarkers(*d);
    const int status = d->Status;
    const TJpegRefusal why = d->Refusal;
    if (status == JpegStatusComplete) {
        Info.Width = d->ImageWidth;
        Info.Height = d->ImageHeight;
        Info.Components = d->ComponentCount;
        Info.Progressive = d->Progressive;
        Info.Colour = d->Colour;
    }
    FreeJpegContext(d);
    return Report(Refusal, status, why);
}

int JpegScaleForTarget(int Width, int Height, int TargetWidth, int TargetHeight) {
    int scale = 1;
    for (int next = 2; next <= 8; next *= 2) {
        const std::int64_t w = (static_cast<std::int64_t>(Width) + next - 1) / next;
        const std::int64_t h = (static_cast<std::int64_t>(Height) + next - 1) / next;
        if (w < 2 * static_cast<std::int64_t>(TargetWidth) || h < 2 * static_cast<std::int64_t>(TargetHeight))
            break;
        scale = next;
    }
    return scale;
}

int DecodeJpegSampled(const void* Data, std::size_t Size, const TJpegSampleChooser& Choose,
                      TJpegSamples& Samples, TJpegRefusal* Refusal) {
    TSampleRequest request;
    request.Choose = &Choose;
    request.Samples = &Samples;
    int status = JpegStatusNoMemory;
    TJpegRefusal why = TJpegRefusal::OutOfMemory;
    if (TJpegDecoder* d = NewDecoder(Data, Size, 1)) {
        d->Sampled = true;
        d->Request = &request;
        RunMarkers(*d);
        status = d->Status;
        why = d->Refusal;
        FreeJpegContext(d);
    }
    if (status != JpegStatusComplete) {
        Samples.Columns.clear();
        Samples.Rows.clear();
        Samples.Pixels.clear();
    }
    return Report(Refusal, status, status == JpegStatusComplete ? TJpegRefusal::None : why);
}

const char* JpegRefusalText(TJpegRefusal Refusal) {
    switch (Refusal) {
    case TJpegRefusal::None:
        return "no fault";
    case TJpegRefusal::NotJpeg:
        return "not a JPEG file";
    case TJpegRefusal::DataEnded:
        return "the file ends early";
    case TJpegRefusal::Damaged:
        return "damaged data";
    case TJpegRefusal::Lossless:
        return "lossless JPEG";
    case TJpegRefusal::Hierarchical:
        return "hierarchical JPEG";
    case TJpegRefusal::Arithmetic:
        return "arithmetic coding";
    case TJpegRefusal::UnsupportedFormat:
        return "unsupported JPEG format";
    case TJpegRefusal::TooLarge:
        return "image too large";
    case TJpegRefusal::OutOfMemory:
        return "out of memory";
    case TJpegRefusal::Declined:
        return "no pixels wanted";
    }
    return "unknown fault";
}

void FreeJpegContext(TJpegDecodeContext* Context) {
    if (Context == nullptr || Context->Tag != JpegContextTag)
        return;
    auto* d = static_cast<TJpegDecoder*>(Context);
    FreeBuffers(*d);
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
