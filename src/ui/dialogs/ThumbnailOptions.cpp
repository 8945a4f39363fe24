/*
 * Runs the Options dialog, which edits the settings live. Each control writes into Settings() as
 * it changes, and the sample cell repaints from those settings. The constructor backs the settings
 * up first. done then drops the backup on OK, or restores it on any other close, including
 * destruction without a close. Actions that act outside the settings, such as clearing the cache,
 * creating folders and the folder-menu entry, are not undone by that restore. TSettingSpinBox lets
 * any typed number reach the setter; its arrows stay within the setting's own minimum and maximum.
 * TSampleCell decodes the sample photo once per file and remakes its thumbnail only when the size
 * or the method changes.
 */
#include "ui/dialogs/ThumbnailOptions.h"

#include "catalogue/CatalogueTypes.h"
#include "imaging/ZpBitmap.h"
#include "service/CacheHousekeeping.h"
#include "settings/Settings.h"
#include "thumbs/PreviewImage.h"
#include "thumbs/ThumbCache.h"
#include "ui/dialogs/FolderMenuEntry.h"
#include "util/ZpLowUtils.h"
#include "util/ZpUserInterface.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace {

// Single-line, top-aligned text. Each call adds its own horizontal alignment.
constexpr int kTextFlags = Qt::TextSingleLine | Qt::AlignTop;

// The number typed into a spin box; text that is not a number counts as 0.
int TypedNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The radio buttons of a setting, each with the value it stands for.
using TRadioChoices = std::array<std::pair<QRadioButton*, int>, 3>;

TRadioChoices ConfirmChoices(const TfmThumbnailOptions& dialog) {
    return {{{dialog.rbAlways, cdAlways}, {dialog.rbNever, cdNever}, {dialog.rbMany, cdOnlyIfMany}}};
}

TRadioChoices MethodChoices(const TfmThumbnailOptions& dialog) {
    return {
        {{dialog.rbResize1, tmSpeedHigh}, {dialog.rbResize2, tmBalanced}, {dialog.rbResize3, tmQualityHigh}}};
}

// Checks the button of value; the settings hold no value without one.
void CheckChoice(const TRadioChoices& choices, int value) {
    for (const auto& [button, choice] : choices)
        if (choice == value)
            button->setChecked(true);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TSettingSpinBox::TSettingSpinBox(TSettingId setting, QWidget* parent)
    : QSpinBox(parent), fLow(SettingDescriptor(setting).Minimum), fHigh(SettingDescriptor(setting).Maximum) {
    // Wide limits of its own: whatever is typed reaches the setter, which clamps it.
    setRange(-999999999, 999999999);
    // Value changes are reported as each character is typed, not only when editing ends.
    setKeyboardTracking(true);
    // The box is fixed at room for seven digits plus 40 pixels.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 40);
    setMaximumWidth(minimumWidth());
}

void TSettingSpinBox::stepBy(int steps) {
    // The arrows clamp to the setting's range even when the typed value lies outside it. With a
    // maximum of 10, a typed 50 plus one step up becomes 10.
    setValue(std::clamp(value() + steps, fLow, fHigh));
    // The whole text is selected after a step, so the next digits typed replace it.
    selectAll();
}

// Each arrow is disabled once the value reaches that end of the setting's range.
QAbstractSpinBox::StepEnabled TSettingSpinBox::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (value() < fHigh)
        enabled |= StepUpEnabled;
    if (value() > fLow)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State TSettingSpinBox::validate(QString& input, int& pos) const {
    const QString t = input.trimmed();
    // An empty box or a lone sign counts as complete input, so the box can be cleared mid-edit.
    // TypedNumber then reads it as 0.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return QValidator::Acceptable;
    return QSpinBox::validate(input, pos);
}

int TSettingSpinBox::valueFromText(const QString& text) const {
    return TypedNumber(text);
}

// ---------------------------------------------------------------------------------------------

TSampleCell::TSampleCell(QWidget* parent) : QWidget(parent) {
    // paintEvent fills the whole widget itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TSampleCell::~TSampleCell() = default;

void TSampleCell::SetSampleFile(const QString& fileName) {
    // The thumbnail and its key are reset, so the next paint remakes it from the new photo.
    fSample = DecodeJpegFile(fileName);
    fThumbnail = QImage();
    fThumbWidth = fThumbHeight = fThumbMethod = 0;
    update();
}

const QImage& TSampleCell::SampleThumbnail() {
    const TSettings& settings = Settings();
    // Without a decoded sample, this returns the null image and the paint skips the picture.
    if (!fSample)
        return fThumbnail;
    // The thumbnail is remade only when width, height or method change. Colour and font changes
    // reuse it.
    if (fThumbWidth != settings.BMP_WIDTH() || fThumbHeight != settings.BMP_HEIGHT() ||
        fThumbMethod != settings.CreateThumbsMethod()) {
        fThumbWidth = settings.BMP_WIDTH();
        fThumbHeight = settings.BMP_HEIGHT();
        fThumbMethod = settings.CreateThumbsMethod();
        fThumbnail = MakeThumbnailImage(*fSample, fThumbWidth, fThumbHeight, fThumbMethod);
    }
    return fThumbnail;
}

void TSampleCell::paintEvent(QPaintEvent*) {
    const TSettings& settings = Settings();
    QPainter painter(this);
    // The cell is laid out at the origin with the grid's column width and row height, as one grid
    // cell would be.
    const QRect cellRect(0, 0, settings.GridColWidth(), settings.GridRowHeight());
    const TCellLayout cell = ComputeCellLayout(settings.CellMetrics(), cellRect);
    // As the grid paints a cell: the default colour stands for the style's own.
    const int chosen = settings.COLOR();
    const TGridColors colors =
        GridColors(palette(), chosen == DefaultColor ? QColor() : ColorFromValue(chosen));
    const QColor color = colors.Cell;
    painter.fillRect(rect(), color);
    painter.setFont(settings.TEXT_FONT());
    painter.setPen(colors.CellText);

    // Picture, centred in its box.
    const QRect& box = cell.BmpRect;
    const QImage& thumbnail = SampleThumbnail();
    // The picture is centred in its box. A box 160 wide with a thumbnail 120 wide starts 20 pixels
    // in.
    if (!thumbnail.isNull())
        painter.drawImage(box.left() + (box.width() - thumbnail.width()) / 2,
                          box.top() + (box.height() - thumbnail.height()) / 2, thumbnail);

    // Keyword columns, numbered on from column to column.
    const int lineHeight = settings.TEXT_HEIGHT();
    int number = 1;
    // TextRect is indexed from 1 to the column count. Numbers run on, so two columns of three rows
    // read 1 to 3, then 4 to 6.
    for (int c = 1; c <= settings.TEXT_COL_COUNT(); ++c) {
        const QRect column = cell.TextRect[static_cast<std::size_t>(c)];
        // Clipping to each column keeps long lines from spilling into the next column or the
        // picture.
        painter.save();
        painter.setClipRect(column);
        QRect line(column.left(), column.top(), column.width(), lineHeight);
        for (int r = 0; r < cell.RowCount; ++r) {
            painter.drawText(line, kTextFlags | Qt::AlignLeft,
                             QStringLiteral("%1 Sample Keyword").arg(number++));
            line.translate(0, lineHeight);
        }
        painter.restore();
    }

    // File-name line.
    const QRect& label = cell.LabelRect;
    const QString name = QStringLiteral("Sample file name.jpg");
    painter.save();
    painter.setClipRect(label);
    // With numbers on, the name is drawn left and the number right. The number's rectangle is
    // filled first, so it covers the end of a long name.
    if (settings.ShowThumbnailNumber()) {
        painter.drawText(label, kTextFlags | Qt::AlignLeft, name);
        const QString numberText = QStringLiteral("123/9999");
        const QRect numberRect = painter.boundingRect(label, kTextFlags | Qt::AlignRight, numberText);
        painter.fillRect(numberRect, color);
        painter.drawText(label, kTextFlags | Qt::AlignRight, numberText);
    } else {
        painter.drawText(label, kTextFlags | Qt::AlignHCenter, name);
    }
    painter.restore();
    // The date line is drawn only when the layout gives it an area.
    if (!cell.DateRect.isEmpty()) {
        painter.save();
        painter.setClipRect(cell.DateRect);
        painter.drawText(cell.DateRect,
                         kTextFlags | (settings.ShowThumbnailNumber() ? Qt::AlignLeft : Qt::AlignHCenter),
                         QStringLiteral("2024-06-01 10:02:00"));
        painter.restore();
    }

    if (ShowBorders) {
        // The inverse of the cell colour keeps the frames visible on any cell colour. Shrinking
        // each rectangle by one pixel keeps the outline inside it.
        painter.setPen(QPen(InverseColor(color), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawRect(label.adjusted(0, 0, -1, -1));
        if (!cell.DateRect.isEmpty())
            painter.drawRect(cell.DateRect.adjusted(0, 0, -1, -1));
        for (int c = 1; c <= settings.TEXT_COL_COUNT(); ++c)
            painter.drawRect(cell.TextRect[static_cast<std::size_t>(c)].adjusted(0, 0, -1, -1));
    }
}

// ---------------------------------------------------------------------------------------------

QString SampleJpgPath() {
    return FindDataFile(QStringLiteral("Sample.jpg"));
}

TfmThumbnailOptions::TfmThumbnailOptions(QWidget* parent) : QDialog(parent) {
    // The folder prompt goes through this callable, which btSelectFolderClick uses.
    BrowseForFolder = [this](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(this, title, start);
    };
    TSettings& settings = Settings();
    // The backup is taken before any control writes, so done can bring back the settings exactly
    // as they were.
    settings.BackupSettings();
    // The starting size is kept so done can tell whether OK changed the thumbnail size.
    StartBMP_WIDTH = settings.BMP_WIDTH();
    StartBMP_HEIGHT = settings.BMP_HEIGHT();
    fIsThumsSizeChanged = false;

    BuildLayout();
    // Each entry carries its QSize as item data. Both the change handler and LoadControls compare
    // and read that size.
    for (const QSize& size : StandardThumbSizes)
        cbThumbSize->addItem(TThumbSize(size.width(), size.height()).Description(), size);
    // Entry i - 1 stands for i columns, from 1 to 9.
    for (int i = 1; i <= 9; ++i)
        cbColumnCount->addItem(QString::number(i));
    DrawGrid->setFont(settings.TEXT_FONT());
    DrawGrid->SetSampleFile(SampleJpgPath());
    // The connections come before loading, so filling the controls runs the handlers. They write
    // the same values back into the settings, while fLoading keeps CacheChoiceClick from prompting
    // for a folder.
    ConnectControls();
    LoadControls();
    UpdateCacheFolderSize();
    UpdateSample();
    // Wide enough for the sample cell as it is now, within the screen.
    QSize size = sizeHint().expandedTo(QSize(784, 561));
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    // The dialog is at least 784 by 561, and at most 9/10 of the available screen.
    resize(size);
}

TfmThumbnailOptions::~TfmThumbnailOptions() {
    // A dialog that goes without being closed has been cancelled.
    if (!fClosed)
        done(QDialog::Rejected);
}

void TfmThumbnailOptions::BuildLayout() {
    setWindowTitle(QStringLiteral("Options"));
    // No context-help button in the title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    PageControl = new QTabWidget(this);

    // Thumbnails: the controls on the left, the sample cell on the right.
    tsThumbnailOptions = new QWidget;
    cbThumbSize = new QComboBox;
    cbThumbSize->setMaxVisibleItems(16);
    cbColumnCount = new QComboBox;
    cbColumnCount->setMaxVisibleItems(16);
    seTEXT_COL_WIDTH = new TSettingSpinBox(TSettingId::TEXT_COL_WIDTH);
    seGap = new TSettingSpinBox(TSettingId::GAP);
    btColor = new QPushButton(QStringLiteral("&Color"));
    Font = new QPushButton(QStringLiteral("&Font"));
    cbShowThumbnailNumber = new QCheckBox(QStringLiteral("Show thumbnail number"));
    cbShowDateTaken = new QCheckBox(QStringLiteral("Show &date taken under the name"));
    cbRotateImage = new QCheckBox(QStringLiteral("Rotate image according to EXIF info (if available)"));
    cbShowBorders = new QCheckBox(QStringLiteral("Show outer frame (only for preview purpose)"));
    DrawGrid = new TSampleCell;

    auto* fields = new QGridLayout;
    int row = 0;
    // row is captured by reference, so each call fills the next grid row.
    auto addField = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1, Qt::AlignLeft);
        ++row;
    };
    addField(QStringLiteral("Thumbnail size (pixels)"), cbThumbSize);
    addField(QStringLiteral("Keywords columns"), cbColumnCount);
    addField(QStringLiteral("Column width (pixels)"), seTEXT_COL_WIDTH);
    addField(QStringLiteral("Outer frame width (pixels)"), seGap);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btColor);
    buttons->addWidget(Font);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addSpacing(8);
    left->addLayout(buttons);
    left->addSpacing(8);
    left->addWidget(cbShowThumbnailNumber);
    left->addWidget(cbShowDateTaken);
    left->addWidget(cbRotateImage);
    left->addWidget(cbShowBorders);
    left->addStretch(1);
    fSampleArea = new QScrollArea;
    fSampleArea->setWidget(DrawGrid);
    // Not resizable: the sample keeps its fixed size, and the area scrolls when the cell is larger
    // than it.
    fSampleArea->setWidgetResizable(false);
    fSampleArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fSampleArea->setFrameShape(QFrame::NoFrame);
    auto* thumbnailsLayout = new QHBoxLayout(tsThumbnailOptions);
    thumbnailsLayout->addLayout(left, 0);
    thumbnailsLayout->addWidget(fSampleArea, 1);
    PageControl->addTab(tsThumbnailOptions, QStringLiteral("Thumbnails options"));

    // Program options.
    tsProgramOptions = new QWidget;
    auto* confirm = new QGroupBox(QStringLiteral(" Confirm keyword deletion "));
    rbAlways = new QRadioButton(QStringLiteral("Always confirm"));
    rbNever = new QRadioButton(QStringLiteral("Never confirm"));
    rbMany = new QRadioButton(QStringLiteral("Confirm only if more than one file is involved "));
    auto* confirmLayout = new QVBoxLayout(confirm);
    for (QRadioButton* rb : {rbAlways, rbNever, rbMany})
        confirmLayout->addWidget(rb);
    auto* dates = new QGroupBox(QStringLiteral("File date modified when editing keywords"));
    rbPreserve = new QRadioButton(QStringLiteral("Preserve original date modified"));
    rbDontPreserve = new QRadioButton(QStringLiteral("Don't preserve date modified"));
    auto* datesLayout = new QVBoxLayout(dates);
    datesLayout->addWidget(rbPreserve);
    datesLayout->addWidget(rbDontPreserve);
    // Files that already hold XMP always get both; the choice is for those that hold IPTC alone.
    auto* xmp = new QGroupBox(QStringLiteral(" Other programs "));
    cbWriteXmp = new QCheckBox(QStringLiteral("Also write keywords as XMP (dc:subject)"));
    cbWriteXmp->setToolTip(QStringLiteral(
        "Programs such as Lightroom, digiKam and darktable read XMP first. Photos that already hold XMP\n"
        "always get their keywords written in both places."));
    auto* xmpLayout = new QVBoxLayout(xmp);
    xmpLayout->addWidget(cbWriteXmp);
    auto* tree = new QGroupBox(QStringLiteral(" Keyword tree "));
    cbWriteParentKeywords = new QCheckBox(QStringLiteral("Also write parent keywords"));
    cbWriteParentKeywords->setToolTip(
        QStringLiteral("A keyword of the tree brings its parents: \"Paris\" under Places > France writes\n"
                       "\"France\" and \"Places\" too, unless they are groupings only. The path\n"
                       "\"Places|France|Paris\" is written for Lightroom and digiKam either way."));
    cbWriteSynonyms = new QCheckBox(QStringLiteral("Also write synonyms"));
    cbWriteSynonyms->setToolTip(QStringLiteral("A keyword of the tree brings the synonyms given to it."));
    auto* treeLayout = new QVBoxLayout(tree);
    treeLayout->addWidget(cbWriteParentKeywords);
    treeLayout->addWidget(cbWriteSynonyms);
    auto* integration = new QGroupBox(QStringLiteral(" Integration "));
    cbContextMenu =
        new QCheckBox(QStringLiteral("Add \"Open with Zephlo\" to the file manager's menu for folders."));
    auto* integrationLayout = new QVBoxLayout(integration);
    integrationLayout->addWidget(cbContextMenu);
    auto* recent = new QGroupBox(QStringLiteral(" Recent keywords "));
    seRecent = new TSettingSpinBox(TSettingId::RecentCount);
    auto* recentLayout = new QHBoxLayout(recent);
    auto* recentLabel = new QLabel(QStringLiteral("Count of recent keywords"));
    recentLabel->setBuddy(seRecent);
    recentLayout->addWidget(recentLabel);
    recentLayout->addWidget(seRecent);
    recentLayout->addStretch(1);
    auto* programLayout = new QVBoxLayout(tsProgramOptions);
    for (QGroupBox* group : {confirm, dates, xmp, tree, integration, recent})
        programLayout->addWidget(group);
    programLayout->addStretch(1);
    PageControl->addTab(tsProgramOptions, QStringLiteral("Program options"));

    // Cache.
    tsCache = new QWidget;
    auto* cacheFolder = new QGroupBox(QStringLiteral("Thumbnails Cache Folder"));
    rbSystemCache = new QRadioButton(QStringLiteral("Use system cache folder"));
    rbCustomFolder = new QRadioButton(QStringLiteral("Specific folder:"));
    edCustomFolder = new QLineEdit;
    // Read-only, so a folder can only be set through Select Folder, which also stores it.
    edCustomFolder->setReadOnly(true);
    btSelectFolder = new QPushButton(QStringLiteral("Select &Folder"));
    lbCacheFolderSize = new QLabel;
    lbCacheFolderSize->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btOpenCacheFolder = new QPushButton(QStringLiteral("&Open Cache Folder"));
    btClearCache = new QPushButton(QStringLiteral("C&lear Cache"));
    btClearCache->setToolTip(
        QStringLiteral("Remove every thumbnail and keyword cache; they are made again as "
                       "folders are opened."));
    auto* cacheLayout = new QGridLayout(cacheFolder);
    cacheLayout->addWidget(rbSystemCache, 0, 0, 1, 3);
    cacheLayout->addWidget(rbCustomFolder, 1, 0);
    cacheLayout->addWidget(edCustomFolder, 1, 1);
    cacheLayout->addWidget(btSelectFolder, 1, 2);
    cacheLayout->addWidget(lbCacheFolderSize, 2, 0, 1, 2);
    cacheLayout->addWidget(btOpenCacheFolder, 2, 2);
    cacheLayout->addWidget(btClearCache, 3, 2);
    cacheLayout->setColumnStretch(1, 1);
    auto* methods = new QGroupBox(QStringLiteral(" Create Thumbnails Method "));
    rbResize1 = new QRadioButton(QStringLiteral("Speed high, Quality low"));
    rbResize2 = new QRadioButton(QStringLiteral("Speed medium, Quality medium"));
    rbResize3 = new QRadioButton(QStringLiteral("Speed low, Quality high"));
    auto* methodsLayout = new QVBoxLayout(methods);
    for (QRadioButton* rb : {rbResize1, rbResize2, rbResize3})
        methodsLayout->addWidget(rb);
    auto* cachePageLayout = new QVBoxLayout(tsCache);
    cachePageLayout->addWidget(cacheFolder);
    cachePageLayout->addWidget(methods);
    cachePageLayout->addStretch(1);
    PageControl->addTab(tsCache, QStringLiteral("Cache options"));

    btDefaultSettings = new QPushButton(QStringLiteral("&Restore defaults"));
    btOK = new QPushButton(QStringLiteral("OK"));
    btCancel = new QPushButton(QStringLiteral("Cancel"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btDefaultSettings);
    bottom->addStretch(1);
    bottom->addWidget(btOK);
    bottom->addWidget(btCancel);
    // No button answers Enter: it only confirms the value typed into a spin box.
    for (QPushButton* button :
         {btColor, Font, btSelectFolder, btOpenCacheFolder, btClearCache, btDefaultSettings, btOK, btCancel})
        button->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(bottom);
}

void TfmThumbnailOptions::ConnectControls() {
    // Index -1 means no standard size matches the settings, so nothing is written.
    connect(cbThumbSize, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        const QSize size = cbThumbSize->itemData(index).toSize();
        Settings().SetBMP_WIDTH(size.width());
        Settings().SetBMP_HEIGHT(size.height());
        UpdateSample();
    });
    connect(cbColumnCount, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        // Index 0 stores one column.
        Settings().SetTEXT_COL_COUNT(index + 1);
        UpdateSample();
    });

    // Every change of the text stores the value; leaving the box or Enter shows what was stored.
    auto connectSpin = [this](TSettingSpinBox* box, void (TSettings::*setter)(int),
                              int (TSettings::*getter)() const, bool sample) {
        // Each keystroke stores the number typed so far, so clearing the box stores 0 for that
        // moment.
        connect(box, &QSpinBox::textChanged, this, [this, setter, sample](const QString& text) {
            (Settings().*setter)(TypedNumber(text));
            if (sample)
                UpdateSample();
        });
        // When editing ends, the text is stored once more and the box shows the value the setter
        // kept. With a maximum of 500, a typed 9999 shows 500. The blocker keeps that setValue
        // from firing textChanged and storing again.
        connect(box, &QSpinBox::editingFinished, this, [this, box, setter, getter, sample] {
            (Settings().*setter)(TypedNumber(box->text()));
            const QSignalBlocker blocker(box);
            box->setValue((Settings().*getter)());
            if (sample)
                UpdateSample();
        });
    };
    connectSpin(seTEXT_COL_WIDTH, &TSettings::SetTEXT_COL_WIDTH, &TSettings::TEXT_COL_WIDTH, true);
    connectSpin(seGap, &TSettings::SetGAP, &TSettings::GAP, true);
    connectSpin(seRecent, &TSettings::SetRecentCount, &TSettings::RecentCount, false);

    connect(btColor, &QPushButton::clicked, this, &TfmThumbnailOptions::btColorClick);
    connect(Font, &QPushButton::clicked, this, &TfmThumbnailOptions::FontClick);
    connect(cbShowThumbnailNumber, &QCheckBox::toggled, this, [this](bool on) {
        Settings().SetShowThumbnailNumber(on);
        UpdateSample();
    });
    connect(cbShowDateTaken, &QCheckBox::toggled, this, [this](bool on) {
        Settings().SetShowDateTaken(on);
        UpdateSample();
    });
    connect(cbRotateImage, &QCheckBox::toggled, this, [this](bool on) {
        Settings().SetRotateImage(on);
        UpdateSample();
    });
    connect(cbShowBorders, &QCheckBox::toggled, this, [this](bool on) {
        DrawGrid->ShowBorders = on;
        UpdateSample();
    });

    // Only the button being turned on acts. The button being turned off in the same group runs
    // nothing, so one change runs one action.
    auto onChecked = [this](QRadioButton* rb, std::function<void()> action) {
        connect(rb, &QRadioButton::toggled, this, [action](bool checked) {
            if (checked)
                action();
        });
    };
    for (const auto& [button, policy] : ConfirmChoices(*this))
        onChecked(button, [this, policy] { Settings().SetConfirmKeywordDel(policy), UpdateSample(); });
    onChecked(rbPreserve, [this] { Settings().SetPreserveFileDateTime(true), UpdateSample(); });
    onChecked(rbDontPreserve, [this] { Settings().SetPreserveFileDateTime(false), UpdateSample(); });
    for (const auto& [button, method] : MethodChoices(*this))
        onChecked(button, [method] { Settings().SetCreateThumbsMethod(method); });
    // Both cache buttons share one handler, and it runs once per switch, for the button turned on.
    onChecked(rbSystemCache, [this] { CacheChoiceClick(); });
    onChecked(rbCustomFolder, [this] { CacheChoiceClick(); });
    connect(cbContextMenu, &QCheckBox::toggled, this, &TfmThumbnailOptions::cbContextMenuClick);
    connect(cbWriteXmp, &QCheckBox::toggled, this, [](bool on) { Settings().SetWriteXmp(on); });
    connect(cbWriteParentKeywords, &QCheckBox::toggled, this,
            [](bool on) { Settings().SetWriteParentKeywords(on); });
    connect(cbWriteSynonyms, &QCheckBox::toggled, this, [](bool on) { Settings().SetWriteSynonyms(on); });
    connect(btSelectFolder, &QPushButton::clicked, this, &TfmThumbnailOptions::btSelectFolderClick);
    connect(btOpenCacheFolder, &QPushButton::clicked, this, &TfmThumbnailOptions::btOpenCacheFolderClick);
    connect(btClearCache, &QPushButton::clicked, this, &TfmThumbnailOptions::btClearCacheClick);
    connect(btDefaultSettings, &QPushButton::clicked, this, &TfmThumbnailOptions::btDefaultSettingsClick);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmThumbnailOptions::LoadControls() {
    const TSettings& settings = Settings();
    // The flag tells CacheChoiceClick that these changes come from loading, not from the user.
    fLoading = true;
    // There is no break, so the last matching entry wins. With no match, the box is left blank.
    int sizeIndex = -1;
    for (int i = 0; i < cbThumbSize->count(); ++i)
        if (cbThumbSize->itemData(i).toSize() == QSize(settings.BMP_WIDTH(), settings.BMP_HEIGHT()))
            sizeIndex = i;
    cbThumbSize->setCurrentIndex(sizeIndex);
    const int columns = settings.TEXT_COL_COUNT();
    // A column count outside 1 to 9 leaves the box blank, and the settings unchanged.
    cbColumnCount->setCurrentIndex(columns >= 1 && columns <= 9 ? columns - 1 : -1);
    seTEXT_COL_WIDTH->setValue(settings.TEXT_COL_WIDTH());
    seGap->setValue(settings.GAP());
    seRecent->setValue(settings.RecentCount());
    CheckChoice(ConfirmChoices(*this), settings.ConfirmKeywordDel());
    (settings.UseSystemCacheFolder() ? rbSystemCache : rbCustomFolder)->setChecked(true);
    edCustomFolder->setText(settings.FolderThumbsRootPlace());
    CheckChoice(MethodChoices(*this), settings.CreateThumbsMethod());
    (settings.PreserveFileDateTime() ? rbPreserve : rbDontPreserve)->setChecked(true);
    cbWriteXmp->setChecked(settings.WriteXmp());
    cbWriteParentKeywords->setChecked(settings.WriteParentKeywords());
    cbWriteSynonyms->setChecked(settings.WriteSynonyms());
    // Turning the box on here writes the entry again, bringing it up to the program's current path.
    cbContextMenu->setChecked(FolderMenuEntryExists());
    cbShowThumbnailNumber->setChecked(settings.ShowThumbnailNumber());
    cbShowDateTaken->setChecked(settings.ShowDateTaken());
    cbRotateImage->setChecked(settings.RotateImage());
    fLoading = false;
}

void TfmThumbnailOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing starts on the first tab.
    PageControl->setCurrentIndex(0);
    UpdateSample();
}

void TfmThumbnailOptions::UpdateSample() {
    const TSettings& settings = Settings();
    DrawGrid->setFont(settings.TEXT_FONT());
    // The sample takes exactly the size a grid cell has under the current settings.
    DrawGrid->setFixedSize(settings.GridColWidth(), settings.GridRowHeight());
    DrawGrid->update();
    // A sample that grew past its area widens the dialog, as far as the screen allows.
    const QSize missing = DrawGrid->size() - fSampleArea->viewport()->size();
    if (isVisible() && (missing.width() > 0 || missing.height() > 0)) {
        // expandedTo drops the negative parts. A shortfall of (30, -20) widens the dialog by 30
        // and leaves its height alone.
        QSize wanted = size() + missing.expandedTo(QSize(0, 0));
        if (const QScreen* screen = this->screen())
            wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
        // The dialog is never shrunk below its current size, even when the screen limit is
        // smaller.
        resize(wanted.expandedTo(size()));
    }
}

void TfmThumbnailOptions::UpdateCacheFolderSize() {
    // The size of the cache folder, in bytes with thousands separators.
    lbCacheFolderSize->setText(QStringLiteral("Cache Folder Size: %1 bytes")
                                   .arg(FormatThousands(GetFolderSize(Settings().FolderThumbsRoot()))));
}

void TfmThumbnailOptions::btClearCacheClick() {
    // Clearing takes effect at once, on disk; restoring the settings on Cancel does not bring the
    // cache back.
    ClearCache(Settings().FolderThumbsRoot());
    UpdateCacheFolderSize();
}

void TfmThumbnailOptions::btColorClick() {
    const QColor chosen = QColorDialog::getColor(ColorFromValue(Settings().COLOR()), this);
    // A cancelled colour dialog returns an invalid colour, and nothing changes.
    if (!chosen.isValid())
        return;
    Settings().SetCOLOR(ColorToValue(chosen));
    UpdateSample();
}

void TfmThumbnailOptions::FontClick() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, Settings().TEXT_FONT(), this);
    if (!ok)
        return;
    Settings().SetTEXT_FONT(chosen);
    UpdateSample();
}

void TfmThumbnailOptions::cbContextMenuClick(bool checked) {
    // Takes effect at once and is not undone by Cancel. Failures are silent: the box is read back from
    // the file the next time the dialog opens.
    if (checked)
        WriteFolderMenuEntry(QApplication::applicationFilePath());
    else
        RemoveFolderMenuEntry();
}

void TfmThumbnailOptions::CacheChoiceClick() {
    TSettings& settings = Settings();
    const bool useSystem = rbSystemCache->isChecked();
    settings.SetUseSystemCacheFolder(useSystem);
    // A relative place means no folder was ever chosen. During LoadControls or Restore defaults,
    // fLoading skips the prompt.
    if (!useSystem && !fLoading && QDir(settings.FolderThumbsRootPlace()).isRelative()) {
        // No folder was ever chosen: a cache without a place would land in whatever folder the
        // program runs in, so the folder is asked for now.
        btSelectFolderClick();
        // The prompt was cancelled, or the folder is still unusable. Checking the system button
        // runs this handler again with useSystem true, which stores the system choice back.
        if (!rbCustomFolder->isChecked() || settings.UseSystemCacheFolder() ||
            QDir(settings.FolderThumbsRootPlace()).isRelative()) {
            rbSystemCache->setChecked(true);
            return;
        }
    }
    // The box and the size readout follow the place now in use.
    edCustomFolder->setText(settings.FolderThumbsRootPlace());
    UpdateCacheFolderSize();
}

void TfmThumbnailOptions::btSelectFolderClick() {
    QString folder =
        BrowseForFolder(QStringLiteral("Select Thumbnails Cache Folder"), edCustomFolder->text());
    if (folder.isEmpty())
        return;
    // A trailing slash is always added: "C:/cache" becomes "C:/cache/".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    TSettings& settings = Settings();
    edCustomFolder->setText(folder);
    settings.SetFolderThumbsRootPlace(folder);
    {
        // The choice is made here; the radio button only follows it.
        const QSignalBlocker blocker(rbCustomFolder);
        // The blocker keeps CacheChoiceClick from running again from inside this handler.
        rbCustomFolder->setChecked(true);
    }
    settings.SetUseSystemCacheFolder(false);
    // The folders are made at once, so the size readout and Open Cache Folder work on the new
    // place.
    CreateThumbFolders();
    UpdateCacheFolderSize();
}

void TfmThumbnailOptions::btOpenCacheFolderClick() {
    // A failure to open the folder is shown as an error message rather than passed on.
    try {
        OpenWithDefaultProgram(Settings().FolderThumbsRoot());
    } catch (const EZpError& e) {
        UserInterface().ShowMessage(e.Message(), TMessageKind::Error);
    }
}

void TfmThumbnailOptions::btDefaultSettingsClick() {
    // The defaults go into the live settings, with the backup kept, so Cancel still brings back
    // the settings from before the dialog.
    Settings().RestoreDefaults();
    LoadControls();
    UpdateSample();
}

void TfmThumbnailOptions::done(int result) {
    // Only the first close touches the settings. A later call, such as from the destructor, passes
    // straight to QDialog, so the backup is never dropped or restored twice.
    if (fClosed) {
        QDialog::done(result);
        return;
    }
    fClosed = true;
    TSettings& settings = Settings();
    if (result == QDialog::Accepted) {
        settings.AbandonBackup();
        // The size counts as changed only when OK leaves the width or height different from their
        // values when the dialog opened.
        fIsThumsSizeChanged =
            settings.BMP_WIDTH() != StartBMP_WIDTH || settings.BMP_HEIGHT() != StartBMP_HEIGHT;
        // The thumbnail folders are made for whichever cache place was confirmed.
        CreateThumbFolders();
    } else if (!settings.RestoreBackup()) {
        UserInterface().ShowMessage(
            QStringLiteral(
                "The settings as they were before the Options dialog could not be restored from %1.")
                .arg(settings.IniFileNameBackup()),
            TMessageKind::Error);
    }
    QDialog::done(result);
}

bool ExecuteOptions(bool& ThumbSizeChanged, QWidget* parent) {
    TfmThumbnailOptions dialog(parent);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Cancel always reports the size as unchanged, whatever was tried in the dialog.
    ThumbSizeChanged = ok && dialog.IsThumbsSizeChanged();
    return ok;
}
