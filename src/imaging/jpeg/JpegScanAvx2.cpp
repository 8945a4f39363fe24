// The scan routines for processors with AVX2, FMA and BMI2; this file is built with those instructions
// and only called after the processor was checked.
#include "imaging/jpeg/JpegInternal.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace jpegdec_avx2 {
#include "imaging/jpeg/JpegRoutines.inc"
} // namespace jpegdec_avx2

bool jpegdec::DecodeMcusAvx2(TJpegDecoder& D, std::int64_t Count) {
    return jpegdec_avx2::DecodeMcus(D, Count);
}

void jpegdec::ReconstructAvx2(TJpegDecoder& D) {
    jpegdec_avx2::Reconstruct(D);
}
