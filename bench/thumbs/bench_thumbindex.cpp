// Reopening a folder whose thumbnails are all cached: the thumbnail phase of the load (two workers, the
// lookups and the index written at the end) over N photos, with the cache in the older form of an index
// file per photo against the index of one file per folder, in the same run. The old form is measured as
// this program meets it: each reopen reads the N files, and moves them into the folder's index; the
// files are written again before each round (not timed). Best of three rounds, warm file cache.
//
// Usage: bench_thumbindex [N ...]   (default 10000). The photos are hard links of a few small JPEG files
// and the pictures hard links of a few thumbnails, so that 100,000 of each cost little disk; the lookups
// see as many names and index entries as a real folder has. The cold case (after dropping the system's
// file cache) is not measured here.
#include "BenchCost.h"
#include "catalogue/FileInfo.h"
#include "thumbs/CreateThumbsThread.h"
#include "thumbs/ThumbCache.h"
#include "thumbs/ThumbLoadContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

constexpr int kWorkers = 2;

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

void Link(const QString& from, const QString& to) {
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        std::fprintf(stderr, "cannot link %s\n", qPrintable(to));
        std::exit(1);
    }
}

// The thumbnail phase of a load over the paths; returns how many records found their cached picture.
int Reopen(const QStringList& paths, const QString& cache, const QStringList& pictures) {
    std::vector<std::unique_ptr<TFileInfo>> records;
    std::vector<TFileInfo*> raw;
    for (const QString& p : paths) {
        records.push_back(std::make_unique<TFileInfo>(p));
        raw.push_back(records.back().get());
    }
    {
        const auto context = TThumbLoadContext::Make(cache, 200, 200, 1);
        TCreateThumbsArr threads;
        for (auto& share : DealRoundRobin(raw, kWorkers)) {
            threads.push_back(std::make_unique<TCreateThumbsThread>());
            threads.back()->FileInfoList = std::move(share);
            threads.back()->Context = context;
        }
        for (auto& t : threads)
            t->Start();
        for (auto& t : threads)
            t->WaitFor();
        context->SaveIndexes();
    }
    int found = 0;
    for (std::size_t i = 0; i < raw.size(); ++i)
        found += raw[i]->BmpThumbFullName == pictures[static_cast<qsizetype>(i)] ? 1 : 0;
    return found;
}

void Run(int n) {
    QTemporaryDir dir;
    const QString photos = dir.path() + "/photos/", cache = dir.path() + "/cache/T200_200/";
    QDir().mkpath(photos);
    QDir().mkpath(cache);
    // A file takes at most 65,000 links on ext4: a new copy of each for every 50,000 names.
    QStringList paths, pictures;
    for (int i = 0; i < n; ++i) {
        const QString photo = dir.path() + QString::asprintf("/photo%d.jpg", i / 50000);
        const QString picture = dir.path() + QString::asprintf("/picture%d.jpg", i / 50000);
        if (i % 50000 == 0) {
            QFile::copy(QStringLiteral(ZEPHLO_SOURCE_DIR "/tests/data/jpeg/s420.jpg"), photo);
            WriteFile(picture, QByteArray(9000, 'p'));
        }
        paths << photos + QString::asprintf("IMG_%06d.jpg", i);
        pictures << cache + QString::asprintf("{%08X-0000-4000-8000-000000000000}.jpg", i);
        Link(photo, paths.last());
        Link(picture, pictures.last());
    }
    const auto writeOldIndexes = [&] {
        for (const QString& name : QDir(cache).entryList({QStringLiteral("*.tix")}, QDir::Files))
            QFile::remove(cache + name);
        for (int i = 0; i < n; ++i) {
            const TPhotoStamp stamp = PhotoStamp(paths[i]);
            WriteFile(cache + QString::asprintf("IMG_%06d.0000", i),
                      paths[i].toUtf8() + "\r\n" + QFileInfo(pictures[i]).fileName().toUtf8() + "\r\n" +
                          QByteArray::number(stamp.Size) + ' ' + QByteArray::number(stamp.ModifiedNs) +
                          "\r\n");
        }
    };

    TCost oldForm, newForm;
    int oldFound = 0, newFound = 0;
    for (int round = 0; round < 3; ++round) {
        writeOldIndexes();
        ::sync();
        Measure(oldForm, [&] { oldFound = Reopen(paths, cache, pictures); });
        Measure(newForm, [&] { newFound = Reopen(paths, cache, pictures); });
    }
    const int files = static_cast<int>(QDir(cache).entryList(QDir::Files).size());
    std::printf(
        "%d photos cached: index per folder %.3f s (cpu %.3f), anchor index per photo %.3f s (cpu %.3f), "
        "ratio %.2f; found %d and %d of %d; size folder holds %d files\n",
        n, newForm.Wall, newForm.Cpu, oldForm.Wall, oldForm.Cpu, newForm.Wall / oldForm.Wall, newFound,
        oldFound, n, files);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        args << QStringLiteral("10000");
    for (const QString& a : args)
        Run(a.toInt());
    return 0;
}
