// The thumbnail grid: one cell per shown file with its thumbnail, keywords and name; the
// selection rules for clicks and keys; the wheel; the context menu's enabling.
#pragma once

#include "settings/CellLayout.h"
#include "ui/DrawGrid.h"
#include "ui/ThumbImageCache.h"

class QAction;
class QMenu;
class TFileInfo;
class TFileSet;

class TThumbGrid : public TDrawGrid {
    Q_OBJECT
public:
    explicit TThumbGrid(QWidget* parent = nullptr);

    void SetFileSet(TFileSet* fileSet) { fFileSet = fileSet; }
    // Cell size from the settings; columns from the width; rows from the number of shown files.
    void ArrangeGrid();
    // The shown file at a cell, or nullptr.
    TFileInfo* FileAtCell(int ACol, int ARow) const;
    int PositionOfCell(int ACol, int ARow) const { return ARow * ColCount() + ACol; }
    int ColOfPosition(int position) const { return position % ColCount(); }
    int RowOfPosition(int position) const { return position / ColCount(); }
    // Makes the file at position the current cell without touching the selection.
    void MoveCurrentCellTo(int position);

    // Anchor of a Shift range and the position last picked by a plain click or Ctrl+click.
    int IndexShiftStart = -1;
    int IndexLastSelected = -1;

    // Thumbnails read from disk stay in memory; a folder load and "Refresh thumbs" drop them.
    TThumbImageCache& ImageCache() { return fImageCache; }

    // The context menu and the three entries whose enabling depends on where it opened.
    QMenu* PopupMenuGrid = nullptr;
    QAction* MenuDeleteKeyword = nullptr;
    QAction* MenuOpenInEditor = nullptr;
    QAction* MenuShowInFolder = nullptr;
    // Runs as the context menu opens at a viewport point: selection and enabling.
    void PopupMenuGridPopup(const QPoint& viewportPos);

signals:
    void DeleteKeyPressed();
    // A double click or Enter on a file; alt: Alt was held.
    void FileActivated(int position, bool alt);
    // A letter or digit typed on the grid.
    void CharacterTyped(const QString& text);
    // Keywords of a keyword drag dropped at a viewport point.
    void KeywordsDropped(const QStringList& keywords, const QPoint& viewportPos);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void DrawGridDrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect);
    bool DrawGridSelectCell(int ACol, int ARow);
    void DrawThumbnail(QPainter& painter, const TCellLayout& cell, const TFileInfo& fi);
    void DrawCellKeywords(QPainter& painter, const TCellLayout& cell, const TFileInfo& fi);
    void DrawCellLabel(QPainter& painter, const TCellLayout& cell, const TFileInfo& fi);
    void DrawGridDblClick();
    void OnKey(QKeyEvent* event, bool& handled);
    void DrawGridDragOver(const QPoint& viewportPos, bool over);

    TFileSet* fFileSet = nullptr;
    TThumbImageCache fImageCache;
    QColor fCellColor;
    int fPaintSelectedCount = 0;
};
