#include "thumbs/Thumbnail.h"

#include "imaging/ZpBitmap.h"
#include "imaging/ZpBmpFile.h"
#include "imaging/ZpStretch.h"
#include "imaging/jpeg/JpegDecoder.h"
#include "settings/Settings.h"
#include "thumbs/ThumbFile.h"

#include <QFile>

#include <memory>
#include <new>
#include <vector>

namespace {

// No camera writes JPEG files anywhere near this; it keeps a stray huge file from exhausting memory.
constexpr std::size_t MaxJpegFileSize = std::size_t(1) << 30;

// Method 1 reads four source pixels per thumbnail pixel, so the decoder makes only those: for a 4000 x 3000
// photograph about one pixel in a hundred. The thumbnail is the same as from the full decoding.
bool MakeLowQualityThumbnail(const TZpFileBytes& data, int MaxWidth, int MaxHeight, TZpBitmap& thumb,
                             TJpegRefusal& refusal) {
    TZpSize size;
    TJpegSamples samples;
    const auto choose = [&](TJpegSamples& s) {
        size = ThumbTargetSize(s.Width, s.Height, MaxWidth, MaxHeight);
        if (size.Width <= 0)
            return false;
        LowQualitySamplePositions(s.Width, s.Height, size.Width, size.Height, s.Columns, s.Rows);
        return true;
    };
    if (DecodeJpegSampled(data.data(), data.size(), choose, samples, &refusal) != JpegStatusComplete)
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

// The image decoded at the smallest reduced size still at least twice the thumbnail, scaled by the method;
// the scalers read the decoder's buffer in place, without a 24-bit copy. The thumbnail's size comes from the
// full image, so it is the same whatever the reduction.
bool MakeReducedThumbnail(TZpFileBytes& data, const TJpegInfo& info, int MaxWidth, int MaxHeight, int Method,
                          TZpBitmap& thumb, TJpegRefusal& refusal) {
    const TZpSize size = ThumbTargetSize(info.Width, info.Height, MaxWidth, MaxHeight);
    if (size.Width <= 0)
        return false;
    const int scale = JpegScaleForTarget(info.Width, info.Height, size.Width, size.Height);
    TJpegDecodeContext* raw = nullptr;
    if (DecodeJpegScaled(data.data(), data.size(), scale, raw, &refusal) != JpegStatusComplete ||
        raw == nullptr)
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
    StretchByMethod(Method, view, size.Width, size.Height, thumb);
    return true;
}

} // namespace

bool CreateThumbnail(const QString& JpgFile, const QString& BmpFile, int MaxWidth, int MaxHeight, int Method,
                     TJpegRefusal* Refusal, QString* Fault) {
    TJpegRefusal refusal = TJpegRefusal::None;
    const char* fault = nullptr;
    bool made = false;
    try {
        TZpFileBytes data;
        if (ReadWholeFile(QFile::encodeName(JpgFile).toStdString(), data, MaxJpegFileSize)) {
            TJpegInfo info;
            TZpBitmap thumb;
            if (ReadJpegInfo(data.data(), data.size(), info, &refusal) == JpegStatusComplete) {
                // StretchByMethod takes any other value as method 1.
                const bool sampled = Method != 2 && Method != 3 && !info.Progressive;
                made = sampled
                           ? MakeLowQualityThumbnail(data, MaxWidth, MaxHeight, thumb, refusal)
                           : MakeReducedThumbnail(data, info, MaxWidth, MaxHeight, Method, thumb, refusal);
            }
            if (made && !SaveThumbFile(thumb, QFile::encodeName(BmpFile).toStdString())) {
                made = false;
                fault = "cannot save the thumbnail";
            }
        } else {
            fault = "cannot read the file";
        }
    } catch (const std::bad_alloc&) {
        made = false;
        refusal = TJpegRefusal::OutOfMemory;
    } catch (...) {
        made = false;
    }
    if (made) {
        refusal = TJpegRefusal::None;
    } else if (fault == nullptr) {
        fault = refusal != TJpegRefusal::None ? JpegRefusalText(refusal) : "cannot make the thumbnail";
    }
    if (Refusal != nullptr)
        *Refusal = refusal;
    if (Fault != nullptr)
        *Fault = made ? QString() : QString::fromUtf8(fault);
    return made;
}

bool CreateThumbnail(const QString& JpgFile, const QString& BmpFile, int MaxWidth, int MaxHeight) {
    return CreateThumbnail(JpgFile, BmpFile, MaxWidth, MaxHeight, Settings().CreateThumbsMethod());
}
