/*
 * Decodes JPEG files, at full size or at a reduction picked from the full size, and turns a
 * decoding into a thumbnail or into a preview picture fitted into a box, turned and centred.
 * TPreviewCache keeps the most recent pictures and decodings, both lists with the newest first and
 * guarded by fMutex. Get and the background worker follow the same path: a stored picture, else a
 * stored decoding that still serves the box, else a new decoding; then they build the picture and
 * store both. fChanged wakes waiters after each change, and the marks fForeground, fBusy and
 * fInProgress keep the caller and the worker from decoding one file twice at the same moment.
 */
#include "thumbs/PreviewImage.h"

#include "imaging/ZpBitmap.h"
#include "imaging/ZpRotateBitmap.h"
#include "imaging/ZpStretch.h"
#include <QFile>

#include <algorithm>

// The decoding frees the context it was built from, so a context handed to the constructor must
// not be freed anywhere else.
TDecodedJpeg::~TDecodedJpeg() {
    FreeJpegContext(fContext);
}
int TDecodedJpeg::Width() const {
    return fContext->Width;
}
int TDecodedJpeg::Height() const {
    return fContext->Height;
}
int TDecodedJpeg::FullWidth() const {
    return fContext->ImageWidth;
}
int TDecodedJpeg::FullHeight() const {
    return fContext->ImageHeight;
}
int TDecodedJpeg::Scale() const {
    return fContext->Scale;
}
const std::uint8_t* TDecodedJpeg::Pixels() const {
    return fContext->Pixels;
}
// Pitch counts four-byte pixels, so the row step in bytes is four times it; a pitch of 1024 gives
// 4096 bytes.
std::ptrdiff_t TDecodedJpeg::Stride() const {
    return static_cast<std::ptrdiff_t>(fContext->Pitch) * 4;
}
// Counts BufferRows rather than Height, so the whole buffer is measured; StoreDecoded adds these
// sizes up against MaxDecodedBytes.
std::size_t TDecodedJpeg::Bytes() const {
    return static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(fContext->BufferRows);
}

namespace {

// Only borrows the decoded pixels, with no copy, so the view is valid only while image lives.
TZpPixelView ViewOf(const TDecodedJpeg& image) {
    TZpPixelView view;
    view.Pixels = image.Pixels();
    view.Width = image.Width();
    view.Height = image.Height();
    view.Stride = image.Stride();
    view.BytesPerPixel = 4;
    return view;
}

// The bitmap as an opaque 32-bit image. A 32-bit bitmap is handed over without a copy.
QImage ToImage(TZpBitmap&& bitmap) {
    if (bitmap.IsEmpty())
        return {};
    // The bitmap moves to the heap, and the QImage cleanup function deletes it when the last
    // QImage sharing those pixels goes away.
    if (bitmap.BitsPerPixel == 32) {
        auto* owned = new TZpBitmap(std::move(bitmap));
        // RGB32 wants its fourth byte at 255.
        for (int y = 0; y < owned->Height; ++y) {
            std::uint8_t* row = owned->Row(y);
            for (int x = 0; x < owned->Width; ++x)
                row[4 * x + 3] = 0xFF;
        }
        return QImage(
            owned->Pixels.data(), owned->Width, owned->Height, owned->Stride(), QImage::Format_RGB32,
            [](void* info) { delete static_cast<TZpBitmap*>(info); }, owned);
    }
    // Any other depth is read as three bytes per pixel in blue, green, red order and is copied
    // into a new image; when that allocation fails the result is an empty image.
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < bitmap.Height; ++y) {
        const std::uint8_t* in = bitmap.Row(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
    }
    return image;
}

bool IsQuarterTurn(TRotateAngle angle) {
    return angle == TRotateAngle::rotAngle90 || angle == TRotateAngle::rotAngle270;
}

} // namespace

namespace {

// Reads the file and decodes it at 1 / the scale that Choose picks from the image's full size.
template <typename F>
std::shared_ptr<const TDecodedJpeg> DecodeFile(const QString& fileName, TJpegRefusal* Refusal, F Choose) {
    // Reset first, so a caller sees None unless the decoder reports a refusal.
    if (Refusal != nullptr)
        *Refusal = TJpegRefusal::None;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    // An empty file counts as a failure just as a read error does.
    if (file.error() != QFileDevice::NoError || data.isEmpty())
        return nullptr;
    const auto size = static_cast<std::size_t>(data.size());
    TJpegInfo info;
    // The header is read first, because Choose needs the full size to pick the reduction.
    if (ReadJpegInfo(data.constData(), size, info, Refusal) != JpegStatusComplete)
        return nullptr;
    TJpegDecodeContext* context = nullptr;
    if (DecodeJpegScaled(data.constData(), size, Choose(info.Width, info.Height), context, Refusal) !=
            JpegStatusComplete ||
        !context)
        return nullptr;
    // make_shared can throw; nothing owns the context yet, so it is freed here.
    try {
        return std::make_shared<const TDecodedJpeg>(context);
    } catch (...) {
        FreeJpegContext(context);
        return nullptr;
    }
}

// The reduction for a preview picture of an image of Width x Height in the box: the smallest decoding
// still twice the picture (the scaler then has enough pixels to make it sharp), or with Fill the smallest
// that still covers the picture, which is what can be shown first.
int ScaleForBox(int Width, int Height, int BoxWidth, int BoxHeight, TRotateAngle Angle, bool Fill = false) {
    // An empty placement (a size or box of zero) gives reduction 1, a full decoding. With Fill the
    // target is half the picture, rounded up (1001 x 750 becomes 501 x 375), so the reduction
    // returned can be coarser.
    const TPreviewPlacement placement = PlacePreview(Width, Height, BoxWidth, BoxHeight, Angle);
    if (placement.Scaled.isEmpty())
        return 1;
    const int w = placement.Scaled.width(), h = placement.Scaled.height();
    return Fill ? JpegScaleForTarget(Width, Height, (w + 1) / 2, (h + 1) / 2)
                : JpegScaleForTarget(Width, Height, w, h);
}

} // namespace

std::shared_ptr<const TDecodedJpeg> DecodeJpegFile(const QString& fileName, TJpegRefusal* Refusal) {
    // Always asks for reduction 1, whatever the image size.
    return DecodeFile(fileName, Refusal, [](int, int) { return 1; });
}

std::shared_ptr<const TDecodedJpeg> DecodeJpegFileForBox(const QString& fileName, int BoxWidth, int BoxHeight,
                                                         TRotateAngle Angle, TJpegRefusal* Refusal) {
    return DecodeFile(fileName, Refusal,
                      [&](int w, int h) { return ScaleForBox(w, h, BoxWidth, BoxHeight, Angle); });
}

std::shared_ptr<const TDecodedJpeg> DecodeJpegFileToFill(const QString& fileName, int BoxWidth, int BoxHeight,
                                                         TRotateAngle Angle, TJpegRefusal* Refusal) {
    return DecodeFile(fileName, Refusal,
                      [&](int w, int h) { return ScaleForBox(w, h, BoxWidth, BoxHeight, Angle, true); });
}

// True when the quick decoding would be reduced further than the sharp one; Get then marks its
// picture as a draft.
bool FillDecodingIsSmaller(int Width, int Height, int BoxWidth, int BoxHeight, TRotateAngle Angle) {
    return ScaleForBox(Width, Height, BoxWidth, BoxHeight, Angle, true) >
           ScaleForBox(Width, Height, BoxWidth, BoxHeight, Angle);
}

bool ServesBox(const TDecodedJpeg& image, int BoxWidth, int BoxHeight, TRotateAngle Angle) {
    // A decoding serves when its reduction is no coarser than the one the box calls for: decoded
    // at 4 while the box needs 2 gives false, and FindDecoded then has it decoded again.
    return image.Scale() <= ScaleForBox(image.FullWidth(), image.FullHeight(), BoxWidth, BoxHeight, Angle);
}

QImage MakeThumbnailImage(const TDecodedJpeg& image, int MaxWidth, int MaxHeight, int Method) {
    try {
        // A box of zero or less gives an empty image; so does any exception, such as a failed
        // allocation.
        if (MaxWidth <= 0 || MaxHeight <= 0)
            return {};
        // The target comes from the full size, while the source is the decoding, which may be
        // reduced; the stretch works from whatever pixels were decoded.
        const TZpSize size = ThumbTargetSize(image.FullWidth(), image.FullHeight(), MaxWidth, MaxHeight);
        TZpBitmap bitmap;
        StretchByMethod(Method, ViewOf(image), size.Width, size.Height, bitmap);
        return ToImage(std::move(bitmap));
    } catch (...) {
        return {};
    }
}

TPreviewPlacement PlacePreview(int Width, int Height, int BoxWidth, int BoxHeight, TRotateAngle Angle) {
    TPreviewPlacement placement;
    // Bad input leaves Scaled empty, and callers check for that instead of a flag.
    if (Width <= 0 || Height <= 0 || BoxWidth <= 0 || BoxHeight <= 0)
        return placement;
    const bool quarter = IsQuarterTurn(Angle);
    // The turn comes after scaling, so a quarter-turned image is fitted into the box turned too.
    const TZpSize size = quarter ? ThumbTargetSize(Width, Height, BoxHeight, BoxWidth)
                                 : ThumbTargetSize(Width, Height, BoxWidth, BoxHeight);
    placement.Scaled = QSize(size.Width, size.Height);
    placement.Shown = quarter ? placement.Scaled.transposed() : placement.Scaled;
    // Centred: a Shown of 450 x 600 in an 800 x 600 box gives a TopLeft of (175, 0); odd leftovers
    // round down.
    placement.TopLeft =
        QPoint((BoxWidth - placement.Shown.width()) / 2, (BoxHeight - placement.Shown.height()) / 2);
    return placement;
}

// Stretches to Scaled and only then turns, so the result has the size of Shown.
QImage BuildPreviewImage(const TDecodedJpeg& image, int BoxWidth, int BoxHeight, TRotateAngle Angle) {
    const TPreviewPlacement placement =
        PlacePreview(image.FullWidth(), image.FullHeight(), BoxWidth, BoxHeight, Angle);
    if (placement.Scaled.isEmpty())
        return {};
    try {
        TZpBitmap bitmap;
        StretchHighQualityFrom(ViewOf(image), placement.Scaled.width(), placement.Scaled.height(), bitmap);
        if (Angle != TRotateAngle::rotNone)
            RotateBitmap(bitmap, Angle);
        return ToImage(std::move(bitmap));
    } catch (...) {
        return {};
    }
}

// ---------------------------------------------------------------------------------------------

TPreviewCache::TPreviewCache() : fWorker([this] { WorkerLoop(); }) {}

// Pending prefetches are dropped; the worker wakes, sees fStop and returns before the join.
TPreviewCache::~TPreviewCache() {
    {
        std::lock_guard lock(fMutex);
        fStop = true;
        fQueue.clear();
    }
    fChanged.notify_all();
    fWorker.join();
}

// Linear search in newest-first order; a draft matches only when acceptDraft is set.
const TPreviewCache::TPicture* TPreviewCache::FindPicture(const TPreviewRequest& request,
                                                          bool acceptDraft) const {
    for (const TPicture& picture : fPictures)
        if (picture.Request == request && (acceptDraft || !picture.Draft))
            return &picture;
    return nullptr;
}

// Returns null with found false when the stored decoding is too small for the box, so the caller
// decodes anew and StoreDecoded replaces the entry. A stored null image with found true is a
// failure kept with its refusal, and it is not retried.
std::shared_ptr<const TDecodedJpeg> TPreviewCache::FindDecoded(const TPreviewRequest& request, bool& found,
                                                               TJpegRefusal& refusal) {
    found = false;
    for (auto it = fDecoded.begin(); it != fDecoded.end(); ++it) {
        if (it->FileName == request.FileName) {
            // A reduced decoding too small for this box is decoded again (and replaced).
            if (it->Image && !ServesBox(*it->Image, request.Box.width(), request.Box.height(), request.Angle))
                return nullptr;
            // Moved to the front, so the decodings used most recently are the last to be dropped.
            fDecoded.splice(fDecoded.begin(), fDecoded, it);
            found = true;
            refusal = fDecoded.front().Refusal;
            return fDecoded.front().Image;
        }
    }
    return nullptr;
}

// Replaces any picture for the same request, puts the new one first and drops the oldest beyond
// MaxPictures.
void TPreviewCache::StorePicture(const TPreviewRequest& request, const QImage& image, TJpegRefusal refusal,
                                 bool draft) {
    for (auto it = fPictures.begin(); it != fPictures.end(); ++it) {
        if (it->Request == request) {
            fPictures.erase(it);
            break;
        }
    }
    fPictures.push_front(TPicture{request, image, refusal, draft});
    while (fPictures.size() > MaxPictures)
        fPictures.pop_back();
}

void TPreviewCache::StoreDecoded(const QString& fileName, const std::shared_ptr<const TDecodedJpeg>& image,
                                 TJpegRefusal refusal) {
    for (auto it = fDecoded.begin(); it != fDecoded.end(); ++it) {
        if (it->FileName == fileName) {
            fDecoded.erase(it);
            break;
        }
    }
    fDecoded.push_front(TDecoded{fileName, image, refusal});
    // The most recent one always stays; older ones leave when the images together are too large.
    std::size_t bytes = 0;
    auto it = fDecoded.begin();
    // Sizes add up from the newest; the first entry that takes the total past MaxDecodedBytes, or
    // reaches position MaxPictures, is cut along with all after it. Null entries count as zero
    // bytes.
    for (std::size_t kept = 0; it != fDecoded.end(); ++it, ++kept) {
        bytes += it->Image ? it->Image->Bytes() : 0;
        if (kept > 0 && (bytes > MaxDecodedBytes || kept >= MaxPictures))
            break;
    }
    fDecoded.erase(it, fDecoded.end());
}

// Decodes only when no decoding was given; decoded and refusal are written back so the caller can
// store the new decoding.
QImage TPreviewCache::Make(const TPreviewRequest& request, std::shared_ptr<const TDecodedJpeg>& decoded,
                           bool haveDecoded, TJpegRefusal& refusal) {
    if (!haveDecoded)
        decoded = DecodeJpegFileForBox(request.FileName, request.Box.width(), request.Box.height(),
                                       request.Angle, &refusal);
    if (!decoded)
        return {};
    return BuildPreviewImage(*decoded, request.Box.width(), request.Box.height(), request.Angle);
}

QImage TPreviewCache::Get(const TPreviewRequest& request, TJpegRefusal* Refusal, bool* Draft) {
    std::unique_lock lock(fMutex);
    if (Draft != nullptr)
        *Draft = false;
    for (;;) {
        if (const TPicture* picture = FindPicture(request, Draft != nullptr)) {
            // Copied out before StorePicture, which erases the element that picture points to.
            QImage image = picture->Image;
            const TJpegRefusal refusal = picture->Refusal;
            const bool draft = picture->Draft;
            // Stored again only to move it to the front of the list.
            StorePicture(request, image, refusal, draft);
            if (Refusal != nullptr)
                *Refusal = refusal;
            if (Draft != nullptr)
                *Draft = draft;
            return image;
        }
        // The worker is on this file: what it makes (the decoded image at least) serves here too.
        if (fBusy && fInProgress.FileName == request.FileName) {
            // Waits for the worker to finish, then searches again, since the worker's results may
            // now be stored.
            fChanged.wait(lock);
            continue;
        }
        break;
    }
    bool found = false;
    TJpegRefusal refusal = TJpegRefusal::None;
    std::shared_ptr<const TDecodedJpeg> decoded = FindDecoded(request, found, refusal);
    // Taken only when the caller accepts a draft and no decoding of the file is stored; the lock
    // is released while decoding, so the worker and other callers go on meanwhile.
    if (!found && Draft != nullptr) {
        // Nothing of this photograph at hand: the quick decoding first, when it is a smaller one.
        lock.unlock();
        decoded = DecodeJpegFileToFill(request.FileName, request.Box.width(), request.Box.height(),
                                       request.Angle, &refusal);
        const bool draft =
            decoded && FillDecodingIsSmaller(decoded->FullWidth(), decoded->FullHeight(), request.Box.width(),
                                             request.Box.height(), request.Angle);
        const QImage image =
            decoded ? BuildPreviewImage(*decoded, request.Box.width(), request.Box.height(), request.Angle)
                    : QImage();
        lock.lock();
        // The quick decoding is kept only when it is the one the box needs; else the sharp one replaces it.
        if (!draft)
            StoreDecoded(request.FileName, decoded, refusal);
        // A draft picture is stored as one, so a later Get that does not accept drafts builds the
        // sharp picture.
        StorePicture(request, image, refusal, draft);
        lock.unlock();
        fChanged.notify_all();
        if (Refusal != nullptr)
            *Refusal = refusal;
        *Draft = draft;
        return image;
    }
    // While this is set, the worker will not start on a queued request for the same file.
    fForeground = request.FileName;
    lock.unlock();
    const QImage image = Make(request, decoded, found, refusal);
    lock.lock();
    // Only a new decoding is stored; a reused one is already at the front.
    if (!found)
        StoreDecoded(request.FileName, decoded, refusal);
    StorePicture(request, image, refusal);
    fForeground.clear();
    lock.unlock();
    fChanged.notify_all();
    if (Refusal != nullptr)
        *Refusal = refusal;
    return image;
}

void TPreviewCache::SetOnReady(std::function<void(const TPreviewRequest&)> OnReady) {
    std::lock_guard lock(fMutex);
    fOnReady = std::move(OnReady);
}

// Replaces the queue wholesale, so requests not yet started are dropped.
void TPreviewCache::Prefetch(const std::vector<TPreviewRequest>& requests) {
    {
        std::lock_guard lock(fMutex);
        fQueue.assign(requests.begin(), requests.end());
    }
    fChanged.notify_all();
}

// Returns once the queue is empty and no request is being made.
void TPreviewCache::WaitIdle() {
    std::unique_lock lock(fMutex);
    fChanged.wait(lock, [this] { return fQueue.empty() && !fBusy; });
}

bool TPreviewCache::IsCached(const TPreviewRequest& request) const {
    std::lock_guard lock(fMutex);
    return FindPicture(request) != nullptr;
}

void TPreviewCache::WorkerLoop() {
    std::unique_lock lock(fMutex);
    for (;;) {
        fChanged.wait(
            lock, [this] { return fStop || (!fQueue.empty() && fQueue.front().FileName != fForeground); });
        if (fStop)
            return;
        const TPreviewRequest request = fQueue.front();
        fQueue.pop_front();
        // Already made: skipped, with a notify so that WaitIdle sees the queue shrink.
        if (FindPicture(request)) {
            fChanged.notify_all();
            continue;
        }
        bool found = false;
        TJpegRefusal refusal = TJpegRefusal::None;
        std::shared_ptr<const TDecodedJpeg> decoded = FindDecoded(request, found, refusal);
        // Set before the lock is released, so that Get waits for this work instead of decoding the
        // same file itself.
        fBusy = true;
        fInProgress = request;
        lock.unlock();
        const QImage image = Make(request, decoded, found, refusal);
        lock.lock();
        if (!found)
            StoreDecoded(request.FileName, decoded, refusal);
        StorePicture(request, image, refusal);
        // Told before the worker counts as idle, so that whoever waits for it finds the news delivered.
        if (const auto onReady = fOnReady) {
            lock.unlock();
            fChanged.notify_all();
            onReady(request);
            lock.lock();
        }
        fBusy = false;
        fInProgress = TPreviewRequest();
        fChanged.notify_all();
    }
}
