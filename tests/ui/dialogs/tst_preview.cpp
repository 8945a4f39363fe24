/*
 * Tests the photo preview at three levels: the placement arithmetic of PlacePreview, the decode,
 * scale and turn pipeline of DecodeJpegFile and BuildPreviewImage, and the TfmView window built
 * over a TFileSet and a start index. Each test gets a fresh TUiTestEnvironment from init.
 * LoadFiles fills fFileSet with generated photos and records in fExpectedColor the centre colour
 * that the same decoder and scaler give each one, so painted pixels can be compared with it by
 * index. Window tests drive the view with key clicks and grabs of PaintBox, then check the current
 * index, status text, title, stored settings or pixels.
 */
#include "ui/UiTestSupport.h"

#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "thumbs/PreviewImage.h"
#include "ui/dialogs/Preview.h"
#include "widgets/PictureFault.h"
#include "widgets/Styles.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

// A JPEG of width x height: the top half red, the bottom half blue.
QString MakeHalvesJpeg(const QString& fileName, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Only rows 0 to height / 2 - 1 are painted red; for the 40 by 30 picture used below those are
    // rows 0 to 14, and the rest stay blue.
    QPainter(&image).fillRect(0, 0, width, height / 2, Qt::red);
    image.save(fileName, "JPG", 95);
    return fileName;
}

// The thresholds are loose rather than exact colours because the picture goes through JPEG
// compression and scaling before it is sampled.
bool IsReddish(const QColor& c) {
    return c.red() > 180 && c.blue() < 80;
}
bool IsBluish(const QColor& c) {
    return c.blue() > 180 && c.red() < 80;
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void init() { fEnv = std::make_unique<TUiTestEnvironment>(); }
    // Empties fFileSet, a member that outlives each test, before the environment whose folders it
    // names is dropped; the next init makes a new environment.
    void cleanup() {
        fFileSet.Clear();
        fEnv.reset();
    }

    // Each expected row fits the picture, possibly turned, into the box by the smaller of the two
    // scale factors and centres it. For example, 400 by 300 in 1600 by 900 scales by min(4, 3) = 3
    // to 1200 by 900, with its left edge at (1600 - 1200) / 2 = 200. Scaled is the size before
    // turning, Shown the size after it.
    void placement_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QPoint>("topLeft");
        const QSize box(1600, 900);
        QTest::newRow("small image enlarged") << QSize(400, 300) << box << int(TRotateAngle::rotNone)
                                              << QSize(1200, 900) << QSize(1200, 900) << QPoint(200, 0);
        // For a quarter turn the 4000 by 3000 picture is fitted as 3000 by 4000. The factor 900 /
        // 4000 = 0.225 gives 675 by 900 shown and 900 by 675 scaled, and the left offset (1600 -
        // 675) / 2 = 462.5 is taken as 462.
        QTest::newRow("quarter turn: sides exchanged first")
            << QSize(4000, 3000) << box << int(TRotateAngle::rotAngle90) << QSize(900, 675) << QSize(675, 900)
            << QPoint(462, 0);
        QTest::newRow("quarter turn back") << QSize(4000, 3000) << box << int(TRotateAngle::rotAngle270)
                                           << QSize(900, 675) << QSize(675, 900) << QPoint(462, 0);
        QTest::newRow("not turned") << QSize(4000, 3000) << box << int(TRotateAngle::rotNone)
                                    << QSize(1200, 900) << QSize(1200, 900) << QPoint(200, 0);
        QTest::newRow("half turn keeps the sides")
            << QSize(4000, 3000) << box << int(TRotateAngle::rotAngle180) << QSize(1200, 900)
            << QSize(1200, 900) << QPoint(200, 0);
        // The shown size is 225 by 900 and the left offset 687.5 becomes 687, so offsets drop the
        // half while the sizes in the next rows round it to even.
        QTest::newRow("tall image") << QSize(1000, 4000) << box << int(TRotateAngle::rotNone)
                                    << QSize(225, 900) << QSize(225, 900) << QPoint(687, 0);
        // 4 by 3 in a 6 by 6 box scales by 1.5 to 6 by 4.5, and 4.5 rounds down to 4; the top
        // offset is (6 - 4) / 2 = 1.
        QTest::newRow("half rounds to even, down") << QSize(4, 3) << QSize(6, 6) << int(TRotateAngle::rotNone)
                                                   << QSize(6, 4) << QSize(6, 4) << QPoint(0, 1);
        // The factor 2.5 gives 10 by 7.5, and 7.5 rounds up to 8; the top offset is (10 - 8) / 2 =
        // 1.
        QTest::newRow("half rounds to even, up") << QSize(4, 3) << QSize(10, 10) << int(TRotateAngle::rotNone)
                                                 << QSize(10, 8) << QSize(10, 8) << QPoint(0, 1);
        // A box of zero width yields empty sizes and a null point instead of a placement.
        QTest::newRow("empty box") << QSize(400, 300) << QSize(0, 900) << int(TRotateAngle::rotNone)
                                   << QSize() << QSize() << QPoint();
    }
    void placement() {
        QFETCH(QSize, image);
        QFETCH(QSize, box);
        QFETCH(int, angle);
        QFETCH(QSize, scaled);
        QFETCH(QSize, shown);
        QFETCH(QPoint, topLeft);
        const TPreviewPlacement p =
            PlacePreview(image.width(), image.height(), box.width(), box.height(), TRotateAngle(angle));
        QCOMPARE(p.Scaled, scaled);
        QCOMPARE(p.Shown, shown);
        QCOMPARE(p.TopLeft, topLeft);
    }

    // The decoded picture is scaled into the box, then turned: a quarter turn clockwise puts the top
    // half on the right.
    void picturesAreScaledThenTurned_data() {
        // The 40 by 30 source goes into a 160 by 90 box. Unturned, the factor 3 gives 120 by 90.
        // Turned, it is fitted as 30 by 40 with factor 2.25, giving 67.5 by 90, and the width
        // rounds to 68. Each row sets only one of left and top; the empty one is not checked.
        QTest::addColumn<int>("angle");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        QTest::newRow("none") << int(TRotateAngle::rotNone) << QSize(120, 90) << ""
                              << "red";
        QTest::newRow("90") << int(TRotateAngle::rotAngle90) << QSize(68, 90) << "blue"
                            << "";
        QTest::newRow("180") << int(TRotateAngle::rotAngle180) << QSize(120, 90) << ""
                             << "blue";
        QTest::newRow("270") << int(TRotateAngle::rotAngle270) << QSize(68, 90) << "red"
                             << "";
    }
    void picturesAreScaledThenTurned() {
        QFETCH(int, angle);
        QFETCH(QSize, size);
        QFETCH(QString, left);
        QFETCH(QString, top);
        const auto decoded = DecodeJpegFile(MakeHalvesJpeg(fEnv->Root() + QStringLiteral("h.jpg"), 40, 30));
        QVERIFY(decoded);
        const QImage image = BuildPreviewImage(*decoded, 160, 90, TRotateAngle(angle));
        QCOMPARE(image.size(), size);
        // Pixel (4, 4) lies in the top-left corner, so it shows both the colour at the top and the
        // colour at the left. At 90 degrees the left side holds the former bottom half, blue; at
        // 270 it holds the former top half, red.
        const QColor topLeft = image.pixelColor(4, 4);
        if (!top.isEmpty())
            QVERIFY(top == "red" ? IsReddish(topLeft) : IsBluish(topLeft));
        if (!left.isEmpty())
            QVERIFY(left == "red" ? IsReddish(topLeft) : IsBluish(topLeft));
        // Decoding a file that does not exist yields null rather than an image.
        QVERIFY(DecodeJpegFile(fEnv->Root() + QStringLiteral("missing.jpg")) == nullptr);
    }

    void pagingStaysWithinTheShownFiles_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("indexes");
        const int R = Qt::Key_Right, L = Qt::Key_Left, Home = Qt::Key_Home, End = Qt::Key_End;
        QTest::newRow("one file") << 1 << 0 << QList<int>{R, L, Home, End} << QList<int>{0, 0, 0, 0};
        // Starting at index 2 of five: Right goes to 3 and then 4, a third Right stays at 4, Left
        // goes to 3, Home to 0, Left at 0 stays there, and End goes to 4. With one file every key
        // stays at 0.
        QTest::newRow("five files") << 5 << 2 << QList<int>{R, R, R, L, Home, L, End}
                                    << QList<int>{3, 4, 4, 3, 0, 0, 4};
    }
    void pagingStaysWithinTheShownFiles() {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, indexes);
        LoadFiles(count);
        TfmView view(fFileSet, start);
        view.show();
        // The status text counts from 1, while CurrentIndex counts from 0.
        QCOMPARE(view.StatusPanel->text(), QStringLiteral("Image %1 of %2").arg(start + 1).arg(count));
        for (int i = 0; i < keys.size(); ++i) {
            // The keys act whichever control has the focus; the check boxes never take them.
            QWidget* target = i % 2 ? static_cast<QWidget*>(view.cbShowKeywords) : view.PaintBox;
            QTest::keyClick(target, Qt::Key(keys[i]));
            QCOMPARE(view.CurrentIndex(), indexes[i]);
            QCOMPARE(view.StatusPanel->text(),
                     QStringLiteral("Image %1 of %2").arg(indexes[i] + 1).arg(count));
            // The window title follows the full name of the current file after each key.
            QCOMPARE(view.windowTitle(), fFileSet.GetFilesFiltered(indexes[i])->JpgFullName);
        }
        QVERIFY(view.isVisible());
    }

    void enterTogglesFullScreenAndEscLeavesItThenCloses() {
        LoadFiles(3);
        int last = -1;
        // The view's event loop only starts inside ExecutePreview, so the steps are queued on a
        // zero timer; they run from within that loop and find the view as the active modal widget.
        QTimer::singleShot(0, [] {
            auto* view = qobject_cast<TfmView*>(QApplication::activeModalWidget());
            QVERIFY(view);
            // End moves to index 2. Return on the transparency check box still toggles full
            // screen, which hides both the top panel and the status bar.
            QTest::keyClick(view->PaintBox, Qt::Key_End);
            QTest::keyClick(view->cbTransparent, Qt::Key_Return);
            QVERIFY(view->IsFullScreen());
            QVERIFY(view->isFullScreen());
            QVERIFY(view->PanelTop->isHidden() && view->StatusBar->isHidden());
            // The first Esc only leaves full screen and returns to a maximized window with its
            // panels; the view stays open.
            QTest::keyClick(view->PaintBox, Qt::Key_Escape);
            QVERIFY(!view->IsFullScreen());
            QVERIFY(view->isMaximized());
            QVERIFY(!view->PanelTop->isHidden() && !view->StatusBar->isHidden());
            QVERIFY(view->isVisible());
            // Left moves to index 1, and the second Esc then closes the view, so ExecutePreview
            // returns that last index.
            QTest::keyClick(view->PaintBox, Qt::Key_Left);
            QTest::keyClick(view->PaintBox, Qt::Key_Escape);
        });
        last = ExecutePreview(fFileSet, 0);
        QCOMPARE(last, 1);
    }

    void checkBoxesAreStoredAtOnce() {
        LoadFiles(1);
        Settings().SetShowKeywordsOnPreview(false);
        Settings().SetTransparent(true);
        TfmView view(fFileSet, 0);
        view.show();
        QVERIFY(!view.cbShowKeywords->isChecked());
        QVERIFY(view.cbTransparent->isChecked());
        // Each click changes a stored setting immediately, while the view is still open; freeing
        // the settings below makes the checks read them back from the file.
        view.cbShowKeywords->click();
        view.cbTransparent->click();
        FreeSettings(); // read back from the file
        QVERIFY(Settings().ShowKeywordsOnPreview());
        QVERIFY(!Settings().Transparent());
    }

    void paintingCentresThePictureAndWritesTheKeywords() {
        LoadFiles(2);
        // File 1 gets two keywords and file 0 has none, so the overlay has two lines for one file
        // and a single placeholder line for the other.
        fFileSet.GetFilesFiltered(1)->KeywordList = TZpStringList{"sea", "boat"};
        Settings().SetShowKeywordsOnPreview(false);
        TfmView view(fFileSet, 0);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QColor background = ColorFromValue(Settings().COLOR());
        const QImage plain = view.PaintBox->grab().toImage();
        // The placement for a 64 by 48 picture gives the rectangle where the picture is expected.
        // Its centre must show the colour LoadFiles recorded, and the pixels just left and right
        // of it must show the background colour from the settings.
        const TPreviewPlacement p =
            PlacePreview(64, 48, view.PaintBox->width(), view.PaintBox->height(), TRotateAngle::rotNone);
        const QRect picture(p.TopLeft, p.Shown);
        QCOMPARE(plain.pixelColor(picture.center()).rgb(), fExpectedColor[0].rgb());
        QVERIFY(picture.left() > 0);
        QCOMPARE(plain.pixelColor(picture.left() - 1, picture.center().y()), background);
        QCOMPARE(plain.pixelColor(picture.right() + 1, picture.center().y()), background);

        // The overlay: one line per keyword, or "< No Keywords >", from TEXT_HEIGHT on; nothing else changes.
        const int line = Settings().TEXT_HEIGHT();
        // For each file the two grabs differ only in the keyword check box, so the pixels that
        // change are exactly the overlay.
        for (int index : {0, 1}) {
            QTest::keyClick(view.PaintBox, index ? Qt::Key_End : Qt::Key_Home);
            view.cbShowKeywords->setChecked(false);
            const QImage without = view.PaintBox->grab().toImage();
            view.cbShowKeywords->setChecked(true);
            const QImage with = view.PaintBox->grab().toImage();
            // Bounding rectangle of every differing pixel, grown one pixel rectangle at a time; it
            // stays empty if nothing changed.
            QRect changed;
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x)
                    if (with.pixel(x, y) != without.pixel(x, y))
                        changed |= QRect(x, y, 1, 1);
            const int lines = index ? 2 : 1;
            QVERIFY(!changed.isEmpty());
            QVERIFY2(changed.top() >= line && changed.left() >= line,
                     qPrintable(QStringLiteral("%1").arg(changed.top())));
            // With line height L, two lines must end within [2L, 3L) and one line within [L, 2L),
            // because the overlay starts at L and each line takes L.
            QVERIFY(changed.bottom() < line + lines * line);
            QVERIFY(changed.bottom() >= line + (lines - 1) * line);
        }
    }

    // A file that cannot be decoded shows its reason in the middle of the background; paging goes on.
    void brokenFileShowsItsReason_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << QByteArray("not a JPEG at all") << "not a JPEG file";
        QTest::newRow("cut off") << QByteArray() << "the file ends early";
    }
    void brokenFileShowsItsReason() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        LoadFiles(3);
        QFile broken(fFileSet.GetFilesFiltered(1)->JpgFullName);
        // The empty content of the cut-off row is replaced by the real file minus its last 40
        // bytes, so the file is truncated rather than foreign.
        if (content.isEmpty()) {
            QVERIFY(broken.open(QIODevice::ReadOnly));
            content = broken.readAll().chopped(40);
            broken.close();
        }
        // Overwrites file 1 in place, so the view meets it broken while its neighbours stay
        // intact.
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(content);
        broken.close();
        Settings().SetShowKeywordsOnPreview(false);
        TfmView view(fFileSet, 1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Converted to RGB32 so that it compares pixel for pixel with the expected image, which
        // has the same format.
        const QImage image = view.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(view.PictureFault(), reason);
        const QColor background = ColorFromValue(Settings().COLOR());
        // The expected picture is built from the same helpers: a background fill, a text colour
        // chosen against it, and the reason drawn over the whole area in the text font scaled by
        // 1.5. Because the comparison is exact, any stray pixel in the view makes it fail.
        QImage expected(image.size(), QImage::Format_RGB32);
        expected.fill(background);
        {
            QPainter painter(&expected);
            painter.setPen(TextColorOn(background, view.palette().color(QPalette::Text)));
            DrawPictureFault(painter, expected.rect(), reason, PictureFaultFont(Settings().TEXT_FONT(), 1.5));
        }
        QCOMPARE(image, expected);
        QCOMPARE(image.pixelColor(0, 0), background);
        // Paging past the broken file still works, and the fault is cleared for the next, readable
        // picture.
        QTest::keyClick(view.PaintBox, Qt::Key_Right);
        QCOMPARE(view.CurrentIndex(), 2);
        const QImage next = view.PaintBox->grab().toImage();
        QCOMPARE(next.pixelColor(next.rect().center()).rgb(), fExpectedColor[2].rgb());
        QVERIFY(view.PictureFault().isEmpty());
    }

    // Repaints and the neighbours come from memory: they show even after their files are gone.
    void picturesAreKeptAndNeighboursPrepared() {
        LoadFiles(3);
        Settings().SetShowKeywordsOnPreview(false);
        TfmView view(fFileSet, 1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The grab forces a paint at index 1. WaitIdle then lets the cache finish, and the checks
        // below require indexes 0 and 2 to be held after their files are removed.
        view.PaintBox->grab();
        view.Cache().WaitIdle();
        for (int i = 0; i < 3; ++i)
            QVERIFY(QFile::remove(fFileSet.GetFilesFiltered(i)->JpgFullName));
        // Key 0 means no key: index 1 is repainted first, then Right goes to 2 and Home to 0, and
        // each is compared with its recorded colour.
        for (int key : {0, int(Qt::Key_Right), int(Qt::Key_Home)}) {
            if (key)
                QTest::keyClick(view.PaintBox, Qt::Key(key));
            const QImage image = view.PaintBox->grab().toImage();
            QCOMPARE(image.pixelColor(image.rect().center()).rgb(),
                     fExpectedColor[view.CurrentIndex()].rgb());
        }
    }

private:
    // MakePhotoFolder creates count photos in a folder named after the count. Their names are
    // img01, img02 and so on, with two digits and leading zeros.
    void LoadFiles(int count) {
        const QString folder = fEnv->MakePhotoFolder(QStringLiteral("P%1").arg(count), count);
        fFileSet.Clear();
        fExpectedColor.clear();
        for (int i = 1; i <= count; ++i) {
            const QString name = folder + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            fFileSet.Add(name);
            // The colour our decoder and scaler give the plain photograph.
            const auto decoded = DecodeJpegFile(name);
            QVERIFY(decoded);
            // Sampled at the centre (32, 24) of a 64 by 48 preview, the size the painting test
            // also places.
            fExpectedColor << BuildPreviewImage(*decoded, 64, 48, TRotateAngle::rotNone).pixelColor(32, 24);
        }
        // The tests then address files through GetFilesFiltered by the same index as
        // fExpectedColor.
        fFileSet.ArrangeFilter();
    }

    std::unique_ptr<TUiTestEnvironment> fEnv;
    TFileSet fFileSet;
    // One centre colour per file, in the order the files were added; LoadFiles clears it along
    // with the file set.
    QList<QColor> fExpectedColor;
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
