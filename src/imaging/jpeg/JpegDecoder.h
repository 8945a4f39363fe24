// The program's own JPEG decoder: whole image, from memory, at full size, into 32-bit pixels; or, for a
// thumbnail, only the pixels it reads (DecodeJpegSampled).
//
// Accepted:
//   - Sequential Huffman-coded frames (SOF0 baseline, SOF1 extended sequential) with one interleaved scan
//     that holds every component, 1 component (grey) or 3 components (always taken as YCbCr, JFIF).
//   - Sample precision 8, and precision 12, which is scaled down to 8 bits (samples / 16).
//   - Sampling of each component against the largest factors of 1 or 2 in each direction: 4:4:4, 4:2:2,
//     4:4:0, 4:2:0 (and their transposes). Chroma is upsampled in the transform domain (a 16-point inverse
//     DCT of the 8 coefficients), which places its samples centred as JFIF wants.
//   - 8- and 16-bit quantisation tables, restart intervals (the restart numbers are not checked), any
//     number of application segments and comments (skipped by their lengths, so an EXIF thumbnail inside
//     APP1 does not disturb the decoding), bytes without 0xFF before the start-of-image marker.
//
// Refused with status 5 (no picture): progressive, lossless, hierarchical and arithmetic-coded frames, 2 or 4
// components (CMYK), other sampling ratios (4:1:1 and the like), more than one scan, height 0 (DNL),
// a frame whose pixel buffer would not fit in 32 bits, a scan that refers to a quantisation or Huffman table
// no segment defined, a Huffman table that is not a prefix code, and any marker where it does not belong
// (also a comment or application segment after the scan).
// Refused with status 0 (no picture): data that ends before the end-of-image marker, a segment whose length
// points past the end, entropy-coded data that runs out or holds a code no table has, also when that happens
// after the last MCU, and an end-of-image marker that arrives before every MCU was decoded.
//
// Safety: every read is checked against the end of the data and every write lands inside the context or its
// pixel buffer, whatever the input. Several decodings may run at once on different threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TZpBitmap;

enum : int {
    JpegStatusDataEnded = 0,   // data or entropy-coded bits ended before the image was complete
    JpegStatusNoMemory = 1,    // the context or the pixel buffer could not be allocated
    JpegStatusComplete = 2,    // end-of-image marker reached after a complete image: the only success
    JpegStatusUnsupported = 5, // a marker where it does not belong, or a frame or scan we do not accept
};

constexpr std::uint32_t JpegContextTag = 0xABCDDCBA;

// The outcome of one decoding. The decoder's internal state follows these fields in the same allocation.
struct TJpegDecodeContext {
    int Width = 0; // image size in pixels from the frame header
    int Height = 0;
    int Pitch = 0;                  // pixels per buffer row: MCUs per row times the MCU width
    int BufferRows = 0;             // height rounded up to whole MCU rows
    std::uint8_t* Pixels = nullptr; // Pitch x BufferRows pixels, top row first, bytes blue, green, red, Y
    int BitsPerPixel = 32;
    std::uint32_t Tag = 0; // JpegContextTag while the context is alive
    int Status = 0;
    int State = 0; // marker state: 0 before the start, 1 headers, 2 scan
    int RestartInterval = 0;
};

// Decodes Size bytes at Data. Hands out the context (to be freed with FreeJpegContext) only with status 2;
// for any other status Context is set to null.
int DecodeJpeg(const void* Data, std::size_t Size, TJpegDecodeContext*& Context);

// Releases the pixel buffer and the context; a pointer without the live tag is left alone.
void FreeJpegContext(TJpegDecodeContext* Context);

// Owns a decode context and frees it with FreeJpegContext.
struct TJpegContextDeleter {
    void operator()(TJpegDecodeContext* Context) const { FreeJpegContext(Context); }
};
using TJpegContextPtr = std::unique_ptr<TJpegDecodeContext, TJpegContextDeleter>;

// A new 24-bit top-down bitmap with the context's width and height; null when it could not be made.
std::unique_ptr<TZpBitmap> JpegContextToBitmap(const TJpegDecodeContext* Context);

// Decode and convert in one go: the bitmap, or null for anything but a complete image.
std::unique_ptr<TZpBitmap> DecodeJpegToBitmap(const void* Data, std::size_t Size);

// Sampled decoding, for a thumbnail that reads only a few pixels of the image (scaling method 1): every
// code of the scan is still decoded (there is no other way through Huffman-coded data), but only the blocks
// that hold wanted pixels are transformed and only the wanted pixels converted, and no full-size buffer is
// made. Each pixel comes out exactly as the full decoding gives it.
struct TJpegSamples {
    int Width = 0; // the image's size, from the frame header
    int Height = 0;
    // The wanted pixels are the crossings of these columns and rows: each list ascending without repeats,
    // every entry inside the image.
    std::vector<int> Columns;
    std::vector<int> Rows;
    // Rows.size() x Columns.size() pixels, row by row, 4 bytes each (blue, green, red, Y as in the full
    // decoding's buffer).
    std::vector<std::uint8_t> Pixels;

    const std::uint8_t* At(std::size_t columnIndex, std::size_t rowIndex) const {
        return Pixels.data() + (rowIndex * Columns.size() + columnIndex) * 4;
    }
};

// Chooses Columns and Rows once Width and Height are known (when the scan starts); false stops the
// decoding with status 5.
using TJpegSampleChooser = std::function<bool(TJpegSamples& Samples)>;

// Decodes the wanted pixels of Size bytes at Data. Samples holds them only with status 2; for any other
// status its lists and pixels are empty. Lists that are not ascending or leave the image give status 5.
// Accepts and refuses the same data as DecodeJpeg (it only needs far less memory).
int DecodeJpegSampled(const void* Data, std::size_t Size, const TJpegSampleChooser& Choose,
                      TJpegSamples& Samples);

// Whether the AVX2 routines may be used when the processor has them (the default). Switching them off
// forces the portable routines, so that tests can compare both on the same machine.
void JpegAllowVectorInstructions(bool Allow);
// Whether decodings started now use the AVX2 routines.
bool JpegUsesVectorInstructions();
