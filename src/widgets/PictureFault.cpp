/*
 * Scales a font for fault texts and draws such a text centred and word-wrapped inside a box.
 */
#include "widgets/PictureFault.h"

#include <QPainter>

#include <algorithm>

QFont PictureFaultFont(const QFont& base, qreal Factor) {
    QFont font = base;
    // A font set in pixels stays in pixels, otherwise its points are scaled; either way the floor
    // is 7, so 10 points at 0.5 give 7, not 5.
    if (base.pixelSize() > 0)
        font.setPixelSize(std::max(7, qRound(base.pixelSize() * Factor)));
    else if (base.pointSizeF() > 0)
        font.setPointSizeF(std::max<qreal>(7, base.pointSizeF() * Factor));
    return font;
}

void DrawPictureFault(QPainter& painter, const QRect& Box, const QString& Text, const QFont& Font) {
    if (Text.isEmpty() || Box.isEmpty())
        return;
    // Saved and restored, so that the clip and the font do not leak into the caller's painting.
    painter.save();
    painter.setClipRect(Box, Qt::IntersectClip);
    painter.setFont(Font);
    // A few pixels of margin, so that a wrapped line does not touch the neighbouring text.
    const QRect inner = Box.width() > 16 ? Box.adjusted(4, 0, -4, 0) : Box;
    painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, Text);
    painter.restore();
}
