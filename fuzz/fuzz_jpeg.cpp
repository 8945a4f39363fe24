// Fuzz target of the JPEG decoder: any bytes must decode or be refused without touching memory outside the
// decoder's buffers, and both routine sets must reach the same verdict.
#include "thumbs/ZpBitmap.h"
#include "thumbs/jpeg/JpegDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int statuses[2];
    for (int vector = 0; vector < 2; ++vector) {
        JpegAllowVectorInstructions(vector == 1);
        TJpegDecodeContext* context = nullptr;
        statuses[vector] = DecodeJpeg(data, size, context);
        if (statuses[vector] == JpegStatusComplete) {
            if (context == nullptr)
                std::abort();
            // Reading every pixel of the bitmap lets the sanitizers see uninitialised or stray rows.
            const auto bitmap = JpegContextToBitmap(context);
            unsigned sum = 0;
            if (bitmap)
                for (std::uint8_t b : bitmap->Pixels)
                    sum += b;
            FreeJpegContext(context);
            if (sum == 0xFFFFFFFFu) // keeps the loop from being optimised away
                std::abort();
        } else if (context != nullptr) {
            std::abort();
        }
    }
    if (statuses[0] != statuses[1])
        std::abort();
    return 0;
}
