// The three thumbnail scalers. Plain C++ without Qt.
//
//   1 StretchLowQuality    bilinear over the four nearest source pixels in single precision, no prefilter;
//                          cost depends on the target size only; 24-bit result.
//   2 StretchMediumQuality separable triangle (tent) filter whose support widens with the reduction, so
//                          a strong reduction averages every source pixel; 32-bit result.
//   3 StretchHighQuality   separable Lanczos-3, support widened with the reduction in the same way; the
//                          slowest and the sharpest; also the preview's scaler; 32-bit result.
//
// Each routine replaces the bitmap by its scaled copy. Errors (a size of 0 or less, a source without
// pixels, memory) are thrown as exceptions: std::invalid_argument, std::bad_alloc.
//
// The *From variants read any top-down buffer of 3- or 4-byte BGR(x) pixels, such as the decoder's pixel
// buffer, without converting or copying it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TZpBitmap;

// Read-only pixels: Width x Height, rows Stride bytes apart, BytesPerPixel 3 or 4 (blue, green, red first).
struct TZpPixelView {
    const std::uint8_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    std::ptrdiff_t Stride = 0;
    int BytesPerPixel = 3;
};

TZpPixelView PixelView(const TZpBitmap& bitmap);

void StretchLowQuality(int NewWidth, int NewHeight, TZpBitmap& Bitmap);
void StretchMediumQuality(int NewWidth, int NewHeight, TZpBitmap& Bitmap);
void StretchHighQuality(int NewWidth, int NewHeight, TZpBitmap& Bitmap);

// Scales Source into Target (resized; 24 bits for method 1, 32 bits for methods 2 and 3).
void StretchLowQualityFrom(const TZpPixelView& Source, int NewWidth, int NewHeight, TZpBitmap& Target);
void StretchMediumQualityFrom(const TZpPixelView& Source, int NewWidth, int NewHeight, TZpBitmap& Target);
void StretchHighQualityFrom(const TZpPixelView& Source, int NewWidth, int NewHeight, TZpBitmap& Target);

// Method 1 from only the pixels it reads, for a sampled JPEG decoding: LowQualitySamplePositions gives the
// source columns and rows (each ascending, without repeats) whose crossings method 1 reads to scale a
// SourceWidth x SourceHeight image to NewWidth x NewHeight, and StretchLowQualityFromSamples makes from
// those pixels exactly the bitmap StretchLowQualityFrom makes from the whole image.
struct TZpSampledPixels {
    int Width = 0; // the whole image's size
    int Height = 0;
    const int* Columns = nullptr;
    int ColumnCount = 0;
    const int* Rows = nullptr;
    int RowCount = 0;
    // RowCount x ColumnCount pixels, row by row, 4 bytes each (blue, green, red, a fourth byte).
    const std::uint8_t* Pixels = nullptr;
};
void LowQualitySamplePositions(int SourceWidth, int SourceHeight, int NewWidth, int NewHeight,
                               std::vector<int>& Columns, std::vector<int>& Rows);
// Throws std::invalid_argument when a pixel it reads is not among the samples.
void StretchLowQualityFromSamples(const TZpSampledPixels& Source, int NewWidth, int NewHeight,
                                  TZpBitmap& Target);

// Method 1, 2 or 3 as chosen in the settings; any other value is taken as method 1.
void StretchByMethod(int Method, const TZpPixelView& Source, int NewWidth, int NewHeight, TZpBitmap& Target);

// The size of a w x h image scaled to fit MaxWidth x MaxHeight with its aspect ratio kept: the scale is
// the smaller of the two ratios, and each side is rounded to the nearest integer (an exact half to the
// even neighbour). Smaller images are enlarged. A side that would round to 0 becomes 1.
struct TZpSize {
    int Width = 0;
    int Height = 0;
};
TZpSize ThumbTargetSize(int w, int h, int MaxWidth, int MaxHeight);
