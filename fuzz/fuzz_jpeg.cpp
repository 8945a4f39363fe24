// Fuzz target of the JPEG decoder: any bytes must decode or be refused without touching memory outside the
// decoder's buffers, both routine sets must reach the same verdict (and reason), the sampled decoding
// (thumbnails) must reach it too and give the full decoding's pixels, a reduced-size decoding must accept
// what the full one accepts, and the headers alone must be accepted then too.
#include "imaging/ZpBitmap.h"
#include "imaging/jpeg/JpegDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Columns and rows at steps taken from the input's last bytes, with the last column and row, so that the
// choice varies from input to input.
TJpegSampleChooser Chooser(const std::uint8_t* data, std::size_t size) {
    const int stepX = size > 0 ? 1 + data[size - 1] % 23 : 1;
    const int stepY = size > 1 ? 1 + data[size - 2] % 19 : 1;
    return [stepX, stepY](TJpegSamples& s) {
        for (int x = 0; x < s.Width; x += stepX)
            s.Columns.push_back(x);
        for (int y = 0; y < s.Height; y += stepY)
            s.Rows.push_back(y);
        if (s.Columns.back() != s.Width - 1)
            s.Columns.push_back(s.Width - 1);
        if (s.Rows.back() != s.Height - 1)
            s.Rows.push_back(s.Height - 1);
        return true;
    };
}

// Reads every pixel of a complete decoding, so that the sanitizers see uninitialised or stray rows.
void ReadAll(const TJpegDecodeContext* context) {
    const auto bitmap = JpegContextToBitmap(context);
    unsigned sum = 0;
    if (bitmap)
        for (std::uint8_t b : bitmap->Pixels)
            sum += b;
    if (sum == 0xFFFFFFFFu) // keeps the loop from being optimised away
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int statuses[2];
    TJpegRefusal reasons[2];
    // The reduced size tried, from the input's length.
    const int scale = 2 << (size % 3);
    for (int vector = 0; vector < 2; ++vector) {
        JpegAllowVectorInstructions(vector == 1);
        TJpegDecodeContext* context = nullptr;
        statuses[vector] = DecodeJpeg(data, size, context, &reasons[vector]);
        const TJpegContextPtr owner(context);
        if ((statuses[vector] == JpegStatusComplete) != (reasons[vector] == TJpegRefusal::None))
            std::abort();
        if (statuses[vector] == JpegStatusComplete) {
            if (context == nullptr)
                std::abort();
            ReadAll(context);
            TJpegInfo info;
            if (ReadJpegInfo(data, size, info) != JpegStatusComplete || info.Width != context->Width ||
                info.Height != context->Height)
                std::abort();
        } else if (context != nullptr) {
            std::abort();
        }

        TJpegDecodeContext* reduced = nullptr;
        const int reducedStatus = DecodeJpegScaled(data, size, scale, reduced);
        const TJpegContextPtr reducedOwner(reduced);
        if (statuses[vector] == JpegStatusComplete && reducedStatus != JpegStatusComplete)
            std::abort();
        if (reducedStatus == JpegStatusComplete) {
            if (reduced == nullptr || reduced->Width != (reduced->ImageWidth + scale - 1) / scale ||
                reduced->Height != (reduced->ImageHeight + scale - 1) / scale)
                std::abort();
            ReadAll(reduced);
        }

        TJpegSamples samples;
        const int sampled = DecodeJpegSampled(data, size, Chooser(data, size), samples);
        // The fuzzing build caps the full decoding's buffer (status 1); the sampled one has none.
        if (statuses[vector] != JpegStatusNoMemory && sampled != statuses[vector])
            std::abort();
        if (sampled != JpegStatusComplete) {
            if (!samples.Pixels.empty() || !samples.Columns.empty() || !samples.Rows.empty())
                std::abort();
        } else if (context != nullptr) {
            if (samples.Width != context->Width || samples.Height != context->Height)
                std::abort();
            for (std::size_t ri = 0; ri < samples.Rows.size(); ++ri)
                for (std::size_t ci = 0; ci < samples.Columns.size(); ++ci)
                    if (std::memcmp(samples.At(ci, ri),
                                    context->Pixels +
                                        (static_cast<std::size_t>(samples.Rows[ri]) * context->Pitch +
                                         static_cast<std::size_t>(samples.Columns[ci])) *
                                            4,
                                    4) != 0)
                        std::abort();
        }
    }
    if (statuses[0] != statuses[1] || reasons[0] != reasons[1])
        std::abort();
    return 0;
}
