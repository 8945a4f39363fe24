// Our own keyword reader beside the two anchors of the same run: ExifTool printing the tags the program
// reads (its read command line, JSON, 2 processes) and exiv2 printing IPTC, XMP and EXIF (-PIXkv, 2
// processes), over N camera-like photos (default 10,000): 640 x 480 pixels with an EXIF block of 40 and
// more tags and a 160 x 120 EXIF thumbnail, IPTC and XMP keywords. Ours reads on 2 threads.
//
// Goals, per processor second: at least 30 times ExifTool's speed and 2 times exiv2's. The photos are
// made once from one template (ExifTool writes the template; the copies differ in their keywords) and
// kept under ~/.cache/zephlo-bench/ownread/N.
//
// Usage: bench_ownread [N]
#include "BenchCost.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ReadKeywords.h"
#include "metaread/OwnKeywordRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kWorkers = 2;

// Starts the program and blocks with no time limit until it ends. It counts as success only when
// the process exited normally and returned code 0.
bool Run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Fills the image with a diagonal gradient and draws 40 white ellipse outlines, so the JPEG has
// real detail to compress. Positions spread by multiplying by 53 and 97 modulo the size; for i =
// 10 at 640 x 480 the centre is (530, 10) and the radii are 22 and 18.
QImage Picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(30, 90, 160));
    g.setColorAt(1, QColor(220, 180, 90));
    painter.fillRect(image.rect(), g);
    painter.setPen(Qt::white);
    for (int i = 0; i < 40; ++i)
        painter.drawEllipse(QPoint((i * 53) % width, (i * 97) % height), 12 + i % 30, 8 + i % 20);
    return image;
}

// The template: a camera's EXIF (orientation, dates, exposure, lens, GPS: over 40 tags), a thumbnail,
// IPTC and XMP keywords of fixed length whose digits the copies change.
QString MakeTemplate(const QString& exifTool, const QString& folder) {
    // Neither name matches photo*.jpg, so these files left in the folder never count toward the
    // check in Photos.
    const QString path = folder + QStringLiteral("/template.jpg");
    const QString thumb = folder + QStringLiteral("/thumb.jpg");
    // Qt writes only the pixels. ExifTool then adds every tag in place through
    // -overwrite_original, embedding thumb.jpg as the EXIF thumbnail through the <= redirection.
    if (!Picture(640, 480).save(path, "JPEG", 88) || !Picture(160, 120).save(thumb, "JPEG", 80))
        return {};
    QStringList a{"-q",
                  "-overwrite_original",
                  "-ThumbnailImage<=" + thumb,
                  "-IFD0:Orientation#=6",
                  "-Make=Camera Maker",
                  "-Model=Model X100",
                  "-Software=Firmware 1.02",
                  "-Artist=A. Photographer",
                  "-Copyright=(c) A. Photographer",
                  "-XResolution=300",
                  "-YResolution=300",
                  "-ResolutionUnit=inches",
                  "-ModifyDate=2024:06:01 10:11:12",
                  "-YCbCrPositioning=co-sited",
                  "-ExifIFD:DateTimeOriginal=2024:06:01 10:11:12",
                  "-ExifIFD:CreateDate=2024:06:01 10:11:12",
                  "-ExposureTime=1/250",
                  "-FNumber=5.6",
                  "-ExposureProgram=Program AE",
                  "-ISO=200",
                  "-SensitivityType=Recommended Exposure Index",
                  "-ExifVersion=0232",
                  "-OffsetTime=+02:00",
                  "-ShutterSpeedValue=1/250",
                  "-ApertureValue=5.6",
                  "-ExposureCompensation=0",
                  "-MaxApertureValue=3.5",
                  "-MeteringMode=Multi-segment",
                  "-Flash=No Flash",
                  "-FocalLength=35",
                  "-SubSecTimeOriginal=42",
                  "-SubSecTimeDigitized=42",
                  "-ColorSpace=sRGB",
                  "-ExifImageWidth=640",
                  "-ExifImageHeight=480",
                  "-FocalPlaneXResolution=5000",
                  "-FocalPlaneYResolution=5000",
                  "-FocalPlaneResolutionUnit=cm",
                  "-CustomRendered=Normal",
                  "-ExposureMode=Auto",
                  "-WhiteBalance=Auto",
                  "-FocalLengthIn35mmFormat=52",
                  "-SceneCaptureType=Standard",
                  "-Contrast=Normal",
                  "-Saturation=Normal",
                  "-Sharpness=Normal",
                  "-BodySerialNumber=123456",
                  "-LensModel=Lens 18-55mm",
                  "-LensSerialNumber=98765",
                  "-GPSLatitude=48.8566",
                  "-GPSLatitudeRef=N",
                  "-GPSLongitude=2.3522",
                  "-GPSLongitudeRef=E",
                  "-GPSAltitude=35",
                  "-IPTC:CodedCharacterSet=UTF8",
                  "-IPTC:City=Paris",
                  "-IPTC:By-line=A. Photographer"};
    // Six keywords, kw0-000000 to kw5-000000, each written both as an IPTC keyword and as an XMP
    // subject. The six zeros are what Photos overwrites. Because the length is fixed, a copy keeps
    // the template's byte layout.
    for (int k = 0; k < 6; ++k) {
        const QString keyword = QStringLiteral("kw%1-000000").arg(k);
        a << "-IPTC:Keywords=" + keyword << "-XMP-dc:Subject=" + keyword;
    }
    a << "-XMP-lr:HierarchicalSubject=Places|Europe|Paris"
      << "-Photoshop:IPTCDigest=new" << path;
    // An empty string is the failure signal; Photos checks for it before opening the file.
    return Run(exifTool, a) ? path : QString();
}

// The photos, made when the folder does not hold them all yet.
QStringList Photos(const QString& exifTool, int n) {
    // Each N gets its own folder, so runs with different counts never reuse each other's photos.
    const QString folder = QDir::homePath() + QStringLiteral("/.cache/zephlo-bench/ownread/%1").arg(n);
    QDir dir(folder);
    QStringList paths;
    for (int i = 0; i < n; ++i)
        paths << folder + QStringLiteral("/photo%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
    // The folder is reused only when it holds exactly n photos. Any other count rebuilds the
    // template and rewrites every copy.
    if (dir.entryList({QStringLiteral("photo*.jpg")}, QDir::Files).size() == n)
        return paths;
    dir.mkpath(QStringLiteral("."));
    const QString templatePath = MakeTemplate(exifTool, folder);
    QFile t(templatePath);
    if (templatePath.isEmpty() || !t.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = t.readAll();
    for (int i = 0; i < n; ++i) {
        QByteArray copy = bytes;
        // For example, i = 42 gives "000042", which has the same six-byte length as the
        // placeholder.
        const QByteArray digits = QByteArray::number(i).rightJustified(6, '0');
        // Replaces the digits after each "-000000", in both the IPTC and XMP copies, keeping the
        // hyphen. It then steps 7 bytes past the match. Equal lengths leave the file size and all
        // offsets unchanged; photo 0 stays byte-identical to the template.
        for (qsizetype at = 0; (at = copy.indexOf("-000000", at)) >= 0; at += 7)
            copy.replace(at + 1, 6, digits);
        QFile f(paths[i]);
        // Any open or short write abandons the whole set. main sees fewer than n paths and reports
        // failure.
        if (!f.open(QIODevice::WriteOnly) || f.write(copy) != copy.size())
            return {};
    }
    return paths;
}

// Runs each command line as a process of its own, all at once.
void RunAll(const std::vector<QStringList>& lines) {
    // One thread per command line, so all processes run concurrently, each thread blocking on its
    // own process. Every thread is joined before return, so the captured line still exists while
    // it runs.
    std::vector<std::thread> threads;
    for (const QStringList& line : lines)
        threads.emplace_back([&line] {
            QProcess p;
            // With standard input on the null device, a tool that reads input gets end of file at
            // once.
            p.setStandardInputFile(QProcess::nullDevice());
            p.start(line.first(), line.mid(1));
            p.waitForFinished(-1);
            // QProcess buffers the output while waiting; these calls read it and throw it away.
            p.readAllStandardOutput();
            p.readAllStandardError();
        });
    for (std::thread& t : threads)
        t.join();
}

void Line(const char* what, const TCost& c, int n) {
    std::printf("%-32s wall %8.3f s  processor %8.3f s  (%.4f ms processor per photo)\n", what, c.Wall, c.Cpu,
                c.Cpu * 1000.0 / n);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // A non-numeric or non-positive argument parses to 0 or less and is raised to 1.
    const int n = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    const QString exifTool = FindExifTool();
    const QString exiv2 = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
    // Both tools are required: ExifTool is one anchor and also builds the photos, and exiv2 is the
    // other anchor.
    if (exifTool.isEmpty() || exiv2.isEmpty()) {
        std::fprintf(stderr, "needs exiftool and exiv2\n");
        return 1;
    }
    const QStringList photos = Photos(exifTool, n);
    if (photos.size() != n) {
        std::fprintf(stderr, "could not make the photos\n");
        return 1;
    }

    // Ours: 2 threads taking files in turn; best of 3 rounds.
    TCost ours;
    // Reset each round, so the count printed at the end comes from the last round only.
    std::atomic<int> vouched{0};
    for (int round = 0; round < 3; ++round) {
        vouched = 0;
        // All three rounds go through Measure with the same TCost, ours.
        Measure(ours, [&] {
            std::atomic<int> next{0};
            std::vector<std::thread> workers;
            for (int w = 0; w < kWorkers; ++w)
                workers.emplace_back([&] {
                    // fetch_add hands each index to exactly one worker per round. A worker stops
                    // once its index reaches n, so the files are shared by speed rather than split
                    // in fixed halves.
                    for (int i; (i = next.fetch_add(1)) < n;)
                        if (ReadOwnKeywords(photos[i]).Verdict == TOwnReadVerdict::Vouched)
                            ++vouched;
                });
            for (std::thread& t : workers)
                t.join();
        });
    }

    // The anchors: each its two processes over half the files, one round (they take far longer).
    QTemporaryDir scratch;
    std::vector<QStringList> exifToolLines, exiv2Lines;
    for (int w = 0; w < kWorkers; ++w) {
        QStringList half;
        // Interleaved halves: worker 0 takes the even indices and worker 1 the odd ones. With n =
        // 5 that is 0, 2, 4 and 1, 3.
        for (int i = w; i < n; i += kWorkers)
            half << photos[i];
        const QString argumentFile = scratch.filePath(QStringLiteral("args%1").arg(w));
        QFile f(argumentFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // ExifTool's half is written as one path per line, newline-terminated, and handed to
        // ReadCommandLine. exiv2 gets the same paths directly on its command line.
        f.write(half.join(QLatin1Char('\n')).toUtf8() + '\n');
        f.close();
        exifToolLines.push_back(ReadCommandLine(argumentFile, exifTool));
        exiv2Lines.push_back(QStringList{exiv2, QStringLiteral("-q"), QStringLiteral("-PIXkv")} + half);
    }
    TCost exifToolCost, exiv2Cost;
    // Each anchor is measured in a single round, with its two processes running at once.
    Measure(exifToolCost, [&] { RunAll(exifToolLines); });
    Measure(exiv2Cost, [&] { RunAll(exiv2Lines); });

    std::printf("%d camera-like photos (640 x 480, EXIF of 40+ tags, 160 x 120 thumbnail, IPTC and XMP)\n",
                n);
    Line("own reader (2 threads)", ours, n);
    Line("exiftool -j (2 processes)", exifToolCost, n);
    Line("exiv2 -PIXkv (2 processes)", exiv2Cost, n);
    // A ratio above 1 means ours used less processor time. For example, 60 s against 1.5 s gives
    // 40.0, which meets the 30x goal.
    const double vsExifTool = exifToolCost.Cpu / ours.Cpu, vsExiv2 = exiv2Cost.Cpu / ours.Cpu;
    std::printf("per processor second: %.1f x ExifTool (goal >= 30: %s), %.1f x exiv2 (goal >= 2: %s)\n",
                vsExifTool, vsExifTool >= 30 ? "met" : "MISSED", vsExiv2, vsExiv2 >= 2 ? "met" : "MISSED");
    std::printf("wall: %.1f x ExifTool, %.1f x exiv2\n", exifToolCost.Wall / ours.Wall,
                exiv2Cost.Wall / ours.Wall);
    // Declined is n minus the vouched count from the last round of our reader.
    std::printf("own reader: %d vouched, %d declined (to ExifTool)\n", vouched.load(), n - vouched.load());
    return 0;
}
