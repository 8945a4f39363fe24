// BMP files as the thumbnail cache holds them: uncompressed, 24 or 32 bits per pixel, with the 40-byte
// information header. Plain C++ without Qt.
//
// Written: bottom-up rows, 24 or 32 bits as the bitmap has them.
// Read: 24 and 32 bits, uncompressed (also 32 bits with the usual blue-green-red bit fields), rows
// bottom-up or top-down, information headers of 40 to 124 bytes. Everything else (palettes, compression,
// other depths, sizes the data does not hold) is refused. The reader checks every size against the data
// before it allocates or reads, whatever the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TZpBitmap;

// The whole file in memory.
std::vector<std::uint8_t> EncodeBmp(const TZpBitmap& Bitmap);
// Replaces the file at Path; the new contents appear complete or not at all (written beside it under a
// temporary name, then renamed). False when the bitmap is empty or not 24/32-bit, or the file system refused.
bool SaveBmpFile(const TZpBitmap& Bitmap, const std::string& Path);

// False for data that is not a BMP of the kinds above; Bitmap is then left as it was.
bool DecodeBmp(const std::uint8_t* Data, std::size_t Size, TZpBitmap& Bitmap);
bool LoadBmpFile(const std::string& Path, TZpBitmap& Bitmap);

// Bytes that a resize leaves uninitialised: a file read into them is not first filled with zeros (a
// measurable part of making a thumbnail from a large JPEG file).
template <class T> struct TZpNoInitAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = TZpNoInitAllocator<U>; };
    TZpNoInitAllocator() = default;
    template <class U> TZpNoInitAllocator(const TZpNoInitAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using TZpFileBytes = std::vector<std::uint8_t, TZpNoInitAllocator<std::uint8_t>>;

// Reads a whole file; false when it cannot be opened or read (or is larger than MaxSize bytes).
bool ReadWholeFile(const std::string& Path, TZpFileBytes& Data, std::size_t MaxSize);
