// TTextDragObject: what travels with a keyword drag. It carries the dragged keywords and a header
// line, and paints its own drag image, a pale note listing both, that hangs below and to the right
// of the mouse pointer. The keyword lists and the select-from-file popup start such drags; the grid
// accepts only drags whose data carries our private keyword format (HasDraggedKeywords).
#pragma once

#include "catalogue/ZpStringList.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QMimeData;
class QWidget;

// The private MIME type of dragged keywords: UTF-8 text, each keyword followed by CR LF.
inline constexpr char KeywordDragMimeType[] = "application/x-zephlo-keywords";

class TTextDragObject {
public:
    // AControl: the widget the drag starts from (the drag's source; it also picks the screen).
    explicit TTextDragObject(QWidget* AControl);
    TTextDragObject(const TTextDragObject&) = delete;
    TTextDragObject& operator=(const TTextDragObject&) = delete;

    QString HeaderText;        // first line of the note
    TZpStringList KeywordList; // the dragged keywords

    // The note, built on the first call from HeaderText and KeywordList as they are then; every
    // later call returns the same pixmap without drawing again.
    const QPixmap& GetDragImages();
    // The pointer's place on the note (valid after GetDragImages): negative, by the pointer's
    // size, so that the note hangs below and to the right of the pointer.
    QPoint HotSpot() const { return fHotSpot; }

    // Runs the drag to its end (the call returns when the mouse button is released or the drag
    // is cancelled). Refuses, returning false at once, when a keyword drag is already under way.
    // Otherwise marks the shared drag state (KeywordDrag()) as active and not over the grid,
    // drags a copy of the keywords, and when the drag has ended, dropped or not, resets that
    // state and calls the handler set by SetKeywordDragEndedHandler.
    bool Execute();

private:
    QPointer<QWidget> fControl;
    QPixmap fDragImage;
    QPoint fHotSpot;
    bool fBuilt = false;
};

// The mouse pointer's width and height as the desktop reports them (XCURSOR_SIZE); 32 when it
// reports none or 0.
int PointerSize();

// Called after every keyword drag has ended and the drag state was reset; the main window points
// it at a repaint of the thumbnail grid. An empty function clears it.
void SetKeywordDragEndedHandler(std::function<void()> handler);

// New drag data for keywords: the private format plus the same lines as plain text.
QMimeData* NewKeywordMimeData(const TZpStringList& keywords);
// True when data comes from a keyword drag (it carries the private format).
bool HasDraggedKeywords(const QMimeData* data);
// The keywords of a keyword drag; an empty list for any other data.
TZpStringList DraggedKeywords(const QMimeData* data);
