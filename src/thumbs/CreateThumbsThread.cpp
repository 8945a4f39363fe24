#include "thumbs/CreateThumbsThread.h"

#include "catalogue/FileInfo.h"
#include "thumbs/ThumbCache.h"
#include "thumbs/ThumbFile.h"
#include "thumbs/ThumbLoadContext.h"
#include "thumbs/ThumbWorkQueue.h"
#include "thumbs/Thumbnail.h"
#include "util/ThreadPriority.h"
#include "util/ZpLowUtils.h"

#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Finds or makes the cached thumbnail of one record and sets its BmpThumbFullName, and its ThumbFault when
// the thumbnail could not be made. The record gets its bitmap path and its index file even then; the grid
// draws the cell with the reason instead of a picture.
void CreateThumbForRecord(TFileInfo& FI, const TThumbLoadContext& Context, TThumbCacheSession& Cache,
                          bool ForceRecreateThumbs) {
    // Taken before the photo is read, so that a change while it is decoded is noticed next time.
    const TPhotoStamp photo = PhotoStamp(FI.JpgFullName);
    const TCachedThumb cached = Cache.FindCachedThumb(FI.JpgFullName, photo);
    QString path = cached.Bitmap;
    FI.ThumbFault.clear();
    if (path.isEmpty() || ForceRecreateThumbs || cached.PhotoChanged) {
        bool replacing = !path.isEmpty();
        if (replacing && path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) {
            // A thumbnail of the old uncompressed cache is made again in the new format, under a new name.
            QFile::remove(path);
            replacing = false;
        }
        if (!replacing)
            path = Context.FolderThumbs + NewGuidString() + QString::fromLatin1(ThumbFileExtension);
        if (!CreateThumbnail(FI.JpgFullName, path, Context.MaxWidth, Context.MaxHeight, Context.Method,
                             nullptr, &FI.ThumbFault) &&
            replacing) {
            // The old picture shows a photo that is no longer there: the cell says why there is none.
            QFile::remove(path);
        }
        Cache.WriteThumbIndex(FI.JpgFullName, path, photo);
    }
    FI.BmpThumbFullName = path;
}

// Each photo is decoded into buffers of megabytes. The allocator's own rule would take such blocks from its
// arenas once the first was given back, and keep them there: a run over ten thousand photos held gigabytes
// it no longer used (half a megabyte more for every photo), a run over a hundred thousand more than the
// machine had. Blocks of a quarter megabyte and more are mapped and given back whole instead.
void KeepLargeBlocksMapped() {
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(__GLIBC__)
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    });
}

} // namespace

TCreateThumbsThread::~TCreateThumbsThread() {
    WaitFor();
}

void TCreateThumbsThread::Start() {
    if (fThread.joinable() || fFinished.load())
        return; // a worker runs once
    if (!Context)
        Context = CurrentThumbLoadContext();
    KeepLargeBlocksMapped();
    try {
        fThread = std::thread([this] {
            // Below our own keyword reader too: the keywords make the folder usable first.
            LowerThisThreadPriority(10);
            Execute();
        });
    } catch (const std::system_error&) {
        // No thread to be had: do the work here rather than leave these records without thumbnails.
        Execute();
    }
}

void TCreateThumbsThread::WaitFor() {
    if (fThread.joinable())
        fThread.join();
}

void TCreateThumbsThread::Execute() {
    try {
        TThumbCacheSession cache(*Context->Indexes, ForceRecreateThumbs);
        if (Queue) {
            for (;;) {
                if (Queue->PauseEach.count() > 0)
                    std::this_thread::sleep_for(Queue->PauseEach);
                TFileInfo* FI = Queue->Next();
                if (!FI)
                    break;
                try {
                    CreateThumbForRecord(*FI, *Context, cache, ForceRecreateThumbs);
                } catch (...) {
                    // The record is handed back all the same, so that its cell stops waiting.
                    Queue->Done(FI);
                    throw;
                }
                if (Processed)
                    Processed->fetch_add(1);
                Queue->Done(FI);
            }
        }
        for (TFileInfo* FI : FileInfoList) {
            CreateThumbForRecord(*FI, *Context, cache, ForceRecreateThumbs);
            if (Processed)
                Processed->fetch_add(1);
        }
    } catch (...) {
        // An error that escapes one record ends this worker; the load goes on without the rest.
        fFatalException = std::current_exception();
    }
    fFinished.store(true);
}

std::vector<std::vector<TFileInfo*>> DealRoundRobin(const std::vector<TFileInfo*>& records, int workerCount) {
    std::vector<std::vector<TFileInfo*>> shares(static_cast<std::size_t>(std::max(workerCount, 1)));
    for (std::size_t i = 0; i < records.size(); ++i)
        shares[i % shares.size()].push_back(records[i]);
    return shares;
}
