#include "ui/ThumbGrid.h"

#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "ui/KeywordDragState.h"
#include "ui/PictureFault.h"
#include "ui/Styles.h"
#include "ui/TextDragObject.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

TKeywordDragState& KeywordDrag() {
    static TKeywordDragState state;
    return state;
}

namespace {
const QColor kDropTargetColor(0, 128, 0);
constexpr int kTextFlags = Qt::TextSingleLine | Qt::AlignTop;
} // namespace

TThumbGrid::TThumbGrid(QWidget* parent) : TDrawGrid(parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    OnDrawCell = [this](QPainter& painter, int col, int row, const QRect& rect) {
        DrawGridDrawCell(painter, col, row, rect);
    };
    OnSelectCell = [this](int col, int row) { return DrawGridSelectCell(col, row); };
    connect(this, &TDrawGrid::CellDoubleClicked, this, &TThumbGrid::DrawGridDblClick);
    connect(this, &TDrawGrid::GridKeyPressed, this, &TThumbGrid::OnKey);
    connect(this, &TDrawGrid::GridContextMenu, this, [this](const QPoint& globalPos, const QPoint& pos) {
        if (!PopupMenuGrid)
            return;
        PopupMenuGridPopup(pos);
        PopupMenuGrid->exec(globalPos);
    });
}

void TThumbGrid::ArrangeGrid() {
    if (!fFileSet)
        return;
    TSettings& settings = Settings();
    if (settings.GridColWidth() != DefaultColWidth())
        SetDefaultColWidth(settings.GridColWidth());
    if (settings.GridRowHeight() != DefaultRowHeight())
        SetDefaultRowHeight(settings.GridRowHeight());
    const int n = fFileSet->CountFiltered();
    if (n > 0) {
        const int cols = std::max(1, viewport()->width() / (settings.GridColWidth() + GridLineWidth));
        SetColCount(cols);
        SetRowCount(n / cols + (n % cols > 0 ? 1 : 0));
    } else {
        SetColCount(1);
        SetRowCount(1);
    }
}

TFileInfo* TThumbGrid::FileAtCell(int ACol, int ARow) const {
    if (!fFileSet)
        return nullptr;
    const int position = ARow * ColCount() + ACol;
    if (position < 0 || position >= fFileSet->CountFiltered())
        return nullptr;
    return fFileSet->GetFilesFiltered(position);
}

void TThumbGrid::MoveCurrentCellTo(int position) {
    SetCurrentCell(ColOfPosition(position), RowOfPosition(position));
}

void TThumbGrid::DrawGridDrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect) {
    const TSettings& settings = Settings();
    const TFileInfo* fi = FileAtCell(ACol, ARow);
    if (!fi) {
        painter.fillRect(rect, palette().color(QPalette::Base));
        return;
    }
    const TKeywordDragState& drag = KeywordDrag();
    const int selectedCount = fFileSet->SelectedCount();
    const QColor plain = ColorFromValue(settings.COLOR());
    const QColor highlight = palette().color(QPalette::Highlight);
    if (!drag.KeywordDragActive)
        fCellColor = fi->Selected ? highlight : plain;
    else if (selectedCount <= 1)
        fCellColor = (drag.DragOverGrid && ACol == drag.DragTargetCol && ARow == drag.DragTargetRow)
                         ? kDropTargetColor
                         : plain;
    else if (fi->Selected)
        fCellColor = drag.DragOverGrid ? kDropTargetColor : highlight;
    else
        fCellColor = plain;

    painter.setFont(settings.TEXT_FONT());
    // The cell colour comes from the settings, the text colour from the style: keep them apart.
    painter.setPen(TextColorOn(fCellColor, palette().color(QPalette::Text)));
    painter.fillRect(rect, fCellColor);
    const TCellLayout cell = ComputeCellLayout(settings.CellMetrics(), rect);
    DrawThumbnail(painter, cell, *fi);
    DrawCellKeywords(painter, cell, *fi);
    DrawCellLabel(painter, cell, *fi);
}

void TThumbGrid::DrawThumbnail(QPainter& painter, const TCellLayout& cell, const TFileInfo& fi) {
    const TSettings& settings = Settings();
    const int turns = (settings.RotateImage() && fi.RotateAngle != TRotateAngle::rotNone)
                          ? static_cast<int>(fi.RotateAngle)
                          : 0;
    const QImage image =
        fi.BmpThumbFullName.isEmpty() ? QImage() : fImageCache.Get(fi.BmpThumbFullName, turns);
    const QRect& box = cell.BmpRect;
    if (image.isNull()) {
        // No picture: the reason, in small text where the picture would be.
        DrawPictureFault(painter, box, fi.ThumbFault, PictureFaultFont(settings.TEXT_FONT(), 0.85));
        return;
    }
    const int x = box.left() + (box.width() - image.width()) / 2;
    const int y = box.top() + (box.height() - image.height()) / 2;
    painter.drawImage(x, y, image);
}

void TThumbGrid::DrawCellKeywords(QPainter& painter, const TCellLayout& cell, const TFileInfo& fi) {
    const TSettings& settings = Settings();
    const int count = fi.KeywordList.Count();
    const int lineHeight = settings.TEXT_HEIGHT();
    // A keyword wider than its column ends in an ellipsis, so that a cut is seen as one.
    const QFontMetrics metrics = painter.fontMetrics();
    const auto fitted = [&](const QString& text, int width) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    };
    int i = 0;
    for (int c = 1; c <= settings.TEXT_COL_COUNT(); ++c) {
        const QRect column = cell.TextRect[static_cast<std::size_t>(c)];
        painter.fillRect(column, fCellColor);
        QRect line(column.left(), column.top(), column.width(), lineHeight);
        for (int r = 0; r < cell.RowCount; ++r) {
            if (count == 0 && c == 1) {
                painter.drawText(line, kTextFlags, fitted(QStringLiteral("< No Keywords >"), line.width()));
                break;
            }
            if (i >= count)
                break;
            painter.drawText(line, kTextFlags, fitted(fi.KeywordList[i], line.width()));
            ++i;
            line.translate(0, lineHeight);
        }
    }
}

void TThumbGrid::DrawCellLabel(QPainter& painter, const TCellLayout& cell, const TFileInfo& fi) {
    const TSettings& settings = Settings();
    const QRect& label = cell.LabelRect;
    painter.fillRect(label, fCellColor);
    const QString name = QFileInfo(fi.JpgFullName).fileName();
    painter.save();
    painter.setClipRect(label, Qt::IntersectClip);
    if (settings.ShowThumbnailNumber()) {
        painter.drawText(label, kTextFlags | Qt::AlignLeft, name);
        const QString number = QStringLiteral("%1/%2").arg(fi.Number).arg(fFileSet->CountFiltered());
        // The number sits on the cell colour, covering the end of a long name.
        const QRect numberRect = painter.boundingRect(label, kTextFlags | Qt::AlignRight, number);
        painter.fillRect(numberRect, fCellColor);
        painter.drawText(label, kTextFlags | Qt::AlignRight, number);
    } else {
        painter.drawText(label, kTextFlags | Qt::AlignHCenter, name);
    }
    painter.restore();
}

bool TThumbGrid::DrawGridSelectCell(int ACol, int ARow) {
    TFileInfo* fi = FileAtCell(ACol, ARow);
    if (!fi) {
        // The bottom-right cell stands for the last file, so that Ctrl+End reaches it.
        const int shown = fFileSet ? fFileSet->CountFiltered() : 0;
        if (ACol == ColCount() - 1 && ARow == RowCount() - 1 && shown > 0)
            FocusCell(ColOfPosition(shown - 1), RowOfPosition(shown - 1));
        return false;
    }
    const Qt::KeyboardModifiers modifiers = InputModifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool toggle = (modifiers & Qt::ControlModifier) && (InputButtons() & Qt::LeftButton);
    if (!shift)
        IndexShiftStart = -1;
    const int p = PositionOfCell(ACol, ARow);
    if (toggle) {
        fi->Selected = !fi->Selected;
        IndexLastSelected = p;
        Invalidate();
        return true;
    }
    if (shift) {
        if (IndexShiftStart < 0)
            IndexShiftStart = IndexLastSelected >= 0 ? IndexLastSelected : p;
        const int from = std::min(p, IndexShiftStart);
        const int to = std::max(p, IndexShiftStart);
        const auto& shownFiles = fFileSet->FilesFiltered();
        for (int i = 0; i < static_cast<int>(shownFiles.size()); ++i)
            shownFiles[static_cast<std::size_t>(i)]->Selected = (i >= from && i <= to);
        Invalidate();
        return true;
    }
    fFileSet->SelectSingle(fi);
    IndexLastSelected = p;
    Invalidate();
    return true;
}

void TThumbGrid::DrawGridDblClick() {
    if (!FileAtCell(Col(), Row()))
        return;
    const bool alt = InputModifiers() & Qt::AltModifier;
    emit FileActivated(PositionOfCell(Col(), Row()), alt);
}

void TThumbGrid::OnKey(QKeyEvent* event, bool& handled) {
    switch (event->key()) {
    case Qt::Key_Delete:
        emit DeleteKeyPressed();
        handled = true;
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        DrawGridDblClick();
        handled = true;
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isLetterOrNumber() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        emit CharacterTyped(text);
        handled = true;
    }
}

void TThumbGrid::PopupMenuGridPopup(const QPoint& viewportPos) {
    int col = -1, row = -1;
    const TFileInfo* onFile = MouseToCell(viewportPos, col, row) ? FileAtCell(col, row) : nullptr;
    const bool multi = fFileSet && fFileSet->SelectedCount() > 1;
    if (onFile && !multi) {
        fFileSet->SelectSingle(onFile);
        Invalidate();
    }
    if (MenuDeleteKeyword)
        MenuDeleteKeyword->setEnabled(multi || onFile);
    if (MenuOpenInEditor)
        MenuOpenInEditor->setEnabled(onFile && !multi);
    if (MenuShowInFolder)
        MenuShowInFolder->setEnabled(onFile && !multi);
}

void TThumbGrid::DrawGridDragOver(const QPoint& viewportPos, bool over) {
    TKeywordDragState& drag = KeywordDrag();
    drag.DragOverGrid = over;
    int col = -1, row = -1;
    if (!over || !MouseToCell(viewportPos, col, row)) {
        col = -1;
        row = -1;
    }
    drag.DragTargetCol = col;
    drag.DragTargetRow = row;
    Invalidate();
}

// Only keyword drags are accepted; anything else is refused and changes nothing.
void TThumbGrid::dragEnterEvent(QDragEnterEvent* event) {
    if (!HasDraggedKeywords(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    DrawGridDragOver(event->position().toPoint(), true);
}

void TThumbGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (!HasDraggedKeywords(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    DrawGridDragOver(event->position().toPoint(), true);
}

void TThumbGrid::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    if (KeywordDrag().KeywordDragActive)
        DrawGridDragOver(QPoint(), false);
}

void TThumbGrid::dropEvent(QDropEvent* event) {
    if (!HasDraggedKeywords(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit KeywordsDropped(DraggedKeywords(event->mimeData()).ToStringList(), event->position().toPoint());
}
