/*
 * Qt Test checks of TTextDragObject: the size, background and text of the note pixmap it draws,
 * its hot spot, the keyword MIME data and the shared keyword drag state around Execute. Each test
 * makes a QListWidget as the drag source, fills HeaderText and KeywordList, then calls
 * GetDragImages or Execute. Expected values come from NoteFont metrics and RoundHalfEven. cleanup
 * clears the global KeywordDrag state and the ended handler after every test, so one test's drag
 * cannot leak into the next. TDragWatcher copies that state at the moment the QDrag is created as
 * a child of the source.
 */
#include "support/EnvVar.h"
#include "widgets/KeywordDragState.h"
#include "widgets/TextDragObject.h"

#include <QDrag>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Expected sizes and ink positions are measured with this font, the application font at 16 points,
// so they hold only while the note is drawn in the same font.
QFont NoteFont() {
    QFont font = QGuiApplication::font();
    font.setPointSize(16);
    return font;
}

// The rightmost column holding a pixel other than the background, within rows [top, bottom).
int RightmostInk(const QImage& image, int top, int bottom) {
    // The last column's pixel on the band's top row is taken as the background, and the scan runs
    // leftwards from there. The first column with any other pixel in the band is returned, and -1
    // means the band is blank.
    const QRgb background = image.pixel(image.width() - 1, top);
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = top; y < bottom && y < image.height(); ++y)
            if (image.pixel(x, y) != background)
                return x;
    return -1;
}

// Nearest integer, an exact half to the even neighbour.
int RoundHalfEven(double value) {
    // std::nearbyint follows the default round-to-nearest-even mode: 115.5 gives 116, 2.5 gives 2.
    return static_cast<int>(std::nearbyint(value));
}

// Calls onChild whenever source gets a new child object, such as the QDrag of a drag from it.
class TDragWatcher : public QObject {
public:
    // Installing the filter on the source is what makes a QDrag constructed with the source as
    // parent arrive here as ChildAdded.
    TDragWatcher(QObject* source, std::function<void()> onChild) : fOnChild(std::move(onChild)) {
        source->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded)
            fOnChild();
        // Returning false lets the event go on to the source unchanged.
        return false;
    }

private:
    std::function<void()> fOnChild;
};

} // namespace

class TestTextDragObject : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and data row.
    void cleanup() {
        KeywordDrag().Reset();
        SetKeywordDragEndedHandler({});
    }

    // Width: the widest of the header, "WWWWW" and the keywords; height: three lines more than the
    // keywords; both plus 10 %, and never more than half the screen's width or three quarters of
    // its height.
    void noteSize_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QString>("widthFrom");  // "WWWWW", "header" or "screen"
        QTest::addColumn<QString>("heightFrom"); // "lines" or "screen"
        // "a" is narrower than "WWWWW", so the width comes from "WWWWW" and the height from 1 + 3
        // lines.
        QTest::newRow("one short keyword") << " " << QStringList{"a"} << "WWWWW"
                                           << "lines";
        QTest::newRow("no keyword") << " " << QStringList{} << "WWWWW"
                                    << "lines";
        QTest::newRow("header wider") << "Drop into (3) files" << QStringList{"Sea", "Sky"} << "header"
                                      << "lines";
        // Four hundred Ms make the width hit the cap of half the screen, while the single keyword
        // keeps the height line-based.
        QTest::newRow("very long keyword") << " " << QStringList{QString(400, QLatin1Char('M'))} << "screen"
                                           << "lines";
        // Zero-padded "kw000" to "kw299" stay narrower than "WWWWW", but 300 + 3 lines push the
        // height to the three-quarter-screen cap.
        QStringList many;
        for (int i = 0; i < 300; ++i)
            many << QStringLiteral("kw%1").arg(i, 3, 10, QLatin1Char('0'));
        QTest::newRow("many keywords") << " " << many << "WWWWW"
                                       << "screen";
    }
    void noteSize() {
        QFETCH(QString, header);
        QFETCH(QStringList, keywords);
        QFETCH(QString, widthFrom);
        QFETCH(QString, heightFrom);
        QListWidget source;
        TTextDragObject drag(&source);
        drag.HeaderText = header;
        drag.KeywordList.AddStrings(keywords);
        const QPixmap& note = drag.GetDragImages();

        const QFontMetrics metrics(NoteFont());
        const QSize screen = source.screen()->size();
        // Example: if "WWWWW" advances 105 px, 1.1 × 105 = 115.5 rounds to 116. With one keyword
        // and a line height of 20, the height is 1.1 × 4 × 20 = 88.
        const int expectedWidth =
            widthFrom == QLatin1String("screen")
                ? RoundHalfEven(screen.width() / 2.0)
                : RoundHalfEven(1.1 * metrics.horizontalAdvance(
                                          widthFrom == QLatin1String("header") ? header : "WWWWW"));
        const int expectedHeight = heightFrom == QLatin1String("screen")
                                       ? RoundHalfEven(screen.height() * 0.75)
                                       : RoundHalfEven(1.1 * (keywords.size() + 3) * metrics.height());
        // deviceIndependentSize keeps the comparison free of the screen's device pixel ratio.
        QCOMPARE(note.deviceIndependentSize().toSize(), QSize(expectedWidth, expectedHeight));
        const QImage image = note.toImage();
        // No text reaches the bottom-right corner, so that pixel shows the note's fill, the
        // palette's tooltip base colour.
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1),
                 QGuiApplication::palette().color(QPalette::ToolTipBase));
    }

    // An empty, zero or non-numeric XCURSOR_SIZE falls back to 32, and a valid size is used as the
    // offset directly.
    void hotSpotHangsNoteBelowRightOfPointer_data() {
        QTest::addColumn<QByteArray>("cursorSize");
        QTest::addColumn<int>("offset");
        QTest::newRow("unknown") << QByteArray() << 32;
        QTest::newRow("zero") << QByteArray("0") << 32;
        QTest::newRow("garbage") << QByteArray("big") << 32;
        QTest::newRow("24") << QByteArray("24") << 24;
        QTest::newRow("48") << QByteArray("48") << 48;
    }
    void hotSpotHangsNoteBelowRightOfPointer() {
        QFETCH(QByteArray, cursorSize);
        QFETCH(int, offset);
        const TEnvVar env("XCURSOR_SIZE", cursorSize);
        QListWidget source;
        TTextDragObject drag(&source);
        drag.KeywordList.Add(QStringLiteral("Sea"));
        drag.GetDragImages();
        // Both coordinates are minus the cursor size, which puts the note below and to the right
        // of the pointer.
        QCOMPARE(drag.HotSpot(), QPoint(-offset, -offset));
    }

    // Once built, the note is kept: edits made after the first GetDragImages change neither the
    // pixmap's cache key nor its size. So text must be set before the first call.
    void noteIsBuiltOnce() {
        QListWidget source;
        TTextDragObject drag(&source);
        drag.HeaderText = QStringLiteral(" ");
        drag.KeywordList.Add(QStringLiteral("Sea"));
        const QPixmap first = drag.GetDragImages();
        drag.KeywordList.Add(QString(60, QLatin1Char('W')));
        drag.HeaderText = QStringLiteral("Drop into (2) files");
        const QPixmap& second = drag.GetDragImages();
        QCOMPARE(second.cacheKey(), first.cacheKey());
        QCOMPARE(second.size(), first.size());
    }

    // An ampersand is drawn as itself: all twelve of them, not six (doubled-ampersand escapes)
    // and not an underlined mnemonic.
    void ampersandIsDrawnAsItIs() {
        QListWidget source;
        TTextDragObject drag(&source);
        const QString ampersands(12, QLatin1Char('&'));
        drag.HeaderText = QStringLiteral(" ");
        drag.KeywordList.Add(ampersands);
        const QImage image = drag.GetDragImages().toImage();
        const QFontMetrics metrics(NoteFont());
        // The band [lineSpacing, 2 × lineSpacing) is the first keyword line under the header.
        const int line = metrics.lineSpacing();
        const int ink = RightmostInk(image, line, 2 * line);
        // Ink past the width of ten ampersands rules out six drawn glyphs. The upper bound, with 2
        // px slack for antialiasing, rules out extra glyphs.
        QVERIFY2(ink > metrics.horizontalAdvance(QString(10, QLatin1Char('&'))),
                 qPrintable(QStringLiteral("ink ends at %1").arg(ink)));
        QVERIFY(ink <= metrics.horizontalAdvance(ampersands) + 2);
        // The header line holds a blank only.
        QCOMPARE(RightmostInk(image, 0, metrics.ascent() - 1), -1);
    }

    // Keywords come out in case-insensitive order whatever their input order, and the text form
    // ends every keyword with CRLF.
    void keywordsTravelInThePrivateFormat() {
        const TZpStringList keywords{QStringLiteral("sky"), QStringLiteral("Salt & Pepper"),
                                     QStringLiteral("Sea")};
        std::unique_ptr<QMimeData> data(NewKeywordMimeData(keywords));
        QVERIFY(HasDraggedKeywords(data.get()));
        QCOMPARE(DraggedKeywords(data.get()).ToStringList(), (QStringList{"Salt & Pepper", "Sea", "sky"}));
        QCOMPARE(data->text(), QStringLiteral("Salt & Pepper\r\nSea\r\nsky\r\n"));

        // Plain text alone is not taken as dragged keywords. A null pointer also yields false.
        QMimeData foreign;
        foreign.setText(QStringLiteral("Sea\r\n"));
        QVERIFY(!HasDraggedKeywords(&foreign));
        QVERIFY(DraggedKeywords(&foreign).IsEmpty());
        QVERIFY(!HasDraggedKeywords(nullptr));
    }

    // The drag state is set for the whole drag and reset at its end, whatever the grid made of it,
    // and the end handler runs once. A drag during another one is refused and leaves it alone.
    void executeMarksAndResetsTheDragState() {
        QListWidget source;
        int ended = 0;
        SetKeywordDragEndedHandler([&] { ++ended; });

        // A drag already marked active makes Execute return false without creating a QDrag,
        // touching the state or calling the ended handler.
        KeywordDrag().KeywordDragActive = true;
        KeywordDrag().DragTargetCol = 2;
        TTextDragObject refused(&source);
        QVERIFY(!refused.Execute());
        QVERIFY(KeywordDrag().KeywordDragActive);
        QCOMPARE(KeywordDrag().DragTargetCol, 2);
        QCOMPARE(ended, 0);
        QVERIFY(!source.findChild<QDrag*>());

        KeywordDrag().Reset();
        // DragOverGrid is set beforehand, yet reads false during the drag, so Execute resets the
        // state before it starts the drag.
        KeywordDrag().DragOverGrid = true;
        TKeywordDragState during;
        TDragWatcher watcher(&source, [&] { during = KeywordDrag(); });
        TTextDragObject drag(&source);
        drag.KeywordList.Add(QStringLiteral("Sea"));
        QVERIFY(drag.Execute());
        QVERIFY(during.KeywordDragActive);
        QVERIFY(!during.DragOverGrid);
        QVERIFY(!KeywordDrag().KeywordDragActive);
        QCOMPARE(ended, 1);
        const QDrag* started = source.findChild<QDrag*>();
        QVERIFY(started);
        // The started QDrag carries the keyword data, the object's hot spot and the very pixmap
        // GetDragImages cached.
        QCOMPARE(DraggedKeywords(started->mimeData()).ToStringList(), QStringList{"Sea"});
        QCOMPARE(started->hotSpot(), drag.HotSpot());
        QCOMPARE(started->pixmap().cacheKey(), drag.GetDragImages().cacheKey());
    }
};

QTEST_MAIN(TestTextDragObject)
#include "tst_textdragobject.moc"
