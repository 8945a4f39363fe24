// Fuzz target of the BMP reader and the imaging routines behind it: any bytes must be read or refused
// without touching memory outside the bitmap; whatever is read survives writing and reading back, and
// can be scaled by every method and turned.
#include "imaging/ZpBitmap.h"
#include "imaging/ZpBmpFile.h"
#include "imaging/ZpRotateBitmap.h"
#include "imaging/ZpStretch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TZpBitmap bitmap;
    if (!DecodeBmp(data, size, bitmap))
        return 0;
    const std::vector<std::uint8_t> file = EncodeBmp(bitmap);
    TZpBitmap back;
    if (!DecodeBmp(file.data(), file.size(), back) || back.Width != bitmap.Width ||
        back.Height != bitmap.Height || back.BitsPerPixel != bitmap.BitsPerPixel ||
        back.Pixels != bitmap.Pixels)
        std::abort();
    // Target sizes from the data, small enough to stay fast.
    const int w = 1 + data[size - 1] % 23;
    const int h = 1 + data[size / 2] % 19;
    TZpBitmap scaled = bitmap;
    StretchLowQuality(w, h, scaled);
    scaled = bitmap;
    StretchMediumQuality(h, w, scaled);
    scaled = bitmap;
    StretchHighQuality(w, h, scaled);
    RotateBitmap(scaled, TRotateAngle::rotAngle90);
    RotateBitmap(bitmap, static_cast<TRotateAngle>(data[0] & 3));
    return 0;
}
