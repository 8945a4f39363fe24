// The JPEG decoder against libjpeg-turbo on fixtures made by tools/make-jpeg-fixtures.sh (sequential and
// progressive, every sampling, grey, RGB, CMYK), at full and reduced size, its refusals with their reasons,
// and its safety on damaged data. Every accuracy check runs on both routine sets (portable and AVX2).
#include "imaging/ZpBitmap.h"
#include "imaging/jpeg/JpegDecoder.h"
#include "support/FileBytes.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

// Every fixture is read from the jpeg subfolder of the fixture store, so callers pass bare file
// names such as "s420.jpg".
QByteArray Fixture(const QString& name) {
    return FixtureBytes(QStringLiteral("jpeg/") + name);
}

// A decoded image as 4-byte B, G, R, X pixels, rows of Stride pixels.
struct TImage {
    // Width and Height are the picture's size in pixels, and Stride is the row length in pixels,
    // not bytes. For the decoder's images Stride is the context's Pitch, so it can be wider than
    // Width and the rows can run past Height.
    int Width = 0, Height = 0, Stride = 0;
    std::vector<std::uint8_t> Pixels;
    // The byte offset is (y × Stride + x) × 4, computed in std::size_t so a large buffer cannot
    // overflow int. For example, with Stride 112, pixel (3, 2) starts at byte (224 + 3) × 4 = 908.
    // There is no range check beyond the vector's own indexing.
    const std::uint8_t* At(int x, int y) const {
        return &Pixels[(static_cast<std::size_t>(y) * Stride + x) * 4];
    }
};

// Returns the owning pointer whatever the status, so a caller that only wants the context (the
// geometry test) can skip the status, and a failed decode yields an empty pointer.
TJpegContextPtr Decode(const QByteArray& data, int* status = nullptr) {
    TJpegDecodeContext* context = nullptr;
    const int s = DecodeJpeg(data.constData(), static_cast<std::size_t>(data.size()), context);
    if (status)
        *status = s;
    return TJpegContextPtr(context);
}

// Gives an empty TImage (width 0, no pixels) unless the status is complete and a context exists.
// Otherwise it copies the whole buffer, padding included: Pitch × BufferRows × 4 bytes, for
// example 112 × 80 × 4 = 35840 for the 100 × 75 4:2:0 fixture.
TImage Ours(const QByteArray& data) {
    int status = -1;
    TJpegContextPtr c = Decode(data, &status);
    if (status != JpegStatusComplete || !c)
        return {};
    TImage image{c->Width, c->Height, c->Pitch, {}};
    image.Pixels.assign(c->Pixels, c->Pixels + static_cast<std::size_t>(c->Pitch) * c->BufferRows * 4);
    return image;
}

// The reason starts as Damaged, so the image is kept only when the decoder itself reports None
// together with a complete status and a context. Any other outcome gives the empty image.
TImage Ours(const QByteArray& data, int scale) {
    TJpegDecodeContext* raw = nullptr;
    TJpegRefusal why = TJpegRefusal::Damaged;
    const int status =
        DecodeJpegScaled(data.constData(), static_cast<std::size_t>(data.size()), scale, raw, &why);
    TJpegContextPtr c(raw);
    if (status != JpegStatusComplete || !c || why != TJpegRefusal::None)
        return {};
    TImage image{c->Width, c->Height, c->Pitch, {}};
    image.Pixels.assign(c->Pixels, c->Pixels + static_cast<std::size_t>(c->Pitch) * c->BufferRows * 4);
    return image;
}

// libjpeg-turbo's decoding at 1 / scale. Four-component images come out as CMYK, which is turned into
// B, G, R here as Adobe's inverted CMYK: red = C x K / 255 of the stored values.
TImage Turbo(const QByteArray& data, J_DCT_METHOD method, bool fancyUpsampling, int scale = 1) {
    // libjpeg's standard error manager ends the process on a fatal error, so this reference path
    // is only used on fixtures that libjpeg-turbo can decode.
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.num_components == 4;
    // Three-component and grey images come out in libjpeg-turbo's BGRA layout, which matches
    // TImage's B, G, R, X order byte for byte. Four-component images are converted below.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    info.dct_method = method;
    info.do_fancy_upsampling = fancyUpsampling;
    info.scale_num = 1;
    // A denominator of 2, 4 or 8 makes libjpeg-turbo reduce during decoding. The output size is
    // rounded up, for example 100 × 75 at 1/8 gives 13 × 10.
    info.scale_denom = static_cast<unsigned>(scale);
    jpeg_start_decompress(&info);
    // The reference has no padding: Stride equals Width, and the buffer holds exactly Width ×
    // Height pixels.
    TImage image{static_cast<int>(info.output_width),
                 static_cast<int>(info.output_height),
                 static_cast<int>(info.output_width),
                 {}};
    image.Pixels.resize(static_cast<std::size_t>(image.Width) * image.Height * 4);
    // Reads one scanline per call, each straight into its own row of the image.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &image.Pixels[static_cast<std::size_t>(info.output_scanline) * image.Width * 4];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The conversion keeps C, M, Y as stored and writes blue from Y, green from M and red from C,
    // each times K / 255. For example, C = 200 and K = 128 give red lround(100.39) = 100. The
    // fourth byte keeps K, which MaxDifference and Psnr never read.
    if (cmyk)
        for (std::size_t i = 0; i < image.Pixels.size(); i += 4) {
            std::uint8_t* p = &image.Pixels[i];
            const int c = p[0], m = p[1], y = p[2], k = p[3];
            p[0] = static_cast<std::uint8_t>(std::lround(y * k / 255.0));
            p[1] = static_cast<std::uint8_t>(std::lround(m * k / 255.0));
            p[2] = static_cast<std::uint8_t>(std::lround(c * k / 255.0));
        }
    return image;
}

// The full-size image reduced by 1 / scale, each pixel the mean of the pixels it covers: the reference of
// the reduced decodings.
TImage Reduce(const TImage& full, int scale) {
    // Output size is rounded up, so edge cells average fewer source pixels. For a width of 17 at
    // scale 8 there are 3 columns, and the last one covers only column 16. Each mean is rounded to
    // nearest through (sum + n / 2) / n. Only the first three bytes are written, so the fourth
    // stays zero.
    TImage out{(full.Width + scale - 1) / scale, (full.Height + scale - 1) / scale, 0, {}};
    out.Stride = out.Width;
    out.Pixels.resize(static_cast<std::size_t>(out.Width) * out.Height * 4);
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
            for (int i = 0; i < 3; ++i) {
                int sum = 0, n = 0;
                for (int yy = y * scale; yy < std::min(full.Height, (y + 1) * scale); ++yy)
                    for (int xx = x * scale; xx < std::min(full.Width, (x + 1) * scale); ++xx, ++n)
                        sum += full.At(xx, yy)[i];
                out.Pixels[(static_cast<std::size_t>(y) * out.Width + x) * 4 + i] =
                    static_cast<std::uint8_t>((sum + n / 2) / n);
            }
    return out;
}

// A CMYK picture encoded by libjpeg as Adobe writes it (inverted, with the APP14 segment), stored as CMYK
// or as YCCK, sequential or progressive.
QByteArray EncodeAdobe(bool ycck, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer itself and reports its address and length in out
    // and size after compression.
    jpeg_mem_dest(&info, &out, &size);
    // 67 × 45 is not a multiple of 8 in either direction, so the last blocks of each row and
    // column are partial.
    info.image_width = 67;
    info.image_height = 45;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    // Choosing CMYK or YCCK as the stored colour space also makes libjpeg write the Adobe segment
    // that marks the transform used.
    jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
    // Quality 92 with force_baseline TRUE keeps every quantisation value within 8 bits.
    jpeg_set_quality(&info, 92, TRUE);
    for (int i = 0; i < 4; ++i) // no subsampling: this is about the colours
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(67 * 4);
    // The formulas stay within 0–255 over the whole picture, so no channel wraps. C falls from 255
    // to 57, M swings from 28 to 228 around 128, Y climbs to 220, and K is 255 left of column 30
    // and 140 + y (up to 184) from there on.
    for (int y = 0; y < 45; ++y) {
        for (int x = 0; x < 67; ++x) {
            unsigned char* p = &row[static_cast<std::size_t>(x) * 4];
            p[0] = static_cast<unsigned char>(255 - 3 * x);
            p[1] = static_cast<unsigned char>(128 + 100 * std::sin(x * 0.2 + y * 0.1));
            p[2] = static_cast<unsigned char>(5 * y);
            p[3] = static_cast<unsigned char>(x < 30 ? 255 : 140 + y);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    // The encoded bytes are copied into the QByteArray before the libjpeg-allocated buffer is
    // released with free.
    QByteArray result(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    jpeg_destroy_compress(&info);
    return result;
}

// Equal size and equal pixels (all four bytes) inside the image; the buffer beyond its edges may differ,
// since a scan of one component covers only the blocks that hold its samples.
bool SameImage(const TImage& a, const TImage& b) {
    // Each row is compared at its own stride, so a and b may have different padding. All four
    // bytes of every pixel inside Width × Height must match, fourth byte included.
    if (a.Width != b.Width || a.Height != b.Height)
        return false;
    for (int y = 0; y < a.Height; ++y)
        if (std::memcmp(a.At(0, y), b.At(0, y), static_cast<std::size_t>(a.Width) * 4) != 0)
            return false;
    return true;
}

// Reads b at a's coordinates and compares only the first three bytes of each pixel. The tests
// therefore check that the sizes are equal before calling it.
int MaxDifference(const TImage& a, const TImage& b) {
    int worst = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x)
            for (int i = 0; i < 3; ++i)
                worst = std::max(worst, std::abs(a.At(x, y)[i] - b.At(x, y)[i]));
    return worst;
}

// The mean square error is taken over the three colour channels of a's area. For an MSE of 1 this
// gives 10 × log10(65025) ≈ 48.13 dB. Identical images give INFINITY, which the subsampled test
// uses to detect that smoothing changed nothing.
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
    // Vector routines are left allowed on return, so later tests run with them allowed. The AVX2
    // pass runs only if the decoder reports that it actually uses them once allowed.
    JpegAllowVectorInstructions(false);
    body("portable");
    JpegAllowVectorInstructions(true);
    if (JpegUsesVectorInstructions())
        body("AVX2");
}

// Each int is truncated to one char, which lets byte sequences such as 0xFF 0xD9 be written as
// plain numbers.
QByteArray Bytes(std::initializer_list<int> list) {
    QByteArray a;
    for (int b : list)
        a.append(static_cast<char>(b));
    return a;
}

// Offset of the first marker code `code` (the byte after 0xFF) at or after `from`, -1 if none.
qsizetype FindMarker(const QByteArray& data, int code, qsizetype from = 0) {
    // Stops one byte short of the end, so data[i + 1] is always in range. The search does not skip
    // segment payloads or scan data, so it returns the first matching byte pair wherever it lies.
    // Inside scan data, 0xFF is only followed by 0x00 or a marker code, so a search for 0xD0 finds
    // a restart marker.
    for (qsizetype i = from; i + 1 < data.size(); ++i)
        if (static_cast<std::uint8_t>(data[i]) == 0xFF && static_cast<std::uint8_t>(data[i + 1]) == code)
            return i;
    return -1;
}

} // namespace

// Registering both enums with Qt's meta-type system lets them be used as QTest data columns and
// compared with QTEST and QCOMPARE.
Q_DECLARE_METATYPE(TJpegRefusal)
Q_DECLARE_METATYPE(TJpegColour)

class TestJpegDecoder : public QObject {
    Q_OBJECT

private slots:
    // Full-resolution images: within 2 of libjpeg-turbo's floating-point decoding in every channel.
    void fullResolutionMatchesReference_data() {
        // Each row is named after its file, and the test reads the file name from the column.
        QTest::addColumn<QString>("file");
        for (const char* f : {"s444.jpg",
                              "grey.jpg",
                              "grey-factors2x2.jpg",
                              "grey-restart4.jpg",
                              "s444-q10.jpg",
                              "s444-q25.jpg",
                              "s444-q50.jpg",
                              "s444-q75.jpg",
                              "s444-q95.jpg",
                              "s444-q100.jpg",
                              "s444-17x9.jpg",
                              "magick-444.jpg",
                              "progressive-444.jpg",
                              "progressive-grey.jpg",
                              "jpegtran-444.jpg",
                              "jpegtran-grey.jpg",
                              "multiscan-444.jpg",
                              "rgb.jpg",
                              "rgb-progressive.jpg",
                              "cmyk.jpg"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    // One floating-point, smoothed reference is computed per file, outside the loop, and both
    // routine sets are measured against it with a bound of 2 per channel.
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
        // Row names are file names here as well, each holding a chroma-subsampled fixture.
        QTest::addColumn<QString>("file");
        for (const char* f : {"s420.jpg",
                              "s422.jpg",
                              "s440.jpg",
                              "s420-q10.jpg",
                              "s420-q25.jpg",
                              "s420-q50.jpg",
                              "s420-q75.jpg",
                              "s420-q95.jpg",
                              "s420-q100.jpg",
                              "s420-optimized.jpg",
                              "s420-restart4.jpg",
                              "s420-17x9.jpg",
                              "s420-1x1.jpg",
                              "magick-420.jpg",
                              "exif-thumbnail.jpg",
                              "progressive.jpg",
                              "progressive-restart3.jpg",
                              "progressive-17x9.jpg",
                              "progressive-spectral.jpg",
                              "jpegtran-420.jpg",
                              "jpegtran-420-restart2.jpg",
                              "jpegtran-spectral-420.jpg",
                              "multiscan-420.jpg"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    // The bar is how closely libjpeg-turbo's own output without smoothing comes to its smoothed
    // output, using the integer DCT in both. Our decoder must reach at least that PSNR against the
    // smoothed output.
    void subsampledAsCloseAsReference() {
        QFETCH(QString, file);
        const QByteArray data = Fixture(file);
        const TImage reference = Turbo(data, JDCT_ISLOW, true);
        const double bar = Psnr(Turbo(data, JDCT_ISLOW, false), reference);
        ForEachRoutineSet([&](const char* routines) {
            const TImage ours = Ours(data);
            QVERIFY2(ours.Width == reference.Width && ours.Height == reference.Height, routines);
            // An infinite bar means the two libjpeg-turbo outputs are identical. A PSNR comparison
            // would then demand an exact match, so the test falls back to the bound of 2 per
            // channel.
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

    // Ratios of 3 and 4, for which libjpeg-turbo has no smoothing upsampler: at least as close as
    // libjpeg-turbo to the same photograph encoded without subsampling (4:4:4 at the same quality).
    void wideRatiosAsCloseAsReference_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("unsubsampled");
        for (const char* f : {"s411.jpg", "s410.jpg", "s311.jpg", "s14.jpg", "progressive-411.jpg"})
            QTest::newRow(f) << QString::fromLatin1(f) << QStringLiteral("s444.jpg");
        QTest::newRow("s411-17x9.jpg") << QStringLiteral("s411-17x9.jpg") << QStringLiteral("s444-17x9.jpg");
    }
    // The reference is the 4:4:4 encoding of the same picture decoded by libjpeg-turbo. The bar is
    // libjpeg-turbo's own PSNR on the subsampled file against it, which needs both encodings to
    // share width and height.
    void wideRatiosAsCloseAsReference() {
        QFETCH(QString, file);
        QFETCH(QString, unsubsampled);
        const QByteArray data = Fixture(file);
        const TImage reference = Turbo(Fixture(unsubsampled), JDCT_ISLOW, true);
        const double bar = Psnr(Turbo(data, JDCT_ISLOW, true), reference);
        ForEachRoutineSet([&](const char* routines) {
            const TImage ours = Ours(data);
            QVERIFY2(ours.Width == reference.Width && ours.Height == reference.Height, routines);
            const double psnr = Psnr(ours, reference);
            qInfo("%s %s: PSNR %.2f dB, libjpeg-turbo %.2f dB", qPrintable(file), routines, psnr, bar);
            QVERIFY2(
                psnr >= bar,
                qPrintable(
                    QStringLiteral("%1: PSNR %2 dB, libjpeg-turbo %3 dB").arg(routines).arg(psnr).arg(bar)));
        });
    }

    // The same picture decoded with the portable and the AVX2 routines. They differ only where a fused
    // multiply-add rounds a sample differently across a half.
    void routineSetsAgree_data() {
        // Row names double as file names, since the test fetches no column and uses the data tag.
        QTest::addColumn<QString>("file");
        for (const char* f :
             {"s444.jpg", "s422.jpg", "s440.jpg", "s420.jpg", "grey.jpg", "s420-q100.jpg", "s444-q100.jpg",
              "precision12.jpg", "progressive.jpg", "s411.jpg", "cmyk.jpg", "rgb.jpg"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    // Compares every byte of the two buffers, padding and fourth byte included. The equal-stride
    // check ensures the same index means the same pixel in both; the loop also relies on the
    // vector buffer being at least as large as the portable one. A difference of 1 is the most
    // allowed.
    void routineSetsAgree() {
        if (!JpegUsesVectorInstructions())
            QSKIP("this processor has no AVX2");
        // The data tag is the row name, which the data function set to the file name.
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
        // Each row pairs two encodings, a and b, whose decoded pixels must be identical.
        QTest::newRow("4:2:0 restart every 4 MCUs") << Fixture("s420-restart4.jpg") << Fixture("s420.jpg");
        QTest::newRow("4:4:4 restart every 4 MCUs") << Fixture("s444-restart4.jpg") << Fixture("s444.jpg");
        QTest::newRow("grey restart every 4 MCUs") << Fixture("grey-restart4.jpg") << Fixture("grey.jpg");
        QTest::newRow("precision 12") << Fixture("precision12.jpg") << Fixture("s444.jpg");
        // The explicit length of 10 keeps the embedded zero byte: "garbage" is 7 bytes, then 0x00,
        // 0x01 and 0xFE.
        QTest::newRow("leading garbage")
            << QByteArray("garbage\0\x01\xFE", 10) + Fixture("s420.jpg") << Fixture("s420.jpg");
        QTest::newRow("fill bytes before a marker")
            << Fixture("s420.jpg").insert(2, QByteArray(5, '\xFF').append(Bytes({0xFE, 0, 3, 'x'})))
            << Fixture("s420.jpg");
        QTest::newRow("EOI appended after complete scan data")
            << Fixture("s444.jpg").chopped(2) + Bytes({0xFF, 0xD9}) << Fixture("s444.jpg");
        // jpegtran rewrites the same coefficients in other scans: progressive, spectral selection only,
        // sequential in several scans, with restart intervals.
        QTest::newRow("progressive 4:2:0") << Fixture("jpegtran-420.jpg") << Fixture("s420.jpg");
        QTest::newRow("progressive 4:4:4") << Fixture("jpegtran-444.jpg") << Fixture("s444.jpg");
        QTest::newRow("progressive grey") << Fixture("jpegtran-grey.jpg") << Fixture("grey.jpg");
        QTest::newRow("progressive, restart every 2 MCUs")
            << Fixture("jpegtran-420-restart2.jpg") << Fixture("s420.jpg");
        QTest::newRow("spectral selection only")
            << Fixture("jpegtran-spectral-420.jpg") << Fixture("s420.jpg");
        QTest::newRow("sequential in two scans") << Fixture("multiscan-420.jpg") << Fixture("s420.jpg");
        QTest::newRow("sequential in three scans, out of order")
            << Fixture("multiscan-444.jpg") << Fixture("s444.jpg");
        QTest::newRow("comment after the scan")
            << Fixture("s420.jpg").chopped(2) + Bytes({0xFF, 0xFE, 0, 3, 'x', 0xFF, 0xD9})
            << Fixture("s420.jpg");
    }
    // x must decode to a non-empty image. If b fails to decode, its empty image has width 0 and
    // SameImage reports a mismatch.
    void sameImage() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        ForEachRoutineSet([&](const char* routines) {
            const TImage x = Ours(a), y = Ours(b);
            QVERIFY2(!x.Pixels.empty(), routines);
            QVERIFY2(SameImage(x, y), routines);
        });
    }

    // Buffer geometry: pitch and rows are whole MCUs; the bitmap is the image part in 24 bits.
    void geometryAndBitmap_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pitch");
        QTest::addColumn<int>("rows");
        // With 4:2:0 the MCU is 16 × 16, so 100 rounds up to 7 × 16 = 112 and 75 to 5 × 16 = 80.
        // With 4:2:2 the MCU is 16 × 8, giving 112 and 10 × 8 = 80. With 4:4:0 (8 × 16) and 4:4:4
        // (8 × 8) the pitch is 13 × 8 = 104.
        QTest::newRow("4:2:0 100x75") << "s420.jpg" << 100 << 75 << 112 << 80;
        QTest::newRow("4:2:2 100x75") << "s422.jpg" << 100 << 75 << 112 << 80;
        QTest::newRow("4:4:0 100x75") << "s440.jpg" << 100 << 75 << 104 << 80;
        QTest::newRow("4:4:4 100x75") << "s444.jpg" << 100 << 75 << 104 << 80;
        // A single-component frame is expected to use 8 × 8 units despite its 2 × 2 factors, hence
        // the same pitch and rows as 4:4:4.
        QTest::newRow("grey with factors 2x2") << "grey-factors2x2.jpg" << 100 << 75 << 104 << 80;
        // For 17 × 9 at 4:2:0, one 16 × 16 MCU is not enough in width, so two are needed: pitch
        // 32, rows 16. Even a 1 × 1 picture takes a full MCU.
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
        // The context holds 4 bytes per pixel, while the bitmap holds 3. Each bitmap row has
        // exactly 3 bytes per pixel, copied from the first three bytes of the context's pixels
        // within Width × Height.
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
        // Every byte of the grey buffer, padding included, must have its four bytes equal.
        const TImage grey = Ours(Fixture("grey.jpg"));
        QVERIFY(!grey.Pixels.empty());
        for (std::size_t i = 0; i < grey.Pixels.size(); i += 4)
            QVERIFY(grey.Pixels[i] == grey.Pixels[i + 1] && grey.Pixels[i] == grey.Pixels[i + 2] &&
                    grey.Pixels[i] == grey.Pixels[i + 3]);
        // The colour and grey fixtures both decode to pitch 104 with 80 rows, so the same index
        // means the same pixel in both buffers. Each fourth byte is compared with the grey value
        // there, within 2.
        const TImage colour = Ours(Fixture("s444.jpg"));
        const TImage luma = Ours(Fixture("grey.jpg")); // the same photograph, luminance only
        QVERIFY(!colour.Pixels.empty());
        for (std::size_t i = 3; i < colour.Pixels.size(); i += 4)
            QVERIFY(std::abs(colour.Pixels[i] - luma.Pixels[i]) <= 2);
    }

    void statuses_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("status");
        QTest::addColumn<TJpegRefusal>("reason");
        // sof and sos are the offsets of the 0xFF bytes starting s444's SOF0 and SOS segments.
        // Every field edit below is an offset from one of them.
        const QByteArray s420 = Fixture("s420.jpg");
        const QByteArray s444 = Fixture("s444.jpg");
        const qsizetype sos = FindMarker(s444, 0xDA);
        const qsizetype sof = FindMarker(s444, 0xC0);
        // Short aliases, so each row states its expected status and then its reason.
        const int unsupported = JpegStatusUnsupported, ended = JpegStatusDataEnded;
        // Changes only the SOF marker code: 0xC3 is a lossless frame and 0xC5 a differential
        // (hierarchical) one. The rest of the file stays as it is.
        auto withFrame = [&](int code) {
            QByteArray d = s444;
            d[sof + 1] = char(code);
            return d;
        };

        QTest::newRow("lossless") << withFrame(0xC3) << unsupported << TJpegRefusal::Lossless;
        QTest::newRow("hierarchical") << withFrame(0xC5) << unsupported << TJpegRefusal::Hierarchical;
        QTest::newRow("arithmetic") << Fixture("arithmetic.jpg") << unsupported << TJpegRefusal::Arithmetic;
        // Empty input and plain text both end the data with NotJpeg, while data starting with a
        // marker other than SOI is reported as unsupported.
        QTest::newRow("empty") << QByteArray() << ended << TJpegRefusal::NotJpeg;
        QTest::newRow("text without a marker")
            << QByteArray("not a JPEG at all") << ended << TJpegRefusal::NotJpeg;
        QTest::newRow("SOI only") << Bytes({0xFF, 0xD8}) << ended << TJpegRefusal::DataEnded;
        QTest::newRow("starts with another marker")
            << Bytes({0xFF, 0xD9}) + s420 << unsupported << TJpegRefusal::NotJpeg;
        QTest::newRow("cut in the scan data")
            << s420.left(s420.size() / 2) << ended << TJpegRefusal::DataEnded;
        QTest::newRow("cut in the scan data, EOI appended")
            << s420.left(s420.size() / 2) + Bytes({0xFF, 0xD9}) << ended << TJpegRefusal::DataEnded;
        QTest::newRow("EOI missing") << s420.chopped(2) << ended << TJpegRefusal::DataEnded;
        // sof + 6 stops inside the frame header's height field.
        QTest::newRow("cut in a segment") << s420.left(sof + 6) << ended << TJpegRefusal::DataEnded;
        QTest::newRow("cut in the headers before the scan")
            << s444.left(sos) << ended << TJpegRefusal::DataEnded;
        // s444 without its EOI, followed by its SOS segment, scan and EOI once more. This gives a
        // second scan for components that are already complete.
        QTest::newRow("second scan of the same components")
            << s444.chopped(2) + s444.mid(sos) << unsupported << TJpegRefusal::Damaged;
        QTest::newRow("scan without frame")
            << Bytes({0xFF, 0xD8}) + s444.mid(sos) << unsupported << TJpegRefusal::Damaged;
        QTest::newRow("EOI without scan")
            << s444.left(sos) + Bytes({0xFF, 0xD9}) << unsupported << TJpegRefusal::Damaged;

        // The scan of the restart fixture ends after its first interval: EOI in front of missing MCUs.
        const QByteArray restart = Fixture("s420-restart4.jpg");
        QTest::newRow("EOI before every MCU was decoded")
            << restart.left(FindMarker(restart, 0xD0, FindMarker(restart, 0xDA))) + Bytes({0xFF, 0xD9})
            << ended << TJpegRefusal::DataEnded;

        // Progressive files: cut after a few scans (EOI appended), cut inside a scan, a scan whose band T.81
        // does not allow, a scan without the DC scan before the end, a damaged scan.
        const QByteArray progressive = Fixture("progressive.jpg");
        // Each search starts two bytes past the previous SOS, so the three nested calls give the
        // offset of the third SOS. left(third) keeps exactly two scans.
        const qsizetype third = FindMarker(
            progressive, 0xDA, FindMarker(progressive, 0xDA, FindMarker(progressive, 0xDA) + 2) + 2);
        QTest::newRow("progressive, EOI after two scans")
            << progressive.left(third) + Bytes({0xFF, 0xD9}) << int(JpegStatusComplete) << TJpegRefusal::None;
        QTest::newRow("progressive, cut in a scan")
            << progressive.left(third + 40) << ended << TJpegRefusal::DataEnded;
        QTest::newRow("progressive, cut in a scan, EOI appended")
            << progressive.left(third + 40) + Bytes({0xFF, 0xD9}) << ended << TJpegRefusal::DataEnded;
        QByteArray band = progressive;
        // After the FF DA marker and the two-byte length, third + 4 holds Ns. Two bytes per
        // component follow, then Ss and then Se. Setting Ss = 9 and Se = 5 gives a band whose end
        // precedes its start.
        const qsizetype ss = third + 5 + 2 * progressive[third + 4]; // the third scan's Ss, then Se
        band[ss] = char(9);
        band[ss + 1] = char(5);
        QTest::newRow("progressive, band backwards") << band << unsupported << TJpegRefusal::Damaged;
        const qsizetype first = FindMarker(progressive, 0xDA);
        // Removes everything from the first SOS up to the next Huffman table segment after it,
        // taking the first scan out.
        QTest::newRow("progressive, no DC scan")
            << progressive.left(first) + progressive.mid(FindMarker(progressive, 0xC4, first)) << ended
            << TJpegRefusal::DataEnded;
        QByteArray garbled = progressive;
        // Flips every seventh byte from 20 bytes past the third SOS up to 10 bytes before the end,
        // XORing it with 0x5A. Bytes that are 0xFF stay unchanged.
        for (qsizetype i = third + 20; i < garbled.size() - 10; i += 7)
            garbled[i] = char(garbled[i] == char(0xFF) ? 0xFF : garbled[i] ^ 0x5A);
        QTest::newRow("progressive, garbled scan data") << garbled << ended << TJpegRefusal::DataEnded;

        // Scan refers to Huffman table 2, which no segment defined.
        QByteArray undefinedTable = s444;
        // sos + 6 is the table selector byte of the scan's first component. 0x22 names DC table 2
        // and AC table 2.
        undefinedTable[sos + 6] = char(0x22);
        QTest::newRow("undefined Huffman table") << undefinedTable << unsupported << TJpegRefusal::Damaged;
        // Frame refers to quantisation table 3.
        QByteArray undefinedQuant = s444;
        // sof + 12 is the quantisation table selector of the first component.
        undefinedQuant[sof + 12] = char(3);
        QTest::newRow("undefined quantisation table")
            << undefinedQuant << unsupported << TJpegRefusal::Damaged;
        // 65535 x 65535 pixels: the buffer would need more than 32 bits.
        QByteArray huge = s444;
        // sof + 5 to sof + 8 are the height and width fields. All set to 0xFF, both become 65535,
        // and 65535 × 65535 × 4 bytes exceeds 2^32.
        huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = char(0xFF);
        QTest::newRow("buffer over 32 bits") << huge << unsupported << TJpegRefusal::TooLarge;
        QByteArray precision = s444;
        // sof + 4 is the sample precision.
        precision[sof + 4] = char(16);
        QTest::newRow("precision 16") << precision << unsupported << TJpegRefusal::UnsupportedFormat;
        QByteArray components = s444;
        // sof + 9 is the component count. Setting it to 2 also leaves the listed components
        // inconsistent with the segment's length.
        components[sof + 9] = char(2);
        QTest::newRow("two components") << components << unsupported << TJpegRefusal::UnsupportedFormat;
        QByteArray zeroHeight = s444;
        // A height field of 0 means the height would come later in a DNL segment, which the
        // decoder refuses.
        zeroHeight[sof + 5] = zeroHeight[sof + 6] = char(0);
        QTest::newRow("height 0 (DNL)") << zeroHeight << unsupported << TJpegRefusal::UnsupportedFormat;
        // A Huffman table with three codes of length 1 is no prefix code.
        QTest::newRow("over-full Huffman table")
            << Bytes({0xFF, 0xD8, 0xFF, 0xC4, 0, 22, 0x00, 3, 0, 0, 0, 0, 0,
                      0,    0,    0,    0,    0, 0,  0,    0, 0, 0, 1, 2, 3}) +
                   s444.mid(2)
            << unsupported << TJpegRefusal::Damaged;
        // Sampling factors 3 and 2: a ratio that is not whole.
        QByteArray factor3 = s444;
        // sof + 11 and sof + 14 hold the H and V factors of the first two components: 3 × 1
        // against 2 × 1.
        factor3[sof + 11] = char(0x31);
        factor3[sof + 14] = char(0x21);
        QTest::newRow("sampling ratio 3:2") << factor3 << unsupported << TJpegRefusal::UnsupportedFormat;
        QByteArray factor5 = s444;
        // A horizontal factor of 5 is beyond the range of 1 to 4 that the frame header allows.
        factor5[sof + 11] = char(0x51);
        QTest::newRow("sampling factor 5") << factor5 << unsupported << TJpegRefusal::UnsupportedFormat;
    }
    // For each routine set, checks the status and the reason, that a context exists exactly when
    // the status is complete, and that the one-call bitmap form agrees on success or failure.
    void statuses() {
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        QFETCH(TJpegRefusal, reason);
        ForEachRoutineSet([&](const char* routines) {
            int got = -1;
            TJpegDecodeContext* raw = nullptr;
            TJpegRefusal why = TJpegRefusal::None;
            got = DecodeJpeg(data.constData(), static_cast<std::size_t>(data.size()), raw, &why);
            TJpegContextPtr c(raw);
            QVERIFY2(
                got == status,
                qPrintable(
                    QStringLiteral("%1: status %2 (%3)").arg(routines).arg(got).arg(JpegRefusalText(why))));
            QVERIFY2(why == reason, qPrintable(QStringLiteral("%1: %2").arg(routines, JpegRefusalText(why))));
            QCOMPARE(c != nullptr, status == JpegStatusComplete);
            QCOMPARE(DecodeJpegToBitmap(data.constData(), static_cast<std::size_t>(data.size())) != nullptr,
                     status == JpegStatusComplete);
            // Every reduced size accepts what the full size does.
            if (status == JpegStatusComplete)
                for (int scale : {2, 4, 8}) {
                    TJpegDecodeContext* scaled = nullptr;
                    QCOMPARE(DecodeJpegScaled(data.constData(), static_cast<std::size_t>(data.size()), scale,
                                              scaled),
                             int(JpegStatusComplete));
                    FreeJpegContext(scaled);
                }
        });
    }

    // Each reason has its own text.
    void refusalTexts() {
        // Walks every value from None to Declined and drops duplicate texts. The count matches
        // Declined + 1 only if None is zero, the values have no gaps, and every text is distinct.
        // An empty or null text equals QString() and also fails.
        QStringList texts;
        for (int i = int(TJpegRefusal::None); i <= int(TJpegRefusal::Declined); ++i)
            texts << QString::fromUtf8(JpegRefusalText(static_cast<TJpegRefusal>(i)));
        texts.removeDuplicates();
        QCOMPARE(texts.size(), int(TJpegRefusal::Declined) + 1);
        QVERIFY(!texts.contains(QString()));
    }

    // Adobe's four-component files (inverted CMYK, and YCCK), sequential and progressive, against
    // libjpeg-turbo's CMYK turned into RGB the same way.
    void adobeMatchesReference_data() {
        QTest::addColumn<QByteArray>("data");
        // The fixture file is decoded as YCCK by libjpeg-turbo's header reading, while the other
        // rows are encoded on the fly in all four stored forms.
        QTest::newRow("ImageMagick CMYK") << Fixture("cmyk.jpg");
        QTest::newRow("CMYK") << EncodeAdobe(false, false);
        QTest::newRow("YCCK") << EncodeAdobe(true, false);
        QTest::newRow("YCCK progressive") << EncodeAdobe(true, true);
        QTest::newRow("CMYK progressive") << EncodeAdobe(false, true);
    }
    void adobeMatchesReference() {
        QFETCH(QByteArray, data);
        // The reference is converted from CMYK with K left in the fourth byte. MaxDifference
        // ignores that byte, while our decoder writes its own value there.
        const TImage reference = Turbo(data, JDCT_FLOAT, true);
        ForEachRoutineSet([&](const char* routines) {
            const TImage ours = Ours(data);
            QVERIFY2(ours.Width == reference.Width && ours.Height == reference.Height, routines);
            const int difference = MaxDifference(ours, reference);
            QVERIFY2(difference <= 2,
                     qPrintable(QStringLiteral("%1: max difference %2").arg(routines).arg(difference)));
        });
    }

    // Reduced sizes: against the full-size image reduced by averaging, within 1 dB of libjpeg-turbo's own
    // reduced decoding; the size is the frame's divided by the scale, rounded up.
    void reducedMatchesReference_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("scale");
        // Each file gets one row per scale, named, for example, "s420.jpg 1/4".
        for (const char* f :
             {"s444.jpg", "s420.jpg", "s422.jpg", "grey.jpg", "s420-17x9.jpg", "s411.jpg", "s410.jpg",
              "s311.jpg", "s14.jpg", "progressive.jpg", "progressive-444.jpg", "progressive-grey.jpg",
              "progressive-411.jpg", "progressive-restart3.jpg", "progressive-spectral.jpg",
              "multiscan-420.jpg", "rgb-progressive.jpg", "cmyk.jpg", "magick-420.jpg"})
            for (int scale : {2, 4, 8})
                QTest::newRow(qPrintable(QStringLiteral("%1 1/%2").arg(QLatin1String(f)).arg(scale)))
                    << QString::fromLatin1(f) << scale;
    }
    // Our reduced decoding is measured against the box average of libjpeg-turbo's full-size
    // output. It must come within 1 dB of the PSNR that libjpeg-turbo's own reduced decoding
    // reaches against the same average.
    void reducedMatchesReference() {
        QFETCH(QString, file);
        QFETCH(int, scale);
        const QByteArray data = Fixture(file);
        const TImage full = Turbo(data, JDCT_ISLOW, true);
        const TImage reference = Reduce(full, scale);
        const TImage turbo = Turbo(data, JDCT_ISLOW, true, scale);
        // Confirms that Reduce rounds the width up the same way libjpeg-turbo does; for 17 columns
        // at 1/8 both give 3.
        QCOMPARE(turbo.Width, reference.Width);
        const double bar = Psnr(turbo, reference) - 1;
        ForEachRoutineSet([&](const char* routines) {
            const TImage ours = Ours(data, scale);
            QVERIFY2(ours.Width == reference.Width && ours.Height == reference.Height, routines);
            const double psnr = Psnr(ours, reference);
            qInfo("%s 1/%d %s: PSNR %.2f dB, libjpeg-turbo %.2f dB", qPrintable(file), scale, routines, psnr,
                  bar + 1);
            QVERIFY2(psnr >= bar, qPrintable(QStringLiteral("%1: PSNR %2 dB, libjpeg-turbo %3 dB")
                                                 .arg(routines)
                                                 .arg(psnr)
                                                 .arg(bar + 1)));
        });
    }

    // The same coefficients give the same reduced pictures, whatever the scans that carry them.
    void reducedSameImage_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("progressive 4:2:0") << "jpegtran-420.jpg"
                                           << "s420.jpg";
        QTest::newRow("spectral selection") << "jpegtran-spectral-420.jpg"
                                            << "s420.jpg";
        QTest::newRow("multi-scan 4:4:4") << "multiscan-444.jpg"
                                          << "s444.jpg";
        QTest::newRow("progressive grey") << "jpegtran-grey.jpg"
                                          << "grey.jpg";
    }
    // Scale 1 also runs through the scaled entry point, so the same check covers full size. Only
    // the routine set left allowed by earlier tests is used.
    void reducedSameImage() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        for (int scale : {1, 2, 4, 8}) {
            const TImage x = Ours(Fixture(a), scale), y = Ours(Fixture(b), scale);
            QVERIFY(!x.Pixels.empty());
            QVERIFY2(SameImage(x, y), qPrintable(QString::number(scale)));
        }
    }

    // The headers alone: size, kind and colour without decoding the scan.
    void info_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<TJpegColour>("colour");
        QTest::newRow("sequential") << "s420.jpg" << 100 << 75 << false << TJpegColour::YCbCr;
        QTest::newRow("progressive") << "progressive-17x9.jpg" << 17 << 9 << true << TJpegColour::YCbCr;
        QTest::newRow("grey") << "grey.jpg" << 100 << 75 << false << TJpegColour::Grey;
        QTest::newRow("RGB") << "rgb.jpg" << 100 << 75 << false << TJpegColour::Rgb;
        QTest::newRow("ImageMagick's CMYK, stored as YCCK")
            << "cmyk.jpg" << 100 << 75 << false << TJpegColour::Ycck;
    }
    // ReadJpegInfo reads the headers only, and the expected width, height, kind and colour are
    // compared with the row.
    void info() {
        QFETCH(QString, file);
        const QByteArray data = Fixture(file);
        TJpegInfo info;
        QCOMPARE(ReadJpegInfo(data.constData(), static_cast<std::size_t>(data.size()), info),
                 int(JpegStatusComplete));
        QTEST(info.Width, "width");
        QTEST(info.Height, "height");
        QTEST(info.Progressive, "progressive");
        QTEST(info.Colour, "colour");
        // The headers of a refused kind are refused with its reason.
        TJpegRefusal why = TJpegRefusal::None;
        // One fortieth of the file is expected to stop in the headers, reported as data ended. The
        // reason is not checked for this call.
        QCOMPARE(ReadJpegInfo(data.constData(), static_cast<std::size_t>(data.size()) / 40, info, &why),
                 int(JpegStatusDataEnded));
        // An arithmetic-coded file is refused at the header stage, with the same reason as a full
        // decode.
        const QByteArray arithmetic = Fixture("arithmetic.jpg");
        QCOMPARE(
            ReadJpegInfo(arithmetic.constData(), static_cast<std::size_t>(arithmetic.size()), info, &why),
            int(JpegStatusUnsupported));
        QCOMPARE(why, TJpegRefusal::Arithmetic);
    }

    // The smallest decoding still at least twice the target in both directions.
    void scaleForTarget() {
        // The expected value is the largest scale among 1, 2, 4 and 8 whose rounded-up size is at
        // least twice the target. 5120 / 8 = 640 ≥ 512 and 2880 / 8 = 360 ≥ 288 give 8. A target
        // width of 321 needs 642, so 1/8 fails and 1/4 (1280) is chosen.
        QCOMPARE(JpegScaleForTarget(5120, 2880, 256, 144), 8);
        QCOMPARE(JpegScaleForTarget(5120, 2880, 321, 144), 4);
        // 1280 × 720 needs 2560 × 1440, which 1/2 meets exactly. At 1281, 1/2 gives 2560 < 2562,
        // so full size is expected.
        QCOMPARE(JpegScaleForTarget(5120, 2880, 1280, 720), 2);
        QCOMPARE(JpegScaleForTarget(5120, 2880, 1281, 720), 1);
        QCOMPARE(JpegScaleForTarget(101, 75, 13, 5), 4); // 26 x 19 at 1/4 (rounded up)
        // A zero target allows the largest reduction. A target equal to the picture still yields
        // 1, the smallest scale, even though twice the target is out of reach.
        QCOMPARE(JpegScaleForTarget(100, 75, 0, 0), 8);
        QCOMPARE(JpegScaleForTarget(100, 75, 100, 75), 1);
    }

    // A context made on the stack must survive FreeJpegContext and be refused by
    // JpegContextToBitmap, even with Pixels pointing into itself. Null contexts are accepted by
    // both.
    void contextOwnership() {
        TJpegDecodeContext foreign; // not made by the decoder: no tag, must be left alone
        foreign.Pixels = reinterpret_cast<std::uint8_t*>(&foreign);
        FreeJpegContext(&foreign);
        FreeJpegContext(nullptr);
        QVERIFY(JpegContextToBitmap(&foreign) == nullptr);
        QVERIFY(JpegContextToBitmap(nullptr) == nullptr);
        // The output pointer starts as a non-null junk value, so the check shows DecodeJpeg clears
        // it to null when there is no data to decode.
        TJpegDecodeContext* c = reinterpret_cast<TJpegDecodeContext*>(1);
        QCOMPARE(DecodeJpeg(nullptr, 0, c), int(JpegStatusDataEnded));
        QVERIFY(c == nullptr);
    }
};

// Creates a QCoreApplication without a GUI and runs every private slot as a test. The moc file
// included next is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestJpegDecoder)
#include "tst_jpegdecoder.moc"
