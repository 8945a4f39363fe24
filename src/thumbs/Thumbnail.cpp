#include "thumbs/Thumbnail.h"

#include "settings/Settings.h"
#include "thumbs/ZpBitmap.h"
#include "thumbs/ZpBmpFile.h"
#include "thumbs/ZpStretch.h"
#include "thumbs/jpeg/JpegDecoder.h"

#include <QFile>

#include <memory>
#include <vector>

namespace {

// No camera writes JPEG files anywhere near this; it keeps a stray huge file from exhausting memory.
constexpr std::size_t MaxJpegFileSize = std::size_t(1) << 30;

struct TContextDeleter {
    void operator()(TJpegDecodeContext* c) const { FreeJpegContext(c); }
};

} // namespace

bool CreateThumbnail(const QString& JpgFile, const QString& BmpFile, int MaxWidth, int MaxHeight,
                     int Method) {
    try {
        TZpFileBytes data;
        if (!ReadWholeFile(QFile::encodeName(JpgFile).toStdString(), data, MaxJpegFileSize))
            return false;
        TJpegDecodeContext* raw = nullptr;
        if (DecodeJpeg(data.data(), data.size(), raw) != JpegStatusComplete || raw == nullptr)
            return false;
        const std::unique_ptr<TJpegDecodeContext, TContextDeleter> context(raw);
        TZpFileBytes().swap(data); // the compressed bytes are not needed any more

        if (context->BitsPerPixel != 32 || context->Pixels == nullptr)
            return false;
        // The scalers read the decoder's buffer in place: no 24-bit copy of the full-size image.
        TZpPixelView view;
        view.Pixels = context->Pixels;
        view.Width = context->Width;
        view.Height = context->Height;
        view.Stride = static_cast<std::ptrdiff_t>(context->Pitch) * 4;
        view.BytesPerPixel = 4;
        const TZpSize size = ThumbTargetSize(view.Width, view.Height, MaxWidth, MaxHeight);
        if (size.Width <= 0)
            return false;
        TZpBitmap thumb;
        StretchByMethod(Method, view, size.Width, size.Height, thumb);
        return SaveBmpFile(thumb, QFile::encodeName(BmpFile).toStdString());
    } catch (...) {
        return false;
    }
}

bool CreateThumbnail(const QString& JpgFile, const QString& BmpFile, int MaxWidth, int MaxHeight) {
    return CreateThumbnail(JpgFile, BmpFile, MaxWidth, MaxHeight, Settings().CreateThumbsMethod());
}
