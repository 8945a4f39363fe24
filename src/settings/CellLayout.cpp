/*
 * Sizes and places the parts of one grid cell from the metrics alone; CellWidth and CellHeight add
 * up the same gaps and boxes that ComputeCellLayout lays out, so a cell's parts fill its size
 * exactly.
 */
#include "settings/CellLayout.h"

int CellWidth(const TCellMetrics& m) {
    // Example: gap 4, box 100 and two columns of 80 give 100 + 84 * 2 + 8 = 276, the right edge of
    // column 2 (272) plus the closing gap.
    return m.BMP_WIDTH + (m.TEXT_COL_WIDTH + m.GAP) * m.TEXT_COL_COUNT + 2 * m.GAP;
}

int CellHeight(const TCellMetrics& m) {
    return m.BMP_HEIGHT + m.TEXT_HEIGHT * (1 + m.DATE_LINES) + 3 * m.GAP;
}

TCellLayout ComputeCellLayout(const TCellMetrics& m, const QRect& cell) {
    const int G = m.GAP, W = m.BMP_WIDTH, H = m.BMP_HEIGHT, C = m.TEXT_COL_WIDTH, N = m.TEXT_COL_COUNT;
    const int L = cell.left(), Tp = cell.top();
    TCellLayout layout;
    layout.BmpRect = QRect(L + G, Tp + G, W, H);
    const int labelTop = Tp + G + H + G;
    layout.LabelRect = QRect(L + G, labelTop, (G + C) * N + W, m.TEXT_HEIGHT);
    if (m.DATE_LINES > 0)
        layout.DateRect =
            QRect(L + G, labelTop + m.TEXT_HEIGHT, (G + C) * N + W, m.TEXT_HEIGHT * m.DATE_LINES);
    for (int i = 1; i <= 9; ++i) {
        if (i <= N)
            layout.TextRect[i] = QRect(L + G + W + (G + C) * (i - 1) + G, Tp + G, C, H);
        else
            layout.TextRect[i] = QRect(0, 0, 0, 0);
    }
    // Example: a box 100 high with a line height of 15 gives 6 rows; a line height of zero gives
    // 1.
    layout.RowCount = m.TEXT_HEIGHT > 0 ? H / m.TEXT_HEIGHT : 1;
    if (layout.RowCount < 1)
        layout.RowCount = 1;
    return layout;
}
