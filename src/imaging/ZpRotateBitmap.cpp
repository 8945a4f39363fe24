#include "imaging/ZpRotateBitmap.h"

#include "imaging/ZpBitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Quarter turns read the source column-wise; going through tiles keeps both the rows read and the rows
// written in the cache on large (preview) images.
constexpr int Tile = 32;

template <int SrcBpp> void QuarterTurn(const TZpBitmap& src, TZpBitmap& dst, bool clockwise) {
    const int w = src.Width; // the target is h x w
    const int h = src.Height;
    // Target pixel (x, y) comes from source column sx(y) of source row sy(x):
    //   clockwise:         column y,         row h - 1 - x
    //   counter-clockwise: column w - 1 - y, row x
    std::vector<const std::uint8_t*> srcRows(static_cast<std::size_t>(h));
    for (int x = 0; x < h; ++x)
        srcRows[static_cast<std::size_t>(x)] = src.Row(clockwise ? h - 1 - x : x);
    for (int ty = 0; ty < w; ty += Tile) {
        const int yEnd = std::min(w, ty + Tile);
        for (int tx = 0; tx < h; tx += Tile) {
            const int xEnd = std::min(h, tx + Tile);
            for (int y = ty; y < yEnd; ++y) {
                const int column = (clockwise ? y : w - 1 - y) * SrcBpp;
                std::uint8_t* out = dst.Row(y) + tx * 3;
                for (int x = tx; x < xEnd; ++x) {
                    const std::uint8_t* p = srcRows[static_cast<std::size_t>(x)] + column;
                    out[0] = p[0];
                    out[1] = p[1];
                    out[2] = p[2];
                    out += 3;
                }
            }
        }
    }
}

template <int SrcBpp> void HalfTurn(const TZpBitmap& src, TZpBitmap& dst) {
    const int w = src.Width;
    const int h = src.Height;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = src.Row(h - 1 - y) + static_cast<std::ptrdiff_t>(w - 1) * SrcBpp;
        std::uint8_t* out = dst.Row(y);
        for (int x = 0; x < w; ++x) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out += 3;
            in -= SrcBpp;
        }
    }
}

} // namespace

void RotateBitmap(TZpBitmap& Bitmap, TRotateAngle Angle) {
    if (Angle != TRotateAngle::rotAngle90 && Angle != TRotateAngle::rotAngle180 &&
        Angle != TRotateAngle::rotAngle270)
        return;
    const bool quarter = Angle != TRotateAngle::rotAngle180;
    if (Bitmap.IsEmpty()) {
        Bitmap.SetSize(quarter ? Bitmap.Height : Bitmap.Width, quarter ? Bitmap.Width : Bitmap.Height, 24);
        return;
    }
    TZpBitmap turned(quarter ? Bitmap.Height : Bitmap.Width, quarter ? Bitmap.Width : Bitmap.Height, 24);
    const bool four = Bitmap.BitsPerPixel == 32;
    if (quarter) {
        if (four)
            QuarterTurn<4>(Bitmap, turned, Angle == TRotateAngle::rotAngle90);
        else
            QuarterTurn<3>(Bitmap, turned, Angle == TRotateAngle::rotAngle90);
    } else {
        if (four)
            HalfTurn<4>(Bitmap, turned);
        else
            HalfTurn<3>(Bitmap, turned);
    }
    Bitmap = std::move(turned);
}
