// Making the 200 x 200 thumbnails of a folder of photographs on two threads, beside vipsthumbnail over the
// same files with two threads, in the same run; the headline is method 3 ("Speed low, Quality high"), with
// methods 1 and 2 beside it. The sharpness of each method is its mean SSIM against a Lanczos-3 reference of
// the same size made from libjpeg-turbo's full-size decoding. Then opening a folder of 10,000 files whose
// thumbnails are all cached.
//
// Usage: bench_thumbnails [--quick] [PHOTO_FOLDER]   (default: bench/photos/thumbs of the source tree, filled
// by bench/jpeg/get-photos.sh: the plasma wallpapers as shipped and a jpegtran -progressive copy of each).
// The folder's JPEG files are copied as often as needed to make at least 100 files. Needs vipsthumbnail
// (Debian libvips-tools, which get-photos.sh installs) for the anchor. --quick leaves out the cached folder.
#include "catalogue/FileInfo.h"
#include "catalogue/FileSet.h"
#include "imaging/ZpBitmap.h"
#include "imaging/ZpBmpFile.h"
#include "imaging/ZpStretch.h"
#include "thumbs/CreateThumbsThread.h"
#include "thumbs/ThumbLoadContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

double Since(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// Two threads for both sides, whatever the machine has.
constexpr int kThreads = 2;
int Workers() {
    return kThreads;
}

// The thumbnail phase of a load: one worker per processor, records dealt round-robin, run to the end.
// Returns the seconds from the listing of the size folder to the last worker's end.
double RunThumbnailPhase(const QStringList& paths, const QString& folderThumbs, int method, bool force,
                         int* made = nullptr, QStringList* bitmaps = nullptr) {
    std::vector<std::unique_ptr<TFileInfo>> records;
    std::vector<TFileInfo*> raw;
    for (const QString& p : paths) {
        records.push_back(std::make_unique<TFileInfo>(p));
        raw.push_back(records.back().get());
    }
    const auto start = TClock::now();
    const auto context = TThumbLoadContext::Make(folderThumbs, 200, 200, method);
    TCreateThumbsArr threads;
    for (auto& share : DealRoundRobin(raw, Workers())) {
        threads.push_back(std::make_unique<TCreateThumbsThread>());
        threads.back()->FileInfoList = std::move(share);
        threads.back()->ForceRecreateThumbs = force;
        threads.back()->Context = context;
    }
    for (auto& t : threads)
        t->Start();
    for (auto& t : threads)
        t->WaitFor();
    const double seconds = Since(start);
    if (made != nullptr) {
        *made = 0;
        for (TFileInfo* FI : raw)
            *made += QFile::exists(FI->BmpThumbFullName) ? 1 : 0;
    }
    if (bitmaps != nullptr) {
        bitmaps->clear();
        for (TFileInfo* FI : raw)
            *bitmaps << FI->BmpThumbFullName;
    }
    return seconds;
}

// vipsthumbnail over the files: `processes` processes each given every processes-th file, each with
// `threads` vips threads. Returns the wall-clock seconds, or a negative value when it could not run.
double RunVips(const QStringList& paths, const QString& outFolder, int processes, int threads) {
    QDir().mkpath(outFolder);
    std::vector<std::unique_ptr<QProcess>> runs;
    const auto start = TClock::now();
    for (int p = 0; p < processes; ++p) {
        QStringList args{"-s", "200x200", "-o", outFolder + "/%s.jpg"};
        for (int i = p; i < paths.size(); i += processes)
            args << paths[i];
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIPS_CONCURRENCY", QString::number(threads));
        process->setProcessEnvironment(env);
        process->setStandardErrorFile(QProcess::nullDevice()); // warnings about EXIF units
        process->start("vipsthumbnail", args);
        runs.push_back(std::move(process));
    }
    for (auto& process : runs)
        if (!process->waitForFinished(-1) || process->exitStatus() != QProcess::NormalExit ||
            process->exitCode() != 0)
            return -1;
    return Since(start);
}

// An image of 8-bit RGB samples, row by row.
struct TRgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<double> Samples; // Width x Height x 3
    double At(int x, int y, int c) const {
        return Samples[(static_cast<std::size_t>(y) * Width + x) * 3 + c];
    }
};

// libjpeg-turbo's full-size decoding (its default, fancy upsampling), as the reference's source.
bool DecodeWithTurbo(const QString& path, TRgbImage& image) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image.Width = static_cast<int>(info.output_width);
    image.Height = static_cast<int>(info.output_height);
    image.Samples.resize(static_cast<std::size_t>(image.Width) * image.Height * 3);
    std::vector<unsigned char> row(static_cast<std::size_t>(image.Width) * 3);
    while (info.output_scanline < info.output_height) {
        const std::size_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (std::size_t i = 0; i < row.size(); ++i)
            image.Samples[y * row.size() + i] = row[i];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

double Lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-12)
        return 1;
    if (x >= 3)
        return 0;
    const double px = M_PI * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// One direction of a Lanczos-3 resampling whose support widens with the reduction (the textbook
// antialiasing filter), pixel centres mapped onto pixel centres; double precision throughout.
TRgbImage ResampleAxis(const TRgbImage& in, int newSize, bool horizontal) {
    const int oldSize = horizontal ? in.Width : in.Height;
    const double scale = static_cast<double>(oldSize) / newSize;
    const double support = 3 * std::max(scale, 1.0), stretch = std::max(scale, 1.0);
    TRgbImage out;
    out.Width = horizontal ? newSize : in.Width;
    out.Height = horizontal ? in.Height : newSize;
    out.Samples.assign(static_cast<std::size_t>(out.Width) * out.Height * 3, 0);
    const int lines = horizontal ? in.Height : in.Width;
    for (int o = 0; o < newSize; ++o) {
        const double centre = (o + 0.5) * scale;
        const int first = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int last = std::min(oldSize - 1, static_cast<int>(std::ceil(centre + support)));
        std::vector<double> weights;
        double total = 0;
        for (int i = first; i <= last; ++i) {
            weights.push_back(Lanczos3((i + 0.5 - centre) / stretch));
            total += weights.back();
        }
        for (double& w : weights)
            w /= total;
        for (int l = 0; l < lines; ++l)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int i = first; i <= last; ++i)
                    sum += weights[static_cast<std::size_t>(i - first)] *
                           (horizontal ? in.At(i, l, c) : in.At(l, i, c));
                const int x = horizontal ? o : l, y = horizontal ? l : o;
                out.Samples[(static_cast<std::size_t>(y) * out.Width + x) * 3 + c] =
                    std::clamp(std::round(sum), 0.0, 255.0);
            }
    }
    return out;
}

// Mean SSIM over the three channels: 8 x 8 windows with a step of 4 (so a 200 x 113 thumbnail has about
// 1,300 windows), the usual constants for 8-bit samples.
double Ssim(const TRgbImage& a, const TRgbImage& b) {
    constexpr double C1 = (0.01 * 255) * (0.01 * 255), C2 = (0.03 * 255) * (0.03 * 255);
    constexpr int N = 8, Step = 4;
    double sum = 0;
    int count = 0;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y + N <= a.Height; y += Step)
            for (int x = 0; x + N <= a.Width; x += Step) {
                double ma = 0, mb = 0;
                for (int j = 0; j < N; ++j)
                    for (int i = 0; i < N; ++i) {
                        ma += a.At(x + i, y + j, c);
                        mb += b.At(x + i, y + j, c);
                    }
                ma /= N * N;
                mb /= N * N;
                double va = 0, vb = 0, cov = 0;
                for (int j = 0; j < N; ++j)
                    for (int i = 0; i < N; ++i) {
                        const double da = a.At(x + i, y + j, c) - ma, db = b.At(x + i, y + j, c) - mb;
                        va += da * da;
                        vb += db * db;
                        cov += da * db;
                    }
                va /= N * N - 1;
                vb /= N * N - 1;
                cov /= N * N - 1;
                sum += ((2 * ma * mb + C1) * (2 * cov + C2)) / ((ma * ma + mb * mb + C1) * (va + vb + C2));
                ++count;
            }
    return count > 0 ? sum / count : 0;
}

// A thumbnail file as an RGB image; empty when it cannot be read.
TRgbImage LoadThumbnail(const QString& path) {
    TRgbImage image;
    TZpBitmap b;
    if (!LoadBmpFile(QFile::encodeName(path).toStdString(), b))
        return image;
    image.Width = b.Width;
    image.Height = b.Height;
    const int step = b.BitsPerPixel / 8;
    image.Samples.resize(static_cast<std::size_t>(b.Width) * b.Height * 3);
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x)
            for (int c = 0; c < 3; ++c) // blue, green, red in the file
                image.Samples[(static_cast<std::size_t>(y) * b.Width + x) * 3 + c] =
                    b.Row(y)[x * step + 2 - c];
    return image;
}

// The mean and the worst SSIM of the thumbnails of the distinct photographs against their references.
struct TSharpness {
    double Mean = 0;
    double Worst = 1;
};
TSharpness Sharpness(const std::vector<TRgbImage>& references, const QStringList& bitmaps) {
    TSharpness result;
    for (std::size_t i = 0; i < references.size(); ++i) {
        const TRgbImage thumb = LoadThumbnail(bitmaps[static_cast<int>(i)]);
        const double s = thumb.Width == references[i].Width && thumb.Height == references[i].Height
                             ? Ssim(thumb, references[i])
                             : 0;
        result.Mean += s / static_cast<double>(references.size());
        result.Worst = std::min(result.Worst, s);
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool quick = args.removeAll(QStringLiteral("--quick")) > 0;
    const QString source =
        !args.isEmpty() ? args.first() : QStringLiteral(ZEPHLO_SOURCE_DIR "/bench/photos/thumbs");
    const QStringList photos = QDir(source).entryList(QStringList{"*.jpg", "*.JPG"}, QDir::Files, QDir::Name);
    if (photos.isEmpty()) {
        std::fprintf(stderr, "No photographs in %s: run bench/jpeg/get-photos.sh first.\n",
                     qPrintable(source));
        return 1;
    }
    QTemporaryDir work;
    const QString folder = work.path() + "/photos/";
    QDir().mkpath(folder);
    QStringList paths;
    for (int copy = 0; paths.size() < 100; ++copy)
        for (const QString& name : photos) {
            const QString target = folder + QString("%1-%2").arg(copy, 3, 10, QChar('0')).arg(name);
            if (!QFile::copy(source + "/" + name, target))
                return 1;
            paths << target;
        }
    const int P = Workers();
    std::printf("%lld photographs (%lld distinct from %s), %d threads each side\n",
                static_cast<long long>(paths.size()), static_cast<long long>(photos.size()),
                qPrintable(source), P);

    // Warm the page cache so that neither side pays for the first read.
    for (const QString& p : paths) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            f.readAll();
    }

    // The references: the first copy of every distinct photograph, decoded by libjpeg-turbo and brought to
    // the thumbnail's size by Lanczos-3.
    std::vector<TRgbImage> references;
    for (int i = 0; i < photos.size(); ++i) {
        TRgbImage full;
        if (!DecodeWithTurbo(paths[i], full)) {
            std::fprintf(stderr, "libjpeg-turbo cannot decode %s\n", qPrintable(paths[i]));
            return 1;
        }
        const TZpSize size = ThumbTargetSize(full.Width, full.Height, 200, 200);
        references.push_back(ResampleAxis(ResampleAxis(full, size.Width, true), size.Height, false));
    }

    // vips both ways: a process per thread, and one process with a pool of two threads; the faster is the
    // anchor.
    const double vipsProcesses = RunVips(paths, work.path() + "/vips1", P, 1);
    const double vipsPool = RunVips(paths, work.path() + "/vips2", 1, P);
    if (vipsProcesses < 0 || vipsPool < 0) {
        std::fprintf(stderr, "vipsthumbnail failed or is missing (Debian package libvips-tools)\n");
        return 1;
    }
    const double vips = std::min(vipsProcesses, vipsPool);
    const double vipsPerSecond = paths.size() / vips;
    std::printf(
        "vipsthumbnail -s 200x200:  %6.2f s  %6.1f thumbnails/s  (%d processes: %.2f s, 1 process x %d "
        "threads: %.2f s)\n",
        vips, vipsPerSecond, P, vipsProcesses, P, vipsPool);

    double ratio3 = 0, mean3 = 0;
    for (int method : {3, 1, 2}) {
        int made = 0;
        QStringList bitmaps;
        const double s = RunThumbnailPhase(paths, work.path() + QString("/cache%1/T200_200/").arg(method),
                                           method, false, &made, &bitmaps);
        const double perSecond = paths.size() / s;
        const TSharpness sharp = Sharpness(references, bitmaps);
        std::printf("method %d (ours, %d threads): %6.2f s  %6.1f thumbnails/s  ratio ours / vips %.2f  "
                    "SSIM mean %.4f worst %.4f  (%d of %lld made)\n",
                    method, P, s, perSecond, perSecond / vipsPerSecond, sharp.Mean, sharp.Worst, made,
                    static_cast<long long>(paths.size()));
        if (method == 3) {
            ratio3 = perSecond / vipsPerSecond;
            mean3 = sharp.Mean;
        }
    }
    std::printf("method 3: ratio ours / vips %.2f (goal 2, at least 1.5), mean SSIM %.4f (at least 0.99)\n",
                ratio3, mean3);
    if (quick)
        return 0;

    // A folder of 10,000 files whose thumbnails are all cached: the thumbnail phase only reads the size
    // folder once, then one small index file and one file status per record.
    const QString small = work.path() + "/small/";
    QDir().mkpath(small);
    QStringList smallPaths;
    const QString tiny = QStringLiteral(ZEPHLO_SOURCE_DIR "/tests/data/jpeg/s420.jpg");
    for (int i = 0; i < 10000; ++i) {
        smallPaths << small + QString("IMG_%1.jpg").arg(i, 5, 10, QChar('0'));
        if (!QFile::copy(tiny, smallPaths.last()))
            return 1;
    }
    const QString cache = work.path() + "/cache-small/T200_200/";
    const double fill = RunThumbnailPhase(smallPaths, cache, 1, false);
    const double cached = RunThumbnailPhase(smallPaths, cache, 1, false);
    // Anchor: the bare reads the lookup cannot avoid, one index file each, on one thread.
    const auto start = TClock::now();
    const QStringList indexFiles = QDir(cache).entryList(QStringList{"*.0000"}, QDir::Files);
    for (const QString& name : indexFiles) {
        QFile f(cache + name);
        if (f.open(QIODevice::ReadOnly))
            f.readAll();
    }
    const double bare = Since(start);
    std::printf("10,000 cached files: thumbnail phase %.3f s (goal at most 1 s; making them took %.2f s); "
                "reading the 10,000 index files alone on one thread %.3f s, ratio %.2f\n",
                cached, fill, bare, cached / bare);
    return 0;
}
