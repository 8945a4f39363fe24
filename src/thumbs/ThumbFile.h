// The pictures of the thumbnail cache on disk. New thumbnails are JPEG files made by libjpeg-turbo's
// encoder: a thumbnail as a bitmap took about 120 KB at the default size, as a JPEG of quality 95 it takes
// about a tenth. Files of the older bitmap cache (BMP) are still read; which kind a file is, its first
// bytes say (the name's extension says it too, for a person looking at the folder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TZpBitmap;

// The quality new thumbnails are stored at: at 92 a detailed photograph's thumbnail fell to a structural
// similarity of 0.974 against the scaled pixels; at 95 the lowest is 0.986, for about 10 KB a thumbnail.
constexpr int ThumbJpegQuality = 95;

// The extension of a new thumbnail file, with its dot.
inline constexpr const char* ThumbFileExtension = ".jpg";

// The JPEG bytes of a 24- or 32-bit bitmap (the fourth byte of a 32-bit pixel is not stored); empty when
// the bitmap is empty or the encoder failed.
std::vector<std::uint8_t> EncodeThumbJpeg(const TZpBitmap& Bitmap, int Quality = ThumbJpegQuality);

// Replaces the file at Path with the thumbnail, by its extension: ".bmp" (any case) writes a bitmap, any
// other a JPEG. The new file appears complete or not at all. False when nothing was written.
bool SaveThumbFile(const TZpBitmap& Bitmap, const std::string& Path);

// Reads a thumbnail file of either kind into a top-down bitmap: 32 bits for a JPEG (read by our own
// decoder, the fourth byte 255), 24 or 32 for a BMP as it was stored.
// False, and Bitmap left as it was, when the file is missing or is neither a JPEG nor a BMP we read.
bool LoadThumbFile(const std::string& Path, TZpBitmap& Bitmap);
