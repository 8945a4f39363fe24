// The first open of a folder of large photographs, through the real window with empty keyword and
// thumbnail caches: when the grid is listed, when its first screenful is painted with thumbnails, when
// every photo's keywords are shown and when every thumbnail is made. Meanwhile a 10 ms timer tells the
// longest the event loop did not answer, and once the keywords are shown (the thumbnails still being
// made) a keyword is added to every photo, as the user would: when it has landed in the files is told too.
// Beside it, in the same run: one plain ExifTool read of the same keyword tags over the folder and
// vipsthumbnail over the folder, each split over 2 processes that run side by side.
// Goals: keywords shown within 1.3 times the plain read and not after the thumbnails; the event loop never
// late by more than 50 ms; the keyword given during the load written before the thumbnails are done.
//
// Without a folder, it opens 300 photographs of 6000 x 4000 with IPTC and XMP keywords, made once from
// bench/photos/thumbs (bench/jpeg/get-photos.sh) and kept in $XDG_CACHE_HOME/zephlo-bench/.
//
// Usage: bench_firstopen [FOLDER] [--photos N]
#include "BenchWait.h"
#include "catalogue/FileSet.h"
#include "exiftool/ExifToolPath.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"
#include "ui/WidgetUserInterface.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QString CacheHome() {
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    return xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : xdg;
}

bool Run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool WriteLines(const QString& path, const QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    for (const QString& line : lines)
        out << line << '\n';
    return true;
}

// The photographs: every wallpaper of bench/photos/thumbs scaled up and cut to 6000 x 4000 once, then
// copied round-robin and given keywords of their own in IPTC and XMP. A finished folder has a marker.
std::optional<QString> EnsurePhotos(const QString& root, const QString& exiftool, int photos) {
    const QString folder = root + QStringLiteral("%1/").arg(photos);
    const QString marker = root + QStringLiteral(".complete-%1").arg(photos);
    if (QFile::exists(marker))
        return folder;
    const QDir sources(QStringLiteral(ZEPHLO_BENCH_PHOTOS));
    QStringList names = sources.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    names.removeIf([](const QString& n) { return n.contains(QStringLiteral("-progressive")); });
    if (names.isEmpty()) {
        std::fprintf(stderr, "no photographs in %s: run bench/jpeg/get-photos.sh first\n",
                     ZEPHLO_BENCH_PHOTOS);
        return std::nullopt;
    }
    QDir(root + QStringLiteral("masters")).mkpath(QStringLiteral("."));
    QStringList masters;
    for (const QString& name : names) {
        const QString master = root + QStringLiteral("masters/") + name;
        if (!QFile::exists(master)) {
            std::printf("scaling %s up to 6000 x 4000 (once)...\n", qPrintable(name));
            std::fflush(stdout);
            if (!Run(QStringLiteral("vips"),
                     {QStringLiteral("thumbnail"), sources.filePath(name),
                      master + QStringLiteral("[Q=90,strip]"), QStringLiteral("6000"),
                      QStringLiteral("--height"), QStringLiteral("4000"), QStringLiteral("--size"),
                      QStringLiteral("both"), QStringLiteral("--crop"), QStringLiteral("centre")})) {
                std::fprintf(stderr, "vips could not scale %s\n", qPrintable(name));
                return std::nullopt;
            }
        }
        masters << master;
    }
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::printf("making %d photographs in %s (once)...\n", photos, qPrintable(folder));
    std::fflush(stdout);
    QStringList arguments;
    for (int i = 0; i < photos; ++i) {
        const QString path = folder + QStringLiteral("P%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::copy(masters[i % masters.size()], path))
            return std::nullopt;
        QFile::setPermissions(path,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        const QStringList keywords = {QStringLiteral("Bench"), QStringLiteral("Set %1").arg(i % 20),
                                      QStringLiteral("Frame %1").arg(i)};
        arguments << QStringLiteral("-overwrite_original") << QStringLiteral("-charset")
                  << QStringLiteral("iptc=UTF8") << QStringLiteral("-IPTC:CodedCharacterSet=UTF8");
        for (const QString& k : keywords)
            arguments << QStringLiteral("-IPTC:Keywords=") + k << QStringLiteral("-XMP-dc:Subject=") + k;
        arguments << path << QStringLiteral("-execute");
    }
    const QString argumentFile = root + QStringLiteral("keywords.args");
    if (!WriteLines(argumentFile, arguments) ||
        !Run(exiftool, {QStringLiteral("-q"), QStringLiteral("-@"), argumentFile})) {
        std::fprintf(stderr, "exiftool could not write the keywords\n");
        return std::nullopt;
    }
    QFile::remove(argumentFile);
    QFile f(marker);
    if (!f.open(QIODevice::WriteOnly))
        return std::nullopt;
    return folder;
}

// Runs each command line side by side and returns the wall time until all have ended (negative when one
// failed).
double RunSideBySide(const QList<QPair<QString, QStringList>>& commands) {
    const auto start = Clock::now();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const auto& [program, arguments] : commands) {
        auto p = std::make_unique<QProcess>();
        p->setStandardInputFile(QProcess::nullDevice());
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(program, arguments);
        processes.push_back(std::move(p));
    }
    bool ok = true;
    for (auto& p : processes)
        ok = p->waitForFinished(-1) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0 && ok;
    const double seconds = Since(start);
    return ok ? seconds : -seconds;
}

// Watches the grid's paints: the first that shows the listed folder, and the first at which every cell
// on screen has its thumbnail.
class TPaintWatch : public QObject {
public:
    TPaintWatch(TfmMain& window, int photos, Clock::time_point& start)
        : fWindow(window), fPhotos(photos), fStart(start) {}
    double Listed = -1;
    double Screenful = -1;
    int Cells = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || fWindow.FileSet().CountFiltered() != fPhotos || Screenful >= 0)
            return false;
        if (Listed < 0)
            Listed = Since(fStart);
        const auto [first, last] = fWindow.DrawGrid->VisiblePositions();
        const int end = std::min(last, fPhotos - 1);
        for (int p = first; p <= end; ++p)
            if (!fWindow.FileSet().GetFilesFiltered(p)->ThumbReady.load(std::memory_order_acquire))
                return false;
        Screenful = Since(fStart);
        Cells = end - first + 1;
        return false;
    }

private:
    TfmMain& fWindow;
    int fPhotos;
    Clock::time_point& fStart;
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString folder;
    int photos = 300;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--photos" && i + 1 < argc)
            photos = std::max(1, QByteArray(argv[++i]).toInt());
        else
            folder = QString::fromLocal8Bit(arg);
    }
    const QString photosRoot = CacheHome() + QStringLiteral("/zephlo-bench/firstopen-6000x4000/");

    // Empty caches: the keyword cache and the thumbnails live under a root of this run's own.
    QTemporaryDir tmp;
    UseScratchPlaces(tmp.path());
    QApplication app(argc, argv);
    TWidgetUserInterface ui;
    SetUserInterface(&ui);
    const QString exiftool = FindExifTool();
    if (exiftool.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    if (folder.isEmpty()) {
        const auto made = EnsurePhotos(photosRoot, exiftool, photos);
        if (!made)
            return 1;
        folder = *made;
    }
    folder = TFileSetService::ListingFolder(folder);

    const QStringList files = TFileSetService::ListJpgFilesSorted(folder, false);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no photos in %s\n", qPrintable(folder));
        return 1;
    }
    photos = static_cast<int>(files.size());

    TfmMain window;
    window.resize(1400, 1000);
    window.show();
    QCoreApplication::processEvents();
    Clock::time_point start;
    TPaintWatch watch(window, photos, start);
    window.DrawGrid->viewport()->installEventFilter(&watch);
    TLoadObserver& observer = window.Service().LoadObserver;
    const std::function<void()> listed = observer.OnListed;
    double gridListed = -1;
    observer.OnListed = [&] {
        listed();
        gridListed = Since(start);
    };

    double keywordsShown = -1, thumbsMade = -1, tagLanded = -1, loadEnded = -1;
    bool thumbsBeforeTag = false;
    QPointer<TServiceJob> tagJob;
    // A keyword of this run only: one the files already hold would write nothing.
    const QString kTag =
        QStringLiteral("GivenDuringLoad") + QString::number(QDateTime::currentSecsSinceEpoch(), 36);
    TLatenessProbe probe;
    const long long openKb = ProcStatusKb("VmRSS");
    ResetMemoryPeak();
    probe.Start();
    start = Clock::now();
    window.OpenFolder(folder, false);
    TServiceJob* load = window.Service().CurrentLoad();
    if (!load) {
        std::fprintf(stderr, "the folder did not open\n");
        return 1;
    }
    QObject::connect(load, &TServiceJob::KeywordsDone, &window, [&] {
        keywordsShown = Since(start);
        thumbsBeforeTag = window.Service().LoadThumbsDone();
        // The user's keyword, given as the window shows the keywords: every photo selected, one added.
        QTimer::singleShot(0, &window, [&] {
            window.FileSet().SelectAll();
            tagJob = window.Service().ChangeKeywordsInSelectedFiles({kTag}, TKeywordOperation::koAddAppend);
            if (tagJob)
                QObject::connect(tagJob, &TServiceJob::Finished, &window, [&] { tagLanded = Since(start); });
        });
    });
    QObject::connect(load, &TServiceJob::ThumbsDone, &window, [&] { thumbsMade = Since(start); });
    QObject::connect(load, &TServiceJob::Finished, &window, [&] { loadEnded = Since(start); });
    AwaitCondition([&] { return loadEnded >= 0 && (tagLanded >= 0 || (keywordsShown >= 0 && !tagJob)); });
    const double late = probe.Stop();
    // Let a last paint come, should the screenful not have been painted yet.
    QCoreApplication::processEvents();
    const long long peakKb = ProcStatusKb("VmHWM");
    const long long loadedKb = ProcStatusKb("VmRSS");
    window.DrawGrid->viewport()->removeEventFilter(&watch);

    bool tagged = tagJob && tagJob->Outcome().isEmpty() && !tagJob->WasCancelled();
    if (tagged)
        for (int i = 0; i < photos && tagged; ++i)
            tagged = window.FileSet().GetFilesAll(i)->KeywordList.IndexOf(kTag) >= 0;
    if (!tagged)
        std::fprintf(stderr, "the keyword given during the load did not land in every file%s\n",
                     tagJob ? qPrintable(QStringLiteral(": ") + tagJob->Outcome()) : "");

    // The anchors, over the same files split in two halves.
    const QString work = tmp.path() + QStringLiteral("/anchors/");
    QDir().mkpath(work);
    const QStringList halves[2] = {files.mid(0, photos / 2), files.mid(photos / 2)};
    QList<QPair<QString, QStringList>> reads, thumbs;
    for (int h = 0; h < 2; ++h) {
        if (halves[h].isEmpty())
            continue;
        const QString list = work + QStringLiteral("half%1.args").arg(h);
        WriteLines(list, halves[h]);
        reads.append({exiftool,
                      {QStringLiteral("-j"), QStringLiteral("-fast2"), QStringLiteral("-e"),
                       QStringLiteral("-IPTC:Keywords"), QStringLiteral("-XMP-dc:Subject"),
                       QStringLiteral("-@"), list}});
        thumbs.append(
            {QStringLiteral("vipsthumbnail"),
             QStringList{QStringLiteral("--size"),
                         QStringLiteral("%1x%2").arg(Settings().BMP_WIDTH()).arg(Settings().BMP_HEIGHT()),
                         QStringLiteral("-o"), work + QStringLiteral("%s.jpg")} +
                 halves[h]});
    }
    const double plainRead = RunSideBySide(reads);
    const double vips = RunSideBySide(thumbs);
    if (plainRead < 0 || vips < 0)
        std::fprintf(stderr, "an anchor failed: exiftool %.3f s, vipsthumbnail %.3f s\n", plainRead, vips);

    const auto goal = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("%d photos in %s, keyword and thumbnail caches empty; thumbnails of %d x %d\n", photos,
                qPrintable(folder), Settings().BMP_WIDTH(), Settings().BMP_HEIGHT());
    std::printf("  grid listed:                          %8.3f s\n", gridListed);
    std::printf("  first painted screenful (%3d cells):  %8.3f s  (first paint of the list %.3f s)\n",
                watch.Cells, watch.Screenful, watch.Listed);
    std::printf(
        "  keywords shown:                       %8.3f s  anchor exiftool -j, 2 processes %8.3f s  ratio "
        "%5.2f  goal <= 1.3: %s\n",
        keywordsShown, std::abs(plainRead), keywordsShown / std::abs(plainRead),
        goal(keywordsShown / std::abs(plainRead) <= 1.3));
    std::printf(
        "  every thumbnail made:                 %8.3f s  anchor vipsthumbnail, 2 processes %8.3f s  ratio "
        "%5.2f\n",
        thumbsMade, std::abs(vips), thumbsMade / std::abs(vips));
    std::printf("  keywords shown before the thumbnails: %s\n", goal(keywordsShown <= thumbsMade));
    const TFileSetService::TReadCounts readers = window.Service().LastReadCounts();
    std::printf("  keywords read by our own reader: %d photos, by ExifTool: %d; shown within 1 s: %s\n",
                readers.Own, readers.ExifTool, goal(keywordsShown <= 1.0));
    std::printf("  event loop late at worst:             %8.1f ms  goal <= 50 ms: %s\n", late,
                goal(late <= 50));
    std::printf("  memory: window open %lld MB, at worst during the load %lld MB, loaded %lld MB\n",
                openKb / 1024, peakKb / 1024, loadedKb / 1024);
    std::printf("  keyword given at %.3f s landed:       %8.3f s  before the thumbnails: %s%s\n",
                keywordsShown, tagLanded, goal(tagged && tagLanded >= 0 && tagLanded <= thumbsMade),
                thumbsBeforeTag ? " (the thumbnails were done before it could be given)" : "");
    std::printf(
        "screenful %.3f s; keywords %.3f s; thumbnails %.3f s; exiftool %.3f s; vips %.3f s; late %.1f ms; "
        "tag landed %.3f s\n",
        watch.Screenful, keywordsShown, thumbsMade, std::abs(plainRead), std::abs(vips), late, tagLanded);
    return 0;
}
