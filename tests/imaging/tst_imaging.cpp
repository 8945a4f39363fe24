#include "imaging/ZpBitmap.h"
#include "imaging/ZpBmpFile.h"
#include "imaging/ZpResample.h"
#include "imaging/ZpRotateBitmap.h"
#include "imaging/ZpStretch.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdlib>
#include <functional>
#include <random>

namespace {

using TRgb = std::array<int, 3>; // blue, green, red

TZpBitmap MakeBitmap(int w, int h, int bits, const std::function<TRgb(int, int)>& pixel) {
    TZpBitmap b(w, h, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TRgb p = pixel(x, y);
            std::uint8_t* q = b.Row(y) + x * b.BytesPerPixel();
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<std::uint8_t>(p[c]);
            if (bits == 32)
                q[3] = 0x5A;
        }
    return b;
}

TRgb At(const TZpBitmap& b, int x, int y) {
    const std::uint8_t* q = b.Row(y) + x * b.BytesPerPixel();
    return {q[0], q[1], q[2]};
}

TZpBitmap RandomBitmap(int w, int h, int bits, unsigned seed) {
    std::mt19937 rng(seed);
    return MakeBitmap(w, h, bits, [&](int, int) {
        return TRgb{int(rng() & 255), int(rng() & 255), int(rng() & 255)};
    });
}

bool SamePixels(const TZpBitmap& a, const TZpBitmap& b) {
    if (a.Width != b.Width || a.Height != b.Height)
        return false;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x)
            if (At(a, x, y) != At(b, x, y))
                return false;
    return true;
}

using TStretch = void (*)(int, int, TZpBitmap&);

} // namespace

Q_DECLARE_METATYPE(TStretch)

class TestImaging : public QObject {
    Q_OBJECT
private slots:
    // A black 3 x 3 with a white middle pixel, scaled onto itself: row 0 and column 0 sample source row or
    // column 0 only; the other four pixels give the middle pixel the weight 4/9 (255 * 4/9 = 113.33).
    void lowQualityMiddlePixel() {
        for (int bits : {24, 32}) {
            TZpBitmap b = MakeBitmap(3, 3, bits, [](int x, int y) {
                return x == 1 && y == 1 ? TRgb{255, 255, 255} : TRgb{0, 0, 0};
            });
            StretchLowQuality(3, 3, b);
            QCOMPARE(b.BitsPerPixel, 24);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) {
                    const int v = x == 0 || y == 0 ? 0 : 113;
                    QCOMPARE(At(b, x, y), (TRgb{v, v, v}));
                }
        }
    }

    // 2 x 2 to 4 x 4: target (3, 3) weighs p(0,0), p(1,0), p(0,1), p(1,1) with 1/16, 3/16, 3/16, 9/16.
    // Channel values that land on x.5 show the rounding of halves to the even neighbour.
    void lowQualityEnlargeWeights() {
        const TRgb p00{8, 24, 40}, p10{0, 0, 16}, p01{0, 0, 16}, p11{0, 0, 0};
        TZpBitmap b = MakeBitmap(
            2, 2, 24, [&](int x, int y) { return x == 0 ? (y == 0 ? p00 : p01) : (y == 0 ? p10 : p11); });
        StretchLowQuality(4, 4, b);
        QCOMPARE(b.Width, 4);
        QCOMPARE(b.Height, 4);
        QCOMPARE(At(b, 0, 0), p00);
        // 0.5 -> 0, 1.5 -> 2, 2.5 + 3 + 3 = 8.5 -> 8
        QCOMPARE(At(b, 3, 3), (TRgb{0, 2, 8}));
        // Target (2, 0): fx = 0.5 on row 0 only: (8 + 0) / 2 = 4, 12, (40 + 16) / 2 = 28.
        QCOMPARE(At(b, 2, 0), (TRgb{4, 12, 28}));
    }

    // Sources one pixel wide or high have no second sample; the pixel is repeated, not read past the row.
    void lowQualityThinSources() {
        TZpBitmap column = MakeBitmap(1, 5, 24, [](int, int y) { return TRgb{y * 50, 0, 0}; });
        StretchLowQuality(3, 10, column);
        for (int x = 0; x < 3; ++x)
            QCOMPARE(At(column, x, 0), (TRgb{0, 0, 0}));
        QCOMPARE(At(column, 2, 5), (TRgb{100, 0, 0})); // row 5 of 10 maps to source row 2 exactly
        TZpBitmap single = MakeBitmap(1, 1, 32, [](int, int) { return TRgb{1, 2, 3}; });
        StretchLowQuality(4, 2, single);
        QCOMPARE(At(single, 3, 1), (TRgb{1, 2, 3}));
    }

    void invalidSizesThrow_data() {
        QTest::addColumn<TStretch>("stretch");
        QTest::newRow("method 1") << TStretch(&StretchLowQuality);
        QTest::newRow("method 2") << TStretch(&StretchMediumQuality);
        QTest::newRow("method 3") << TStretch(&StretchHighQuality);
    }
    void invalidSizesThrow() {
        QFETCH(TStretch, stretch);
        TZpBitmap b = RandomBitmap(4, 4, 24, 1);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, stretch(0, 3, b));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, stretch(3, -1, b));
        TZpBitmap empty;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, stretch(3, 3, empty));
    }

    void filteredMethods_data() {
        QTest::addColumn<TStretch>("stretch");
        QTest::newRow("method 2") << TStretch(&StretchMediumQuality);
        QTest::newRow("method 3") << TStretch(&StretchHighQuality);
    }
    // Methods 2 and 3 give 32-bit pixels, keep a flat colour flat, keep a linear ramp in place (no
    // half-pixel shift), and average away detail finer than the new pixels instead of aliasing it.
    void filteredMethods() {
        QFETCH(TStretch, stretch);
        for (int bits : {24, 32}) {
            TZpBitmap flat = MakeBitmap(37, 23, bits, [](int, int) { return TRgb{10, 128, 250}; });
            stretch(11, 50, flat);
            QCOMPARE(flat.BitsPerPixel, 32);
            QCOMPARE(flat.Width, 11);
            QCOMPARE(flat.Height, 50);
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 11; ++x) {
                    QCOMPARE(At(flat, x, y), (TRgb{10, 128, 250}));
                    QCOMPARE(flat.Row(y)[x * 4 + 3], std::uint8_t(255));
                }
        }
        // A ramp 2x + 0.5 per source pixel centre, halved: new pixel x covers source 2x .. 2x + 2, centre 2x
        // + 1.
        TZpBitmap ramp = MakeBitmap(200, 8, 24, [](int x, int) { return TRgb{x, x, x}; });
        stretch(100, 4, ramp);
        for (int x = 4; x < 96; ++x) { // away from the borders, where the filter is cut
            const int v = At(ramp, x, 2)[0];
            QVERIFY2(std::abs(v - (2 * x + 1)) <= 1, qPrintable(QString("x %1 gives %2").arg(x).arg(v)));
        }
        // One-pixel black and white stripes reduced 16 times: a sampling scaler picks a single stripe
        // colour, a filter gives the mean.
        TZpBitmap stripes = MakeBitmap(640, 480, 24, [](int x, int y) {
            const int v = ((x + y) & 1) ? 255 : 0;
            return TRgb{v, v, v};
        });
        stretch(40, 30, stripes);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                QVERIFY(std::abs(At(stripes, x, y)[1] - 128) <= 3);
    }

    // A detailed picture reduced 12 times: method 3 lies clearly closer to the true area mean than
    // method 1, and method 2 in between or close to method 3.
    void highQualityBeatsLowOnStrongReduction() {
        const int w = 960, h = 720, f = 12;
        std::mt19937 rng(7);
        TZpBitmap src = MakeBitmap(w, h, 24, [&](int x, int y) {
            const int base = (x * 255) / w;
            const int noise = int(rng() % 121) - 60; // fine grain as in a photograph of foliage
            const int v = std::clamp(base + noise + (((x / 3 + y / 3) & 1) ? 30 : -30), 0, 255);
            return TRgb{v, v, v};
        });
        auto meanError = [&](TStretch stretch) {
            TZpBitmap b = src;
            stretch(w / f, h / f, b);
            double err = 0;
            for (int y = 0; y < h / f; ++y)
                for (int x = 0; x < w / f; ++x) {
                    double mean = 0;
                    for (int j = 0; j < f; ++j)
                        for (int i = 0; i < f; ++i)
                            mean += At(src, x * f + i, y * f + j)[0];
                    err += std::abs(At(b, x, y)[0] - mean / (f * f));
                }
            return err / ((w / f) * (h / f));
        };
        const double e1 = meanError(&StretchLowQuality);
        const double e2 = meanError(&StretchMediumQuality);
        const double e3 = meanError(&StretchHighQuality);
        QVERIFY2(e3 * 4 < e1, qPrintable(QString("errors %1 %2 %3").arg(e1).arg(e2).arg(e3)));
        QVERIFY2(e2 * 4 < e1, qPrintable(QString("errors %1 %2 %3").arg(e1).arg(e2).arg(e3)));
    }

    // The AVX2 routines and the portable ones give the same pixels (up to float rounding), for both source
    // depths, odd widths that end inside a vector, reductions and enlargements.
    void vectorAndPortableAgree() {
        if (!ImagingUsesVectorInstructions())
            QSKIP("no AVX2 on this processor");
        struct TCase {
            int w, h, bits, tw, th;
        };
        for (const TCase& c :
             {TCase{301, 97, 24, 23, 200}, TCase{299, 101, 32, 640, 7}, TCase{5, 3, 24, 2, 2}}) {
            const TZpBitmap src = RandomBitmap(c.w, c.h, c.bits, unsigned(c.w));
            for (TStretch stretch : {&StretchMediumQuality, &StretchHighQuality}) {
                TZpBitmap vector = src, portable = src;
                stretch(c.tw, c.th, vector);
                ImagingAllowVectorInstructions(false);
                stretch(c.tw, c.th, portable);
                ImagingAllowVectorInstructions(true);
                QCOMPARE(vector.Pixels.size(), portable.Pixels.size());
                for (std::size_t i = 0; i < vector.Pixels.size(); ++i)
                    QVERIFY(std::abs(int(vector.Pixels[i]) - int(portable.Pixels[i])) <= 1);
            }
        }
    }

    // Top row A B C, bottom row D E F.
    void rotate_data() {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QStringList>("rows");
        for (int bits : {24, 32}) {
            QTest::addRow("quarter clockwise %d", bits)
                << int(TRotateAngle::rotAngle90) << bits << QStringList{"DA", "EB", "FC"};
            QTest::addRow("quarter counter-clockwise %d", bits)
                << int(TRotateAngle::rotAngle270) << bits << QStringList{"CF", "BE", "AD"};
            QTest::addRow("half %d", bits)
                << int(TRotateAngle::rotAngle180) << bits << QStringList{"FED", "CBA"};
            QTest::addRow("none %d", bits) << int(TRotateAngle::rotNone) << bits << QStringList{"ABC", "DEF"};
        }
    }
    void rotate() {
        QFETCH(int, angle);
        QFETCH(int, bits);
        QFETCH(QStringList, rows);
        const char* names = "ABCDEF";
        auto colour = [](char c) { return TRgb{c, c + 1, c + 2}; };
        TZpBitmap b = MakeBitmap(3, 2, bits, [&](int x, int y) { return colour(names[y * 3 + x]); });
        RotateBitmap(b, TRotateAngle(angle));
        QCOMPARE(b.BitsPerPixel, TRotateAngle(angle) == TRotateAngle::rotNone ? bits : 24);
        QCOMPARE(b.Height, int(rows.size()));
        QCOMPARE(b.Width, int(rows[0].size()));
        for (int y = 0; y < b.Height; ++y)
            for (int x = 0; x < b.Width; ++x)
                QCOMPARE(At(b, x, y), colour(rows[y][x].toLatin1()));
    }

    // Larger than the tiles the quarter turns work in: four quarter turns, or a quarter turn each way,
    // give the picture back.
    void rotateRoundTrips() {
        const TZpBitmap original = RandomBitmap(77, 45, 24, 3);
        TZpBitmap b = original;
        for (int i = 0; i < 4; ++i)
            RotateBitmap(b, TRotateAngle::rotAngle90);
        QVERIFY(SamePixels(b, original));
        RotateBitmap(b, TRotateAngle::rotAngle270);
        QCOMPARE(b.Width, 45);
        RotateBitmap(b, TRotateAngle::rotAngle90);
        QVERIFY(SamePixels(b, original));
        RotateBitmap(b, TRotateAngle::rotAngle180);
        RotateBitmap(b, TRotateAngle::rotAngle180);
        QVERIFY(SamePixels(b, original));
    }

    // Both depths, widths with and without row padding: our reader gets back every pixel, and Qt's
    // independent reader sees the same picture the right way up.
    void bmpRoundTrip_data() {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("width");
        QTest::newRow("24 bits, padded rows") << 24 << 5;
        QTest::newRow("24 bits, no padding") << 24 << 4;
        QTest::newRow("32 bits") << 32 << 7;
    }
    void bmpRoundTrip() {
        QFETCH(int, bits);
        QFETCH(int, width);
        QTemporaryDir dir;
        const TZpBitmap original = RandomBitmap(width, 3, bits, unsigned(bits + width));
        const std::string path = QFile::encodeName(dir.filePath("t.bmp")).toStdString();
        // A link left under the temporary name is replaced, never written through.
        QVERIFY(QFile::link(dir.filePath("target"), dir.filePath("t.bmp.part")));
        QVERIFY(SaveBmpFile(original, path));
        QVERIFY(!QFile::exists(dir.filePath("t.bmp.part")));
        QVERIFY(!QFile::exists(dir.filePath("target")));
        TZpFileBytes file;
        QVERIFY(ReadWholeFile(path, file, 1 << 20));
        QCOMPARE(file.size(), std::size_t(54 + TZpBitmap::RowBytes(width, bits) * 3));
        QCOMPARE(int(file[28]), bits);
        QCOMPARE(int(file[22]), 3); // positive height: rows stored bottom-up

        TZpBitmap back;
        QVERIFY(LoadBmpFile(path, back));
        QCOMPARE(back.BitsPerPixel, bits);
        QVERIFY(SamePixels(back, original));

        const QImage qt(QString::fromStdString(path));
        QCOMPARE(qt.size(), QSize(width, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgb c = qt.pixel(x, y);
                QCOMPARE((TRgb{qBlue(c), qGreen(c), qRed(c)}), At(original, x, y));
            }
    }

    // Top-down files (negative height) are read too; anything the reader does not know, or whose sizes
    // the data does not hold, is refused and leaves the bitmap as it was.
    void bmpReaderRefusesBadData() {
        const TZpBitmap original = RandomBitmap(3, 2, 24, 9);
        const std::vector<std::uint8_t> good = EncodeBmp(original);
        {
            std::vector<std::uint8_t> topDown = good;
            topDown[22] = 0xFE; // height -2
            topDown[23] = topDown[24] = topDown[25] = 0xFF;
            TZpBitmap b;
            QVERIFY(DecodeBmp(topDown.data(), topDown.size(), b));
            QCOMPARE(At(b, 0, 0), At(original, 0, 1));
        }
        struct TCase {
            const char* name;
            std::function<void(std::vector<std::uint8_t>&)> spoil;
        };
        const TCase cases[] = {
            {"truncated pixels", [](auto& d) { d.resize(d.size() - 4); }},
            {"truncated header", [](auto& d) { d.resize(40); }},
            {"not BM", [](auto& d) { d[0] = 'X'; }},
            {"8 bits", [](auto& d) { d[28] = 8; }},
            {"RLE", [](auto& d) { d[30] = 1; }},
            {"huge width", [](auto& d) { d[21] = 0x40; }},
            {"zero height", [](auto& d) { d[22] = 0; }},
            {"offset past end", [](auto& d) { d[11] = 0x7F; }},
            {"offset inside header", [](auto& d) { d[10] = 20; }},
        };
        for (const TCase& c : cases) {
            std::vector<std::uint8_t> bad = good;
            c.spoil(bad);
            TZpBitmap b = original;
            QVERIFY2(!DecodeBmp(bad.data(), bad.size(), b), c.name);
            QVERIFY2(SamePixels(b, original), c.name);
        }
        TZpBitmap b;
        QVERIFY(!SaveBmpFile(b, "/nonexistent-folder/x.bmp"));
        QVERIFY(!SaveBmpFile(original, "/nonexistent-folder/x.bmp"));
        QVERIFY(!LoadBmpFile("/nonexistent-folder/x.bmp", b));
    }
};

QTEST_GUILESS_MAIN(TestImaging)
#include "tst_imaging.moc"
