// Geometry of one cell of the thumbnail grid: the thumbnail box at the top left, up to nine keyword
// columns to its right, and the file-name line under both (with the date line under it when shown),
// all separated by the gap.
#pragma once

#include <QRect>

#include <array>

// The settings a cell layout follows, in pixels (TSettings::CellMetrics gives the current ones).
struct TCellMetrics {
    int GAP = 0;
    int BMP_WIDTH = 0;
    int BMP_HEIGHT = 0;
    int TEXT_COL_WIDTH = 0;
    int TEXT_COL_COUNT = 0;
    int TEXT_HEIGHT = 0; // line height of the thumbnail font
    int DATE_LINES = 0;  // 1 when the date taken is shown under the file name, else 0
};

// What a cell whose photo holds no keyword shows in its first keyword column. A keyword column is never
// narrower than this text in the cell's font (TSettings::CellMetrics).
inline constexpr const char* NoKeywordsText = "< No Keywords >";

// The rectangles of one cell. QRect keeps left, top, width and height: the right edge in the
// exclusive sense is x() + width(), which is what these rectangles are built from.
struct TCellLayout {
    QRect BmpRect;                  // the thumbnail box (the thumbnail is centred in it)
    std::array<QRect, 10> TextRect; // keyword columns 1 to 9; entry 0 is unused, unused columns empty
    QRect LabelRect;                // the file-name line
    QRect DateRect;                 // the date line under it; empty when the date is not shown
    int RowCount = 1;               // keyword lines that fit in one column, at least 1
};

// Cell size: a gap, the thumbnail box, a gap and a column per keyword column, a closing gap across;
// a gap, the box, a gap, the file-name line, the date line when shown and a closing gap down.
int CellWidth(const TCellMetrics& m);
int CellHeight(const TCellMetrics& m);

// The layout of the cell whose top left corner is that of cell; its size plays no part. The grid and
// the Options dialog's sample cell lay out each cell they paint with it.
TCellLayout ComputeCellLayout(const TCellMetrics& m, const QRect& cell);
