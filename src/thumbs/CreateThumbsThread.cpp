#include "thumbs/CreateThumbsThread.h"

#include "catalogue/FileInfo.h"
#include "thumbs/ThumbCache.h"
#include "thumbs/ThumbLoadContext.h"
#include "thumbs/Thumbnail.h"
#include "util/ZpLowUtils.h"

#include <algorithm>
#include <system_error>

namespace {

// Finds or makes the cached thumbnail of one record and sets its BmpThumbFullName. The record gets its
// bitmap path and its index file even when the thumbnail could not be made; the grid then draws the
// cell without a picture.
void CreateThumbForRecord(TFileInfo& FI, const TThumbLoadContext& Context, TThumbCacheSession& Cache,
                          bool ForceRecreateThumbs) {
    QString path = Cache.FindCachedThumb(FI.JpgFullName);
    if (path.isEmpty() || ForceRecreateThumbs) {
        if (path.isEmpty())
            path = Context.FolderThumbs + NewGuidString() + QStringLiteral(".bmp");
        CreateThumbnail(FI.JpgFullName, path, Context.MaxWidth, Context.MaxHeight, Context.Method);
        Cache.WriteThumbIndex(FI.JpgFullName, path);
    }
    FI.BmpThumbFullName = path;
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
    try {
        fThread = std::thread([this] { Execute(); });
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
        TThumbCacheSession cache(Context->Listing, ForceRecreateThumbs);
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
