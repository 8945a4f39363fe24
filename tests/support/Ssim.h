// Mean structural similarity (SSIM) of two pictures, for the tests and benchmarks that judge how much a
// stored thumbnail lost.
#pragma once

#include "imaging/ZpBitmap.h"

#include <cstdint>

// Mean structural similarity of the luminance of two pictures of one size, over 8 x 8 windows moved by 4.
inline double Ssim(const TZpBitmap& a, const TZpBitmap& b) {
    auto luma = [](const TZpBitmap& m, int x, int y) {
        const std::uint8_t* p = m.Row(y) + x * m.BytesPerPixel();
        return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
    };
    const double c1 = 6.5025, c2 = 58.5225; // (0.01 * 255)^2, (0.03 * 255)^2
    double sum = 0;
    int windows = 0;
    for (int y0 = 0; y0 + 8 <= a.Height; y0 += 4)
        for (int x0 = 0; x0 + 8 <= a.Width; x0 += 4) {
            double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
            for (int y = y0; y < y0 + 8; ++y)
                for (int x = x0; x < x0 + 8; ++x) {
                    ma += luma(a, x, y);
                    mb += luma(b, x, y);
                }
            ma /= 64;
            mb /= 64;
            for (int y = y0; y < y0 + 8; ++y)
                for (int x = x0; x < x0 + 8; ++x) {
                    const double da = luma(a, x, y) - ma, db = luma(b, x, y) - mb;
                    va += da * da;
                    vb += db * db;
                    cov += da * db;
                }
            va /= 63;
            vb /= 63;
            cov /= 63;
            sum += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    return windows == 0 ? 0 : sum / windows;
}
