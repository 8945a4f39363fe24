#include "ui/ThumbGrid.h"

#include "catalogue/CatalogueTypes.h"
#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "widgets/KeywordDragState.h"
#include "widgets/PictureFault.h"
#include "widgets/Styles.h"
#include "widgets/TextDragObject.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {
const QColor kDropTargetColor(0, 128, 0);
constexpr int kTextFlags = Qt::TextSingleLine | Qt::AlignTop;
// Between a file name and its number.
constexpr int kNumberGap = 6;
// Tooltip keyword lines break after about this many characters.
constexpr int kToolTipLineLength = 70;

// Appends the items to the lines, comma-separated, the first line begun by lead; a line breaks before an
// item that would take it past kToolTipLineLength.
void AppendWrapped(QStringList& lines, const QString& lead, const QStringList& items) {
    QString line = lead;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString item = items[i] + (i + 1 < items.size() ? QStringLiteral(",") : QString());
        if (!line.isEmpty() && line.size() + 1 + item.size() > kToolTipLineLength) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + item;
    }
    if (!line.isEmpty())
        lines << line;
}

// The whole seconds of a file's modification time.
std::int64_t ModifiedSeconds(const TFileVersion& version) {
    constexpr std::int64_t kNs = 1'000'000'000;
    return version.ModifiedNs / kNs - (version.ModifiedNs % kNs < 0 ? 1 : 0);
}

// The date line of a cell: the date taken, else a word that there is none; nothing before the read.
QString DateTakenLine(const TFileInfo& fi, const QFontMetrics& metrics, int width) {
    if (!fi.KeywordsRead || width <= 0)
        return {};
    const QString text = fi.DateTaken ? ClockDateTimeText(*fi.DateTaken) : QStringLiteral("no date taken");
    return metrics.elidedText(text, Qt::ElideRight, width);
}

// The XMP keywords a file holds that it does not show (a program that knows no XMP changed the IPTC
// since XMP was written, so IPTC is shown): other programs may still show them.
QStringList OnlyInXmp(const TFileInfo& fi) {
    QStringList only;
    if (!fi.KeywordsRead || !fi.Sides.Known)
        return only;
    for (const QString& k : fi.Sides.Xmp)
        if (!fi.KeywordList.ContainsString(k) && !IsTextInList(only, k))
            only << k;
    return only;
}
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

std::pair<int, int> TThumbGrid::VisiblePositions() const {
    const int first = TopRow() * ColCount();
    return {first, first + (VisibleRowCount() + 1) * ColCount() - 1};
}

void TThumbGrid::InvalidateRecords(const std::vector<TFileInfo*>& records) {
    if (!fFileSet)
        return;
    const auto [first, last] = VisiblePositions();
    for (const TFileInfo* fi : records) {
        const int position = fi->Number - 1;
        if (fi->InFilter && position >= first && position <= last && position < fFileSet->CountFiltered() &&
            fFileSet->GetFilesFiltered(position) == fi)
            InvalidateCell(ColOfPosition(position), RowOfPosition(position));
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
    const TGridColors colors = Colors();
    if (!fi) {
        painter.fillRect(rect, colors.Background);
        return;
    }
    const TKeywordDragState& drag = KeywordDrag();
    const int selectedCount = fFileSet->SelectedCount();
    if (!drag.KeywordDragActive)
        fCellColor = fi->Selected ? colors.Selected : colors.Cell;
    else if (selectedCount <= 1)
        fCellColor = (drag.DragOverGrid && ACol == drag.DragTargetCol && ARow == drag.DragTargetRow)
                         ? kDropTargetColor
                         : colors.Cell;
    else if (fi->Selected)
        fCellColor = drag.DragOverGrid ? kDropTargetColor : colors.Selected;
    else
        fCellColor = colors.Cell;

    painter.setFont(settings.TEXT_FONT());
    painter.setPen(fCellColor == colors.Selected ? colors.SelectedText
                   : fCellColor == colors.Cell   ? colors.CellText
                                                 : TextColorOn(fCellColor, colors.CellText));
    painter.fillRect(rect, fCellColor);
    const TCellLayout cell = ComputeCellLayout(settings.CellMetrics(), rect);
    const TCellTexts texts = CellTexts(*fi, cell, painter.fontMetrics());
    DrawThumbnail(painter, cell, *fi);
    DrawCellKeywords(painter, cell, texts);
    DrawCellLabel(painter, cell, texts);
    // The current cell, where the keys act, while the grid has the focus: a frame on its edge.
    if (hasFocus() && ACol == Col() && ARow == Row()) {
        constexpr int kFrame = 2;
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), kFrame), colors.Frame);
        painter.fillRect(QRect(rect.left(), rect.bottom() - kFrame + 1, rect.width(), kFrame), colors.Frame);
        painter.fillRect(QRect(rect.left(), rect.top(), kFrame, rect.height()), colors.Frame);
        painter.fillRect(QRect(rect.right() - kFrame + 1, rect.top(), kFrame, rect.height()), colors.Frame);
    }
}

TGridColors TThumbGrid::Colors() const {
    // The default cell colour stands for the style's own: a silver cell would glare in a dark style.
    const int chosen = Settings().COLOR();
    return GridColors(palette(), chosen == DefaultColor ? QColor() : ColorFromValue(chosen));
}

TThumbGrid::TCellTexts TThumbGrid::CellTexts(const TFileInfo& fi, const TCellLayout& cell,
                                             const QFontMetrics& metrics) const {
    const TSettings& settings = Settings();
    TCellTexts texts;
    // The label: a name too long for it loses its middle, so that both the start and the number or
    // extension at its end stay readable; the file's number keeps a place of its own.
    const QString name = QFileInfo(fi.JpgFullName).fileName();
    int nameWidth = cell.LabelRect.width();
    if (settings.ShowThumbnailNumber()) {
        texts.Number = QStringLiteral("%1/%2").arg(fi.Number).arg(fFileSet ? fFileSet->CountFiltered() : 0);
        nameWidth -= metrics.horizontalAdvance(texts.Number) + kNumberGap;
    }
    texts.Name = nameWidth > 0 ? metrics.elidedText(name, Qt::ElideMiddle, nameWidth) : QString();

    // The keywords run down the first column, then down the next. When they do not all fit, the
    // last line says how many are not shown.
    if (!fi.KeywordsRead) {
        if (!fLoadRunning)
            texts.KeywordLines = KeywordsNotReadLines();
        return texts;
    }
    const int count = fi.KeywordList.Count();
    if (settings.ShowDateTaken())
        texts.Date = DateTakenLine(fi, metrics, cell.DateRect.width());
    if (count == 0) {
        texts.KeywordLines << QString::fromLatin1(NoKeywordsText);
        return texts;
    }
    int columns = 0;
    for (int c = 1; c <= settings.TEXT_COL_COUNT(); ++c)
        if (cell.TextRect[static_cast<std::size_t>(c)].width() > 0)
            ++columns;
    const int room = std::max(1, columns * cell.RowCount);
    const int shown = count <= room ? count : room - 1;
    for (int i = 0; i < shown; ++i)
        texts.KeywordLines << fi.KeywordList[i];
    if (shown < count)
        texts.KeywordLines << QStringLiteral("+%1 more").arg(count - shown);
    return texts;
}

TThumbGrid::TCellTexts TThumbGrid::CellTextsAt(int position) const {
    const TFileInfo* fi = FileAtCell(ColOfPosition(position), RowOfPosition(position));
    if (!fi)
        return {};
    const TCellLayout cell = ComputeCellLayout(Settings().CellMetrics(),
                                               CellRect(ColOfPosition(position), RowOfPosition(position)));
    return CellTexts(*fi, cell, QFontMetrics(Settings().TEXT_FONT()));
}

QString TThumbGrid::CellToolTip(const TFileInfo& fi) const {
    QStringList lines{QDir::toNativeSeparators(fi.JpgFullName)};
    QImageReader reader(fi.JpgFullName);
    QSize size = reader.size();
    if (size.isValid()) {
        // As the photo is shown: a quarter turn swaps its sides.
        if (fi.RotateAngle == TRotateAngle::rotAngle90 || fi.RotateAngle == TRotateAngle::rotAngle270)
            size.transpose();
        lines << QStringLiteral("%1 × %2 pixels").arg(size.width()).arg(size.height());
    } else {
        lines << QStringLiteral("Size unknown: the picture cannot be read");
    }
    if (fi.DateTaken)
        lines << QStringLiteral("Taken %1").arg(ClockDateTimeText(*fi.DateTaken));
    else if (fi.KeywordsRead && fi.Version.Known())
        lines << QStringLiteral("No date taken; modified %1")
                     .arg(ClockDateTimeText(LocalClockSeconds(ModifiedSeconds(fi.Version))));
    const int count = fi.KeywordList.Count();
    if (!fi.KeywordsRead)
        lines << QStringLiteral("Keywords not read: the load was stopped first. Refresh (F5) reads them.");
    else if (count == 0)
        lines << QStringLiteral("No keywords");
    else
        lines << (count == 1 ? QStringLiteral("1 keyword:") : QStringLiteral("%1 keywords:").arg(count));
    AppendWrapped(lines, QString(), fi.KeywordList.ToStringList());
    const QStringList onlyInXmp = OnlyInXmp(fi);
    if (!onlyInXmp.isEmpty())
        AppendWrapped(lines, QStringLiteral("only in XMP:"), onlyInXmp);
    // Rich text always: a keyword or a file name that looks like markup is shown as it is written.
    return QStringLiteral("<p style='white-space:pre'>%1</p>")
        .arg(lines.join(QLatin1Char('\n')).toHtmlEscaped());
}

void TThumbGrid::resizeEvent(QResizeEvent* event) {
    TDrawGrid::resizeEvent(event);
    ArrangeGrid();
}

bool TThumbGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        int col = -1, row = -1;
        const TFileInfo* fi = MouseToCell(help->pos(), col, row) ? FileAtCell(col, row) : nullptr;
        if (!fi || fFileSet->IsLoading()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), CellToolTip(*fi), viewport(), CellRect(col, row));
        return true;
    }
    return TDrawGrid::viewportEvent(event);
}

void TThumbGrid::DrawThumbnail(QPainter& painter, const TCellLayout& cell, const TFileInfo& fi) {
    const TSettings& settings = Settings();
    const int turns = (settings.RotateImage() && fi.RotateAngle != TRotateAngle::rotNone)
                          ? static_cast<int>(fi.RotateAngle)
                          : 0;
    // While the load's workers run, a record's thumbnail fields are theirs until they hand it back.
    const bool ready = !fFileSet->IsLoading() || fi.ThumbReady.load(std::memory_order_acquire);
    const QImage image =
        !ready || fi.BmpThumbFullName.isEmpty() ? QImage() : fImageCache.Get(fi.BmpThumbFullName, turns);
    const QRect& box = cell.BmpRect;
    if (!ready || (image.isNull() && fi.ThumbFault.isEmpty())) {
        // Not made yet, or the load was stopped before it: an empty frame where the picture goes.
        QColor frame = painter.pen().color();
        frame.setAlphaF(0.25);
        painter.save();
        painter.setPen(QPen(frame, 1, Qt::DashLine));
        painter.drawRect(
            box.adjusted(box.width() / 6, box.height() / 6, -box.width() / 6 - 1, -box.height() / 6 - 1));
        painter.restore();
        return;
    }
    if (image.isNull()) {
        // No picture: the reason, in small text where the picture would be.
        DrawPictureFault(painter, box, fi.ThumbFault, PictureFaultFont(settings.TEXT_FONT(), 0.85));
        return;
    }
    // A picture made at the device pixels of the box (one side fills the box times the ratio) is drawn
    // pixel for pixel; one made for a lower ratio (before the window moved) is drawn at the cell's size.
    QImage picture = image;
    const qreal ratio =
        std::max({qreal(1), qreal(image.width()) / box.width(), qreal(image.height()) / box.height()});
    picture.setDevicePixelRatio(ratio);
    const QSizeF size = picture.deviceIndependentSize();
    const QPointF at(box.left() + (box.width() - size.width()) / 2,
                     box.top() + (box.height() - size.height()) / 2);
    // At whole ratios the corner lands on a device pixel, so the picture is copied, not resampled.
    const qreal device = painter.device()->devicePixelRatioF();
    painter.drawImage(QPointF(std::floor(at.x() * device) / device, std::floor(at.y() * device) / device),
                      picture);
}

void TThumbGrid::DrawCellKeywords(QPainter& painter, const TCellLayout& cell, const TCellTexts& texts) {
    const TSettings& settings = Settings();
    const int lineHeight = settings.TEXT_HEIGHT();
    // A keyword wider than its column ends in an ellipsis, so that a cut is seen as one.
    const QFontMetrics metrics = painter.fontMetrics();
    qsizetype i = 0;
    for (int c = 1; c <= settings.TEXT_COL_COUNT(); ++c) {
        const QRect column = cell.TextRect[static_cast<std::size_t>(c)];
        painter.fillRect(column, fCellColor);
        QRect line(column.left(), column.top(), column.width(), lineHeight);
        for (int r = 0; r < cell.RowCount && i < texts.KeywordLines.size(); ++r, ++i) {
            painter.drawText(line, kTextFlags,
                             metrics.elidedText(texts.KeywordLines[i], Qt::ElideRight, line.width()));
            line.translate(0, lineHeight);
        }
    }
}

void TThumbGrid::DrawCellLabel(QPainter& painter, const TCellLayout& cell, const TCellTexts& texts) {
    const QRect& label = cell.LabelRect;
    painter.fillRect(label, fCellColor);
    painter.save();
    painter.setClipRect(label, Qt::IntersectClip);
    if (!texts.Number.isEmpty()) {
        painter.drawText(label, kTextFlags | Qt::AlignLeft, texts.Name);
        painter.drawText(label, kTextFlags | Qt::AlignRight, texts.Number);
    } else {
        painter.drawText(label, kTextFlags | Qt::AlignHCenter, texts.Name);
    }
    painter.restore();
    const QRect& date = cell.DateRect;
    if (date.isEmpty())
        return;
    painter.fillRect(date, fCellColor);
    painter.save();
    painter.setClipRect(date, Qt::IntersectClip);
    // Under the name, on its side: left beside a number, centred under a centred name.
    painter.drawText(date, kTextFlags | (texts.Number.isEmpty() ? Qt::AlignHCenter : Qt::AlignLeft),
                     texts.Date);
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
        emit SelectionChanged();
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
        emit SelectionChanged();
        return true;
    }
    fFileSet->SelectSingle(fi);
    IndexLastSelected = p;
    Invalidate();
    emit SelectionChanged();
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
        emit SelectionChanged();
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
