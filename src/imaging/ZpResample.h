// The separable resampler behind scaling methods 2 and 3. Plain C++ without Qt.
#pragma once

#include "imaging/ZpStretch.h"

enum class TResampleKernel {
    Triangle, // tent of radius 1: bilinear when enlarging, an area-like average when reducing
    Lanczos3, // windowed sinc of radius 3
};

// Scales Source to NewWidth x NewHeight into a 32-bit Target (fourth byte 255). When reducing, the kernel
// is stretched by the reduction factor, so every source pixel contributes and fine detail does not alias.
// The arguments must have been checked (CheckStretchArguments).
void ResampleSeparable(const TZpPixelView& Source, int NewWidth, int NewHeight, TResampleKernel Kernel,
                       TZpBitmap& Target);

// Whether the AVX2 routines may be used when the processor has them (the default). Switching them off
// forces the portable routines, so that tests can compare both on the same machine.
void ImagingAllowVectorInstructions(bool Allow);
bool ImagingUsesVectorInstructions();

// Throws std::invalid_argument for a target of 0 or fewer pixels a side, or a source without pixels.
void CheckStretchArguments(const TZpPixelView& source, int newWidth, int newHeight);
