// The program's own JPEG decoder: whole image, from memory, at full size or reduced in the transform domain
// (1/2, 1/4, 1/8), into 32-bit pixels; or, for a thumbnail, only the pixels it reads (DecodeJpegSampled).
//
// Accepted:
//   - Huffman-coded DCT frames: baseline and extended sequential (SOF0, SOF1), in one scan or in several
//     (each component in exactly one scan), and progressive (SOF2): DC and AC scans with spectral selection
//     and successive approximation, end-of-band runs.
//   - 1 component (grey), 3 components: YCbCr (JFIF), or RGB when an Adobe segment (APP14) says transform 0
//     or, without JFIF and Adobe segments, the components are named 'R', 'G', 'B'; 4 components: Adobe CMYK
//     (transform 0 or no APP14) or YCCK (transform 2), taken as Adobe writes them, inverted (255 = no ink).
//   - Sample precision 8, and precision 12, which is scaled down to 8 bits (samples / 16).
//   - Sampling factors 1 to 4 whose ratio to the largest factor in each direction is whole (1 to 4):
//     4:4:4, 4:2:2, 4:4:0, 4:2:0, 4:1:1, 4:1:0 and their transposes. Chroma is upsampled in the transform
//     domain (an inverse DCT of the 8 coefficients evaluated at 2, 3 or 4 times the samples), which places
//     its samples centred as JFIF wants.
//   - 8- and 16-bit quantisation tables, restart intervals (the restart numbers are not checked), any
//     number of application segments and comments (skipped by their lengths, so an EXIF thumbnail inside
//     APP1 does not disturb the decoding), tables and comments between scans, bytes without 0xFF before the
//     start-of-image marker.
//   - Reduced sizes: each 8 x 8 block becomes 4 x 4, 2 x 2 or 1 x 1 samples (chroma as many more as it is
//     subsampled), each the mean of the full-size samples it covers, made from the coefficients directly;
//     at 1/8 a block of one sample is its DC coefficient, so a progressive file's AC scans of such
//     components (luminance, and chroma that is not subsampled) are passed over unread. Subsampled chroma
//     keeps its AC scans at 1/8: the DC values alone give its 2 x 2 samples as flat squares, far from
//     libjpeg-turbo's reduced output.
//
// Refused with status 5 (no picture): lossless, hierarchical and arithmetic-coded frames, 2 components or
// more than 4, sampling ratios that are not whole, a component in two sequential scans, height 0 (DNL), a
// frame whose pixel or coefficient buffer would not fit in 32 bits, a scan that refers to a quantisation or
// Huffman table no segment defined, a Huffman table that is not a prefix code, a progressive scan that T.81
// does not allow, and any marker where it does not belong. Refused with status 0 (no picture): data that ends
// before the end-of-image marker, a segment whose length points past the end, entropy-coded data that runs
// out or holds a code no table has, also when that happens after the last MCU of a scan, and a marker other
// than a restart marker before every MCU of a scan was decoded (also an end-of-image marker, and one that
// comes before every component had its scan). Every refusal carries a reason (TJpegRefusal) beside its
// status.
//
// Limits and safety: every read is checked against the end of the data and every write lands inside the
// context or its buffers, whatever the input. Besides the context (about 200 KB) a decoding allocates the
// pixel buffer and, only for a progressive or multi-scan image, a buffer of its coefficients (2 bytes each,
// at the sampling of each component, and 8 bytes a block for a progressive one); nothing per block or MCU.
// Each buffer must fit in 32 bits. Several decodings may run at once on different threads.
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

// Why a decoding gave no picture, kept beside the status (which stays the coarse outcome callers test).
enum class TJpegRefusal : int {
    None = 0,          // complete image
    NotJpeg,           // no start-of-image marker first (status 5), or no marker at all (status 0)
    DataEnded,         // the data ended, or a marker came, before the image was complete (status 0)
    Damaged,           // entropy-coded data that holds a code no table has (status 0), or a segment,
                       // scan or marker that is not valid where it stands (status 5)
    Lossless,          // SOF3 (status 5)
    Hierarchical,      // SOF5 to SOF7, DHP, EXP (status 5)
    Arithmetic,        // SOF9 to SOF15, DAC (status 5)
    UnsupportedFormat, // precision, component count, sampling ratio, height 0 (DNL) (status 5)
    TooLarge,          // a pixel or coefficient buffer over 32 bits (status 5)
    OutOfMemory,       // status 1
    Declined,          // the caller's choice of samples (DecodeJpegSampled) failed or did not fit (status 5)
};

// A short English text for the reason, e.g. "arithmetic coding"; never null.
const char* JpegRefusalText(TJpegRefusal Refusal);

constexpr std::uint32_t JpegContextTag = 0xABCDDCBA;

// The outcome of one decoding. The decoder's internal state follows these fields in the same allocation.
struct TJpegDecodeContext {
    int Width = 0; // size of the decoded image in pixels: the frame's, divided by Scale and rounded up
    int Height = 0;
    int Pitch = 0;                  // pixels per buffer row: MCUs per row times the MCU width (decoded size)
    int BufferRows = 0;             // height rounded up to whole MCU rows (decoded size)
    std::uint8_t* Pixels = nullptr; // Pitch x BufferRows pixels, top row first, bytes blue, green, red, Y
    int BitsPerPixel = 32;
    std::uint32_t Tag = 0; // JpegContextTag while the context is alive
    int Status = 0;
    int State = 0; // marker state: 0 before the start, 1 headers, 2 scan
    int RestartInterval = 0;
    int Scale = 1;      // 1, 2, 4 or 8: the frame's size divided by this is the decoded size
    int ImageWidth = 0; // the frame's size
    int ImageHeight = 0;
};

// Decodes Size bytes at Data. Hands out the context (to be freed with FreeJpegContext) only with status 2;
// for any other status Context is set to null. Refusal, when given, gets the reason (None with status 2).
int DecodeJpeg(const void* Data, std::size_t Size, TJpegDecodeContext*& Context,
               TJpegRefusal* Refusal = nullptr);

// The same at a reduced size: Scale 1, 2, 4 or 8 (any other value gives status 5). The image is Width x
// Height = the frame's size / Scale, rounded up, made in the transform domain.
int DecodeJpegScaled(const void* Data, std::size_t Size, int Scale, TJpegDecodeContext*& Context,
                     TJpegRefusal* Refusal = nullptr);

// What the headers up to the first scan say, without decoding the scan (status 2 when they are accepted;
// the decoding may still refuse the data: damaged scans, a buffer too large).
enum class TJpegColour : int { Grey, YCbCr, Rgb, Cmyk, Ycck };
struct TJpegInfo {
    int Width = 0; // the frame's size
    int Height = 0;
    int Components = 0;
    bool Progressive = false;
    TJpegColour Colour = TJpegColour::Grey;
};
int ReadJpegInfo(const void* Data, std::size_t Size, TJpegInfo& Info, TJpegRefusal* Refusal = nullptr);

// The reduced-size decoding for a picture of TargetWidth x TargetHeight: the largest Scale (1, 2, 4, 8) whose
// decoded size is still at least twice the target in both directions; 1 when none is.
int JpegScaleForTarget(int Width, int Height, int TargetWidth, int TargetHeight);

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
// Accepts and refuses the same data as DecodeJpeg (it only needs far less memory: no pixel buffer; a
// progressive or multi-scan image still needs its coefficient buffer, and only MCUs with wanted pixels are
// transformed).
int DecodeJpegSampled(const void* Data, std::size_t Size, const TJpegSampleChooser& Choose,
                      TJpegSamples& Samples, TJpegRefusal* Refusal = nullptr);

// Whether the AVX2 routines may be used when the processor has them (the default). Switching them off
// forces the portable routines, so that tests can compare both on the same machine.
void JpegAllowVectorInstructions(bool Allow);
// Whether decodings started now use the AVX2 routines.
bool JpegUsesVectorInstructions();
