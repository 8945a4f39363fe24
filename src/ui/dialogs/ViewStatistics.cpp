/*
 * Shows keyword statistics for a file set in a modal dialog. A fixed totals list sits on top, and
 * two tabs below list each keyword with its use count and each keywords-per-file count with its
 * file count. The constructor builds the widgets, connects them and fills all three lists once
 * from CountKeywordStatistics. Double-clicking a row replaces the caller's keyword filter, sets
 * FilterChanged and accepts; ExecuteViewStatistics returns that flag. Copy puts a comma-joined
 * text of every list on the clipboard.
 */
#include "ui/dialogs/ViewStatistics.h"

#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "catalogue/KeywordStatistics.h"
#include "util/ZpLowUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHeadingPixels = 21;
// Fixed height of the totals list, which holds four rows, or five when some keywords could not be
// read.
constexpr int kHeadHeight = 124;
// The number a files row stands for; the shown text is grouped with blanks and not read back.
constexpr int kKeywordsCountRole = Qt::UserRole;

// A flat, read-only list with single whole-row selection; the last section does not stretch,
// because SetColumnWidths sets every column width itself.
QTreeWidget* MakeListView(QWidget* parent, const QString& name, const QStringList& columns) {
    auto* view = new QTreeWidget(parent);
    view->setObjectName(name);
    view->setColumnCount(static_cast<int>(columns.size()));
    view->setHeaderLabels(columns);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAllColumnsShowFocus(true);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    return view;
}

QLabel* MakeHeading(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(kHeadingPixels);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Only one column is right-aligned: the value column (1) in the totals list, the count column (2)
// in the two detail lists.
QTreeWidgetItem* MakeRow(const QStringList& texts, int rightAlignedColumn) {
    auto* item = new QTreeWidgetItem(texts);
    item->setTextAlignment(rightAlignedColumn, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The rows of a list view, cells joined by commas; nothing is quoted.
void AppendRows(QString& text, const QTreeWidget* view) {
    // Lines end in CR LF, the same ending StatisticsText uses, so the copied text has one
    // consistent line break.
    static const QString kLineEnd = QStringLiteral("\r\n");
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < view->columnCount(); ++c)
            cells << item->text(c);
        text += cells.join(QLatin1Char(',')) + kLineEnd;
    }
}

QString Captions(const QTreeWidget* view) {
    QStringList captions;
    for (int c = 0; c < view->columnCount(); ++c)
        captions << view->headerItem()->text(c);
    return captions.join(QLatin1Char(','));
}

} // namespace

// FilterChanged is set only by a double-click on a row, so OK, Esc or the close box return false
// and leave the filter as it was.
bool ExecuteViewStatistics(const TFileSet& FileSet, const QString& folderText, TKeywordFilter& KeywordFilter,
                           QWidget* parent) {
    TfmViewStatistics window(FileSet, folderText, KeywordFilter, parent);
    window.exec();
    return window.FilterChanged;
}

TfmViewStatistics::TfmViewStatistics(const TFileSet& aFileSet, const QString& folderText,
                                     TKeywordFilter& aKeywordFilter, QWidget* parent)
    : QDialog(parent), FileSet(aFileSet), KeywordFilter(aKeywordFilter) {
    setWindowTitle(QStringLiteral("Statistics ") + folderText);
    BuildLayout();
    resize(534, 580);
    connect(btCopy, &QPushButton::clicked, this, &TfmViewStatistics::btCopyClick);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(LV, &QTreeWidget::itemDoubleClicked, this, &TfmViewStatistics::LVDblClick);
    connect(LV2, &QTreeWidget::itemDoubleClicked, this, &TfmViewStatistics::LV2DblClick);
    // Must follow BuildLayout, since filling adds rows to LVHead, LV and LV2, which are created
    // there.
    FillStatistics();
}

void TfmViewStatistics::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);

    lbTotals = MakeHeading(this, QStringLiteral("Totals"));
    lbTotals->setObjectName(QStringLiteral("lbTotals"));
    outer->addWidget(lbTotals);
    LVHead = MakeListView(this, QStringLiteral("LVHead"), {QString(), QString()});
    LVHead->setHeaderHidden(true);
    LVHead->setFocusPolicy(Qt::NoFocus); // four fixed lines: nothing to move through
    LVHead->setFixedHeight(kHeadHeight);
    outer->addWidget(LVHead);
    lbDetails = MakeHeading(this, QStringLiteral("Details"));
    lbDetails->setObjectName(QStringLiteral("lbDetails"));
    outer->addWidget(lbDetails);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabSheet1 = new QWidget;
    auto* page1 = new QVBoxLayout(TabSheet1);
    page1->setContentsMargins(0, 0, 0, 0);
    LV = MakeListView(TabSheet1, QStringLiteral("LV"),
                      {QStringLiteral("#"), QStringLiteral("Keyword"), QStringLiteral("Used Count")});
    LV->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    page1->addWidget(LV);
    PageControl->addTab(TabSheet1, QStringLiteral("Keywords"));
    TabSheet2 = new QWidget;
    auto* page2 = new QVBoxLayout(TabSheet2);
    page2->setContentsMargins(0, 0, 0, 0);
    LV2 =
        MakeListView(TabSheet2, QStringLiteral("LV2"),
                     {QStringLiteral("#"), QStringLiteral("Keywords in file"), QStringLiteral("File Count")});
    LV2->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    page2->addWidget(LV2);
    PageControl->addTab(TabSheet2, QStringLiteral("Files"));
    outer->addWidget(PageControl, 1);

    auto* bottom = new QHBoxLayout;
    btCopy = new QPushButton(QStringLiteral("&Copy to Clipboard"), this);
    btCopy->setObjectName(QStringLiteral("btCopy"));
    btCopy->setAutoDefault(false);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true); // Enter presses it; Esc closes the window as it does
    bottom->addWidget(btCopy);
    bottom->addStretch(1);
    bottom->addWidget(btOK);
    outer->addLayout(bottom);
}

void TfmViewStatistics::FillStatistics() {
    const TKeywordStatistics stats = CountKeywordStatistics(FileSet);

    const std::pair<QString, QString> totals[] = {
        {QStringLiteral("Files"), FormatThousands(stats.FileCount)},
        {QStringLiteral("Keywords"), FormatThousands(stats.KeywordTotal)},
        {QStringLiteral("Unique keywords"), FormatThousands(stats.UniqueCount)},
        {QStringLiteral("Keywords per file"), QLocale().toString(stats.Average, 'f', 1)},
    };
    for (const auto& [label, value] : totals)
        LVHead->addTopLevelItem(MakeRow({label, value}, 1));
    // The unread row is added only when some keywords were not read, so the totals list normally
    // has four rows and otherwise five.
    if (stats.UnreadCount > 0)
        LVHead->addTopLevelItem(MakeRow(
            {QStringLiteral("Keywords not read (not counted)"), FormatThousands(stats.UnreadCount)}, 1));

    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(stats.Keywords.size()));
    // Rows are numbered 1, 2, 3 in the order the statistics give them; the number is shown with
    // thousands grouping here but plain in the files list.
    qint64 number = 0;
    for (const TKeywordUse& use : stats.Keywords)
        rows << MakeRow({FormatThousands(++number), use.Keyword, FormatThousands(use.FileCount)}, 2);
    LV->addTopLevelItems(rows);

    rows.clear();
    number = 0;
    for (const TKeywordsPerFile& row : stats.KeywordsPerFile) {
        QTreeWidgetItem* item = MakeRow(
            {QString::number(++number), FormatThousands(row.KeywordsCount), FormatThousands(row.FileCount)},
            2);
        // Stored as an int in column 1 of the files list; LV2DblClick reads it back from this
        // role.
        item->setData(1, kKeywordsCountRole, row.KeywordsCount);
        rows << item;
    }
    LV2->addTopLevelItems(rows);
    // The dialog always opens on the Keywords tab.
    PageControl->setCurrentWidget(TabSheet1);
}

void TfmViewStatistics::showEvent(QShowEvent* event) {
    // Centring happens only on the first show, on the dialog's own screen or else the primary
    // screen; the frame, not just the client area, is centred.
    if (!fShownOnce) {
        fShownOnce = true;
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->geometry().center());
            move(frame.topLeft());
        }
        // Focus goes to the keyword list so the arrow keys move through keywords at once.
        LV->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

void TfmViewStatistics::resizeEvent(QResizeEvent* event) {
    // The widths are recomputed on every resize, because column 1 takes half the dialog width: at
    // 534 pixels wide it gets 267.
    QDialog::resizeEvent(event);
    SetColumnWidths();
}

void TfmViewStatistics::SetColumnWidths() {
    // Measured texts plus room for the cell's own margins, so that wide numbers are not elided.
    const QFontMetrics metrics = LV->fontMetrics();
    // Two average character widths of slack cover the cell's padding.
    const int margin = 2 * metrics.averageCharWidth();
    // The number column fits seven digits with separators and the count column ten, in the list's
    // own font.
    const int numberWidth = metrics.horizontalAdvance(QStringLiteral("9,999,999")) + margin;
    const int countWidth = metrics.horizontalAdvance(QStringLiteral("9,999,999,999")) + margin;
    const int half = width() / 2;
    for (QTreeWidget* view : {LV, LV2}) {
        view->setColumnWidth(0, numberWidth);
        view->setColumnWidth(1, half);
        view->setColumnWidth(2, countWidth);
    }
    // The totals list reuses the same widths: labels get half the width, values the count width.
    LVHead->setColumnWidth(0, half);
    LVHead->setColumnWidth(1, countWidth);
}

// The text runs: title, Totals heading, totals rows, Details heading, then for each tab its name,
// the column captions and its rows, with blank lines between the blocks.
QString TfmViewStatistics::StatisticsText() const {
    static const QString kLineEnd = QStringLiteral("\r\n");
    QString text;
    text += windowTitle() + kLineEnd + kLineEnd;
    text += lbTotals->text() + kLineEnd + kLineEnd;
    AppendRows(text, LVHead);
    text += kLineEnd + lbDetails->text() + kLineEnd + kLineEnd;
    text += PageControl->tabText(0) + kLineEnd + Captions(LV) + kLineEnd;
    AppendRows(text, LV);
    text += kLineEnd + PageControl->tabText(1) + kLineEnd + Captions(LV2) + kLineEnd;
    AppendRows(text, LV2);
    return text;
}

void TfmViewStatistics::btCopyClick() {
    QGuiApplication::clipboard()->setText(StatisticsText());
}

// The selection is read rather than the clicked item; with single selection the first selected
// item is the row that was double-clicked, and with none nothing changes.
void TfmViewStatistics::LVDblClick() {
    const QList<QTreeWidgetItem*> selected = LV->selectedItems();
    if (selected.isEmpty())
        return;
    FilterChanged = true;
    // The filter is cleared first so that afterwards it holds only this keyword, taken from column
    // 1.
    KeywordFilter.ClearFilter();
    KeywordFilter.ContainAll.Add(selected.first()->text(1));
    accept();
}

// Filters on a keyword count: a row whose count is 3 sets CountFrom and CountTo both to 3 and
// turns UseCount on, after clearing every other filter setting.
void TfmViewStatistics::LV2DblClick() {
    const QList<QTreeWidgetItem*> selected = LV2->selectedItems();
    if (selected.isEmpty())
        return;
    const int keywords = selected.first()->data(1, kKeywordsCountRole).toInt();
    FilterChanged = true;
    KeywordFilter.ClearFilter();
    KeywordFilter.CountFrom = keywords;
    KeywordFilter.CountTo = keywords;
    KeywordFilter.UseCount = true;
    accept();
}
