// Scaling a large decoded photograph to a 200 x 200 thumbnail and to a preview size with each method,
// one thread, beside Qt's smooth scaling of the same pixels (QImage::scaled) as the anchor.
#include "imaging/ZpBitmap.h"
#include "imaging/ZpStretch.h"

#include <QImage>

#include <chrono>
#include <cstdio>
#include <random>

namespace {

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    const int w = 6000, h = 4000; // 24 megapixels
    // The decoder's buffer: 4 bytes per pixel. Smooth noise, so that nothing is trivially constant.
    TZpBitmap source(w, h, 32);
    std::mt19937 rng(1);
    for (auto& b : source.Pixels)
        b = static_cast<std::uint8_t>(rng() & 255);
    const TZpPixelView view = PixelView(source);
    const QImage image(source.Pixels.data(), w, h, source.Stride(), QImage::Format_RGB32);

    struct TTarget {
        const char* name;
        int w, h;
    };
    const TTarget targets[] = {{"thumbnail 200x133", 200, 133}, {"preview 1600x1067", 1600, 1067}};
    const int rounds = 3;
    for (const TTarget& t : targets) {
        std::printf("24 MP -> %s, best of %d, ms per image\n", t.name, rounds);
        double best[3] = {1e9, 1e9, 1e9};
        for (int r = 0; r < rounds; ++r)
            for (int m = 1; m <= 3; ++m) {
                TZpBitmap out;
                const auto start = std::chrono::steady_clock::now();
                StretchByMethod(m, view, t.w, t.h, out);
                best[m - 1] = std::min(best[m - 1], Seconds(start));
            }
        double qt = 1e9;
        for (int r = 0; r < rounds; ++r) {
            const auto start = std::chrono::steady_clock::now();
            const QImage scaled = image.scaled(t.w, t.h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            qt = std::min(qt, Seconds(start));
            if (scaled.isNull())
                return 1;
        }
        std::printf("  method 1 %8.2f\n  method 2 %8.2f\n  method 3 %8.2f\n  Qt smooth (anchor) %8.2f\n",
                    best[0] * 1e3, best[1] * 1e3, best[2] * 1e3, qt * 1e3);
        std::printf("  ratio Qt / ours: method 2 %.2f, method 3 %.2f\n", qt / best[1], qt / best[2]);
    }
    return 0;
}
