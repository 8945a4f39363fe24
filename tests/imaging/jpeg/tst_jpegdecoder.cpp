// The JPEG decoder against libjpeg-turbo on fixtures made by tools/make-jpeg-fixtures.sh, its refusals,
// and its safety on damaged data. Every accuracy check runs on both routine sets (portable and AVX2).
#include "imaging/ZpBitmap.h"
#include "imaging/jpeg/JpegDecoder.h"
#include "support/FileBytes.h"

#include <QTest>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

QByteArray Fixture(const QString& name) {
    return FixtureBytes(QStringLiteral("jpeg/") + name);
}

// A decoded image as 4-byte B, G, R, X pixels, rows of Stride pixels.
struct TImage {
    int Width = 0, Height = 0, Stride = 0;
    std::vector<std::uint8_t> Pixels;
    const std::uint8_t* At(int x, int y) const {
        return &Pixels[(static_cast<std::size_t>(y) * Stride + x) * 4];
    }
};

TJpegContextPtr Decode(const QByteArray& data, int* status = nullptr) {
    TJpegDecodeContext* context = nullptr;
    const int s = DecodeJpeg(data.constData(), static_cast<std::size_t>(data.size()), context);
    if (status)
        *status = s;
    return TJpegContextPtr(context);
}

TImage Ours(const QByteArray& data) {
    int status = -1;
    TJpegContextPtr c = Decode(data, &status);
    if (status != JpegStatusComplete || !c)
        return {};
    TImage image{c->Width, c->Height, c->Pitch, {}};
    image.Pixels.assign(c->Pixels, c->Pixels + static_cast<std::size_t>(c->Pitch) * c->BufferRows * 4);
    return image;
}

TImage Turbo(const QByteArray& data, J_DCT_METHOD method, bool fancyUpsampling) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    info.dct_method = method;
    info.do_fancy_upsampling = fancyUpsampling;
    jpeg_start_decompress(&info);
    TImage image{static_cast<int>(info.output_width),
                 static_cast<int>(info.output_height),
                 static_cast<int>(info.output_width),
                 {}};
    image.Pixels.resize(static_cast<std::size_t>(image.Width) * image.Height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &image.Pixels[static_cast<std::size_t>(info.output_scanline) * image.Width * 4];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

int MaxDifference(const TImage& a, const TImage& b) {
    int worst = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x)
            for (int i = 0; i < 3; ++i)
                worst = std::max(worst, std::abs(a.At(x, y)[i] - b.At(x, y)[i]));
    return worst;
}

double Psnr(const TImage& a, const TImage& b) {
    double sum = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x)
            for (int i = 0; i < 3; ++i) {
                const double d = a.At(x, y)[i] - b.At(x, y)[i];
                sum += d * d;
            }
    const double mse = sum / (3.0 * a.Width * a.Height);
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// Runs body once with the portable routines and once with the AVX2 ones (when the processor has them).
void ForEachRoutineSet(const std::function<void(const char*)>& body) {
    JpegAllowVectorInstructions(false);
    body("portable");
    JpegAllowVectorInstructions(true);
    if (JpegUsesVectorInstructions())
        body("AVX2");
}

QByteArray Bytes(std::initializer_list<int> list) {
    QByteArray a;
    for (int b : list)
        a.append(static_cast<char>(b));
    return a;
}

// Offset of the first marker code `code` (the byte after 0xFF) at or after `from`, -1 if none.
qsizetype FindMarker(const QByteArray& data, int code, qsizetype from = 0) {
    for (qsizetype i = from; i + 1 < data.size(); ++i)
        if (static_cast<std::uint8_t>(data[i]) == 0xFF && static_cast<std::uint8_t>(data[i + 1]) == code)
            return i;
    return -1;
}

} // namespace

class TestJpegDecoder : public QObject {
    Q_OBJECT

private slots:
    // Full-resolution images: within 2 of libjpeg-turbo's floating-point decoding in every channel.
    void fullResolutionMatchesReference_data() {
        QTest::addColumn<QString>("file");
        for (const char* f : {"s444.jpg", "grey.jpg", "grey-factors2x2.jpg", "grey-restart4.jpg",
                              "s444-q10.jpg", "s444-q25.jpg", "s444-q50.jpg", "s444-q75.jpg", "s444-q95.jpg",
                              "s444-q100.jpg", "s444-17x9.jpg", "magick-444.jpg"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void fullResolutionMatchesReference() {
        QFETCH(QString, file);
        const QByteArray data = Fixture(file);
        const TImage reference = Turbo(data, JDCT_FLOAT, true);
        ForEachRoutineSet([&](const char* routines) {
            const TImage ours = Ours(data);
            QVERIFY2(ours.Width == reference.Width && ours.Height == reference.Height, routines);
            const int difference = MaxDifference(ours, reference);
            qInfo("%s %s: max difference %d", qPrintable(file), routines, difference);
            QVERIFY2(difference <= 2,
                     qPrintable(QStringLiteral("%1: max difference %2").arg(routines).arg(difference)));
        });
    }

    // Subsampled images: at least as close to libjpeg-turbo's default output as libjpeg-turbo itself is
    // without its smoothing upsampler. Where upsampling makes no difference the full-resolution bound holds.
    void subsampledAsCloseAsReference_data() {
        QTest::addColumn<QString>("file");
        for (const char* f :
             {"s420.jpg", "s422.jpg", "s440.jpg", "s420-q10.jpg", "s420-q25.jpg", "s420-q50.jpg",
              "s420-q75.jpg", "s420-q95.jpg", "s420-q100.jpg", "s420-optimized.jpg", "s420-restart4.jpg",
              "s420-17x9.jpg", "s420-1x1.jpg", "magick-420.jpg", "exif-thumbnail.jpg"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void subsampledAsCloseAsReference() {
        QFETCH(QString, file);
        const QByteArray data = Fixture(file);
        const TImage reference = Turbo(data, JDCT_ISLOW, true);
        const double bar = Psnr(Turbo(data, JDCT_ISLOW, false), reference);
        ForEachRoutineSet([&](const char* routines) {
            const TImage ours = Ours(data);
            QVERIFY2(ours.Width == reference.Width && ours.Height == reference.Height, routines);
            if (std::isinf(bar)) {
                QVERIFY2(MaxDifference(ours, reference) <= 2, routines);
                return;
            }
            const double psnr = Psnr(ours, reference);
            qInfo("%s %s: PSNR %.2f dB, libjpeg-turbo without smoothing %.2f dB", qPrintable(file), routines,
                  psnr, bar);
            QVERIFY2(psnr >= bar,
                     qPrintable(QStringLiteral("%1: PSNR %2 dB, libjpeg-turbo without smoothing %3 dB")
                                    .arg(routines)
                                    .arg(psnr)
                                    .arg(bar)));
        });
    }

    // The same picture decoded with the portable and the AVX2 routines. They differ only where a fused
    // multiply-add rounds a sample differently across a half.
    void routineSetsAgree_data() {
        QTest::addColumn<QString>("file");
        for (const char* f : {"s444.jpg", "s422.jpg", "s440.jpg", "s420.jpg", "grey.jpg", "s420-q100.jpg",
                              "s444-q100.jpg", "precision12.jpg"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void routineSetsAgree() {
        if (!JpegUsesVectorInstructions())
            QSKIP("this processor has no AVX2");
        const QByteArray data = Fixture(QTest::currentDataTag());
        JpegAllowVectorInstructions(false);
        const TImage portable = Ours(data);
        JpegAllowVectorInstructions(true);
        const TImage vector = Ours(data);
        QVERIFY(!portable.Pixels.empty());
        QCOMPARE(vector.Stride, portable.Stride);
        int worst = 0;
        for (std::size_t i = 0; i < portable.Pixels.size(); ++i)
            worst = std::max(worst, std::abs(portable.Pixels[i] - vector.Pixels[i]));
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    }

    // Pixels that must come out exactly equal: restart markers change nothing, a 12-bit image that is the
    // 8-bit one times 16 comes out as the 8-bit one, and bytes without 0xFF in front of the image are
    // skipped.
    void sameImage_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::newRow("4:2:0 restart every 4 MCUs") << Fixture("s420-restart4.jpg") << Fixture("s420.jpg");
        QTest::newRow("4:4:4 restart every 4 MCUs") << Fixture("s444-restart4.jpg") << Fixture("s444.jpg");
        QTest::newRow("grey restart every 4 MCUs") << Fixture("grey-restart4.jpg") << Fixture("grey.jpg");
        QTest::newRow("precision 12") << Fixture("precision12.jpg") << Fixture("s444.jpg");
        QTest::newRow("leading garbage")
            << QByteArray("garbage\0\x01\xFE", 10) + Fixture("s420.jpg") << Fixture("s420.jpg");
        QTest::newRow("fill bytes before a marker")
            << Fixture("s420.jpg").insert(2, QByteArray(5, '\xFF').append(Bytes({0xFE, 0, 3, 'x'})))
            << Fixture("s420.jpg");
        QTest::newRow("EOI appended after complete scan data")
            << Fixture("s444.jpg").chopped(2) + Bytes({0xFF, 0xD9}) << Fixture("s444.jpg");
    }
    void sameImage() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        ForEachRoutineSet([&](const char* routines) {
            const TImage x = Ours(a), y = Ours(b);
            QVERIFY2(!x.Pixels.empty(), routines);
            QVERIFY2(x.Pixels == y.Pixels, routines);
        });
    }

    // Buffer geometry: pitch and rows are whole MCUs; the bitmap is the image part in 24 bits.
    void geometryAndBitmap_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pitch");
        QTest::addColumn<int>("rows");
        QTest::newRow("4:2:0 100x75") << "s420.jpg" << 100 << 75 << 112 << 80;
        QTest::newRow("4:2:2 100x75") << "s422.jpg" << 100 << 75 << 112 << 80;
        QTest::newRow("4:4:0 100x75") << "s440.jpg" << 100 << 75 << 104 << 80;
        QTest::newRow("4:4:4 100x75") << "s444.jpg" << 100 << 75 << 104 << 80;
        QTest::newRow("grey with factors 2x2") << "grey-factors2x2.jpg" << 100 << 75 << 104 << 80;
        QTest::newRow("4:2:0 17x9") << "s420-17x9.jpg" << 17 << 9 << 32 << 16;
        QTest::newRow("4:2:0 1x1") << "s420-1x1.jpg" << 1 << 1 << 16 << 16;
    }
    void geometryAndBitmap() {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, pitch);
        QFETCH(int, rows);
        const QByteArray data = Fixture(file);
        TJpegContextPtr c = Decode(data);
        QVERIFY(c);
        QCOMPARE(c->Width, width);
        QCOMPARE(c->Height, height);
        QCOMPARE(c->Pitch, pitch);
        QCOMPARE(c->BufferRows, rows);
        QCOMPARE(c->BitsPerPixel, 32);
        std::unique_ptr<TZpBitmap> bitmap = JpegContextToBitmap(c.get());
        QVERIFY(bitmap);
        QCOMPARE(bitmap->Width, width);
        QCOMPARE(bitmap->Height, height);
        QCOMPARE(bitmap->BitsPerPixel, 24);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int i = 0; i < 3; ++i)
                    QCOMPARE(bitmap->Row(y)[3 * x + i],
                             c->Pixels[(static_cast<std::size_t>(y) * pitch + x) * 4 + i]);
        // The one-call form gives the same bitmap.
        std::unique_ptr<TZpBitmap> direct =
            DecodeJpegToBitmap(data.constData(), static_cast<std::size_t>(data.size()));
        QVERIFY(direct);
        QVERIFY(direct->Pixels == bitmap->Pixels);
    }

    // Grey: all four bytes hold the grey value. Colour: the fourth byte holds the luminance, which for a
    // grey-looking pixel is close to the channels.
    void fourthByte() {
        const TImage grey = Ours(Fixture("grey.jpg"));
        QVERIFY(!grey.Pixels.empty());
        for (std::size_t i = 0; i < grey.Pixels.size(); i += 4)
            QVERIFY(grey.Pixels[i] == grey.Pixels[i + 1] && grey.Pixels[i] == grey.Pixels[i + 2] &&
                    grey.Pixels[i] == grey.Pixels[i + 3]);
        const TImage colour = Ours(Fixture("s444.jpg"));
        const TImage luma = Ours(Fixture("grey.jpg")); // the same photograph, luminance only
        QVERIFY(!colour.Pixels.empty());
        for (std::size_t i = 3; i < colour.Pixels.size(); i += 4)
            QVERIFY(std::abs(colour.Pixels[i] - luma.Pixels[i]) <= 2);
    }

    void statuses_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("status");
        const QByteArray s420 = Fixture("s420.jpg");
        const QByteArray s444 = Fixture("s444.jpg");
        const qsizetype sos = FindMarker(s444, 0xDA);
        const qsizetype sof = FindMarker(s444, 0xC0);

        QTest::newRow("progressive") << Fixture("progressive.jpg") << int(JpegStatusUnsupported);
        QTest::newRow("arithmetic") << Fixture("arithmetic.jpg") << int(JpegStatusUnsupported);
        QTest::newRow("4:1:1") << Fixture("s411.jpg") << int(JpegStatusUnsupported);
        QTest::newRow("CMYK") << Fixture("cmyk.jpg") << int(JpegStatusUnsupported);
        QTest::newRow("empty") << QByteArray() << int(JpegStatusDataEnded);
        QTest::newRow("SOI only") << Bytes({0xFF, 0xD8}) << int(JpegStatusDataEnded);
        QTest::newRow("starts with another marker")
            << Bytes({0xFF, 0xD9}) + s420 << int(JpegStatusUnsupported);
        QTest::newRow("cut in the scan data") << s420.left(s420.size() / 2) << int(JpegStatusDataEnded);
        QTest::newRow("cut in the scan data, EOI appended")
            << s420.left(s420.size() / 2) + Bytes({0xFF, 0xD9}) << int(JpegStatusDataEnded);
        QTest::newRow("EOI missing") << s420.chopped(2) << int(JpegStatusDataEnded);
        QTest::newRow("cut in a segment") << s420.left(sof + 6) << int(JpegStatusDataEnded);
        QTest::newRow("cut in the headers before the scan") << s444.left(sos) << int(JpegStatusDataEnded);
        QTest::newRow("comment after the scan")
            << s420.chopped(2) + Bytes({0xFF, 0xFE, 0, 3, 'x', 0xFF, 0xD9}) << int(JpegStatusUnsupported);
        QTest::newRow("second scan") << s444.chopped(2) + s444.mid(sos) << int(JpegStatusUnsupported);
        QTest::newRow("scan without frame")
            << Bytes({0xFF, 0xD8}) + s444.mid(sos) << int(JpegStatusUnsupported);
        QTest::newRow("EOI without scan")
            << s444.left(sos) + Bytes({0xFF, 0xD9}) << int(JpegStatusUnsupported);

        // The scan of the restart fixture ends after its first interval: EOI in front of missing MCUs.
        const QByteArray restart = Fixture("s420-restart4.jpg");
        QTest::newRow("EOI before every MCU was decoded")
            << restart.left(FindMarker(restart, 0xD0, FindMarker(restart, 0xDA))) + Bytes({0xFF, 0xD9})
            << int(JpegStatusDataEnded);

        // Scan refers to Huffman table 2, which no segment defined.
        QByteArray undefinedTable = s444;
        undefinedTable[sos + 6] = char(0x22);
        QTest::newRow("undefined Huffman table") << undefinedTable << int(JpegStatusUnsupported);
        // Frame refers to quantisation table 3.
        QByteArray undefinedQuant = s444;
        undefinedQuant[sof + 12] = char(3);
        QTest::newRow("undefined quantisation table") << undefinedQuant << int(JpegStatusUnsupported);
        // 65535 x 65535 pixels: the buffer would need more than 32 bits.
        QByteArray huge = s444;
        huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = char(0xFF);
        QTest::newRow("buffer over 32 bits") << huge << int(JpegStatusUnsupported);
        QByteArray precision = s444;
        precision[sof + 4] = char(16);
        QTest::newRow("precision 16") << precision << int(JpegStatusUnsupported);
        QByteArray components = s444;
        components[sof + 9] = char(2);
        QTest::newRow("two components") << components << int(JpegStatusUnsupported);
        QByteArray zeroHeight = s444;
        zeroHeight[sof + 5] = zeroHeight[sof + 6] = char(0);
        QTest::newRow("height 0 (DNL)") << zeroHeight << int(JpegStatusUnsupported);
        // A Huffman table with three codes of length 1 is no prefix code.
        QTest::newRow("over-full Huffman table")
            << Bytes({0xFF, 0xD8, 0xFF, 0xC4, 0, 22, 0x00, 3, 0, 0, 0, 0, 0,
                      0,    0,    0,    0,    0, 0,  0,    0, 0, 0, 1, 2, 3}) +
                   s444.mid(2)
            << int(JpegStatusUnsupported);
        // Sampling factor 3 against 1.
        QByteArray factor3 = s444;
        factor3[sof + 11] = char(0x31);
        QTest::newRow("sampling ratio 3") << factor3 << int(JpegStatusUnsupported);
    }
    void statuses() {
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        ForEachRoutineSet([&](const char* routines) {
            int got = -1;
            TJpegContextPtr c = Decode(data, &got);
            QVERIFY2(got == status, qPrintable(QStringLiteral("%1: status %2").arg(routines).arg(got)));
            QCOMPARE(c != nullptr, status == JpegStatusComplete);
            QCOMPARE(DecodeJpegToBitmap(data.constData(), static_cast<std::size_t>(data.size())) != nullptr,
                     status == JpegStatusComplete);
        });
    }

    void contextOwnership() {
        TJpegDecodeContext foreign; // not made by the decoder: no tag, must be left alone
        foreign.Pixels = reinterpret_cast<std::uint8_t*>(&foreign);
        FreeJpegContext(&foreign);
        FreeJpegContext(nullptr);
        QVERIFY(JpegContextToBitmap(&foreign) == nullptr);
        QVERIFY(JpegContextToBitmap(nullptr) == nullptr);
        TJpegDecodeContext* c = reinterpret_cast<TJpegDecodeContext*>(1);
        QCOMPARE(DecodeJpeg(nullptr, 0, c), int(JpegStatusDataEnded));
        QVERIFY(c == nullptr);
    }
};

QTEST_GUILESS_MAIN(TestJpegDecoder)
#include "tst_jpegdecoder.moc"
