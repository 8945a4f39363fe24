/*
 * A preview window pages through the filtered files of a file set, drawing the current photograph
 * centred on the settings' background colour, with its keywords optionally written over it.
 * TPreviewPaintBox only forwards painting to PaintBoxPaint. Each paint builds a TPreviewRequest
 * (file, box in device pixels, rotation) and asks fCache for it. When only a draft is available,
 * the cache's ready callback queues a repaint once the sharp picture arrives, provided the request
 * is still the current one. After every paint the neighbours are prefetched. Keys reach HandleKey
 * through an event filter and keyPressEvent, whichever widget has focus; ExecutePreview runs the
 * window modally and returns the index it ended on.
 */
#include "ui/dialogs/Preview.h"

#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "widgets/PictureFault.h"
#include "widgets/Styles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The same flags measure the background rectangle and draw the text, so the fill matches the text
// exactly.
constexpr int kTextFlags = Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop;

} // namespace

TPreviewPaintBox::TPreviewPaintBox(TfmView* view) : QWidget(view), fView(view) {
    // Every pixel is painted: no background fill first, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The box takes keyboard focus so that keys arrive while it is focused; showEvent gives it
    // that focus.
    setFocusPolicy(Qt::StrongFocus);
}

void TPreviewPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fView->PaintBoxPaint(painter);
}

// ---------------------------------------------------------------------------------------------

TfmView::TfmView(const TFileSet& FileSet_, int Index_, QWidget* parent)
    : QDialog(parent), Index(Index_), FileSet(&FileSet_) {
    // A resizable top-level window with minimise, maximise and close buttons rather than a plain
    // dialog frame.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    // The sharp picture of a photograph first shown from a quick decoding: drawn when it comes, if the
    // photograph and the box are still the ones on screen.
    fCache.SetOnReady([this](const TPreviewRequest& made) {
        // A queued call defers the check and repaint to this object's event loop in the GUI
        // thread, whichever thread invokes the callback.
        QMetaObject::invokeMethod(
            this,
            [this, made] {
                // Paging or resizing since the request was made makes the result stale; then
                // nothing is repainted.
                if (fShowingDraft && made == CurrentRequest())
                    PaintBox->update();
            },
            Qt::QueuedConnection);
    });

    PanelTop = new QWidget(this);
    PanelTop->setFixedHeight(25);
    cbShowKeywords = new QCheckBox(QStringLiteral("Show Keywords"), PanelTop);
    cbTransparent = new QCheckBox(QStringLiteral("Transparent Keywords"), PanelTop);
    auto* top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(8, 0, 8, 0);
    top->addWidget(cbShowKeywords);
    top->addSpacing(16);
    top->addWidget(cbTransparent);
    top->addStretch(1);

    PaintBox = new TPreviewPaintBox(this);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar);
    StatusPanel->setFixedWidth(300);
    StatusBar->addWidget(StatusPanel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelTop);
    layout->addWidget(PaintBox, 1);
    layout->addWidget(StatusBar);

    // The filter lets HandleKey see the keys before these widgets do.
    for (QWidget* w : {static_cast<QWidget*>(cbShowKeywords), static_cast<QWidget*>(cbTransparent),
                       static_cast<QWidget*>(PaintBox)})
        w->installEventFilter(this);
    // clicked fires only on user action, not on setChecked in showEvent, so the setting is written
    // only when the user changes it.
    connect(cbShowKeywords, &QCheckBox::clicked, this, [this](bool on) {
        Settings().SetShowKeywordsOnPreview(on);
        PaintBox->update();
    });
    connect(cbTransparent, &QCheckBox::clicked, this, [this](bool on) {
        Settings().SetTransparent(on);
        PaintBox->update();
    });
    resize(800, 600);
}

TfmView::~TfmView() = default;

void TfmView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events that come from the window system, such as restoring from minimised, skip
    // reloading the check boxes and resetting focus.
    if (event->spontaneous())
        return;
    cbShowKeywords->setChecked(Settings().ShowKeywordsOnPreview());
    cbTransparent->setChecked(Settings().Transparent());
    PaintBox->setFocus();
    ShowCurrentImage();
}

TPreviewRequest TfmView::CurrentRequest() const {
    TPreviewRequest request;
    // An index out of range gives an empty request; PaintBoxPaint and PrefetchNeighbours test it
    // for an empty file name or box.
    if (Index < 0 || Index >= FileSet->CountFiltered())
        return request;
    const TFileInfo* fi = FileSet->GetFilesFiltered(Index);
    request.FileName = fi->JpgFullName;
    const qreal ratio = PaintBox->devicePixelRatioF();
    // The box is in device pixels: an 800×575 box at ratio 1.5 gives 1200×863, since qRound(862.5)
    // is 863.
    request.Box = QSize(qRound(PaintBox->width() * ratio), qRound(PaintBox->height() * ratio));
    request.Angle = Settings().RotateImage() ? fi->RotateAngle : TRotateAngle::rotNone;
    return request;
}

void TfmView::ShowCurrentImage() {
    const int count = FileSet->CountFiltered();
    if (Index >= 0 && Index < count)
        setWindowTitle(FileSet->GetFilesFiltered(Index)->JpgFullName);
    // One-based for the user: Index 0 of 5 reads "Image 1 of 5".
    StatusPanel->setText(QStringLiteral("Image %1 of %2").arg(Index + 1).arg(count));
    PaintBox->update();
}

void TfmView::PaintBoxPaint(QPainter& painter) {
    const int W = PaintBox->width();
    const int H = PaintBox->height();
    painter.fillRect(0, 0, W, H, ColorFromValue(Settings().COLOR()));
    const TPreviewRequest request = CurrentRequest();
    fPictureFault.clear();
    // Cleared on each paint; Get sets it again, and both the ready callback and PrefetchNeighbours
    // read it.
    fShowingDraft = false;
    if (!request.FileName.isEmpty() && !request.Box.isEmpty()) {
        TJpegRefusal refusal = TJpegRefusal::None;
        QImage image = fCache.Get(request, &refusal, &fShowingDraft);
        if (!image.isNull()) {
            const qreal ratio = PaintBox->devicePixelRatioF();
            // With the ratio set, the image is drawn at its logical size and centred with floored
            // offsets: W 800 and width 533.3 give x 133.
            image.setDevicePixelRatio(ratio);
            const QSizeF shown = image.deviceIndependentSize();
            painter.drawImage(
                QPointF(std::floor((W - shown.width()) / 2), std::floor((H - shown.height()) / 2)), image);
        } else {
            // No picture: say why, in the middle of the box. The decoder's reason, else what the
            // thumbnail workers found (a file that cannot be read).
            const QString thumbFault = FileSet->GetFilesFiltered(Index)->ThumbFault;
            // The decoder's refusal comes first, then the thumbnail fault, then a general text.
            fPictureFault = refusal != TJpegRefusal::None ? QString::fromUtf8(JpegRefusalText(refusal))
                            : !thumbFault.isEmpty()       ? thumbFault
                                                          : QStringLiteral("cannot show the picture");
            painter.save();
            painter.setPen(TextColorOn(ColorFromValue(Settings().COLOR()), palette().color(QPalette::Text)));
            DrawPictureFault(painter, QRect(0, 0, W, H), fPictureFault,
                             PictureFaultFont(Settings().TEXT_FONT(), 1.5));
            painter.restore();
        }
    }
    if (cbShowKeywords->isChecked())
        DrawKeywords(painter);
    // Runs after every paint, including paints that show only a draft.
    PrefetchNeighbours();
}

void TfmView::DrawKeywords(QPainter& painter) {
    const TSettings& settings = Settings();
    if (Index < 0 || Index >= FileSet->CountFiltered())
        return;
    const TFileInfo* fi = FileSet->GetFilesFiltered(Index);
    painter.setFont(settings.TEXT_FONT());
    const int lineHeight = settings.TEXT_HEIGHT();
    const QColor background = ColorFromValue(settings.COLOR());
    painter.setPen(TextColorOn(background, palette().color(QPalette::Text)));
    const bool transparent = cbTransparent->isChecked();
    // Lines start one line height in from the left and top, each clipped to its own strip of the
    // box.
    QRect line(lineHeight, lineHeight, PaintBox->width(), lineHeight);
    auto writeLine = [&](const QString& text) {
        painter.save();
        painter.setClipRect(line);
        // Only the text's bounding rectangle is filled, not the whole strip.
        if (!transparent)
            painter.fillRect(painter.boundingRect(line, kTextFlags, text), background);
        painter.drawText(line, kTextFlags, text);
        painter.restore();
        line.translate(0, lineHeight);
    };
    if (fi->KeywordList.IsEmpty()) {
        writeLine(QStringLiteral("< No Keywords >"));
        return;
    }
    for (const QString& keyword : fi->KeywordList)
        writeLine(keyword);
}

void TfmView::PrefetchNeighbours() {
    // After the current picture is on screen, the worker prepares the next and the previous one for
    // the same box, so that paging shows them at once.
    const TPreviewRequest current = CurrentRequest();
    if (current.Box.isEmpty())
        return;
    std::vector<TPreviewRequest> wanted;
    // Prefetch order is the sharp version of the current picture, then the next photograph, then
    // the previous one.
    if (fShowingDraft)
        wanted.push_back(current); // the sharp picture of the one on screen comes first
    for (int neighbour : {Index + 1, Index - 1}) {
        if (neighbour < 0 || neighbour >= FileSet->CountFiltered())
            continue;
        const TFileInfo* fi = FileSet->GetFilesFiltered(neighbour);
        wanted.push_back(TPreviewRequest{fi->JpgFullName, current.Box,
                                         Settings().RotateImage() ? fi->RotateAngle : TRotateAngle::rotNone});
    }
    fCache.Prefetch(wanted);
}

void TfmView::MoveTo(int index) {
    const int count = FileSet->CountFiltered();
    if (count <= 0)
        return;
    // A far index is held inside the list: 7 with 5 files gives 4.
    Index = std::clamp(index, 0, count - 1);
    ShowCurrentImage();
}

bool TfmView::HandleKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right:
        // At either end the key repaints without moving.
        if (Index < FileSet->CountFiltered() - 1)
            MoveTo(Index + 1);
        else
            ShowCurrentImage();
        return true;
    case Qt::Key_Left:
        if (Index > 0)
            MoveTo(Index - 1);
        else
            ShowCurrentImage();
        return true;
    case Qt::Key_Home:
        MoveTo(0);
        return true;
    case Qt::Key_End:
        // With no files, MoveTo returns without doing anything.
        MoveTo(FileSet->CountFiltered() - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SetFullScreen(!fIsFormFullScreen);
        return true;
    case Qt::Key_Escape:
        // Esc leaves full screen first; a second Esc closes the window.
        if (fIsFormFullScreen)
            SetFullScreen(false);
        else
            reject();
        return true;
    default:
        return false;
    }
}

bool TfmView::eventFilter(QObject* watched, QEvent* event) {
    // The window sees the keys before its controls: the check boxes never take the navigation keys.
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfmView::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event))
        QDialog::keyPressEvent(event);
}

void TfmView::SetFullScreen(bool on) {
    // Repeating the current state changes nothing.
    if (on == fIsFormFullScreen)
        return;
    fIsFormFullScreen = on;
    PanelTop->setVisible(!on);
    StatusBar->setVisible(!on);
    if (on)
        showFullScreen();
    else
        showMaximized();
    ShowCurrentImage();
}

int ExecutePreview(const TFileSet& FileSet, int Position, QWidget* parent) {
    // With no files, no window is opened and the position comes back unchanged.
    if (FileSet.CountFiltered() <= 0)
        return Position;
    // The starting position is clamped to the filtered files, so the view starts on a valid index.
    TfmView view(FileSet, std::clamp(Position, 0, FileSet.CountFiltered() - 1), parent);
    view.setWindowModality(Qt::ApplicationModal);
    view.showMaximized();
    view.exec();
    // The view's CurrentIndex after the window closes, so the caller can follow the paging.
    return view.CurrentIndex();
}
