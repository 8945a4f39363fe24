// The text drawn where a picture would be when a photo has none: the reason the thumbnail workers or the
// decoder gave ("damaged data", "not a JPEG file", ...), so that a damaged file, a file of another kind
// and a kind we do not read are told apart at a glance.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The font of such a text: the given font scaled by Factor, never below 7 points (or pixels).
QFont PictureFaultFont(const QFont& base, qreal Factor);

// Draws Text centred in Box, wrapped at word boundaries and clipped to the box, in the painter's pen and
// the given font. Nothing for an empty text.
void DrawPictureFault(QPainter& painter, const QRect& Box, const QString& Text, const QFont& Font);
