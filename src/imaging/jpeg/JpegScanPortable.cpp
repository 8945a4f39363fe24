// The scan routines for any x86-64 (or other) processor.
#include "imaging/jpeg/JpegInternal.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The 32-byte vectors are passed between functions of this file only, so their ABI does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace jpegdec_portable {
#include "imaging/jpeg/JpegRoutines.inc"
} // namespace jpegdec_portable

bool jpegdec::DecodeMcusPortable(TJpegDecoder& D, std::int64_t Count) {
    return jpegdec_portable::DecodeMcus(D, Count);
}

void jpegdec::ReconstructPortable(TJpegDecoder& D) {
    jpegdec_portable::Reconstruct(D);
}
