#include "thumbs/ZpStretch.h"

#include "thumbs/ZpBitmap.h"
#include "thumbs/ZpResample.h"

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

} // namespace

// Bilinear over the four nearest source pixels, every step in single precision as the cached thumbnails
// of earlier versions were made: target x maps to source x * (sw - 1) / tw, so x0 + 1 stays inside.
// Only four source pixels per target pixel are read, which is what makes it fast on any source size.
void StretchLowQualityFrom(const TZpPixelView& Source, int NewWidth, int NewHeight, TZpBitmap& Target) {
    CheckStretchArguments(Source, NewWidth, NewHeight);
    const int sw = Source.Width;
    const int sh = Source.Height;
    const int bpp = Source.BytesPerPixel;

    // Per column: the byte offsets of the two source columns and their weights. A source one pixel wide
    // has no second column; its only column is repeated (the weight of the second is 0 anyway).
    std::vector<int> offset0(NewWidth), offset1(NewWidth);
    std::vector<float> wx0(NewWidth), wx1(NewWidth);
    const float sx = static_cast<float>(NewWidth) / static_cast<float>(sw > 1 ? sw - 1 : 1);
    for (int x = 0; x < NewWidth; ++x) {
        const float fx = sw > 1 ? static_cast<float>(x) / sx : 0.0f;
        int x0 = static_cast<int>(fx);
        const float f = fx - static_cast<float>(x0);
        x0 = std::min(x0, sw - 1);
        offset0[x] = x0 * bpp;
        offset1[x] = std::min(x0 + 1, sw - 1) * bpp;
        wx0[x] = 1.0f - f;
        wx1[x] = f;
    }

    TZpBitmap result(NewWidth, NewHeight, 24);
    const float sy = static_cast<float>(NewHeight) / static_cast<float>(sh > 1 ? sh - 1 : 1);
    for (int y = 0; y < NewHeight; ++y) {
        const float fy = sh > 1 ? static_cast<float>(y) / sy : 0.0f;
        int y0 = static_cast<int>(fy);
        const float f = fy - static_cast<float>(y0);
        const float wy0 = 1.0f - f;
        const float wy1 = f;
        y0 = std::min(y0, sh - 1);
        const std::uint8_t* row0 = Source.Pixels + static_cast<std::ptrdiff_t>(y0) * Source.Stride;
        const std::uint8_t* row1 =
            Source.Pixels + static_cast<std::ptrdiff_t>(std::min(y0 + 1, sh - 1)) * Source.Stride;
        std::uint8_t* out = result.Row(y);
        for (int x = 0; x < NewWidth; ++x) {
            // The sums run in the order (x0, y0), (x0, y0 + 1), (x0 + 1, y0), (x0 + 1, y0 + 1).
            const float w00 = wx0[x] * wy0;
            const float w01 = wx0[x] * wy1;
            const float w10 = wx1[x] * wy0;
            const float w11 = wx1[x] * wy1;
            const std::uint8_t* p00 = row0 + offset0[x];
            const std::uint8_t* p01 = row1 + offset0[x];
            const std::uint8_t* p10 = row0 + offset1[x];
            const std::uint8_t* p11 = row1 + offset1[x];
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
