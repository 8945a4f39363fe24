// One keyword added to 1,000 photographs that hold IPTC keywords and no XMP, through the file set's
// service, with "Also write keywords as XMP" on (IPTC changed, XMP dc:subject and the IPTC digest
// written) beside the same with it off (IPTC alone, the anchor); then a second keyword to the same files.
// The files are put back before every round; the two sets alternate. Goal: on within 1.15 times the
// time of off.
#include "BenchCost.h"
#include "BenchPhoto.h"
#include "BenchWait.h"
#include "catalogue/FileSet.h"
#include "exiftool/ArgumentFile.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr int kPhotos = 1000;
constexpr int kRounds = 3;

// One folder of copies of the master and a service that has read them, as after a folder load.
struct TPhotoSet {
    QStringList Paths;
    TFileSetService Service;

    TPhotoSet(const QString& exifTool, const QString& folder) : Service(exifTool) {
        QDir().mkpath(folder);
        for (int i = 0; i < kPhotos; ++i)
            Paths << folder + QStringLiteral("/P%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        for (const QString& p : Paths)
            Service.FileSet().Add(p);
        Service.FileSet().ClearFilter();
    }
    // The files as the master, read again (outside the timing).
    void Reset(const QString& master) {
        for (const QString& p : Paths) {
            QFile::remove(p);
            QFile::copy(master, p);
            QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
        }
        AwaitJob(Service.PopulateKeywords());
        Service.FileSet().SelectAll();
    }
    // Whether the files hold what the records show: the added keyword in IPTC, and in XMP when written.
    bool Check(const QString& exifTool, const QString& keyword, bool xmp) const {
        QProcess p;
        p.start(exifTool, {"-s3", "-IPTC:Keywords", "-XMP-dc:Subject", Paths.last()});
        p.waitForFinished(-1);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        return out.count(keyword) == (xmp ? 2 : 1);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString exifTool = FindExifTool();
    if (exifTool.isEmpty()) {
        std::fprintf(stderr, "exiftool not found\n");
        return 1;
    }
    QTemporaryDir tmp;
    Settings().SetUseSystemCacheFolder(false);
    Settings().SetFolderThumbsRootPlace(tmp.path() + QStringLiteral("/cache"));
    const QString master = tmp.path() + QStringLiteral("/master.jpg");
    if (!MakeBenchPhoto(QStringLiteral(ZEPHLO_BENCH_SAMPLE), exifTool, master,
                        {"-IPTC:CodedCharacterSet=UTF8"})) {
        std::fprintf(stderr, "could not make the photograph\n");
        return 1;
    }
    TPhotoSet on(exifTool, tmp.path() + QStringLiteral("/on"));
    TPhotoSet off(exifTool, tmp.path() + QStringLiteral("/off"));
    std::printf("%d photographs of %lld bytes with IPTC keywords and no XMP, best of %d rounds, "
                "on and off alternating\n",
                kPhotos, static_cast<long long>(QFile(master).size()), kRounds);
    std::fflush(stdout);

    const QString folder = ArgumentFileFolder();
    // First: the write that gives the files XMP. Then: a second keyword to the same files, XMP (when on)
    // and IPTC both changed in place, the digest renewed.
    TCost firstOn, firstOff, nextOn, nextOff;
    bool ok = true;
    for (int r = 0; r < kRounds; ++r) {
        auto run = [&](TPhotoSet& set, bool xmp, TCost& first, TCost& next) {
            set.Reset(master);
            const TKeywordWriteSettings settings{false, 2, folder, xmp};
            Measure(first, [&] {
                AwaitJob(set.Service.ChangeKeywordsInFiles({QStringLiteral("First")},
                                                           TKeywordOperation::koAddAppend, settings));
            });
            ok = ok && set.Check(exifTool, QStringLiteral("First"), xmp);
            Measure(next, [&] {
                AwaitJob(set.Service.ChangeKeywordsInFiles({QStringLiteral("Next")},
                                                           TKeywordOperation::koAddAppend, settings));
            });
            ok = ok && set.Check(exifTool, QStringLiteral("Next"), xmp);
        };
        if (r % 2 == 0) {
            run(on, true, firstOn, nextOn);
            run(off, false, firstOff, nextOff);
        } else {
            run(off, false, firstOff, nextOff);
            run(on, true, firstOn, nextOn);
        }
    }
    if (!ok)
        std::fprintf(stderr, "the files do not hold the keyword where they should\n");
    auto report = [](const char* what, const TCost& withXmp, const TCost& iptcOnly) {
        const double ratio = withXmp.Wall / iptcOnly.Wall;
        std::printf("%s\n"
                    "  wall:      XMP on %7.3f s  off (IPTC only) %7.3f s  ratio %5.3f  goal <= 1.15: %s\n"
                    "  processor: XMP on %7.3f s  off (IPTC only) %7.3f s  ratio %5.3f\n",
                    what, withXmp.Wall, iptcOnly.Wall, ratio, ratio <= 1.15 ? "met" : "MISSED", withXmp.Cpu,
                    iptcOnly.Cpu, withXmp.Cpu / iptcOnly.Cpu);
    };
    report("add one keyword to 1,000 photographs (XMP made, when on)", firstOn, firstOff);
    report("add another keyword to the same photographs (XMP changed, when on)", nextOn, nextOff);

    // The floor: ExifTool alone, one process per set over every file, the same tags as our blocks. What
    // XMP costs here, ExifTool spends parsing and writing the packet, and no bridge can save.
    TCost plainFirstOn, plainFirstOff, plainNextOn, plainNextOff;
    auto direct = [&](const QStringList& arguments) {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(exifTool, arguments);
        p.waitForFinished(-1);
        ok = ok && p.exitCode() == 0;
    };
    for (int r = 0; r < kRounds; ++r) {
        on.Reset(master);
        off.Reset(master);
        const QStringList common{"-q", "-overwrite_original", "-charset", "IPTC=utf8"};
        Measure(plainFirstOff, [&] { direct(common + QStringList{"-keywords+=First"} + off.Paths); });
        Measure(plainFirstOn, [&] {
            direct(common +
                   QStringList{"-keywords+=First", "-XMP-dc:Subject=Alpha", "-XMP-dc:Subject=Beta",
                               "-XMP-dc:Subject=First", "-Photoshop:IPTCDigest=new"} +
                   on.Paths);
        });
        Measure(plainNextOff, [&] { direct(common + QStringList{"-keywords+=Next"} + off.Paths); });
        Measure(plainNextOn, [&] {
            direct(common +
                   QStringList{"-keywords+=Next", "-XMP-dc:Subject+=Next", "-Photoshop:IPTCDigest=new"} +
                   on.Paths);
        });
    }
    report("plain exiftool, the first keyword (floor)", plainFirstOn, plainFirstOff);
    report("plain exiftool, the second keyword (floor)", plainNextOn, plainNextOff);
    if (!ok)
        std::fprintf(stderr, "a plain exiftool run failed\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
