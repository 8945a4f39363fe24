// The turn that shows a file's image upright. Plain C++ so that the imaging code can use it
// without Qt. Quarter turns are clockwise: TRotateAngle::rotAngle90 is what EXIF orientation 6 asks for,
// TRotateAngle::rotAngle180 orientation 3, TRotateAngle::rotAngle270 (a quarter turn counter-clockwise)
// orientation 8.
#pragma once

enum class TRotateAngle : int { rotNone = 0, rotAngle90 = 1, rotAngle180 = 2, rotAngle270 = 3 };
