/*
 * Tests the colour styles: the TfmStyles dialog and its list, the contrast helpers TextColorOn and
 * ContrastRatio, the choice of style at start-up, and the About box with its homepage link. init
 * mirrors the start-up order, ApplyStartupStyle then ApplyStoredStyle, on a fresh
 * TUiTestEnvironment, so each test begins with the stored default style active. Readability is
 * checked on palettes and on grabbed pixels of a real TfmMain, with StrongestContrast for text and
 * EdgeContrast for box outlines. Settings round trips go through FreeSettings and the settings
 * file, and messages to the user are read from the environment's UI record.
 */
#include "ui/UiTestSupport.h"

#include "catalogue/FileSet.h"
#include "catalogue/ZpStringList.h"
#include "settings/CellLayout.h"
#include "settings/Settings.h"
#include "settings/TextFile.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"
#include "ui/dialogs/About.h"
#include "ui/dialogs/Styles.h"
#include "widgets/Styles.h"
#include "widgets/TextDragObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

QColor AppWindowColor() {
    return QApplication::palette().color(QPalette::Window);
}

// Clicks the single row whose text matches exactly at its visible centre; scrolling to it first
// keeps the click on the row in a long list.
void ClickEntry(TfmStyles& dialog, const QString& name) {
    const QList<QListWidgetItem*> found = dialog.lbStyles->findItems(name, Qt::MatchExactly);
    QVERIFY(found.size() == 1);
    dialog.lbStyles->scrollToItem(found.first());
    QTest::mouseClick(dialog.lbStyles->viewport(), Qt::LeftButton, {},
                      dialog.lbStyles->visualItemRect(found.first()).center());
}

// The strongest contrast any pixel of the area reaches against the background: for text, that of its
// fully inked pixels.
double StrongestContrast(const QImage& image, const QRect& area, const QColor& background) {
    // Starts at 1.0, the ratio of a colour with itself, and clips the area to the image, so an
    // area wholly outside the image yields 1.0.
    double best = 1.0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), background));
    return best;
}

// The contrast that most of a box's edge reaches against the background (the median of its pixels),
// so that a faint edge with one dark corner does not pass.
double EdgeContrast(const QImage& image, const QRect& box, const QColor& background) {
    // The top and bottom rows are taken in full, then the side columns without their corners, so
    // each edge pixel counts once: a 3 by 3 box gives 6 + 2 = 8 ratios.
    std::vector<double> ratios;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y : {box.top(), box.bottom()})
            ratios.push_back(ContrastRatio(image.pixelColor(x, y), background));
    for (int y = box.top() + 1; y < box.bottom(); ++y)
        for (int x : {box.left(), box.right()})
            ratios.push_back(ContrastRatio(image.pixelColor(x, y), background));
    std::sort(ratios.begin(), ratios.end());
    // Index size / 2 of the sorted ratios is the upper middle one for even counts, for example
    // ratios[4] of 8; an empty box yields 1.0.
    return ratios.empty() ? 1.0 : ratios[ratios.size() / 2];
}

} // namespace

class TestStyles : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        // The stored default, Iceberg Classico, replaces the start-up style Amakrits here, and the
        // tests below expect it.
        ApplyStartupStyle();
        ApplyStoredStyle();
    }
    void cleanup() { fEnv.reset(); }

    void listHoldsEveryStyleSortedWithTheActiveOneSelected() {
        QCOMPARE(ActiveStyleName(), QStringLiteral("Iceberg Classico"));
        TfmStyles dialog;
        QStringList names;
        for (int i = 0; i < dialog.lbStyles->count(); ++i)
            names << dialog.lbStyles->item(i)->text();
        // Forty distinct names; strictly ascending ZpCompareText also rules out neighbours that
        // compare as equal.
        QCOMPARE(names.size(), 40);
        QCOMPARE(names.mid(0, 2), (QStringList{"Amakrits", "Amethyst Kamri"}));
        QVERIFY(names.contains(QStringLiteral("Windows")));
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 40);
        for (int i = 1; i < names.size(); ++i)
            QVERIFY2(ZpCompareText(names[i - 1], names[i]) < 0, qPrintable(names[i]));
        QCOMPARE(dialog.lbStyles->currentItem()->text(), QStringLiteral("Iceberg Classico"));
    }

    void textColourOnTheCellColour_data() {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("preferred");
        QTest::addColumn<QColor>("expected");
        // The preferred colour is kept where it reads well on the background; otherwise black or
        // white is returned, as these rows show on silver and on navy.
        QTest::newRow("dark text on silver stays")
            << QColor(192, 192, 192) << QColor(QRgb(0x1b2733)) << QColor(QRgb(0x1b2733));
        QTest::newRow("light text on silver turns black")
            << QColor(192, 192, 192) << QColor(QRgb(0xd8d8d8)) << QColor(Qt::black);
        QTest::newRow("dark text on navy turns white")
            << QColor(0, 0, 128) << QColor(QRgb(0x1b2733)) << QColor(Qt::white);
        QTest::newRow("light text on navy stays")
            << QColor(0, 0, 128) << QColor(QRgb(0xe8e2dc)) << QColor(QRgb(0xe8e2dc));
    }
    void textColourOnTheCellColour() {
        QFETCH(QColor, background);
        QFETCH(QColor, preferred);
        QFETCH(QColor, expected);
        QCOMPARE(TextColorOn(background, preferred), expected);
    }

    void everySchemeIsReadable() {
        for (const QString& name : StyleNames()) {
            // The system style is skipped. Every other palette must reach 7:1 for window and view
            // text, 4.5:1 for buttons and 3:1 for highlighted text.
            if (name == SystemStyleName)
                continue;
            const QPalette p = StylePalette(name);
            const QByteArray what = name.toUtf8();
            QVERIFY2(ContrastRatio(p.color(QPalette::WindowText), p.color(QPalette::Window)) >= 7.0, what);
            QVERIFY2(ContrastRatio(p.color(QPalette::Text), p.color(QPalette::Base)) >= 7.0, what);
            QVERIFY2(ContrastRatio(p.color(QPalette::ButtonText), p.color(QPalette::Button)) >= 4.5, what);
            QVERIFY2(ContrastRatio(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)) >= 3.0,
                     what);
        }
    }

    // In every style the text the user works with stands out from what it is drawn on by 3:1 at
    // least: the grid's keywords and names (plain and selected cells), check boxes, the About link
    // and the note that follows a keyword drag. The grid's plain cell, selected cell and the frame of
    // the current cell are 3:1 apart from one another, and a dark style has dark cells. Measured on
    // the pixels the widgets paint.
    void everyStyleKeepsTextReadable() {
        const QString folder = fEnv->MakePhotoFolder(QStringLiteral("Walk"), 3);
        TfmMain window;
        window.resize(1400, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(OpenAndWait(window, folder));
        // Three photos fill columns 0 to 2 of row 0: file 0 has two keywords and becomes the
        // current cell, file 1 is selected and file 2 stays plain.
        window.FileSet().GetFilesFiltered(0)->KeywordList = TZpStringList{"HEATH", "MOOR"};
        window.FileSet().GetFilesFiltered(1)->Selected = true;
        TThumbGrid* grid = window.DrawGrid;
        QVERIFY(grid->ColCount() >= 3);
        grid->SetCurrentCell(0, 0);
        // The keyword line is the first band, TEXT_HEIGHT tall, of the cell's second text area,
        // TextRect[1].
        const TCellLayout cell = ComputeCellLayout(Settings().CellMetrics(), grid->CellRect(0, 0));
        const QRect keywordLine(cell.TextRect[1].topLeft(),
                                QSize(cell.TextRect[1].width(), Settings().TEXT_HEIGHT()));
        // Where a cell shows its own colour: the corner of its keyword column, below any keyword.
        const auto cellColourAt = [&](const QImage& painted, int col) {
            // Moves the corner point from column 0 to the given column by the offset between their
            // cell rectangles.
            const QPoint offset = grid->CellRect(col, 0).topLeft() - grid->CellRect(0, 0).topLeft();
            return painted.pixelColor(cell.TextRect[1].bottomRight() - QPoint(1, 1) + offset);
        };
        QStringList names = StyleNames();
        QCOMPARE(names.size(), 40);
        for (const QString& name : names) {
            QVERIFY(TrySetStyle(name));
            QCoreApplication::processEvents();
            const QByteArray what = name.toUtf8();
            {
                // The About box of the last round took the focus.
                QApplication::setActiveWindow(&window);
                grid->setFocus();
                QTRY_VERIFY(grid->hasFocus());
                // File 0 is unselected for the cell colour checks; the loop below then sets it
                // both ways.
                window.FileSet().GetFilesFiltered(0)->Selected = false;
                const QImage painted = grid->viewport()->grab().toImage();
                const QColor plain = cellColourAt(painted, 2);
                const QColor selected = cellColourAt(painted, 1);
                const QRect current = grid->CellRect(0, 0);
                // The frame colour is read at the left edge half way down, and it must equal the
                // pixel one below the top edge at mid width, so both sides carry the frame.
                const QColor frame = painted.pixelColor(current.left(), current.center().y());
                QCOMPARE(painted.pixelColor(current.center().x(), current.top() + 1), frame);
                const QString report = name + QStringLiteral(": cell %1, selected %2, frame %3")
                                                  .arg(plain.name(), selected.name(), frame.name());
                QVERIFY2(ContrastRatio(plain, selected) >= 3.0, qPrintable(report));
                QVERIFY2(ContrastRatio(frame, plain) >= 3.0, qPrintable(report));
                QVERIFY2(ContrastRatio(frame, selected) >= 3.0, qPrintable(report));
                // A style counts as dark when the lightness of its window colour is under 0.5; a
                // dark style then needs a dark plain cell, and a light style a light one.
                const bool darkStyle = window.palette().color(QPalette::Window).lightnessF() < 0.5;
                QVERIFY2((plain.lightnessF() < 0.5) == darkStyle, qPrintable(report));
            }
            // The keywords and label of file 0 are measured both plain and selected, each time
            // against the cell colour of that state.
            for (const bool selected : {false, true}) {
                window.FileSet().GetFilesFiltered(0)->Selected = selected;
                const QImage painted = grid->viewport()->grab().toImage();
                // The cell colour shows in the corner of the keyword column, below the two keywords.
                const QColor background = painted.pixelColor(cell.TextRect[1].bottomRight() - QPoint(1, 1));
                QVERIFY2(StrongestContrast(painted, keywordLine, background) >= 3.0, what);
                QVERIFY2(StrongestContrast(painted, cell.LabelRect, background) >= 3.0, what);
            }
            const QImage box = window.cbIncludeSubfolders->grab().toImage();
            QStyleOptionButton option;
            option.initFrom(window.cbIncludeSubfolders);
            // Rectangle of the check box indicator as the widget's style lays it out, in widget
            // coordinates, which match the grabbed image.
            const QRect indicator = window.cbIncludeSubfolders->style()->subElementRect(
                QStyle::SE_CheckBoxIndicator, &option, window.cbIncludeSubfolders);
            const QColor window_ = window.cbIncludeSubfolders->palette().color(QPalette::Window);
            QVERIFY2(EdgeContrast(box, indicator, window_) >= 3.0,
                     qPrintable(name + QStringLiteral(": %1").arg(EdgeContrast(box, indicator, window_))));
            // The caption is taken as everything to the right of the indicator, after a one-pixel
            // gap.
            QVERIFY2(StrongestContrast(box, box.rect().adjusted(indicator.right() + 2, 0, 0, 0), window_) >=
                         3.0,
                     what);

            // A new About box is made each round; it takes the focus, which the next round gives
            // back to the main window.
            TfmAbout about;
            about.show();
            const QImage link = about.lbHomepage->grab().toImage();
            QVERIFY2(StrongestContrast(link, link.rect(), about.palette().color(QPalette::Window)) >= 3.0,
                     what);

            TTextDragObject note(grid);
            note.HeaderText = QStringLiteral("Drop into (3) files");
            note.KeywordList = TZpStringList{"HEATH"};
            // The background of the drag note is sampled at its bottom-right pixel.
            const QImage drawn = note.GetDragImages().toImage();
            QVERIFY2(StrongestContrast(drawn, drawn.rect(),
                                       drawn.pixelColor(drawn.width() - 1, drawn.height() - 1)) >= 3.0,
                     what);
        }
    }

    // A preview shows at once; every way of closing but OK brings back the stored style.
    void previewUndoneByEveryCloseButOk_data() {
        QTest::addColumn<QString>("close");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("close box") << "closebox";
        QTest::newRow("Esc") << "esc";
    }
    void previewUndoneByEveryCloseButOk() {
        QFETCH(QString, close);
        QByteArray before;
        // Raw bytes of the settings file before the preview, compared with the bytes after
        // closing.
        QVERIFY(ReadWholeFile(Settings().IniFileName(), before));
        TfmStyles dialog;
        dialog.show();
        ClickEntry(dialog, QStringLiteral("Carbon"));
        QCOMPARE(ActiveStyleName(), QStringLiteral("Carbon"));
        QCOMPARE(AppWindowColor(), StylePalette(QStringLiteral("Carbon")).color(QPalette::Window));
        // Cancel, Return in the list, Esc and the close box must all end in Rejected.
        if (close == "cancel")
            dialog.btCancel->click();
        else if (close == "enter")
            QTest::keyClick(dialog.lbStyles, Qt::Key_Return);
        else if (close == "esc")
            QTest::keyClick(dialog.lbStyles, Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(ActiveStyleName(), QStringLiteral("Iceberg Classico"));
        QCOMPARE(AppWindowColor(), StylePalette(QStringLiteral("Iceberg Classico")).color(QPalette::Window));
        QCOMPARE(Settings().StyleName(), QStringLiteral("Iceberg Classico"));
        QByteArray after;
        QVERIFY(ReadWholeFile(Settings().IniFileName(), after));
        // A preview that is not accepted writes nothing to the settings file.
        QCOMPARE(after, before);
    }

    void systemLookThenOkIsStoredAndUsedAtTheNextStart() {
        const QPalette systemPalette = StylePalette(SystemStyleName);
        {
            TfmStyles dialog;
            dialog.show();
            // This button selects the system look entry, whose palette is the system one, and
            // applies it at once.
            dialog.btDefaultWindowsStyle->click();
            QCOMPARE(dialog.lbStyles->currentItem()->text(), QStringLiteral("Windows"));
            QCOMPARE(ActiveStyleName(), QStringLiteral("Windows"));
            QCOMPARE(AppWindowColor(), systemPalette.color(QPalette::Window));
            dialog.btOK->click();
        }
        QCOMPARE(Settings().StyleName(), QStringLiteral("Windows"));
        // After FreeSettings the next Settings() reads the stored file, as a new start would. The
        // start-up style Amakrits is active until the stored style is applied.
        FreeSettings();
        ApplyStartupStyle();
        QCOMPARE(ActiveStyleName(), QStringLiteral("Amakrits"));
        ApplyStoredStyle();
        QCOMPARE(ActiveStyleName(), QStringLiteral("Windows"));
        QCOMPARE(AppWindowColor(), systemPalette.color(QPalette::Window));

        // "Default program style" comes back to the default.
        TfmStyles dialog;
        // The dialog is not shown here, yet the button still selects and applies the default
        // Iceberg Classico, and nothing in the whole test told the user anything.
        dialog.btDefaultProgramStyle->click();
        QCOMPARE(dialog.lbStyles->currentItem()->text(), QStringLiteral("Iceberg Classico"));
        QCOMPARE(ActiveStyleName(), QStringLiteral("Iceberg Classico"));
        QVERIFY(fEnv->UI.Told().isEmpty());
    }

    void storedStyleAtStartUp_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("known") << "Cyan Night"
                               << "Cyan Night" << QStringList{};
        // An unknown stored name leaves the start-up style active and tells the user once.
        // Matching is case-sensitive, so carbon does not find Carbon.
        QTest::newRow("unknown keeps the start-up style")
            << "Marble"
            << "Amakrits" << QStringList{"Style \"Marble\" not found."};
        QTest::newRow("names are exact") << "carbon"
                                         << "Amakrits" << QStringList{"Style \"carbon\" not found."};
    }
    void storedStyleAtStartUp() {
        QFETCH(QString, stored);
        QFETCH(QString, active);
        QFETCH(QStringList, messages);
        Settings().SetStyleName(stored);
        ApplyStartupStyle();
        ApplyStoredStyle();
        QCOMPARE(ActiveStyleName(), active);
        QCOMPARE(AppWindowColor(), StylePalette(active).color(QPalette::Window));
        QCOMPARE(fEnv->UI.Told(), messages);
    }

    void aboutShowsVersionAndHomepage() {
        TfmAbout about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.lbVesrion->text(), QStringLiteral("Zephlo - version 1.5"));
        QCOMPARE(about.lbHomepage->text(), QString::fromLatin1(DefaultHomePage));
        QVERIFY(about.lbHomepage->font().underline());
        about.show();
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
    }

    void homepageOpensWebAddressesOnly_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("web");
        // Only http and https addresses with a host count as web addresses; a local file, a
        // program path, a script and an address without a host do not.
        QTest::newRow("https") << "https://example.org/zephlo" << true;
        QTest::newRow("http") << "http://example.org" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("program path") << "/usr/bin/xterm" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https://" << false;
    }
    void homepageOpensWebAddressesOnly() {
        QFETCH(QString, address);
        QFETCH(bool, web);
        QCOMPARE(IsWebAddress(address), web);
        if (web)
            return;
        // A settings file naming something else: the link shows it and refuses to open it.
        const QString iniName = Settings().IniFileName();
        // FreeSettings releases the loaded settings, so the About box below reads the edited file.
        FreeSettings();
        QByteArray ini;
        QVERIFY(ReadWholeFile(iniName, ini));
        QVERIFY(ini.contains("[MISC]"));
        // The HOMEPAGE key is inserted right after the [MISC] header, with a CRLF line break.
        ini.replace("[MISC]", "[MISC]\r\nHOMEPAGE=" + address.toUtf8());
        QVERIFY(WriteWholeFile(iniName, ini));
        TfmAbout about;
        QCOMPARE(about.lbHomepage->text(), address);
        // Clicking an address that is not a web address does not open it; the user is told instead
        // that it cannot be opened.
        QTest::mouseClick(about.lbHomepage, Qt::LeftButton);
        QCOMPARE(fEnv->UI.Told(), QStringList{QStringLiteral("Cannot open \"%1\".").arg(address)});
    }

private:
    std::unique_ptr<TUiTestEnvironment> fEnv;
};

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
