#include "imaging/ZpResample.h"

#include "imaging/ZpBitmap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

// The horizontal filter is where the time goes (every source pixel meets several taps), so it has an AVX2
// version, picked at run time on processors that have it.
#if defined(__x86_64__) && defined(__GNUC__)
#define ZP_HAVE_AVX2 1
#include <immintrin.h>
#else
#define ZP_HAVE_AVX2 0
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

TTaps MakeTaps(int srcSize, int dstSize, TResampleKernel kernel, int countMultiple) {
    const double ratio = static_cast<double>(srcSize) / dstSize;
    // Reducing stretches the kernel by the ratio: the filter's cut-off follows the new sampling rate.
    const double stretch = std::max(1.0, ratio);
    const double radius = KernelRadius(kernel) * stretch;

    // First pass: each output's window (zero taps at both ends dropped) and normalised weights, one
    // after the other in a single array.
    std::vector<int> lows(static_cast<std::size_t>(dstSize));
    std::vector<int> sizes(static_cast<std::size_t>(dstSize));
    std::vector<double> all;
    all.reserve(static_cast<std::size_t>(dstSize) * static_cast<std::size_t>(2 * radius + 3));
    int count = 1;
    for (int i = 0; i < dstSize; ++i) {
        // Pixel j covers [j, j + 1): centres at j + 0.5 in both grids.
        const double center = (i + 0.5) * ratio;
        int lo = std::max(0, static_cast<int>(std::floor(center - radius)));
        int hi = std::min(srcSize, static_cast<int>(std::ceil(center + radius)) + 1);
        auto weight = [&](int j) { return KernelValue(kernel, (j + 0.5 - center) / stretch); };
        while (lo < hi && weight(lo) == 0.0)
            ++lo;
        while (hi > lo && weight(hi - 1) == 0.0)
            --hi;
        const std::size_t start = all.size();
        double sum = 0.0;
        for (int j = lo; j < hi; ++j) {
            all.push_back(weight(j));
            sum += all.back();
        }
        if (hi == lo || sum == 0.0) {
            // Cannot happen for these kernels, but never divide by zero: take the nearest pixel.
            all.resize(start);
            lo = std::clamp(static_cast<int>(center), 0, srcSize - 1);
            hi = lo + 1;
            all.push_back(1.0);
            sum = 1.0;
        }
        for (std::size_t k = start; k < all.size(); ++k)
            all[k] /= sum;
        lows[static_cast<std::size_t>(i)] = lo;
        sizes[static_cast<std::size_t>(i)] = hi - lo;
        count = std::max(count, hi - lo);
    }

    // Second pass: the same number of taps for every output. Windows at the far edge are shifted left so
    // that First + Count stays inside the source; padding the count for the vector loops may still reach
    // past it, into slack the caller provides.
    TTaps taps;
    const int unpadded = count;
    count = (count + countMultiple - 1) / countMultiple * countMultiple;
    taps.Count = count;
    taps.First.resize(static_cast<std::size_t>(dstSize));
    taps.Weights.assign(static_cast<std::size_t>(dstSize) * static_cast<std::size_t>(count), 0.0f);
    std::size_t next = 0;
    for (int i = 0; i < dstSize; ++i) {
        const int lo = lows[static_cast<std::size_t>(i)];
        const int first = std::max(0, std::min(lo, srcSize - unpadded));
        taps.First[static_cast<std::size_t>(i)] = first;
        float* w = &taps.Weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(count)];
        for (int k = 0; k < sizes[static_cast<std::size_t>(i)]; ++k)
            w[lo - first + k] = static_cast<float>(all[next++]);
    }
    return taps;
}

// A source row as four floats per pixel (blue, green, red, 0), so that one pixel is one vector.
void RowToFloats(const std::uint8_t* row, int width, int bpp, float* out) {
    if (bpp == 4) {
        for (int i = 0; i < width * 4; ++i)
            out[i] = static_cast<float>(row[i]);
        for (int x = 0; x < width; ++x)
            out[x * 4 + 3] = 0.0f;
    } else {
        for (int x = 0; x < width; ++x) {
            out[x * 4 + 0] = static_cast<float>(row[x * 3 + 0]);
            out[x * 4 + 1] = static_cast<float>(row[x * 3 + 1]);
            out[x * 4 + 2] = static_cast<float>(row[x * 3 + 2]);
            out[x * 4 + 3] = 0.0f;
        }
    }
}

// One row through the horizontal filter: out pixel x = sum over k of w[x][k] * in pixel First[x] + k.
// The taps are padded to a multiple of 4 (zero weights); the input row has that much slack at its end.
void HorizontalPortable(const float* in, const TTaps& taps, int newWidth, float* out) {
    const int count = taps.Count;
    for (int x = 0; x < newWidth; ++x) {
        const float* p = in + static_cast<std::ptrdiff_t>(taps.First[x]) * 4;
        const float* w = &taps.Weights[static_cast<std::size_t>(x) * count];
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        for (int k = 0; k < count; ++k, p += 4) {
            s0 += w[k] * p[0];
            s1 += w[k] * p[1];
            s2 += w[k] * p[2];
            s3 += w[k] * p[3];
        }
        out[x * 4 + 0] = s0;
        out[x * 4 + 1] = s1;
        out[x * 4 + 2] = s2;
        out[x * 4 + 3] = s3;
    }
}

#if ZP_HAVE_AVX2
__attribute__((target("avx2,fma"))) void RowToFloatsAvx2(const std::uint8_t* row, int width, int bpp,
                                                         float* out) {
    int x = 0;
    if (bpp == 4) {
        const __m256i colour = _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0);
        for (; x + 2 <= width; x += 2) {
            const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x * 4));
            const __m256i v = _mm256_and_si256(_mm256_cvtepu8_epi32(two), colour);
            _mm256_storeu_ps(out + x * 4, _mm256_cvtepi32_ps(v));
        }
    } else {
        // Four pixels from 16 bytes read (12 used); stop while a full 16 bytes still lie inside the row.
        const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        for (; (x + 4) * 3 + 4 <= width * 3; x += 4) {
            const __m128i v =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * 3)), spread);
            _mm256_storeu_ps(out + x * 4, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(v)));
            _mm256_storeu_ps(out + x * 4 + 8, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(v, 8))));
        }
    }
    for (; x < width; ++x) {
        out[x * 4 + 0] = static_cast<float>(row[x * bpp + 0]);
        out[x * 4 + 1] = static_cast<float>(row[x * bpp + 1]);
        out[x * 4 + 2] = static_cast<float>(row[x * bpp + 2]);
        out[x * 4 + 3] = 0.0f;
    }
}

// Two taps per instruction: a 256-bit register holds two source pixels, the weights are spread over
// their halves by one permute, and two accumulators hide the latency of the multiply-adds.
__attribute__((target("avx2,fma"))) void HorizontalAvx2(const float* in, const TTaps& taps, int newWidth,
                                                        float* out) {
    const int count = taps.Count; // a multiple of 4
    const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    for (int x = 0; x < newWidth; ++x) {
        const float* p = in + static_cast<std::ptrdiff_t>(taps.First[x]) * 4;
        const float* w = &taps.Weights[static_cast<std::size_t>(x) * count];
        __m256 a0 = _mm256_setzero_ps();
        __m256 a1 = _mm256_setzero_ps();
        for (int k = 0; k < count; k += 4, p += 16) {
            const __m128 w4 = _mm_loadu_ps(w + k);
            const __m256 w01 = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(w4), spread);
            const __m256 w23 =
                _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_movehl_ps(w4, w4)), spread);
            a0 = _mm256_fmadd_ps(w01, _mm256_loadu_ps(p), a0);
            a1 = _mm256_fmadd_ps(w23, _mm256_loadu_ps(p + 8), a1);
        }
        const __m256 a = _mm256_add_ps(a0, a1);
        _mm_storeu_ps(out + x * 4, _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1)));
    }
}

// out = sum over k of w[k] * rows[k], n floats.
__attribute__((target("avx2,fma"))) void VerticalAvx2(const float* const* rows, const float* w, int count,
                                                      std::size_t n, float* out) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 a = _mm256_setzero_ps();
        for (int k = 0; k < count; ++k)
            a = _mm256_fmadd_ps(_mm256_set1_ps(w[k]), _mm256_loadu_ps(rows[k] + i), a);
        _mm256_storeu_ps(out + i, a);
    }
    for (; i < n; ++i) {
        float a = 0.0f;
        for (int k = 0; k < count; ++k)
            a += w[k] * rows[k][i];
        out[i] = a;
    }
}
#endif

void VerticalPortable(const float* const* rows, const float* w, int count, std::size_t n, float* out) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = 0.0f;
    for (int k = 0; k < count; ++k) {
        const float* r = rows[k];
        const float wk = w[k];
        for (std::size_t i = 0; i < n; ++i)
            out[i] += wk * r[i];
    }
}

inline std::uint8_t ToByte(float v) {
    // Round half to even via the default rounding of the addition; |v| is far below 2^22.
    const int r = static_cast<int>((v + 12582912.0f) - 12582912.0f);
    return static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

std::atomic<bool> AllowVector{true};

bool UseAvx2() {
#if ZP_HAVE_AVX2
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has && AllowVector.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

} // namespace

void ImagingAllowVectorInstructions(bool Allow) {
    AllowVector = Allow;
}
bool ImagingUsesVectorInstructions() {
    return UseAvx2();
}

void ResampleSeparable(const TZpPixelView& Source, int NewWidth, int NewHeight, TResampleKernel Kernel,
                       TZpBitmap& Target) {
    // Horizontal first, one source row at a time: the row is made floats once and filtered down to
    // NewWidth pixels at once, so the big source is read once and everything after that is small enough
    // to stay in the cache (a ring of filtered rows as tall as the vertical filter).
    const TTaps hx = MakeTaps(Source.Width, NewWidth, Kernel, 4);
    const TTaps vy = MakeTaps(Source.Height, NewHeight, Kernel, 1);
    const bool avx2 = UseAvx2();
    const std::size_t rowFloats = static_cast<std::size_t>(NewWidth) * 4;

    // Slack after the row for the taps padded past its end (their weights are 0; the floats must be finite).
    std::vector<float> floatRow(
        (static_cast<std::size_t>(Source.Width) + static_cast<std::size_t>(hx.Count)) * 4, 0.0f);
    const int ringRows = vy.Count;
    std::vector<float> ring(static_cast<std::size_t>(ringRows) * rowFloats);
    std::vector<const float*> window(static_cast<std::size_t>(ringRows));
    std::vector<float> sum(rowFloats);
    TZpBitmap result(NewWidth, NewHeight, 32);

    int filtered = 0; // source rows through the horizontal filter so far
    for (int y = 0; y < NewHeight; ++y) {
        const int first = vy.First[y];
        // Windows only move down, and each is at most ringRows tall: slot r % ringRows is free again.
        filtered = std::max(filtered, first);
        for (; filtered < first + vy.Count; ++filtered) {
            const std::uint8_t* src = Source.Pixels + static_cast<std::ptrdiff_t>(filtered) * Source.Stride;
            float* out = &ring[static_cast<std::size_t>(filtered % ringRows) * rowFloats];
#if ZP_HAVE_AVX2
            if (avx2) {
                RowToFloatsAvx2(src, Source.Width, Source.BytesPerPixel, floatRow.data());
                HorizontalAvx2(floatRow.data(), hx, NewWidth, out);
            } else
#endif
            {
                RowToFloats(src, Source.Width, Source.BytesPerPixel, floatRow.data());
                HorizontalPortable(floatRow.data(), hx, NewWidth, out);
            }
        }
        for (int k = 0; k < vy.Count; ++k)
            window[static_cast<std::size_t>(k)] =
                &ring[static_cast<std::size_t>((first + k) % ringRows) * rowFloats];
        const float* w = &vy.Weights[static_cast<std::size_t>(y) * vy.Count];
#if ZP_HAVE_AVX2
        if (avx2)
            VerticalAvx2(window.data(), w, vy.Count, rowFloats, sum.data());
        else
#endif
            VerticalPortable(window.data(), w, vy.Count, rowFloats, sum.data());
        std::uint8_t* out = result.Row(y);
        for (int x = 0; x < NewWidth; ++x) {
            out[x * 4 + 0] = ToByte(sum[static_cast<std::size_t>(x) * 4 + 0]);
            out[x * 4 + 1] = ToByte(sum[static_cast<std::size_t>(x) * 4 + 1]);
            out[x * 4 + 2] = ToByte(sum[static_cast<std::size_t>(x) * 4 + 2]);
            out[x * 4 + 3] = 255;
        }
    }
    Target = std::move(result);
}
