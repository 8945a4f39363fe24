#include "imaging/ZpStretch.h"

#include "imaging/ZpBitmap.h"
#include "imaging/ZpResample.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <vector>

TZpPixelView PixelView(const TZpBitmap& bitmap) {
    TZpPixelView view;
    view.Pixels = bitmap.Pixels.data();
    view.Width = bitmap.Width;
    view.Height = bitmap.Height;
    view.Stride = bitmap.Stride();
    view.BytesPerPixel = bitmap.BytesPerPixel();
    return view;
}

void CheckStretchArguments(const TZpPixelView& source, int newWidth, int newHeight) {
    if (newWidth <= 0 || newHeight <= 0)
        throw std::invalid_argument("target size must be at least 1 x 1");
    if (source.Pixels == nullptr || source.Width <= 0 || source.Height <= 0)
        throw std::invalid_argument("source bitmap has no pixels");
    if (source.BytesPerPixel != 3 && source.BytesPerPixel != 4)
        throw std::invalid_argument("source must have 3 or 4 bytes per pixel");
}

namespace {

// Rounds to the nearest integer, an exact half to the even neighbour (the processor's default rounding),
// for |v| < 2^22: adding 1.5 * 2^23 leaves no fraction bits, so the addition itself rounds.
static_assert(FLT_EVAL_METHOD == 0, "single-precision sums must be rounded to single precision");
inline int RoundHalfEven(float v) {
    return static_cast<int>((v + 12582912.0f) - 12582912.0f);
}

inline std::uint8_t ClampByte(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Method 1 along one axis: for each target position the two source positions and their weights. Every step
// is in single precision as the cached thumbnails of earlier versions were made: target x maps to source
// x * (sw - 1) / tw, so x0 + 1 stays inside. A source one pixel wide has no second position; its only one
// is repeated (the weight of the second is 0 anyway).
struct TLowQualityAxis {
    std::vector<int> I0, I1;
    std::vector<float> W0, W1;
};

TLowQualityAxis LowQualityAxis(int sourceSize, int targetSize) {
    TLowQualityAxis a;
    a.I0.resize(targetSize);
    a.I1.resize(targetSize);
    a.W0.resize(targetSize);
    a.W1.resize(targetSize);
    const float scale =
        static_cast<float>(targetSize) / static_cast<float>(sourceSize > 1 ? sourceSize - 1 : 1);
    for (int t = 0; t < targetSize; ++t) {
        const float position = sourceSize > 1 ? static_cast<float>(t) / scale : 0.0f;
        int i0 = static_cast<int>(position);
        const float f = position - static_cast<float>(i0);
        i0 = std::min(i0, sourceSize - 1);
        a.I0[t] = i0;
        a.I1[t] = std::min(i0 + 1, sourceSize - 1);
        a.W0[t] = 1.0f - f;
        a.W1[t] = f;
    }
    return a;
}

// The bilinear sums of method 1. Pixel (x0, y0) of the source is at rows0[y] + offsets0[x], and so on; the
// callers place their pixels differently but the arithmetic is this one, so both give the same bytes.
void LowQualitySums(const TLowQualityAxis& ax, const TLowQualityAxis& ay, const std::vector<int>& offsets0,
                    const std::vector<int>& offsets1, const std::vector<const std::uint8_t*>& rows0,
                    const std::vector<const std::uint8_t*>& rows1, TZpBitmap& Target) {
    const int width = static_cast<int>(ax.I0.size());
    const int height = static_cast<int>(ay.I0.size());
    TZpBitmap result(width, height, 24);
    for (int y = 0; y < height; ++y) {
        const float wy0 = ay.W0[y];
        const float wy1 = ay.W1[y];
        const std::uint8_t* row0 = rows0[y];
        const std::uint8_t* row1 = rows1[y];
        std::uint8_t* out = result.Row(y);
        for (int x = 0; x < width; ++x) {
            // The sums run in the order (x0, y0), (x0, y0 + 1), (x0 + 1, y0), (x0 + 1, y0 + 1).
            const float w00 = ax.W0[x] * wy0;
            const float w01 = ax.W0[x] * wy1;
            const float w10 = ax.W1[x] * wy0;
            const float w11 = ax.W1[x] * wy1;
            const std::uint8_t* p00 = row0 + offsets0[x];
            const std::uint8_t* p01 = row1 + offsets0[x];
            const std::uint8_t* p10 = row0 + offsets1[x];
            const std::uint8_t* p11 = row1 + offsets1[x];
            for (int c = 0; c < 3; ++c) {
                float s = static_cast<float>(p00[c]) * w00;
                s += static_cast<float>(p01[c]) * w01;
                s += static_cast<float>(p10[c]) * w10;
                s += static_cast<float>(p11[c]) * w11;
                out[c] = ClampByte(RoundHalfEven(s));
            }
            out += 3;
        }
    }
    Target = std::move(result);
}

// The index of position in the ascending list, which must hold it.
int IndexIn(const int* list, int count, int position) {
    const int* p = std::lower_bound(list, list + count, position);
    if (p == list + count || *p != position)
        throw std::invalid_argument("a pixel that method 1 reads was not sampled");
    return static_cast<int>(p - list);
}

} // namespace

// Bilinear over the four nearest source pixels in single precision (see LowQualityAxis). Only four source
// pixels per target pixel are read, which is what makes it fast on any source size.
void StretchLowQualityFrom(const TZpPixelView& Source, int NewWidth, int NewHeight, TZpBitmap& Target) {
    CheckStretchArguments(Source, NewWidth, NewHeight);
    const TLowQualityAxis ax = LowQualityAxis(Source.Width, NewWidth);
    const TLowQualityAxis ay = LowQualityAxis(Source.Height, NewHeight);
    std::vector<int> offsets0(NewWidth), offsets1(NewWidth);
    for (int x = 0; x < NewWidth; ++x) {
        offsets0[x] = ax.I0[x] * Source.BytesPerPixel;
        offsets1[x] = ax.I1[x] * Source.BytesPerPixel;
    }
    std::vector<const std::uint8_t*> rows0(NewHeight), rows1(NewHeight);
    for (int y = 0; y < NewHeight; ++y) {
        rows0[y] = Source.Pixels + static_cast<std::ptrdiff_t>(ay.I0[y]) * Source.Stride;
        rows1[y] = Source.Pixels + static_cast<std::ptrdiff_t>(ay.I1[y]) * Source.Stride;
    }
    LowQualitySums(ax, ay, offsets0, offsets1, rows0, rows1, Target);
}

void LowQualitySamplePositions(int SourceWidth, int SourceHeight, int NewWidth, int NewHeight,
                               std::vector<int>& Columns, std::vector<int>& Rows) {
    if (SourceWidth <= 0 || SourceHeight <= 0 || NewWidth <= 0 || NewHeight <= 0)
        throw std::invalid_argument("sizes must be at least 1 x 1");
    auto positions = [](const TLowQualityAxis& a, std::vector<int>& list) {
        list.clear();
        // I0 and I1 both ascend, so merging them keeps the list sorted.
        list.reserve(a.I0.size() * 2);
        for (std::size_t t = 0; t < a.I0.size(); ++t)
            for (int i : {a.I0[t], a.I1[t]})
                if (list.empty() || list.back() < i)
                    list.push_back(i);
    };
    positions(LowQualityAxis(SourceWidth, NewWidth), Columns);
    positions(LowQualityAxis(SourceHeight, NewHeight), Rows);
}

void StretchLowQualityFromSamples(const TZpSampledPixels& Source, int NewWidth, int NewHeight,
                                  TZpBitmap& Target) {
    if (NewWidth <= 0 || NewHeight <= 0)
        throw std::invalid_argument("target size must be at least 1 x 1");
    if (Source.Pixels == nullptr || Source.Width <= 0 || Source.Height <= 0 || Source.ColumnCount <= 0 ||
        Source.RowCount <= 0)
        throw std::invalid_argument("source has no pixels");
    const TLowQualityAxis ax = LowQualityAxis(Source.Width, NewWidth);
    const TLowQualityAxis ay = LowQualityAxis(Source.Height, NewHeight);
    std::vector<int> offsets0(NewWidth), offsets1(NewWidth);
    for (int x = 0; x < NewWidth; ++x) {
        offsets0[x] = IndexIn(Source.Columns, Source.ColumnCount, ax.I0[x]) * 4;
        offsets1[x] = IndexIn(Source.Columns, Source.ColumnCount, ax.I1[x]) * 4;
    }
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(Source.ColumnCount) * 4;
    std::vector<const std::uint8_t*> rows0(NewHeight), rows1(NewHeight);
    for (int y = 0; y < NewHeight; ++y) {
        rows0[y] = Source.Pixels + IndexIn(Source.Rows, Source.RowCount, ay.I0[y]) * stride;
        rows1[y] = Source.Pixels + IndexIn(Source.Rows, Source.RowCount, ay.I1[y]) * stride;
    }
    LowQualitySums(ax, ay, offsets0, offsets1, rows0, rows1, Target);
}

void StretchMediumQualityFrom(const TZpPixelView& Source, int NewWidth, int NewHeight, TZpBitmap& Target) {
    CheckStretchArguments(Source, NewWidth, NewHeight);
    ResampleSeparable(Source, NewWidth, NewHeight, TResampleKernel::Triangle, Target);
}

void StretchHighQualityFrom(const TZpPixelView& Source, int NewWidth, int NewHeight, TZpBitmap& Target) {
    CheckStretchArguments(Source, NewWidth, NewHeight);
    ResampleSeparable(Source, NewWidth, NewHeight, TResampleKernel::Lanczos3, Target);
}

void StretchLowQuality(int NewWidth, int NewHeight, TZpBitmap& Bitmap) {
    TZpBitmap target;
    StretchLowQualityFrom(PixelView(Bitmap), NewWidth, NewHeight, target);
    Bitmap = std::move(target);
}

void StretchMediumQuality(int NewWidth, int NewHeight, TZpBitmap& Bitmap) {
    TZpBitmap target;
    StretchMediumQualityFrom(PixelView(Bitmap), NewWidth, NewHeight, target);
    Bitmap = std::move(target);
}

void StretchHighQuality(int NewWidth, int NewHeight, TZpBitmap& Bitmap) {
    TZpBitmap target;
    StretchHighQualityFrom(PixelView(Bitmap), NewWidth, NewHeight, target);
    Bitmap = std::move(target);
}

void StretchByMethod(int Method, const TZpPixelView& Source, int NewWidth, int NewHeight, TZpBitmap& Target) {
    switch (Method) {
    case 2:
        StretchMediumQualityFrom(Source, NewWidth, NewHeight, Target);
        break;
    case 3:
        StretchHighQualityFrom(Source, NewWidth, NewHeight, Target);
        break;
    default:
        StretchLowQualityFrom(Source, NewWidth, NewHeight, Target);
        break;
    }
}

TZpSize ThumbTargetSize(int w, int h, int MaxWidth, int MaxHeight) {
    if (w <= 0 || h <= 0 || MaxWidth <= 0 || MaxHeight <= 0)
        return {};
    const double s = std::min(static_cast<double>(MaxWidth) / w, static_cast<double>(MaxHeight) / h);
    // nearbyint rounds in the default mode: to nearest, halves to even.
    const int tw = static_cast<int>(std::nearbyint(w * s));
    const int th = static_cast<int>(std::nearbyint(h * s));
    return {std::max(1, tw), std::max(1, th)};
}
