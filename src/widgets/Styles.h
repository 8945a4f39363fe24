// The visual styles of the program: 39 colour schemes carried by the program, each a Qt palette on the
// Fusion style, and "Windows", the desktop's own look (the style and palette the program started with).
//
// One style is active for the whole application at a time. The start-up applies "Amakrits" first and
// then the stored style, so that an unknown stored name leaves a complete look in place.
#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

// The name of the desktop's own look.
inline const QString SystemStyleName = QStringLiteral("Windows");
// The program's default style.
inline const QString DefaultStyleName = QStringLiteral("Iceberg Classico");

// Every known style: "Windows" first, then the program's own in their table order.
QStringList StyleNames();
bool IsStyleKnown(const QString& Name);
// The palette of one of the program's own styles; the palette the program started with for "Windows".
QPalette StylePalette(const QString& Name);

// The name of the style applied last ("Windows" before any was applied).
QString ActiveStyleName();
// Applies the style to every window of the program. An unknown name is reported in an error box and
// leaves the active style as it is; returns whether the style is now active.
bool TrySetStyle(const QString& Name);

// The colour to write text in on a background of the user's choosing (the cell colour COLOR): the
// style's own text colour when it reads well there, otherwise black or white, whichever reads better.
// Dark styles have light text, which would vanish on the default silver cells.
QColor TextColorOn(const QColor& Background, const QColor& Preferred);
// The contrast ratio of two colours, from 1 (equal) to 21 (black on white).
double ContrastRatio(const QColor& A, const QColor& B);
// Colour moved away from Background (lighter on a dark one, darker on a light one) just far enough
// to reach the contrast Minimum; unchanged when it already does.
QColor ReadableOn(const QColor& Colour, const QColor& Background, double Minimum);

// The colours of the thumbnail grid in a style. The cell, the selected cell and the focus frame of
// the current cell are told apart from one another at 3:1 at least, and each text reads on its cell.
struct TGridColors {
    QColor Background; // the gaps, and the cells without a photo
    QColor Cell;
    QColor CellText;
    QColor Selected;
    QColor SelectedText;
    QColor Frame;
};
// ChosenCell: the cell colour the user chose, or an invalid colour for the style's own, a shade off
// the grid's background (dark in a dark style). The selected colour keeps the style's highlight as
// near as the contrast allows.
TGridColors GridColors(const QPalette& Palette, const QColor& ChosenCell = QColor());

// The style every start begins with, before the settings are read.
void ApplyStartupStyle();
// The stored StyleName, after the start-up style (which stays when the name is unknown).
void ApplyStoredStyle();
