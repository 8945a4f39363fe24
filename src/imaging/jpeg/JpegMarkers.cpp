// The marker state machine and the segments: frame and scan headers, quantisation and Huffman tables, restart
// interval, the JFIF and Adobe segments. The scans themselves are decoded by the scan routines.
#include "imaging/jpeg/JpegInternal.h"

#include <cstring>

namespace jpegdec {

namespace {

inline int Read16(const std::uint8_t* p) {
    return (p[0] << 8) | p[1];
}

enum : int {
    MarkerSof0 = 0xC0, // baseline
    MarkerSof1 = 0xC1, // extended sequential
    MarkerSof2 = 0xC2, // progressive
    MarkerSof3 = 0xC3, // lossless
    MarkerDht = 0xC4,
    MarkerSof7 = 0xC7, // SOF5 to SOF7: hierarchical (differential) Huffman frames
    MarkerJpg = 0xC8,  // reserved
    MarkerDac = 0xCC,  // arithmetic conditioning; SOF9 to SOF15 (0xC9 to 0xCF but 0xCC) arithmetic frames
    MarkerRst = 0xD0,  // every RSTn
    MarkerSoi = 0xD8,
    MarkerEoi = 0xD9,
    MarkerSos = 0xDA,
    MarkerDqt = 0xDB,
    MarkerDnl = 0xDC,
    MarkerDri = 0xDD,
    MarkerDhp = 0xDE,   // hierarchical progression
    MarkerExp = 0xDF,   // expand reference components (hierarchical)
    MarkerApp0 = 0xE0,  // JFIF
    MarkerApp14 = 0xEE, // Adobe
};

// The next marker code at or after Pos, with every RSTn as RST0; -1 when the data ends first.
int FindMarker(TJpegDecoder& d) {
    const std::uint8_t* p = d.Pos;
    const std::uint8_t* end = d.DataEnd;
    for (;;) {
        while (p < end && *p != 0xFF)
            ++p;
        while (p < end && *p == 0xFF)
            ++p; // fill bytes
        if (p >= end) {
            d.Pos = end;
            return -1;
        }
        const int code = *p++;
        if (code > 0xBF) {
            d.Pos = p;
            if (code >= 0xD0 && code <= 0xD7)
                return MarkerRst;
            return code;
        }
    }
}

// Takes the segment length at Pos; on success [begin, end) is the segment's content and Pos is past it.
bool ReadSegment(TJpegDecoder& d, const std::uint8_t*& begin, const std::uint8_t*& end) {
    if (d.DataEnd - d.Pos < 2)
        return Fail(d, JpegStatusDataEnded, TJpegRefusal::DataEnded);
    const int length = Read16(d.Pos);
    if (length < 2)
        return Fail(d, JpegStatusUnsupported, TJpegRefusal::Damaged);
    if (d.DataEnd - d.Pos < length)
        return Fail(d, JpegStatusDataEnded, TJpegRefusal::DataEnded);
    begin = d.Pos + 2;
    end = d.Pos + length;
    d.Pos = end;
    return true;
}

bool Unsupported(TJpegDecoder& d, TJpegRefusal why) {
    return Fail(d, JpegStatusUnsupported, why);
}

bool ReadFrame(TJpegDecoder& d, int marker) {
    const std::uint8_t *p = nullptr, *end = nullptr;
    if (!ReadSegment(d, p, end))
        return false;
    FreeBuffers(d);
    d.FrameRead = false;
    d.Mode = TMode::Undecided;
    if (end - p < 6)
        return Unsupported(d, TJpegRefusal::Damaged);
    const int precision = p[0];
    const int height = Read16(p + 1);
    const int width = Read16(p + 3);
    const int count = p[5];
    p += 6;
    if ((precision != 8 && precision != 12) || height == 0 || width == 0 ||
        (count != 1 && count != 3 && count != 4))
        return Unsupported(d, TJpegRefusal::UnsupportedFormat);
    if (end - p < 3 * count)
        return Unsupported(d, TJpegRefusal::Damaged);
    int hmax = 0, vmax = 0;
    for (int i = 0; i < count; ++i, p += 3) {
        TComponent& c = d.Components[i];
        c = TComponent{};
        c.Id = p[0];
        c.H = p[1] >> 4;
        c.V = p[1] & 15;
        c.QuantTable = p[2] & 3;
        if (c.H == 0 || c.V == 0 || c.H > 4 || c.V > 4)
            return Unsupported(d, TJpegRefusal::UnsupportedFormat);
        for (int j = 0; j < i; ++j)
            if (d.Components[j].Id == c.Id)
                return Unsupported(d, TJpegRefusal::Damaged);
        hmax = c.H > hmax ? c.H : hmax;
        vmax = c.V > vmax ? c.V : vmax;
    }
    if (count == 1) {
        // A single-component scan is not interleaved: one block per MCU whatever the factors say.
        d.Components[0].H = d.Components[0].V = 1;
        hmax = vmax = 1;
    }
    const int side = d.BlockSide;
    for (int i = 0; i < count; ++i) {
        TComponent& c = d.Components[i];
        if (hmax % c.H != 0 || vmax % c.V != 0)
            return Unsupported(d, TJpegRefusal::UnsupportedFormat);
        c.RatioH = hmax / c.H;
        c.RatioV = vmax / c.V;
        // The component's own size, and the blocks that cover it (a non-interleaved scan's blocks).
        const int w = (width * c.H + hmax - 1) / hmax, h = (height * c.V + vmax - 1) / vmax;
        c.BlocksWide = (w + 7) / 8;
        c.BlocksHigh = (h + 7) / 8;
        c.OutW = side * c.RatioH;
        c.OutH = side * c.RatioV;
        // Fewer than 8 samples a block are means over the pixels they cover, which take every coefficient;
        // one sample (1/8) is the DC coefficient alone.
        c.KeepW = c.OutW == 1 ? 1 : 8;
        c.KeepH = c.OutH == 1 ? 1 : 8;
        c.WeightsW = TransformSizeIndex(c.OutW);
        c.WeightsH = TransformSizeIndex(c.OutH);
    }
    d.Progressive = marker == MarkerSof2;
    d.Precision = precision;
    d.ComponentCount = count;
    d.ImageWidth = width;
    d.ImageHeight = height;
    d.Width = (width + d.Scale - 1) / d.Scale;
    d.Height = (height + d.Scale - 1) / d.Scale;
    d.Hmax = hmax;
    d.Vmax = vmax;
    d.McuWidth = 8 * hmax;
    d.McuHeight = 8 * vmax;
    d.OutMcuWidth = side * hmax;
    d.OutMcuHeight = side * vmax;
    d.McusPerRow = (width + d.McuWidth - 1) / d.McuWidth;
    d.McuRows = (height + d.McuHeight - 1) / d.McuHeight;
    d.Pitch = d.McusPerRow * d.OutMcuWidth;
    d.BufferRows = d.McuRows * d.OutMcuHeight;
    d.McuCount = static_cast<std::int64_t>(d.McusPerRow) * d.McuRows;
    for (int i = 0; i < count; ++i)
        d.Components[i].BufferBlocksWide = d.McusPerRow * d.Components[i].H;
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(d.Pitch) * static_cast<std::uint64_t>(d.BufferRows) * 4;
    if (!d.HeadersOnly && (bytes == 0 || bytes > 0xFFFFFFFFull))
        return Unsupported(d, TJpegRefusal::TooLarge);
    d.FrameRead = true;
    return true;
}

bool ReadQuantisationTables(TJpegDecoder& d) {
    const std::uint8_t *p = nullptr, *end = nullptr;
    if (!ReadSegment(d, p, end))
        return false;
    while (p < end) {
        const int precision = p[0] >> 4;
        const int table = p[0] & 3;
        ++p;
        if (precision > 1 || end - p < 64 * (precision + 1))
            return Unsupported(d, TJpegRefusal::Damaged);
        for (int k = 0; k < 64; ++k) {
            d.QuantRaw[table][k] = static_cast<std::uint16_t>(precision ? Read16(p + 2 * k) : p[k]);
        }
        p += 64 * (precision + 1);
        d.QuantDefined[table] = true;
    }
    return true;
}

bool ReadHuffmanTables(TJpegDecoder& d) {
    const std::uint8_t *p = nullptr, *end = nullptr;
    if (!ReadSegment(d, p, end))
        return false;
    while (p < end) {
        const int tableClass = p[0] >> 4;
        const int table = p[0] & 3;
        ++p;
        if (tableClass > 1 || end - p < 16)
            return Unsupported(d, TJpegRefusal::Damaged);
        const std::uint8_t* counts = p;
        p += 16;
        int total = 0;
        for (int i = 0; i < 16; ++i)
            total += counts[i];
        if (total > 256 || end - p < total)
            return Unsupported(d, TJpegRefusal::Damaged);
        THuffmanTable& t = tableClass == 0 ? d.Dc[table] : d.Ac[table];
        if (!BuildHuffmanTable(t, tableClass == 1, counts, p, total))
            return Unsupported(d, TJpegRefusal::Damaged);
        p += total;
    }
    return true;
}

bool ReadRestartInterval(TJpegDecoder& d) {
    const std::uint8_t *p = nullptr, *end = nullptr;
    if (!ReadSegment(d, p, end))
        return false;
    if (end - p != 2)
        return Unsupported(d, TJpegRefusal::Damaged);
    d.RestartInterval = Read16(p);
    return true;
}

// Application segments and comments are skipped; JFIF (APP0) and Adobe (APP14) say how the components are
// coloured.
bool ReadApplication(TJpegDecoder& d, int marker) {
    const std::uint8_t *p = nullptr, *end = nullptr;
    if (!ReadSegment(d, p, end))
        return false;
    if (marker == MarkerApp0 && end - p >= 5 && std::memcmp(p, "JFIF\0", 5) == 0)
        d.Jfif = true;
    if (marker == MarkerApp14 && end - p >= 12 && std::memcmp(p, "Adobe", 5) == 0)
        d.AdobeTransform = p[11];
    return true;
}

// The colour of the components, as libjpeg decides it.
TJpegColour ChooseColour(const TJpegDecoder& d) {
    if (d.ComponentCount == 1)
        return TJpegColour::Grey;
    if (d.ComponentCount == 4)
        return d.AdobeTransform == 2 ? TJpegColour::Ycck : TJpegColour::Cmyk;
    if (d.Jfif)
        return TJpegColour::YCbCr;
    if (d.AdobeTransform >= 0)
        return d.AdobeTransform == 0 ? TJpegColour::Rgb : TJpegColour::YCbCr;
    const TComponent* c = d.Components;
    if (c[0].Id == 'R' && c[1].Id == 'G' && c[2].Id == 'B')
        return TJpegColour::Rgb;
    return TJpegColour::YCbCr;
}

// How the frame's scans are decoded, once the first scan header is known (see TMode).
TMode ChooseMode(const TJpegDecoder& d) {
    if (d.Progressive || d.ScanCount != d.ComponentCount)
        return TMode::Buffered;
    bool fast = d.Scale == 1 && (d.Colour == TJpegColour::Grey || d.Colour == TJpegColour::YCbCr);
    for (int i = 0; i < d.ScanCount; ++i) {
        const TComponent& c = d.Components[d.ScanComponents[i]];
        fast = fast && d.ScanComponents[i] == i && c.RatioH <= 2 && c.RatioV <= 2;
    }
    return fast ? TMode::Fast : TMode::Direct;
}

// The scan header's spectral band and successive approximation against T.81's rules for the frame.
bool ScanParametersValid(const TJpegDecoder& d) {
    if (!d.Progressive)
        return true; // sequential scans ignore them, as libjpeg does
    if (d.Ss == 0) {
        if (d.Se != 0)
            return false;
    } else if (d.Se < d.Ss || d.Se > 63 || d.ScanCount != 1) {
        return false;
    }
    if (d.Ah != 0 && d.Ah != d.Al + 1)
        return false;
    return d.Al <= 13;
}

bool ReadScan(TJpegDecoder& d) {
    const std::uint8_t *p = nullptr, *end = nullptr;
    if (!ReadSegment(d, p, end))
        return false;
    if (!d.FrameRead || end - p < 1)
        return Unsupported(d, TJpegRefusal::Damaged);
    const int count = p[0];
    ++p;
    if (count < 1 || count > d.ComponentCount || end - p < 2 * count + 3)
        return Unsupported(d, TJpegRefusal::Damaged);
    // A later scan of a frame decoded as it is read (Fast, Direct) repeats a component.
    if (d.Mode == TMode::Fast || d.Mode == TMode::Direct)
        return Unsupported(d, TJpegRefusal::Damaged);
    d.ScanCount = count;
    for (int i = 0; i < count; ++i, p += 2) {
        int index = 0;
        while (index < d.ComponentCount && d.Components[index].Id != p[0])
            ++index;
        if (index == d.ComponentCount)
            return Unsupported(d, TJpegRefusal::Damaged);
        for (int j = 0; j < i; ++j)
            if (d.ScanComponents[j] == index)
                return Unsupported(d, TJpegRefusal::Damaged);
        d.ScanComponents[i] = index;
        TComponent& c = d.Components[index];
        c.DcTable = (p[1] >> 4) & 3;
        c.AcTable = p[1] & 3;
    }
    d.Ss = p[0];
    d.Se = p[1];
    d.Ah = p[2] >> 4;
    d.Al = p[2] & 15;
    if (!ScanParametersValid(d))
        return Unsupported(d, TJpegRefusal::Damaged);
    const bool dcFirst = !d.Progressive || (d.Ss == 0 && d.Ah == 0);
    const bool ac = !d.Progressive || d.Ss > 0;
    const float scale = d.Precision == 12 ? 1.0f / 16 : 1.0f; // 12-bit samples come out as 8-bit ones
    for (int i = 0; i < count; ++i) {
        TComponent& c = d.Components[d.ScanComponents[i]];
        if ((dcFirst && !d.Dc[c.DcTable].Defined) || (ac && !d.Ac[c.AcTable].Defined))
            return Unsupported(d, TJpegRefusal::Damaged);
        if (!d.Progressive && c.Scanned) // sequential: one scan per component
            return Unsupported(d, TJpegRefusal::Damaged);
        if (!c.QuantLatched) {
            if (!d.QuantDefined[c.QuantTable])
                return Unsupported(d, TJpegRefusal::Damaged);
            for (int k = 0; k < 64; ++k) {
                c.Quant[k] = d.QuantRaw[c.QuantTable][k] * scale;
                c.QuantNatural[ZigZagRow(k) * 8 + ZigZagColumn(k)] = c.Quant[k];
            }
            for (int k = 64; k < 80; ++k)
                c.Quant[k] = c.Quant[63];
            c.QuantLatched = true;
        }
        c.DcPredictor = 0;
    }
    for (int i = 0; i < count; ++i)
        if (dcFirst)
            d.Components[d.ScanComponents[i]].Scanned = true;
    if (d.Mode == TMode::Undecided) {
        d.Colour = ChooseColour(d);
        d.Mode = ChooseMode(d);
        if (d.HeadersOnly) {
            d.Status = JpegStatusComplete;
            d.Refusal = TJpegRefusal::None;
            return false; // stops the marker machine
        }
        if (!StartImage(d))
            return false;
    }
    // A scan of one component covers only its own blocks, one per MCU.
    if (count == 1) {
        const TComponent& c = d.Components[d.ScanComponents[0]];
        d.ScanMcusPerRow = c.BlocksWide;
        d.ScanMcuCount = static_cast<std::int64_t>(c.BlocksWide) * c.BlocksHigh;
    } else {
        d.ScanMcusPerRow = d.McusPerRow;
        d.ScanMcuCount = d.McuCount;
    }
    d.McusDone = 0;
    // At 1/8 a component with one sample a block uses its DC coefficient alone, so its AC scans are passed
    // over unread. (Subsampled chroma has more samples a block and needs them; and at 1/2 and 1/4 every scan
    // is read: a refinement scan needs the coefficients that every earlier scan of its band made.)
    const TComponent& first = d.Components[d.ScanComponents[0]];
    d.ScanSkipped = d.Progressive && d.Ss > 0 && first.OutW == 1 && first.OutH == 1;
    if (d.ScanSkipped) {
        d.McusDone = d.ScanMcuCount;
        return true;
    }
    return DecodeInterval(d);
}

// After the last MCU of a scan: whether the image is complete, then its pixels for a buffered frame.
bool FinishImage(TJpegDecoder& d) {
    for (int i = 0; i < d.ComponentCount; ++i)
        if (!d.Components[i].Scanned)
            return Fail(d, JpegStatusDataEnded, TJpegRefusal::DataEnded);
    if (d.Mode == TMode::Buffered) {
        if (d.UseAvx2)
            ReconstructAvx2(d);
        else
            ReconstructPortable(d);
    }
    d.Status = JpegStatusComplete;
    d.Refusal = TJpegRefusal::None;
    return true;
}

// Segments allowed before the frame, between it and the first scan and between scans.
bool ReadTablesOrMisc(TJpegDecoder& d, int marker, bool& handled) {
    handled = true;
    switch (marker) {
    case MarkerDqt:
        return ReadQuantisationTables(d);
    case MarkerDht:
        return ReadHuffmanTables(d);
    case MarkerDri:
        return ReadRestartInterval(d);
    default:
        if (marker >= 0xE0 && marker <= 0xFE) // APPn, the JPEG extensions, COM
            return ReadApplication(d, marker);
        handled = false;
        return true;
    }
}

// The refusal of a frame or marker the decoder does not take.
bool RefuseMarker(TJpegDecoder& d, int marker) {
    if (marker == MarkerSof3)
        return Unsupported(d, TJpegRefusal::Lossless);
    if ((marker > MarkerDht && marker <= MarkerSof7) || marker == MarkerDhp || marker == MarkerExp)
        return Unsupported(d, TJpegRefusal::Hierarchical);
    if (marker > MarkerJpg && marker <= 0xCF)
        return Unsupported(d, TJpegRefusal::Arithmetic);
    if (marker == MarkerDnl)
        return Unsupported(d, TJpegRefusal::UnsupportedFormat);
    return Unsupported(d, TJpegRefusal::Damaged);
}

} // namespace

void RunMarkers(TJpegDecoder& d) {
    for (;;) {
        const int marker = FindMarker(d);
        if (marker < 0) {
            // Data without any marker (a text file, a PNG without 0xFF bytes) is no JPEG that ends early.
            Fail(d, JpegStatusDataEnded, d.State == 0 ? TJpegRefusal::NotJpeg : TJpegRefusal::DataEnded);
            return;
        }
        bool ok = true, handled = false;
        if (d.State == 0) {
            if (marker != MarkerSoi) {
                Unsupported(d, TJpegRefusal::NotJpeg);
                return;
            }
            d.State = 1;
            continue;
        }
        const bool scanDone = d.State == 1 || d.McusDone == d.ScanMcuCount;
        if (marker == MarkerRst && d.State == 2) {
            for (int i = 0; i < d.ScanCount; ++i)
                d.Components[d.ScanComponents[i]].DcPredictor = 0;
            ok = d.ScanSkipped || DecodeInterval(d);
        } else if (marker == MarkerEoi && d.State == 2) {
            // An end marker in front of missing MCUs is a cut-off image, not a complete one.
            if (!scanDone)
                Fail(d, JpegStatusDataEnded, TJpegRefusal::DataEnded);
            else
                FinishImage(d);
            return;
        } else if (!scanDone) {
            // Tables, another scan or anything else before the scan was complete.
            Fail(d, JpegStatusDataEnded, TJpegRefusal::DataEnded);
            return;
        } else if (marker == MarkerSos) {
            d.State = 2;
            ok = ReadScan(d);
        } else if ((marker == MarkerSof0 || marker == MarkerSof1 || marker == MarkerSof2) && d.State == 1) {
            ok = ReadFrame(d, marker);
        } else {
            ok = ReadTablesOrMisc(d, marker, handled);
            if (!handled) {
                RefuseMarker(d, marker);
                return;
            }
        }
        if (!ok)
            return;
    }
}

} // namespace jpegdec
