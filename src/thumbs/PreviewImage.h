// The pictures of the preview window and of the Options dialog's sample: decoding a JPEG file with our
// decoder, fitting it into a box with the high-quality scaler, turning it, and a cache with a
// background worker that keeps the preview's paging quick.
//
// A decoded 24-megapixel photograph takes about a quarter of a second to decode and scale on one core,
// so the preview keeps what it made: the decoded image of the current file (a new window size only
// scales again, unless it needs a larger decoding) and the scaled pictures of the current file and its
// neighbours, which the worker prepares while the user looks at the current one. A picture is decoded at
// the smallest reduced size (1/2, 1/4, 1/8) that is still at least twice the picture's size.
#pragma once

#include "imaging/jpeg/JpegDecoder.h"
#include "util/RotateAngle.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A decoded JPEG image: the decoder's own pixel buffer, read in place by the scalers. It may be a reduced
// decoding: Width x Height pixels of an image of FullWidth x FullHeight.
class TDecodedJpeg {
public:
    explicit TDecodedJpeg(TJpegDecodeContext* context) : fContext(context) {}
    ~TDecodedJpeg();
    TDecodedJpeg(const TDecodedJpeg&) = delete;
    TDecodedJpeg& operator=(const TDecodedJpeg&) = delete;
    int Width() const;
    int Height() const;
    int FullWidth() const;
    int FullHeight() const;
    int Scale() const; // 1, 2, 4 or 8: the full size divided by this (rounded up) is Width x Height
    const std::uint8_t* Pixels() const;
    std::ptrdiff_t Stride() const; // bytes per buffer row; 4 bytes a pixel
    std::size_t Bytes() const;

private:
    TJpegDecodeContext* fContext;
};

// Reads and decodes a whole JPEG file at full size; null when it cannot be read or decoded. Refusal, when
// given, gets the decoder's reason when it refused the data, and None otherwise.
std::shared_ptr<const TDecodedJpeg> DecodeJpegFile(const QString& fileName, TJpegRefusal* Refusal = nullptr);

// The same for a preview picture in a box of BoxWidth x BoxHeight turned by Angle: decoded at the smallest
// reduced size still at least twice the picture's size (see PlacePreview).
std::shared_ptr<const TDecodedJpeg> DecodeJpegFileForBox(const QString& fileName, int BoxWidth, int BoxHeight,
                                                         TRotateAngle Angle, TJpegRefusal* Refusal = nullptr);

// The first picture of the preview: decoded at the smallest reduced size that still covers the picture,
// which for a large photograph is a quarter of the pixels or fewer (a progressive file at 1/8 skips most of
// its scans).
std::shared_ptr<const TDecodedJpeg> DecodeJpegFileToFill(const QString& fileName, int BoxWidth, int BoxHeight,
                                                         TRotateAngle Angle, TJpegRefusal* Refusal = nullptr);
// Whether that decoding is smaller than DecodeJpegFileForBox's for an image of Width x Height.
bool FillDecodingIsSmaller(int Width, int Height, int BoxWidth, int BoxHeight, TRotateAngle Angle);

// Whether a decoding serves a preview picture in that box: its reduction is no greater than the one
// DecodeJpegFileForBox would choose.
bool ServesBox(const TDecodedJpeg& image, int BoxWidth, int BoxHeight, TRotateAngle Angle);

// The Options sample: the image fitted into MaxWidth x MaxHeight by scaling method Method (1 to 3), as the
// thumbnails are made. A null image when it cannot be made.
QImage MakeThumbnailImage(const TDecodedJpeg& image, int MaxWidth, int MaxHeight, int Method);

// Where a picture of Width x Height goes in a box of BoxWidth x BoxHeight: the image is scaled to Scaled
// (the aspect ratio kept, small images enlarged; for a quarter turn the box's sides are exchanged
// first, since the turn comes after scaling), turned to Shown and drawn with its top-left corner at
// TopLeft, centred.
struct TPreviewPlacement {
    QSize Scaled;
    QSize Shown;
    QPoint TopLeft;
};
TPreviewPlacement PlacePreview(int Width, int Height, int BoxWidth, int BoxHeight, TRotateAngle Angle);

// The picture of the preview for a box: scaled with the high-quality scaler and turned by Angle
// (TRotateAngle::rotNone when the image is not to be turned). Placed by the image's full size, whatever its
// reduction. A null image when it cannot be made.
QImage BuildPreviewImage(const TDecodedJpeg& image, int BoxWidth, int BoxHeight, TRotateAngle Angle);

// One picture the preview needs: a file fitted into a box and turned.
struct TPreviewRequest {
    QString FileName;
    QSize Box;
    TRotateAngle Angle = TRotateAngle::rotNone;
    bool operator==(const TPreviewRequest& o) const {
        return Box == o.Box && Angle == o.Angle && FileName == o.FileName;
    }
};

// The preview's pictures. Get runs on the user-interface thread; Prefetch hands a list of pictures that
// will likely be wanted next to the worker thread, which makes them one after another (a new list
// replaces the pending one). Nothing is thrown.
class TPreviewCache {
public:
    TPreviewCache();
    ~TPreviewCache();
    TPreviewCache(const TPreviewCache&) = delete;
    TPreviewCache& operator=(const TPreviewCache&) = delete;

    // The picture for the request; a null image when the file cannot be read or decoded, and then, when
    // Refusal is given, the decoder's reason if it refused the data (None otherwise). Made at once unless it
    // is cached, or the worker is making it already (then it waits for the worker).
    // With Draft given, a photograph much larger than the box is first decoded only as far as it fills
    // the box (DecodeJpegFileToFill), and that picture is returned with *Draft set: hand the request to
    // Prefetch for the sharp one, which OnReady announces. Until then Get returns the draft again.
    QImage Get(const TPreviewRequest& request, TJpegRefusal* Refusal = nullptr, bool* Draft = nullptr);
    // Called on the worker thread after it has made a picture (not under the cache's lock).
    void SetOnReady(std::function<void(const TPreviewRequest&)> OnReady);
    void Prefetch(const std::vector<TPreviewRequest>& requests);
    // Waits until the worker has nothing more to do (for tests and benchmarks).
    void WaitIdle();
    // Whether the picture is cached (a failed file counts as cached).
    bool IsCached(const TPreviewRequest& request) const;

    // Limits: the decoded images kept (bytes, at least the most recent one), and the pictures kept.
    static constexpr std::size_t MaxDecodedBytes = 320u * 1024 * 1024;
    static constexpr std::size_t MaxPictures = 8;

private:
    struct TPicture {
        TPreviewRequest Request;
        QImage Image; // null for a file that could not be made
        TJpegRefusal Refusal = TJpegRefusal::None;
        bool Draft = false; // made from a decoding that only fills the box; the sharp one is still to come
    };
    struct TDecoded {
        QString FileName;
        std::shared_ptr<const TDecodedJpeg> Image; // null for a file that could not be decoded
        TJpegRefusal Refusal = TJpegRefusal::None;
    };

    // Called with fMutex held. FindDecoded finds a decoding that serves the request (or the failure).
    const TPicture* FindPicture(const TPreviewRequest& request, bool acceptDraft = false) const;
    std::shared_ptr<const TDecodedJpeg> FindDecoded(const TPreviewRequest& request, bool& found,
                                                    TJpegRefusal& refusal);
    void StorePicture(const TPreviewRequest& request, const QImage& image, TJpegRefusal refusal,
                      bool draft = false);
    void StoreDecoded(const QString& fileName, const std::shared_ptr<const TDecodedJpeg>& image,
                      TJpegRefusal refusal);
    // Without the lock: decodes (unless a decoded image was given) and builds the picture.
    static QImage Make(const TPreviewRequest& request, std::shared_ptr<const TDecodedJpeg>& decoded,
                       bool haveDecoded, TJpegRefusal& refusal);
    void WorkerLoop();

    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::list<TPicture> fPictures; // most recently used first
    std::list<TDecoded> fDecoded;  // most recently used first
    std::deque<TPreviewRequest> fQueue;
    bool fBusy = false;
    TPreviewRequest fInProgress;
    QString fForeground; // the file Get is making on the user-interface thread
    bool fStop = false;
    std::function<void(const TPreviewRequest&)> fOnReady;
    std::thread fWorker;
};
