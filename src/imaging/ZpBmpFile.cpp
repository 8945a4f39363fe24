/*
 * Writes and reads uncompressed BMP files for TZpBitmap. EncodeBmp builds the whole file in
 * memory, turning the bitmap's top-down rows into bottom-up file rows. SaveBmpFile checks the
 * bitmap, encodes it and publishes the file through a temporary name and a rename. LoadBmpFile
 * reads the file through ReadWholeFile with a size cap and passes the bytes to DecodeBmp.
 * DecodeBmp checks each header field and size against the data, then copies the rows into a fresh
 * bitmap that replaces the caller's only on success.
 */
#include "imaging/ZpBmpFile.h"

#include "imaging/ZpBitmap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The pixel data starts right after both headers, at byte 54.
constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiBitfields = 3;
// Far beyond any thumbnail or photograph, small enough that no size computation below can overflow.
constexpr std::int64_t MaxSide = 1 << 16;

// All header fields are little-endian. Put16 stores only the low 16 bits of its argument.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get16(const std::uint8_t* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8);
}
std::uint32_t Get32(const std::uint8_t* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}

// write may accept fewer bytes than asked, so the loop continues from where it stopped. A signal
// interruption is retried; any other error ends with false.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Expects Pixels to hold Stride() * Height bytes; SaveBmpFile checks this first. Example: width 3
// at 24 bits gives a stride of 12 with 9 bytes used, so a height of 2 yields a 78-byte file.
// Bitmap row y goes to file row Height - 1 - y.
std::vector<std::uint8_t> EncodeBmp(const TZpBitmap& Bitmap) {
    const std::size_t stride = static_cast<std::size_t>(Bitmap.Stride());
    const std::size_t imageSize = stride * static_cast<std::size_t>(Bitmap.Height);
    const std::size_t offset = FileHeaderSize + InfoHeaderSize;
    std::vector<std::uint8_t> file(offset + imageSize, 0);
    std::uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<std::uint32_t>(file.size()));
    Put32(h + 10, static_cast<std::uint32_t>(offset));
    std::uint8_t* info = h + FileHeaderSize;
    Put32(info + 0, InfoHeaderSize);
    Put32(info + 4, static_cast<std::uint32_t>(Bitmap.Width));
    Put32(info + 8, static_cast<std::uint32_t>(Bitmap.Height)); // positive: bottom-up rows
    Put16(info + 12, 1);
    Put16(info + 14, static_cast<std::uint32_t>(Bitmap.BitsPerPixel));
    Put32(info + 16, BiRgb);
    Put32(info + 20, static_cast<std::uint32_t>(imageSize));
    const std::size_t used =
        static_cast<std::size_t>(Bitmap.Width) * static_cast<std::size_t>(Bitmap.BytesPerPixel());
    for (int y = 0; y < Bitmap.Height; ++y) // padding bytes stay 0
        std::memcpy(file.data() + offset + stride * static_cast<std::size_t>(Bitmap.Height - 1 - y),
                    Bitmap.Row(y), used);
    return file;
}

bool SaveBmpFile(const TZpBitmap& Bitmap, const std::string& Path) {
    // These checks cover everything EncodeBmp assumes. In particular, Row(y) reads stay inside
    // Pixels.
    if (Bitmap.IsEmpty() || (Bitmap.BitsPerPixel != 24 && Bitmap.BitsPerPixel != 32) ||
        Bitmap.Width > MaxSide || Bitmap.Height > MaxSide ||
        Bitmap.Pixels.size() <
            static_cast<std::size_t>(Bitmap.Stride()) * static_cast<std::size_t>(Bitmap.Height))
        return false;
    const std::vector<std::uint8_t> file = EncodeBmp(Bitmap);
    // A reader never sees half a file: a crash or a full disk leaves at most the temporary name behind,
    // never a truncated bitmap under the name the cache will trust later.
    const std::string temporary = Path + ".part";
    // A leftover of an interrupted write is removed; O_EXCL | O_NOFOLLOW then never writes through a
    // link somebody placed under that name.
    ::unlink(temporary.c_str());
    // Mode 0600 is kept by the file after the rename. O_EXCL fails if anything still exists under
    // the temporary name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, file.data(), file.size());
    // A failed close also counts as a failed write, so the temporary file is removed and never
    // renamed.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), Path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool DecodeBmp(const std::uint8_t* Data, std::size_t Size, TZpBitmap& Bitmap) {
    if (Data == nullptr || Size < FileHeaderSize + InfoHeaderSize || Data[0] != 'B' || Data[1] != 'M')
        return false;
    // The raw offset is checked against the headers and the data size further down.
    const std::uint32_t offset = Get32(Data + 10);
    const std::uint8_t* info = Data + FileHeaderSize;
    const std::uint32_t infoSize = Get32(info);
    // The information header must be 40 to 124 bytes and lie wholly inside the data.
    if (infoSize < InfoHeaderSize || infoSize > 124 || FileHeaderSize + infoSize > Size)
        return false;
    const std::int32_t width = static_cast<std::int32_t>(Get32(info + 4));
    const std::int32_t rawHeight = static_cast<std::int32_t>(Get32(info + 8));
    const std::uint32_t planes = Get16(info + 12);
    const std::uint32_t bits = Get16(info + 14);
    const std::uint32_t compression = Get32(info + 16);
    // A negative height marks top-down rows. Both sides are limited to MaxSide, which keeps the
    // stride and image size computations small.
    if (planes != 1 || (bits != 24 && bits != 32) || width <= 0 || width > MaxSide || rawHeight == 0 ||
        rawHeight < -MaxSide || rawHeight > MaxSide)
        return false;
    if (compression == BiBitfields) {
        // Only the layout that is plain blue, green, red bytes. The masks follow a 40-byte header, or sit
        // inside a larger one.
        if (bits != 32 || FileHeaderSize + InfoHeaderSize + 12 > Size)
            return false;
        const std::uint8_t* masks = info + InfoHeaderSize;
        // These masks put red, green and blue in the third, second and first byte of each pixel,
        // the same layout as 24 bits. The fourth byte is copied but not interpreted.
        if (Get32(masks) != 0x00FF0000u || Get32(masks + 4) != 0x0000FF00u || Get32(masks + 8) != 0x000000FFu)
            return false;
    } else if (compression != BiRgb) {
        return false;
    }
    const bool bottomUp = rawHeight > 0;
    const int height = bottomUp ? rawHeight : -rawHeight;
    const std::size_t stride = static_cast<std::size_t>(TZpBitmap::RowBytes(width, static_cast<int>(bits)));
    const std::size_t imageSize = stride * static_cast<std::size_t>(height);
    // Some writers leave the last row's padding out; every pixel byte must be there.
    const std::size_t needed = imageSize - (stride - static_cast<std::size_t>(width) * (bits / 8));
    // offset <= Size is tested before Size - offset is computed, so the unsigned difference cannot
    // wrap.
    if (offset < FileHeaderSize + infoSize || offset > Size || Size - offset < needed)
        return false;

    // The rows are decoded into a separate bitmap, so every earlier return leaves the caller's
    // Bitmap untouched.
    TZpBitmap result(width, height, static_cast<int>(bits));
    const std::size_t used = static_cast<std::size_t>(width) * (bits / 8);
    for (int y = 0; y < height; ++y) {
        const std::size_t fileRow =
            bottomUp ? static_cast<std::size_t>(height - 1 - y) : static_cast<std::size_t>(y);
        std::memcpy(result.Row(y), Data + offset + fileRow * stride, used);
    }
    Bitmap = std::move(result);
    return true;
}

bool ReadWholeFile(const std::string& Path, TZpFileBytes& Data, std::size_t MaxSize) {
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= MaxSize;
    if (ok) {
        Data.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < Data.size()) {
            const ssize_t n = ::read(fd, Data.data() + done, Data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break; // at the end early: the file shrank while it was read; keep what is there
            done += static_cast<std::size_t>(n);
        }
        // Trims the buffer to the bytes actually read when the file ended early.
        Data.resize(done);
    }
    ::close(fd);
    return ok;
}

bool LoadBmpFile(const std::string& Path, TZpBitmap& Bitmap) {
    TZpFileBytes data;
    // The largest bitmap the reader accepts, with headers.
    if (!ReadWholeFile(Path, data, static_cast<std::size_t>(4) * MaxSide * MaxSide + 4096))
        return false;
    return DecodeBmp(data.data(), data.size(), Bitmap);
}
