/*
 * Builds and runs keyword drags. TTextDragObject paints a note image once. In Execute it marks the
 * shared KeywordDrag state, runs a blocking copy drag whose data comes from NewKeywordMimeData,
 * then resets the state and calls the handler set through SetKeywordDragEndedHandler. Drop targets
 * read the same private format back with HasDraggedKeywords and DraggedKeywords.
 */
#include "widgets/TextDragObject.h"

#include "widgets/KeywordDragState.h"

#include <QDrag>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// One handler for the whole program; each SetKeywordDragEndedHandler call replaces it.
std::function<void()>& DragEndedHandler() {
    static std::function<void()> handler;
    return handler;
}

// Nearest integer, an exact half to the even neighbour (the default rounding mode).
int RoundHalfEven(double value) {
    // std::nearbyint follows the current rounding mode; under the default, 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<int>(std::nearbyint(value));
}

// Falls back from the control's screen to the primary screen, then to 1024 by 768 when there is no
// screen at all.
QSize ScreenSizeOf(const QWidget* control) {
    const QScreen* screen = control ? control->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

// Every keyword, the last one included, ends in CR LF: a and b give "a\r\nb\r\n", and no keywords
// give an empty text.
QString KeywordLines(const TZpStringList& keywords) {
    QString text;
    for (const QString& keyword : keywords)
        text += keyword + QStringLiteral("\r\n");
    return text;
}

} // namespace

// An unset or non-numeric value, zero, or a negative value all fall back to 32.
int PointerSize() {
    bool ok = false;
    const int size = qEnvironmentVariableIntValue("XCURSOR_SIZE", &ok);
    return (ok && size > 0) ? size : 32;
}

void SetKeywordDragEndedHandler(std::function<void()> handler) {
    DragEndedHandler() = std::move(handler);
}

TTextDragObject::TTextDragObject(QWidget* AControl) : fControl(AControl) {}

// Width is the widest of the header, a five-letter minimum and each keyword at 16 points; height
// is the keyword count plus three lines. Both get 10% extra before the screen caps: 10 keywords at
// 20-pixel lines give 13 × 20 × 1.1 = 286, kept unless three quarters of the screen height is
// smaller.
const QPixmap& TTextDragObject::GetDragImages() {
    if (fBuilt)
        return fDragImage;
    fBuilt = true;

    const int pointer = PointerSize();
    QFont font = QGuiApplication::font();
    font.setPointSize(16);
    const QFontMetrics metrics(font);

    int width =
        std::max(metrics.horizontalAdvance(HeaderText), metrics.horizontalAdvance(QStringLiteral("WWWWW")));
    for (const QString& keyword : KeywordList)
        width = std::max(width, metrics.horizontalAdvance(keyword));
    const double height = double(KeywordList.Count() + 3) * metrics.height();

    // A note never grows past half the screen's width or three quarters of its height: a very
    // long keyword or a drag of hundreds of keywords is cut off rather than covering the screen.
    const QSize screen = ScreenSizeOf(fControl);
    const int w = std::max(1, std::min(RoundHalfEven(width * 1.1), RoundHalfEven(screen.width() / 2.0)));
    const int h = std::max(1, std::min(RoundHalfEven(height * 1.1), RoundHalfEven(screen.height() * 0.75)));

    const qreal ratio = fControl ? fControl->devicePixelRatioF() : qGuiApp->devicePixelRatio();
    // Sized in device pixels and tagged with the ratio, so the painting below works in logical
    // units and stays sharp on high-density screens.
    fDragImage = QPixmap(QSize(w, h) * ratio);
    fDragImage.setDevicePixelRatio(ratio);
    const QPalette palette = QGuiApplication::palette();
    fDragImage.fill(palette.color(QPalette::ToolTipBase));

    QPainter painter(&fDragImage);
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::ToolTipText));
    // Line by line with the font's full line spacing; keywords are drawn as they are, so an
    // ampersand stays an ampersand and never turns into a mnemonic underline.
    const int lineSpacing = metrics.lineSpacing();
    QStringList lines{HeaderText};
    for (const QString& keyword : KeywordList) {
        // Lines stop once those already listed fill the height; the last line may be cut off at
        // the bottom edge.
        if (lines.size() * lineSpacing >= h)
            break;
        lines << keyword;
    }
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(0, i * lineSpacing, w, lineSpacing),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[i]);
    painter.end();

    // Set only here, so HotSpot returns (0, 0) until the image has been built.
    fHotSpot = QPoint(-pointer, -pointer);
    return fDragImage;
}

bool TTextDragObject::Execute() {
    TKeywordDragState& state = KeywordDrag();
    // A QPointer reads null once its widget is gone, so a drag from a destroyed control is refused
    // as well.
    if (state.KeywordDragActive || !fControl)
        return false;
    // Marked before exec, which blocks in its own event loop, so the grid's drag handlers see the
    // drag as active while it runs.
    state.KeywordDragActive = true;
    state.DragOverGrid = false;
    auto* drag = new QDrag(fControl);
    drag->setMimeData(NewKeywordMimeData(KeywordList));
    drag->setPixmap(GetDragImages());
    drag->setHotSpot(HotSpot());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // The reset and the handler run whatever the drop did; Execute returns true even when nothing
    // accepted the drop.
    state.Reset();
    if (DragEndedHandler())
        DragEndedHandler()();
    return true;
}

QMimeData* NewKeywordMimeData(const TZpStringList& keywords) {
    auto* data = new QMimeData;
    const QString text = KeywordLines(keywords);
    // The same text goes in twice: once in the private format as UTF-8 for the grid, and once as
    // plain text for other drop targets.
    data->setData(QString::fromLatin1(KeywordDragMimeType), text.toUtf8());
    data->setText(text);
    return data;
}

bool HasDraggedKeywords(const QMimeData* data) {
    return data && data->hasFormat(QString::fromLatin1(KeywordDragMimeType));
}

TZpStringList DraggedKeywords(const QMimeData* data) {
    TZpStringList keywords;
    if (!HasDraggedKeywords(data))
        return keywords;
    const QString text = QString::fromUtf8(data->data(QString::fromLatin1(KeywordDragMimeType)));
    // Compiled once. CR LF is tried first, so it counts as one break, and SkipEmptyParts drops
    // empty lines, so an empty keyword does not come back.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(lineBreak, Qt::SkipEmptyParts))
        keywords.Add(line);
    return keywords;
}
