#include "thumbs/jpeg/JpegDecoder.h"
