/*
 * Turns bitmaps into thumbnail files and back. Saving chooses by the path's extension: a ".bmp"
 * path goes to the bitmap writer, any other is encoded to JPEG in memory by EncodeThumbJpeg, then
 * written to a private temporary file beside the target and renamed over it. Loading chooses by
 * the file's first two bytes instead: FF D8 goes to the JPEG decoder, anything else to the BMP
 * decoder, and either way the fourth byte of each 32-bit pixel comes out as 255.
 */
#include "thumbs/ThumbFile.h"

#include "imaging/ZpBitmap.h"
#include "imaging/ZpBmpFile.h"
#include "imaging/jpeg/JpegDecoder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <jpeglib.h>
#include <setjmp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A thumbnail file is small; anything bigger is no thumbnail of ours.
constexpr std::size_t MaxThumbFileSize = std::size_t(64) << 20;

// The error manager must come first, because OnEncoderError casts Info->err back to the whole
// struct to reach the jump buffer.
struct TEncoderError {
    jpeg_error_mgr Manager;
    jmp_buf Jump;
};

// Takes the place of libjpeg's default error exit, which ends the process, by jumping back to
// RunEncoder's setjmp so that it returns false.
void OnEncoderError(j_common_ptr Info) {
    longjmp(reinterpret_cast<TEncoderError*>(Info->err)->Jump, 1);
}

// OR-ing 0x20 lowers ASCII letters, so ".BMP" and ".Bmp" match too; the dot is compared exactly.
bool IsBmpName(const std::string& Path) {
    if (Path.size() < 4)
        return false;
    const std::string tail = Path.substr(Path.size() - 4);
    return tail.size() == 4 && tail[0] == '.' && (tail[1] | 0x20) == 'b' && (tail[2] | 0x20) == 'm' &&
           (tail[3] | 0x20) == 'p';
}

bool WriteFileAtomically(const std::string& Path, const std::uint8_t* Data, std::size_t Size) {
    // mkstemp turns the six X's into a unique name in the same folder, so the later rename stays
    // on one file system.
    std::string temporary = Path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // Mode 0600 keeps the thumbnail private to the user.
    bool written = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (written && done < Size) {
        const ssize_t n = ::write(fd, Data + done, Size - done);
        // A write cut by a signal is retried, and a short write goes on from where it stopped; 0
        // or another error gives up.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    // The rename happens only after every byte was written and close succeeded; otherwise the
    // temporary file is removed and the old file stays.
    if (written && closed && ::rename(temporary.c_str(), Path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

// Runs the encoder; kept apart from anything with a destructor, since an encoder error jumps out of it.
bool RunEncoder(const TZpBitmap& Bitmap, int Quality, unsigned char*& Buffer, unsigned long& Size) {
    jpeg_compress_struct info;
    TEncoderError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = OnEncoderError;
    // Reached a second time after an encoder error: the half-built encoder is destroyed, and any
    // buffer already allocated is left for the caller to free.
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &Buffer, &Size);
    info.image_width = static_cast<JDIMENSION>(Bitmap.Width);
    info.image_height = static_cast<JDIMENSION>(Bitmap.Height);
    // 32-bit rows are fed as BGRX, so the fourth byte is skipped without a copy; 24-bit rows as
    // BGR.
    info.input_components = Bitmap.BitsPerPixel == 32 ? 4 : 3;
    info.in_color_space = Bitmap.BitsPerPixel == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&info, Quality, TRUE);
    // Optimised Huffman tables: some 8 % smaller for a little more time, paid once per thumbnail.
    info.optimize_coding = TRUE;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The const_cast is needed only because libjpeg's row type is not const; the encoder only
        // reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(Bitmap.Row(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodeThumbJpeg(const TZpBitmap& Bitmap, int Quality) {
    // A pixel buffer shorter than Stride × Height is refused, so the encoder never reads past the
    // rows.
    if (Bitmap.IsEmpty() || (Bitmap.BitsPerPixel != 24 && Bitmap.BitsPerPixel != 32) ||
        Bitmap.Pixels.size() <
            static_cast<std::size_t>(Bitmap.Stride()) * static_cast<std::size_t>(Bitmap.Height))
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool encoded = RunEncoder(Bitmap, Quality, buffer, size);
    std::vector<std::uint8_t> bytes;
    if (encoded && buffer != nullptr)
        bytes.assign(buffer, buffer + size);
    // Frees the buffer jpeg_mem_dest allocated, whether encoding succeeded or not.
    std::free(buffer);
    return bytes;
}

bool SaveThumbFile(const TZpBitmap& Bitmap, const std::string& Path) {
    if (IsBmpName(Path))
        return SaveBmpFile(Bitmap, Path);
    const std::vector<std::uint8_t> bytes = EncodeThumbJpeg(Bitmap);
    return !bytes.empty() && WriteFileAtomically(Path, bytes.data(), bytes.size());
}

bool LoadThumbFile(const std::string& Path, TZpBitmap& Bitmap) {
    TZpFileBytes data;
    if (!ReadWholeFile(Path, data, MaxThumbFileSize))
        return false;
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        TJpegDecodeContext* raw = nullptr;
        if (DecodeJpeg(data.data(), data.size(), raw) != JpegStatusComplete || raw == nullptr)
            return false;
        const TJpegContextPtr context(raw);
        if (context->BitsPerPixel != 32 || context->Pixels == nullptr)
            return false;
        TZpBitmap result(context->Width, context->Height, 32);
        const std::size_t rowBytes = static_cast<std::size_t>(context->Width) * 4;
        for (int y = 0; y < context->Height; ++y) {
            std::uint8_t* row = result.Row(y);
            // Rows are Pitch pixels of 4 bytes apart but only Width × 4 bytes are copied: with
            // Width 150 and Pitch 152, row 2 starts at byte 1216 and 600 bytes are copied.
            std::memcpy(row, context->Pixels + static_cast<std::size_t>(y) * context->Pitch * 4, rowBytes);
            for (int x = 0; x < context->Width; ++x)
                row[x * 4 + 3] = 0xFF;
        }
        // Bitmap is assigned only here and below, so any failure leaves the caller's bitmap as it
        // was.
        Bitmap = std::move(result);
        return true;
    }
    TZpBitmap result;
    if (!DecodeBmp(data.data(), data.size(), result))
        return false;
    // The fourth byte of the old cache's 32-bit bitmaps is no alpha: a reader may count on it being 255.
    if (result.BitsPerPixel == 32)
        for (int y = 0; y < result.Height; ++y)
            for (int x = 0; x < result.Width; ++x)
                result.Row(y)[x * 4 + 3] = 0xFF;
    Bitmap = std::move(result);
    return true;
}
