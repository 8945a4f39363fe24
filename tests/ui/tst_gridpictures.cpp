#include "UiTestSupport.h"

#include "support/ChildProcess.h"
#include "support/JobWait.h"

#include "catalogue/FileSet.h"
#include "imaging/ZpBitmap.h"
#include "settings/CellLayout.h"
#include "settings/Settings.h"
#include "thumbs/ThumbFile.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"
#include "widgets/PictureFault.h"
#include "widgets/Styles.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QTextDocument>

#include <cmath>

// The grid's cells. The picture area: a photo without a thumbnail shows why, in small text where the
// picture would be, so that a damaged file and a file of another kind are told apart. The tooltip: the
// keywords a photo holds but does not show.
class TestGridPictures : public QObject {
    Q_OBJECT
private slots:
    void init() { fEnv = std::make_unique<TUiTestEnvironment>(); }
    void cleanup() { fEnv.reset(); }

    void cellsWithoutPictureShowTheirReason() {
        const QString folder = fEnv->MakePhotoFolder(QStringLiteral("Mixed"), 1); // img01.jpg
        QFile photo(folder + "img01.jpg");
        QVERIFY(photo.open(QIODevice::ReadOnly));
        const QByteArray bytes = photo.readAll();
        photo.close();
        QFile cut(folder + "img02.jpg"); // cut off in its scan data
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() * 2 / 3));
        cut.close();
        QImage png(64, 48, QImage::Format_RGB32);
        png.fill(Qt::darkCyan);
        QVERIFY(png.save(folder + "img03.jpg", "PNG")); // a PNG named .jpg

        TfmMain window;
        window.resize(1200, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(OpenAndWait(window, folder, false));
        QCOMPARE(window.FileSet().CountFiltered(), 3);
        const QStringList reasons{QString(), "the file ends early", "not a JPEG file"};
        TThumbGrid* grid = window.DrawGrid;
        const QImage shot = grid->viewport()->grab().toImage();
        const QColor background = grid->Colors().Cell;
        for (int i = 0; i < 3; ++i) {
            const TFileInfo* fi = window.FileSet().GetFilesFiltered(i);
            QVERIFY(!fi->Selected);
            QCOMPARE(fi->ThumbFault, reasons[i]);
            const QRect box =
                ComputeCellLayout(Settings().CellMetrics(),
                                  grid->CellRect(grid->ColOfPosition(i), grid->RowOfPosition(i)))
                    .BmpRect;
            const QImage area = shot.copy(box).convertToFormat(QImage::Format_RGB32);
            if (i == 0) { // the thumbnail itself, no text
                QVERIFY(area.pixelColor(box.width() / 2, box.height() / 2) != background);
                continue;
            }
            // Exactly the reason, drawn as the cell draws it, and nothing else in the picture area.
            QImage expected(box.size(), QImage::Format_RGB32);
            expected.fill(background);
            {
                QPainter painter(&expected);
                painter.setPen(grid->Colors().CellText);
                DrawPictureFault(painter, expected.rect(), reasons[i],
                                 PictureFaultFont(Settings().TEXT_FONT(), 0.85));
            }
            QCOMPARE(area, expected);
            QImage blank(box.size(), QImage::Format_RGB32);
            blank.fill(background);
            QVERIFY(area != blank);
        }
    }

    // Thumbnails are made at the device pixels of the cell's box and drawn pixel for pixel: the picture in
    // the grid is the stored thumbnail, not a stretched one. The test runs at the ratio of its screen:
    // ctest runs it at QT_SCALE_FACTOR 1 and 2.
    void thumbnailsAtDevicePixels() {
        const QString folder = fEnv->Root() + QStringLiteral("Sharp/");
        QDir().mkpath(folder);
        QVERIFY(QFile::copy(QStringLiteral(ZEPHLO_SOURCE_DIR "/data/Sample.jpg"), folder + "photo.jpg"));
        Settings().SetRotateImage(false);

        TfmMain window;
        window.resize(1200, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(OpenAndWait(window, folder, false));
        TThumbGrid* grid = window.DrawGrid;
        const qreal ratio = grid->devicePixelRatioF();
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2"))
            QCOMPARE(ratio, 2.0);
        const TFileInfo* fi = window.FileSet().GetFilesFiltered(0);
        TZpBitmap stored;
        QVERIFY2(LoadThumbFile(QFile::encodeName(fi->BmpThumbFullName).toStdString(), stored),
                 qPrintable(fi->BmpThumbFullName));
        const QImage thumb =
            QImage(stored.Pixels.data(), stored.Width, stored.Height, stored.Stride(), QImage::Format_RGB32)
                .copy();
        const QSize box(Settings().BMP_WIDTH(), Settings().BMP_HEIGHT());
        // One side fills the box at the screen's device pixels.
        QVERIFY2(
            thumb.width() == qRound(box.width() * ratio) || thumb.height() == qRound(box.height() * ratio),
            qPrintable(QStringLiteral("%1 x %2 at %3").arg(thumb.width()).arg(thumb.height()).arg(ratio)));

        const QImage shot = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.devicePixelRatio(), ratio);
        const QRect cell = ComputeCellLayout(Settings().CellMetrics(),
                                             grid->CellRect(grid->ColOfPosition(0), grid->RowOfPosition(0)))
                               .BmpRect;
        const QPoint at(int(std::floor((cell.left() + (cell.width() - thumb.width() / ratio) / 2) * ratio)),
                        int(std::floor((cell.top() + (cell.height() - thumb.height() / ratio) / 2) * ratio)));
        QImage drawn = shot.copy(QRect(at, thumb.size()));
        drawn.setDevicePixelRatio(1);
        QCOMPARE(drawn, thumb);
    }

    // A photo whose IPTC a program that knows no XMP changed after the digest shows IPTC; its tooltip names
    // the XMP keywords it does not show, once each, letter case ignored. A photo without a digest shows
    // both lists and has no such line.
    void toolTipNamesKeywordsOnlyInXmp() {
        const QString folder = fEnv->Root() + QStringLiteral("Sides/");
        QVERIFY(QDir().mkpath(folder));
        const QString data = QStringLiteral(ZEPHLO_TEST_DATA "/exiftool/");
        QVERIFY(QFile::copy(data + "differ-nodigest.jpg", folder + "both.jpg"));
        QVERIFY(QFile::copy(data + "differ-stale.jpg", folder + "stale.jpg"));
        TChildProcess exiftool; // the lists change, the digest stays stale
        exiftool.start(QStringLiteral("exiftool"),
                       {"-q", "-overwrite_original", "-keywords=cups", "-keywords=Tea",
                        "-XMP-dc:Subject=Cups", "-XMP-dc:Subject=Close-up", "-XMP-dc:Subject=tea",
                        "-XMP-dc:Subject=Colors", "-XMP-dc:Subject=close-up", folder + "stale.jpg"});
        QVERIFY(exiftool.waitForFinished(30000) && exiftool.exitCode() == 0);

        TfmMain window;
        window.show();
        QVERIFY(OpenAndWait(window, folder, false));
        QCOMPARE(window.FileSet().CountFiltered(), 2);
        const auto tip = [&](int position) {
            QTextDocument shown;
            shown.setHtml(window.DrawGrid->CellToolTip(*window.FileSet().GetFilesFiltered(position)));
            return shown.toPlainText();
        };
        const QString both = tip(0);
        QVERIFY2(both.endsWith(QStringLiteral("\n3 keywords:\nClose-up, Colors, cups")), qPrintable(both));
        QVERIFY2(!both.contains(QStringLiteral("XMP")), qPrintable(both));
        const QString stale = tip(1);
        QVERIFY2(stale.endsWith(QStringLiteral("\n2 keywords:\ncups, Tea\nonly in XMP: Close-up, Colors")),
                 qPrintable(stale));
    }

private:
    std::unique_ptr<TUiTestEnvironment> fEnv;
};

QTEST_MAIN(TestGridPictures)
#include "tst_gridpictures.moc"
