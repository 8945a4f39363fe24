// The in-memory bitmap shared by the decoder, the scalers, the rotation and the BMP files.
// Plain C++ without Qt, so that the imaging code can be fuzzed and benchmarked on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Rows are stored top-down, each padded to a multiple of four bytes. A pixel is three bytes
// (blue, green, red) at 24 bits or four bytes (blue, green, red, a fourth byte) at 32 bits.
struct TZpBitmap {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 24; // 24 or 32
    std::vector<std::uint8_t> Pixels;

    TZpBitmap() = default;
    TZpBitmap(int width, int height, int bitsPerPixel) { SetSize(width, height, bitsPerPixel); }

    static int RowBytes(int width, int bitsPerPixel) {
        return static_cast<int>(((static_cast<std::int64_t>(width) * (bitsPerPixel / 8)) + 3) &
                                ~std::int64_t(3));
    }
    int Stride() const { return RowBytes(Width, BitsPerPixel); }
    int BytesPerPixel() const { return BitsPerPixel / 8; }
    bool IsEmpty() const { return Width <= 0 || Height <= 0; }

    // Resizes and zero-fills; the old pixels are lost.
    void SetSize(int width, int height, int bitsPerPixel) {
        Width = width < 0 ? 0 : width;
        Height = height < 0 ? 0 : height;
        BitsPerPixel = bitsPerPixel;
        Pixels.assign(static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(Height), 0);
    }

    std::uint8_t* Row(int y) {
        return Pixels.data() + static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(y);
    }
    const std::uint8_t* Row(int y) const {
        return Pixels.data() + static_cast<std::size_t>(Stride()) * static_cast<std::size_t>(y);
    }
};
