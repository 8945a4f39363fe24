// The sampled decoding (the pixels method 1 reads for a thumbnail) against the full decoding: every sampled
// pixel must be byte for byte the full decoding's, and a thumbnail made from the samples must be the one
// method 1 makes from the whole image. Runs on the fixtures, on larger images encoded here whose scans are
// far longer than the decoder's input window, on photographs the size cameras make, encoded here the way
// cameras write them, and on the benchmark photographs when they are present (bench/jpeg/get-photos.sh).
// Every check runs on both routine sets (portable and AVX2).
#include "imaging/ZpBitmap.h"
#include "imaging/ZpRotateBitmap.h"
#include "imaging/ZpStretch.h"
#include "imaging/jpeg/JpegDecoder.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {

QByteArray Fixture(const QString& name) {
    return FixtureBytes(QStringLiteral("jpeg/") + name);
}

// A photograph-like image encoded by libjpeg: shading, hard edges and noise, so that its scan is hundreds of
// kilobytes. lumaH x lumaV are the luminance sampling factors (chroma 1 x 1); restart is the restart
// interval in MCUs (0: none).
QByteArray Encode(int width, int height, bool grey, int lumaH, int lumaV, int restart, int quality = 95) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (!grey) {
        info.comp_info[0].h_samp_factor = lumaH;
        info.comp_info[0].v_samp_factor = lumaV;
    }
    info.restart_interval = static_cast<unsigned>(restart);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * info.input_components);
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) % 81) - 40;
            const bool edge = ((x / 37) + (y / 29)) % 3 == 0;
            const double r = 128 + 90 * std::sin(x * 0.031) * std::cos(y * 0.017) + (edge ? 60 : 0) + noise;
            const double g = 128 + 80 * std::cos(x * 0.011 + y * 0.023) - (edge ? 50 : 0) + noise / 2;
            const double b = 128 + 100 * std::sin((x + y) * 0.007) + noise;
            const int rgb[3] = {static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
            for (int c = 0; c < info.input_components; ++c)
                row[static_cast<std::size_t>(x) * info.input_components + c] =
                    static_cast<unsigned char>(std::clamp(rgb[c], 0, 255));
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray result(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    jpeg_destroy_compress(&info);
    return result;
}

TJpegContextPtr DecodeFull(const QByteArray& data, int* status = nullptr) {
    TJpegDecodeContext* context = nullptr;
    const int s = DecodeJpeg(data.constData(), static_cast<std::size_t>(data.size()), context);
    if (status)
        *status = s;
    return TJpegContextPtr(context);
}

TZpPixelView ViewOf(const TJpegDecodeContext& c) {
    TZpPixelView view;
    view.Pixels = c.Pixels;
    view.Width = c.Width;
    view.Height = c.Height;
    view.Stride = static_cast<std::ptrdiff_t>(c.Pitch) * 4;
    view.BytesPerPixel = 4;
    return view;
}

TZpSampledPixels SampledView(const TJpegSamples& s) {
    TZpSampledPixels view;
    view.Width = s.Width;
    view.Height = s.Height;
    view.Columns = s.Columns.data();
    view.ColumnCount = static_cast<int>(s.Columns.size());
    view.Rows = s.Rows.data();
    view.RowCount = static_cast<int>(s.Rows.size());
    view.Pixels = s.Pixels.data();
    return view;
}

// Which pixels to ask for: every pixel, a sparse grid with the last column and row, or those of a method 1
// thumbnail fitted into a box of that size.
enum TPick { PickAll = -1, PickSparse = 0 };

void Choose(TJpegSamples& s, int pick) {
    s.Columns.clear();
    s.Rows.clear();
    if (pick > 0) {
        const TZpSize size = ThumbTargetSize(s.Width, s.Height, pick, pick);
        LowQualitySamplePositions(s.Width, s.Height, size.Width, size.Height, s.Columns, s.Rows);
        return;
    }
    const int stepX = pick == PickAll ? 1 : 7, stepY = pick == PickAll ? 1 : 5;
    for (int x = 0; x < s.Width; x += stepX)
        s.Columns.push_back(x);
    for (int y = 0; y < s.Height; y += stepY)
        s.Rows.push_back(y);
    if (s.Columns.back() != s.Width - 1)
        s.Columns.push_back(s.Width - 1);
    if (s.Rows.back() != s.Height - 1)
        s.Rows.push_back(s.Height - 1);
}

// Runs body once with the portable routines and once with the AVX2 ones (when the processor has them).
void ForEachRoutineSet(const std::function<void(const char*)>& body) {
    JpegAllowVectorInstructions(false);
    body("portable");
    JpegAllowVectorInstructions(true);
    if (JpegUsesVectorInstructions())
        body("AVX2");
}

// The sampled pixels against the full decoding, and for a thumbnail pick method 1 from the samples against
// method 1 on the whole image. Fails the running test with a message.
void CompareWithFull(const QByteArray& data, int pick, const char* routines) {
    int status = -1;
    const TJpegContextPtr full = DecodeFull(data, &status);
    QVERIFY2(status == JpegStatusComplete, routines);
    TJpegSamples samples;
    status = DecodeJpegSampled(
        data.constData(), static_cast<std::size_t>(data.size()),
        [pick](TJpegSamples& s) {
            Choose(s, pick);
            return true;
        },
        samples);
    QVERIFY2(status == JpegStatusComplete, routines);
    QCOMPARE(samples.Width, full->Width);
    QCOMPARE(samples.Height, full->Height);
    QCOMPARE(samples.Pixels.size(), samples.Columns.size() * samples.Rows.size() * 4);
    for (std::size_t ri = 0; ri < samples.Rows.size(); ++ri)
        for (std::size_t ci = 0; ci < samples.Columns.size(); ++ci) {
            const std::uint8_t* want =
                full->Pixels +
                (static_cast<std::size_t>(samples.Rows[ri]) * full->Pitch + samples.Columns[ci]) * 4;
            const std::uint8_t* got = samples.At(ci, ri);
            if (std::memcmp(want, got, 4) != 0)
                QFAIL(qPrintable(
                    QStringLiteral("%1: pixel (%2, %3) is %4 %5 %6 %7, the full decoding gives %8 %9 %10 %11")
                        .arg(routines)
                        .arg(samples.Columns[ci])
                        .arg(samples.Rows[ri])
                        .arg(got[0])
                        .arg(got[1])
                        .arg(got[2])
                        .arg(got[3])
                        .arg(want[0])
                        .arg(want[1])
                        .arg(want[2])
                        .arg(want[3])));
        }
    if (pick <= 0)
        return;
    const TZpSize size = ThumbTargetSize(full->Width, full->Height, pick, pick);
    TZpBitmap fromFull, fromSamples;
    StretchLowQualityFrom(ViewOf(*full), size.Width, size.Height, fromFull);
    StretchLowQualityFromSamples(SampledView(samples), size.Width, size.Height, fromSamples);
    QVERIFY2(fromSamples.Width == fromFull.Width && fromSamples.Height == fromFull.Height, routines);
    QVERIFY2(fromSamples.Pixels == fromFull.Pixels, routines);
}

QString PhotoFolder() {
    return QStringLiteral(ZEPHLO_TEST_DATA "/../../bench/photos");
}

// A photograph as a camera writes it: the size of a camera's picture, chroma sampling LumaH x LumaV, a
// restart interval in MCUs (0: none), and in front of the image the EXIF block with a JPEG thumbnail of its
// own (a second SOI, SOF and EOI the decoder must skip).
struct TPhotograph {
    const char* Name;
    int Width, Height;
    int LumaH, LumaV, Restart;
    bool Exif;
};

void PutLittleEndian(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The APP1 EXIF block: orientation 1 in the first directory, the thumbnail in the second.
QByteArray ExifBlock(const QByteArray& thumbnail) {
    QByteArray tiff("II\x2A\x00", 4);
    PutLittleEndian(tiff, 8, 4); // the first directory
    const auto entry = [&tiff](quint32 tag, quint32 type, quint32 value) {
        PutLittleEndian(tiff, tag, 2);
        PutLittleEndian(tiff, type, 2);
        PutLittleEndian(tiff, 1, 4);
        PutLittleEndian(tiff, value, 4);
    };
    const quint32 second = 8 + 2 + 12 + 4, thumbnailAt = second + 2 + 3 * 12 + 4;
    PutLittleEndian(tiff, 1, 2);
    entry(0x0112, 3, 1); // orientation: as stored
    PutLittleEndian(tiff, second, 4);
    PutLittleEndian(tiff, 3, 2);
    entry(0x0103, 3, 6); // compression: JPEG
    entry(0x0201, 4, thumbnailAt);
    entry(0x0202, 4, static_cast<quint32>(thumbnail.size()));
    PutLittleEndian(tiff, 0, 4); // no further directory
    return QByteArray("Exif\0\0", 6) + tiff + thumbnail;
}

// A scene rather than a pattern: a sky that shades off, a horizon, textured ground, a building with rows of
// windows (hard edges in both directions) and a little sensor noise.
QByteArray EncodePhotograph(const TPhotograph& p, int quality = 92) {
    const QByteArray exif =
        p.Exif ? ExifBlock(EncodePhotograph({"thumbnail", 160, 120, 2, 1, 0, false}, 80)) : QByteArray();
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(p.Width);
    info.image_height = static_cast<JDIMENSION>(p.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.comp_info[0].h_samp_factor = p.LumaH;
    info.comp_info[0].v_samp_factor = p.LumaV;
    info.restart_interval = static_cast<unsigned>(p.Restart);
    info.write_JFIF_header = p.Exif ? FALSE : TRUE;
    jpeg_start_compress(&info, TRUE);
    if (p.Exif)
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()),
                          static_cast<unsigned>(exif.size()));
    const double w = p.Width, h = p.Height;
    std::vector<unsigned char> row(static_cast<std::size_t>(p.Width) * 3);
    unsigned seed = 2024;
    for (int y = 0; y < p.Height; ++y) {
        for (int x = 0; x < p.Width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) % 13) - 6;
            const double horizon = h * (0.45 + 0.06 * std::sin(x / w * 9.0));
            double r, g, b;
            if (y < horizon) {
                const double t = y / horizon;
                r = 95 + 70 * t;
                g = 145 + 55 * t;
                b = 230 - 25 * t;
            } else {
                const double t =
                    std::sin(x * 0.09 + 3 * std::sin(y * 0.021)) * std::cos(y * 0.13 - x * 0.017);
                const double shade = 1.0 - 0.5 * (y - horizon) / (h - horizon);
                r = (80 + 45 * t) * shade + 30;
                g = (110 + 55 * t) * shade + 25;
                b = (45 + 25 * t) * shade + 20;
            }
            if (x > w * 0.58 && x < w * 0.78 && y > h * 0.25 && y < h * 0.8) {
                const bool window = (x / 23) % 3 != 0 && (y / 31) % 4 != 0;
                r = g = b = window ? 40 : 205;
            }
            const int rgb[3] = {static_cast<int>(r) + noise, static_cast<int>(g) + noise,
                                static_cast<int>(b) + noise};
            for (int c = 0; c < 3; ++c)
                row[static_cast<std::size_t>(x) * 3 + c] =
                    static_cast<unsigned char>(std::clamp(rgb[c], 0, 255));
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray result(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    jpeg_destroy_compress(&info);
    return result;
}

} // namespace

class TestJpegSampled : public QObject {
    Q_OBJECT

private slots:
    void samplesEqualFullDecoding_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("pick");
        // The fixtures: every sampling, grey, restart intervals, precision 12, odd and tiny sizes, an EXIF
        // thumbnail in front, optimized tables, extreme qualities, progressive and multi-scan files, RGB and
        // CMYK. Small enough to ask for every pixel.
        for (const char* f : {"s444.jpg",
                              "s422.jpg",
                              "s440.jpg",
                              "s420.jpg",
                              "grey.jpg",
                              "grey-factors2x2.jpg",
                              "grey-restart4.jpg",
                              "s420-restart4.jpg",
                              "s444-restart4.jpg",
                              "precision12.jpg",
                              "s420-17x9.jpg",
                              "s444-17x9.jpg",
                              "s420-1x1.jpg",
                              "exif-thumbnail.jpg",
                              "s420-optimized.jpg",
                              "s420-q10.jpg",
                              "s420-q100.jpg",
                              "s444-q100.jpg",
                              "magick-420.jpg",
                              "magick-444.jpg",
                              "progressive.jpg",
                              "progressive-17x9.jpg",
                              "progressive-restart3.jpg",
                              "multiscan-420.jpg",
                              "s411.jpg",
                              "s311.jpg",
                              "s411-17x9.jpg",
                              "cmyk.jpg",
                              "rgb.jpg",
                              "rgb-progressive.jpg"}) {
            const QByteArray data = Fixture(f);
            QTest::addRow("%s, every pixel", f) << data << int(PickAll);
            QTest::addRow("%s, thumbnail 60", f) << data << 60;
            QTest::addRow("%s, thumbnail 200 (enlarged)", f) << data << 200;
        }
        // Larger images, in every sampling, with and without restart intervals, wide and tall, sides that
        // are no multiple of the MCU.
        struct TGenerated {
            const char* Name;
            int Width, Height;
            bool Grey;
            int H, V, Restart;
        };
        for (const TGenerated& g : {TGenerated{"4:2:0 641x479", 641, 479, false, 2, 2, 0},
                                    TGenerated{"4:2:2 641x479", 641, 479, false, 2, 1, 0},
                                    TGenerated{"4:4:0 641x479", 641, 479, false, 1, 2, 0},
                                    TGenerated{"4:4:4 641x479", 641, 479, false, 1, 1, 0},
                                    TGenerated{"grey 641x479", 641, 479, true, 1, 1, 0},
                                    TGenerated{"4:2:0 restart every 7 MCUs", 641, 479, false, 2, 2, 7},
                                    TGenerated{"4:4:4 restart every 300 MCUs", 641, 479, false, 1, 1, 300},
                                    TGenerated{"grey restart every MCU", 320, 240, true, 1, 1, 1},
                                    TGenerated{"4:2:0 tall 233x901", 233, 901, false, 2, 2, 0}}) {
            const QByteArray data = Encode(g.Width, g.Height, g.Grey, g.H, g.V, g.Restart);
            QVERIFY2(data.size() > 2 * 16384,
                     qPrintable(QString::number(data.size()))); // several input windows
            QTest::addRow("%s, sparse", g.Name) << data << int(PickSparse);
            QTest::addRow("%s, thumbnail 200", g.Name) << data << 200;
            QTest::addRow("%s, thumbnail 50", g.Name) << data << 50;
        }
        QTest::addRow("4:2:0 1200x900 quality 100, every pixel")
            << Encode(1200, 900, false, 2, 2, 0, 100) << int(PickAll);
    }
    void samplesEqualFullDecoding() {
        QFETCH(QByteArray, data);
        QFETCH(int, pick);
        ForEachRoutineSet([&](const char* routines) { CompareWithFull(data, pick, routines); });
    }

    // Photographs as cameras write them, and the benchmark photographs (14.7 megapixels, every sampling) when
    // bench/jpeg/get-photos.sh has fetched them: the 200 x 200 thumbnails from the samples are method 1's on
    // the whole image.
    void photographs_data() {
        QTest::addColumn<QByteArray>("data");
        for (const TPhotograph& p :
             {TPhotograph{"4:2:2 4000x3000, restart every MCU row", 4000, 3000, 2, 1, 250, true},
              TPhotograph{"4:2:0 3264x2448", 3264, 2448, 2, 2, 0, true},
              TPhotograph{"4:4:4 2592x1944, restart every 100 MCUs", 2592, 1944, 1, 1, 100, true},
              TPhotograph{"4:2:0 1999x2999, cut out and saved again", 1999, 2999, 2, 2, 0, false}}) {
            const QByteArray data = EncodePhotograph(p);
            QVERIFY2(data.size() > 1000000, qPrintable(QString::number(data.size())));
            QTest::newRow(p.Name) << data;
        }
        const QDir folder(PhotoFolder());
        for (const QString& name : folder.entryList(QStringList{"*.jpg"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << ReadAll(folder.filePath(name));
    }
    void photographs() {
        QFETCH(QByteArray, data);
        ForEachRoutineSet([&](const char* routines) { CompareWithFull(data, 200, routines); });
    }

    // A thumbnail is stored as the JPEG holds it and turned when drawn, so equal thumbnails turn into equal
    // pictures whatever the file's orientation; shown here on one image for the three turns.
    void turnedThumbnailsAgree() {
        const QByteArray data = Encode(641, 479, false, 2, 2, 0);
        const TJpegContextPtr full = DecodeFull(data);
        QVERIFY(full);
        TJpegSamples samples;
        QCOMPARE(DecodeJpegSampled(
                     data.constData(), static_cast<std::size_t>(data.size()),
                     [](TJpegSamples& s) {
                         Choose(s, 200);
                         return true;
                     },
                     samples),
                 int(JpegStatusComplete));
        for (TRotateAngle angle :
             {TRotateAngle::rotAngle90, TRotateAngle::rotAngle180, TRotateAngle::rotAngle270}) {
            TZpBitmap a, b;
            StretchLowQualityFrom(ViewOf(*full), 200, 149, a);
            StretchLowQualityFromSamples(SampledView(samples), 200, 149, b);
            RotateBitmap(a, angle);
            RotateBitmap(b, angle);
            QVERIFY(a.Pixels == b.Pixels);
        }
    }

    // The sampled decoding accepts and refuses exactly what the full decoding does.
    void sameVerdictAsFull_data() {
        QTest::addColumn<QByteArray>("data");
        const QByteArray big = Encode(641, 479, false, 2, 2, 0);
        const QByteArray restart = Encode(641, 479, false, 2, 2, 5);
        QTest::newRow("complete") << big;
        QTest::newRow("progressive") << Fixture("progressive.jpg");
        const QByteArray progressive = Fixture("progressive.jpg");
        QTest::newRow("progressive, cut") << progressive.left(progressive.size() * 2 / 3);
        QTest::newRow("arithmetic") << Fixture("arithmetic.jpg");
        QTest::newRow("CMYK") << Fixture("cmyk.jpg");
        QTest::newRow("4:1:1") << Fixture("s411.jpg");
        // Cut inside the scan at several places, before and after the input window was moved on.
        for (const double part : {0.01, 0.3, 0.999})
            QTest::addRow("cut at %.3f", part) << big.left(static_cast<qsizetype>(big.size() * part));
        QTest::newRow("cut, EOI appended") << big.left(big.size() / 2) + QByteArray("\xFF\xD9", 2);
        QTest::newRow("cut after a restart marker, EOI appended")
            << restart.left(restart.indexOf(QByteArray("\xFF\xD3", 2)) + 2) + QByteArray("\xFF\xD9", 2);
        QTest::newRow("EOI missing") << big.chopped(2);
        QTest::newRow("comment after the scan")
            << big.chopped(2) + QByteArray("\xFF\xFE\x00\x03x\xFF\xD9", 7);
        QByteArray damaged = big;
        for (qsizetype i = big.size() / 3; i < big.size() / 3 + 64; ++i)
            damaged[i] = char(0xFF ^ damaged[i]);
        QTest::newRow("damaged scan") << damaged;
    }
    void sameVerdictAsFull() {
        QFETCH(QByteArray, data);
        ForEachRoutineSet([&](const char* routines) {
            int full = -1;
            DecodeFull(data, &full);
            TJpegSamples samples;
            const int sampled = DecodeJpegSampled(
                data.constData(), static_cast<std::size_t>(data.size()),
                [](TJpegSamples& s) {
                    Choose(s, 200);
                    return true;
                },
                samples);
            QVERIFY2(
                sampled == full,
                qPrintable(QStringLiteral("%1: sampled %2, full %3").arg(routines).arg(sampled).arg(full)));
            if (sampled != JpegStatusComplete)
                QVERIFY(samples.Columns.empty() && samples.Rows.empty() && samples.Pixels.empty());
        });
    }

    // The caller's choice: refused lists stop the decoding with status 5; no lists decode nothing.
    void choices_data() {
        QTest::addColumn<std::vector<int>>("columns");
        QTest::addColumn<std::vector<int>>("rows");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << std::vector<int>{} << std::vector<int>{} << int(JpegStatusComplete);
        QTest::newRow("first and last")
            << std::vector<int>{0, 99} << std::vector<int>{0, 74} << int(JpegStatusComplete);
        QTest::newRow("descending") << std::vector<int>{5, 3} << std::vector<int>{0}
                                    << int(JpegStatusUnsupported);
        QTest::newRow("repeated") << std::vector<int>{3, 3} << std::vector<int>{0}
                                  << int(JpegStatusUnsupported);
        QTest::newRow("past the right side")
            << std::vector<int>{100} << std::vector<int>{0} << int(JpegStatusUnsupported);
        QTest::newRow("negative row")
            << std::vector<int>{0} << std::vector<int>{-1} << int(JpegStatusUnsupported);
        QTest::newRow("past the bottom")
            << std::vector<int>{0} << std::vector<int>{75} << int(JpegStatusUnsupported);
    }
    void choices() {
        QFETCH(std::vector<int>, columns);
        QFETCH(std::vector<int>, rows);
        QFETCH(int, status);
        const QByteArray data = Fixture("s420.jpg"); // 100 x 75
        TJpegSamples samples;
        const int got = DecodeJpegSampled(
            data.constData(), static_cast<std::size_t>(data.size()),
            [&](TJpegSamples& s) {
                s.Columns = columns;
                s.Rows = rows;
                return true;
            },
            samples);
        QCOMPARE(got, status);
        QCOMPARE(samples.Pixels.size(), status == JpegStatusComplete ? columns.size() * rows.size() * 4 : 0);

        // A chooser that declines, or throws, stops the decoding too.
        QCOMPARE(DecodeJpegSampled(
                     data.constData(), static_cast<std::size_t>(data.size()),
                     [](TJpegSamples&) { return false; }, samples),
                 int(JpegStatusUnsupported));
        QCOMPARE(DecodeJpegSampled(
                     data.constData(), static_cast<std::size_t>(data.size()),
                     [](TJpegSamples&) -> bool { throw std::runtime_error("no"); }, samples),
                 int(JpegStatusUnsupported));
    }
};

QTEST_GUILESS_MAIN(TestJpegSampled)
#include "tst_jpegsampled.moc"
