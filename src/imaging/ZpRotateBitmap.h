// Turning a bitmap by quarter turns so that it shows upright. Plain C++ without Qt.
#pragma once

#include "util/RotateAngle.h"

struct TZpBitmap;

// TRotateAngle::rotAngle90 turns a quarter turn clockwise, TRotateAngle::rotAngle180 a half turn,
// TRotateAngle::rotAngle270 a quarter turn counter-clockwise. TRotateAngle::rotNone leaves the bitmap
// untouched (also its pixel depth); every other angle leaves a 24-bit bitmap. Throws std::bad_alloc when the
// turned copy cannot be made.
void RotateBitmap(TZpBitmap& Bitmap, TRotateAngle Angle);
