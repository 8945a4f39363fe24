#include "thumbs/CreateThumbsThread.h"

#include "catalogue/FileInfo.h"

#include <system_error>

std::atomic<int> ThumbsProcessed{0};

namespace {

// Finds or makes the cached thumbnail of one record and sets its BmpThumbFullName.
// Not built yet: the thumbnail cache and the decoder come later. Until then no thumbnail is made
// and the record's BmpThumbFullName stays empty, which the grid draws as a cell without a picture.
void CreateThumbForRecord(TFileInfo& FI, bool ForceRecreateThumbs) {
    (void)FI;
    (void)ForceRecreateThumbs;
}

} // namespace

TCreateThumbsThread::~TCreateThumbsThread() {
    WaitFor();
}

void TCreateThumbsThread::Start() {
    if (fThread.joinable() || fFinished.load())
        return; // a worker runs once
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
        for (TFileInfo* FI : FileInfoList) {
            CreateThumbForRecord(*FI, ForceRecreateThumbs);
            ThumbsProcessed.fetch_add(1);
        }
    } catch (...) {
        // An error that escapes one record ends this worker; the load goes on without the rest.
        fFatalException = std::current_exception();
    }
    fFinished.store(true);
}
