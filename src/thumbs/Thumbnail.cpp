#include "thumbs/Thumbnail.h"

#include "settings/Settings.h"
#include "imaging/ZpBitmap.h"
#include "imaging/ZpBmpFile.h"
#include "imaging/ZpStretch.h"
#include "imaging/jpeg/JpegDecoder.h"

#include <QFile>

#include <memory>
#include <vector>

namespace {

// No camera writes JPEG files anywhere near this; it keeps a stray huge file from exhausting memory.
constexpr std::size_t MaxJpegFileSize = std::size_t(1) << 30;

// Method 1 reads four source pixels per thumbnail pixel, so the decoder makes only those: for a 4000 x 3000
// photograph about one pixel in a hundred. The thumbnail is the same as from the full decoding.
bool MakeLowQualityThumbnail(const TZpFileBytes& data, int MaxWidth, int MaxHeight, TZpBitmap& thumb) {
    TZpSize size;
    TJpegSamples samples;
    const auto choose = [&](TJpegSamples& s) {
        size = ThumbTargetSize(s.Width, s.Height, MaxWidth, MaxHeight);
        if (size.Width <= 0)
            return false;
        LowQualitySamplePositions(s.Width, s.Height, size.Width, size.Height, s.Columns, s.Rows);
        return true;
    };
    if (DecodeJpegSampled(data.data(), data.size(), choose, samples) != JpegStatusComplete)
        return false;
    TZpSampledPixels source;
    source.Width = samples.Width;
    source.Height = samples.Height;
    source.Columns = samples.Columns.data();
    source.ColumnCount = static_cast<int>(samples.Columns.size());
    source.Rows = samples.Rows.data();
    source.RowCount = static_cast<int>(samples.Rows.size());
    source.Pixels = samples.Pixels.data();
    StretchLowQualityFromSamples(source, size.Width, size.Height, thumb);
    return true;
}

// Methods 2 and 3 filter every source pixel: the whole image is decoded, and the scalers read the decoder's
// buffer in place, without a 24-bit copy of the full-size image.
bool MakeFilteredThumbnail(TZpFileBytes& data, int MaxWidth, int MaxHeight, int Method, TZpBitmap& thumb) {
    TJpegDecodeContext* raw = nullptr;
    if (DecodeJpeg(data.data(), data.size(), raw) != JpegStatusComplete || raw == nullptr)
        return false;
    const TJpegContextPtr context(raw);
    TZpFileBytes().swap(data); // the compressed bytes are not needed any more

    if (context->BitsPerPixel != 32 || context->Pixels == nullptr)
        return false;
    TZpPixelView view;
    view.Pixels = context->Pixels;
    view.Width = context->Width;
    view.Height = context->Height;
    view.Stride = static_cast<std::ptrdiff_t>(context->Pitch) * 4;
    view.BytesPerPixel = 4;
    const TZpSize size = ThumbTargetSize(view.Width, view.Height, MaxWidth, MaxHeight);
    if (size.Width <= 0)
        return false;
    StretchByMethod(Method, view, size.Width, size.Height, thumb);
    return true;
}

} // namespace

bool CreateThumbnail(const QString& JpgFile, const QString& BmpFile, int MaxWidth, int MaxHeight,
                     int Method) {
    try {
        TZpFileBytes data;
        if (!ReadWholeFile(QFile::encodeName(JpgFile).toStdString(), data, MaxJpegFileSize))
            return false;
        TZpBitmap thumb;
        // StretchByMethod takes any other value as method 1.
        const bool made = Method == 2 || Method == 3
                              ? MakeFilteredThumbnail(data, MaxWidth, MaxHeight, Method, thumb)
                              : MakeLowQualityThumbnail(data, MaxWidth, MaxHeight, thumb);
        return made && SaveBmpFile(thumb, QFile::encodeName(BmpFile).toStdString());
    } catch (...) {
        return false;
    }
}

bool CreateThumbnail(const QString& JpgFile, const QString& BmpFile, int MaxWidth, int MaxHeight) {
    return CreateThumbnail(JpgFile, BmpFile, MaxWidth, MaxHeight, Settings().CreateThumbsMethod());
}
