// The thumbnail grid: one cell per shown file with its thumbnail, keywords and name; the
// selection rules for clicks and keys; the wheel; the context menu's enabling.
#pragma once

#include "settings/CellLayout.h"
#include "ui/DrawGrid.h"
#include "ui/ThumbImageCache.h"
#include "widgets/Styles.h"

#include <utility>
#include <vector>

class QAction;
class QFontMetrics;
class QMenu;
class TFileInfo;
class TFileSet;

class TThumbGrid : public TDrawGrid {
    Q_OBJECT
public:
    explicit TThumbGrid(QWidget* parent = nullptr);

    void SetFileSet(TFileSet* fileSet) { fFileSet = fileSet; }
    // The colours the cells are painted in, from the style and the cell colour of the settings.
    TGridColors Colors() const;
    // While a folder load runs, cells whose keywords are not read yet leave their keyword area empty
    // (afterwards they say "keywords not read").
    void SetLoadRunning(bool running) { fLoadRunning = running; }
    bool LoadRunning() const { return fLoadRunning; }
    // The positions (0-based, first and last) of the cells on screen, a partly shown row included.
    std::pair<int, int> VisiblePositions() const;
    // Repaints the cells of these records that are on screen.
    void InvalidateRecords(const std::vector<TFileInfo*>& records);
    // What the keyword area of a photo whose keywords were not read says, line by line (the keyword
    // column is narrow).
    static QStringList KeywordsNotReadLines() {
        return {QStringLiteral("keywords"), QStringLiteral("not read")};
    }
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

    // The texts a file's cell shows: the name as it fits its label, the number beside it (empty when
    // numbers are off), the keyword lines column by column (the last one "+N more" when not all fit), the
    // date taken under the name (empty when the date line is off or the file was not read).
    struct TCellTexts {
        QString Name;
        QString Number;
        QStringList KeywordLines;
        QString Date;
    };
    TCellTexts CellTexts(const TFileInfo& fi, const TCellLayout& cell, const QFontMetrics& metrics) const;
    // The same for the file at a position of the filtered view, laid out in its cell now.
    TCellTexts CellTextsAt(int position) const;
    // The tooltip of a file's cell: full path, size in pixels, the date taken (or, without one, the
    // file's modification time, which stands for it in the date order), every keyword, and on a line
    // "only in XMP:" the XMP keywords the file holds but does not show (its IPTC was changed since, and
    // is shown).
    QString CellToolTip(const TFileInfo& fi) const;

signals:
    // A click, a key or the context menu changed which files are selected.
    void SelectionChanged();
    void DeleteKeyPressed();
    // A double click or Enter on a file; alt: Alt was held.
    void FileActivated(int position, bool alt);
    // A letter or digit typed on the grid.
    void CharacterTyped(const QString& text);
    // Keywords of a keyword drag dropped at a viewport point.
    void KeywordsDropped(const QStringList& keywords, const QPoint& viewportPos);

protected:
    bool viewportEvent(QEvent* event) override;
    // A wider or narrower grid takes as many columns as fit.
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void DrawGridDrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect);
    bool DrawGridSelectCell(int ACol, int ARow);
    void DrawThumbnail(QPainter& painter, const TCellLayout& cell, const TFileInfo& fi);
    void DrawCellKeywords(QPainter& painter, const TCellLayout& cell, const TCellTexts& texts);
    void DrawCellLabel(QPainter& painter, const TCellLayout& cell, const TCellTexts& texts);
    void DrawGridDblClick();
    void OnKey(QKeyEvent* event, bool& handled);
    void DrawGridDragOver(const QPoint& viewportPos, bool over);

    TFileSet* fFileSet = nullptr;
    TThumbImageCache fImageCache;
    QColor fCellColor;
    int fPaintSelectedCount = 0;
    bool fLoadRunning = false;
};
