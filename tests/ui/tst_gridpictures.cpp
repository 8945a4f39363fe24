#include "UiTestSupport.h"

#include "catalogue/FileSet.h"
#include "settings/CellLayout.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/PictureFault.h"
#include "ui/Styles.h"
#include "ui/ThumbGrid.h"

#include <QFile>
#include <QPainter>
#include <QTest>

// The picture area of the grid's cells: a photo without a thumbnail shows why, in small text where the
// picture would be, so that a damaged file and a file of another kind are told apart.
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
        window.OpenFolder(folder, false);
        QCOMPARE(window.FileSet().CountFiltered(), 3);
        const QStringList reasons{QString(), "the file ends early", "not a JPEG file"};
        TThumbGrid* grid = window.DrawGrid;
        const QImage shot = grid->viewport()->grab().toImage();
        const QColor background = ColorFromValue(Settings().COLOR());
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
                painter.setPen(TextColorOn(background, grid->palette().color(QPalette::Text)));
                DrawPictureFault(painter, expected.rect(), reasons[i],
                                 PictureFaultFont(Settings().TEXT_FONT(), 0.85));
            }
            QCOMPARE(area, expected);
            QImage blank(box.size(), QImage::Format_RGB32);
            blank.fill(background);
            QVERIFY(area != blank);
        }
    }

private:
    std::unique_ptr<TUiTestEnvironment> fEnv;
};

QTEST_MAIN(TestGridPictures)
#include "tst_gridpictures.moc"
