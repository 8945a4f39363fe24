#include "thumbs/ZpResample.h"

#include "thumbs/ZpBitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The row loops are where the time goes (every source byte passes them several times), so they are also
// compiled for AVX2 and picked at run time on processors that have it.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define ZP_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZP_VECTOR_CLONES
#endif

namespace {

constexpr double Pi = 3.14159265358979323846;

double KernelRadius(TResampleKernel kernel) {
    return kernel == TResampleKernel::Triangle ? 1.0 : 3.0;
}

double KernelValue(TResampleKernel kernel, double x) {
    x = std::fabs(x);
    if (kernel == TResampleKernel::Triangle)
        return x < 1.0 ? 1.0 - x : 0.0;
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = Pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// For every output index: the first source index and Count weights (zero-padded so that all outputs have
// the same number of taps and the loops stay regular).
struct TTaps {
    int Count = 0;
    std::vector<int> First;
    std::vector<float> Weights;
};

TTaps MakeTaps(int srcSize, int dstSize, TResampleKernel kernel) {
    const double ratio = static_cast<double>(srcSize) / dstSize;
    // Reducing stretches the kernel by the ratio: the filter's cut-off follows the new sampling rate.
    const double stretch = std::max(1.0, ratio);
    const double radius = KernelRadius(kernel) * stretch;

    struct TWindow {
        int Lo, Hi;
    };
    std::vector<TWindow> windows(dstSize);
    std::vector<std::vector<double>> raw(dstSize);
    int count = 1;
    for (int i = 0; i < dstSize; ++i) {
        // Pixel j covers [j, j + 1): centres at j + 0.5 in both grids.
        const double center = (i + 0.5) * ratio;
        int lo = std::max(0, static_cast<int>(std::floor(center - radius)));
        int hi = std::min(srcSize, static_cast<int>(std::ceil(center + radius)) + 1);
        std::vector<double> w;
        w.reserve(static_cast<std::size_t>(std::max(0, hi - lo)));
        double sum = 0.0;
        for (int j = lo; j < hi; ++j) {
            const double v = KernelValue(kernel, (j + 0.5 - center) / stretch);
            w.push_back(v);
            sum += v;
        }
        // Drop the zero taps at both ends.
        std::size_t b = 0, e = w.size();
        while (b < e && w[b] == 0.0)
            ++b;
        while (e > b && w[e - 1] == 0.0)
            --e;
        if (b == e || sum == 0.0) {
            // Cannot happen for these kernels, but never divide by zero: take the nearest pixel.
            lo = std::clamp(static_cast<int>(center), 0, srcSize - 1);
            hi = lo + 1;
            w.assign(1, 1.0);
            sum = 1.0;
        } else {
            w = std::vector<double>(w.begin() + static_cast<std::ptrdiff_t>(b),
                                    w.begin() + static_cast<std::ptrdiff_t>(e));
            lo += static_cast<int>(b);
            hi = lo + static_cast<int>(w.size());
        }
        for (double& v : w)
            v /= sum;
        windows[i] = {lo, hi};
        raw[i] = std::move(w);
        count = std::max(count, hi - lo);
    }

    TTaps taps;
    taps.Count = count;
    taps.First.resize(dstSize);
    taps.Weights.assign(static_cast<std::size_t>(dstSize) * count, 0.0f);
    for (int i = 0; i < dstSize; ++i) {
        // Shift windows at the far edge left so that First + Count stays inside the source.
        const int first = std::max(0, std::min(windows[i].Lo, srcSize - count));
        taps.First[i] = first;
        float* w = &taps.Weights[static_cast<std::size_t>(i) * count];
        for (std::size_t k = 0; k < raw[i].size(); ++k)
            w[windows[i].Lo - first + static_cast<int>(k)] = static_cast<float>(raw[i][k]);
    }
    return taps;
}

// acc = (or +=) w0 * r0 + w1 * r1 + w2 * r2 + w3 * r3, over n bytes of four source rows.
ZP_VECTOR_CLONES
void WeightedRows4(float* __restrict acc, const std::uint8_t* __restrict r0,
                   const std::uint8_t* __restrict r1, const std::uint8_t* __restrict r2,
                   const std::uint8_t* __restrict r3, float w0, float w1, float w2, float w3, std::size_t n,
                   bool first) {
    if (first) {
        for (std::size_t i = 0; i < n; ++i)
            acc[i] = w0 * static_cast<float>(r0[i]) + w1 * static_cast<float>(r1[i]) +
                     w2 * static_cast<float>(r2[i]) + w3 * static_cast<float>(r3[i]);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            acc[i] += w0 * static_cast<float>(r0[i]) + w1 * static_cast<float>(r1[i]) +
                      w2 * static_cast<float>(r2[i]) + w3 * static_cast<float>(r3[i]);
    }
}

ZP_VECTOR_CLONES
void WeightedRow1(float* __restrict acc, const std::uint8_t* __restrict r0, float w0, std::size_t n,
                  bool first) {
    if (first) {
        for (std::size_t i = 0; i < n; ++i)
            acc[i] = w0 * static_cast<float>(r0[i]);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            acc[i] += w0 * static_cast<float>(r0[i]);
    }
}

inline std::uint8_t ToByte(float v) {
    // Round half to even via the default rounding of the addition; |v| is far below 2^22.
    const int r = static_cast<int>((v + 12582912.0f) - 12582912.0f);
    return static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

template <int Bpp> void HorizontalPass(const float* acc, const TTaps& taps, int newWidth, std::uint8_t* out) {
    const int count = taps.Count;
    for (int x = 0; x < newWidth; ++x) {
        const float* p = acc + static_cast<std::ptrdiff_t>(taps.First[x]) * Bpp;
        const float* w = &taps.Weights[static_cast<std::size_t>(x) * count];
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
        for (int k = 0; k < count; ++k) {
            s0 += w[k] * p[0];
            s1 += w[k] * p[1];
            s2 += w[k] * p[2];
            p += Bpp;
        }
        out[0] = ToByte(s0);
        out[1] = ToByte(s1);
        out[2] = ToByte(s2);
        out[3] = 255;
        out += 4;
    }
}

} // namespace

void ResampleSeparable(const TZpPixelView& Source, int NewWidth, int NewHeight, TResampleKernel Kernel,
                       TZpBitmap& Target) {
    const TTaps hx = MakeTaps(Source.Width, NewWidth, Kernel);
    const TTaps vy = MakeTaps(Source.Height, NewHeight, Kernel);
    const int bpp = Source.BytesPerPixel;
    const std::size_t n = static_cast<std::size_t>(Source.Width) * static_cast<std::size_t>(bpp);
    std::vector<float> acc(n);
    TZpBitmap result(NewWidth, NewHeight, 32);

    auto row = [&](int y) { return Source.Pixels + static_cast<std::ptrdiff_t>(y) * Source.Stride; };
    for (int y = 0; y < NewHeight; ++y) {
        // Vertical first, over whole rows: the inner loop runs over contiguous bytes whatever the pixel
        // layout, which vectorises well, and the horizontal pass then only sees NewHeight rows.
        const int first = vy.First[y];
        const float* w = &vy.Weights[static_cast<std::size_t>(y) * vy.Count];
        int k = 0;
        bool init = true;
        for (; k + 4 <= vy.Count; k += 4) {
            WeightedRows4(acc.data(), row(first + k), row(first + k + 1), row(first + k + 2),
                          row(first + k + 3), w[k], w[k + 1], w[k + 2], w[k + 3], n, init);
            init = false;
        }
        for (; k < vy.Count; ++k) {
            WeightedRow1(acc.data(), row(first + k), w[k], n, init);
            init = false;
        }
        if (bpp == 4)
            HorizontalPass<4>(acc.data(), hx, NewWidth, result.Row(y));
        else
            HorizontalPass<3>(acc.data(), hx, NewWidth, result.Row(y));
    }
    Target = std::move(result);
}
