/*
 * Drives the main window through its widgets and checks the effects a user would see: the title
 * and status bar, opening folders from the command line and the folder box, selecting with mouse
 * and keys, context menu states, scrolling, which files are listed, what grid cells show, menu Alt
 * letters, sorting, type-to-filter and the splitter colours. init gives every test a fresh
 * environment with a ten-photo folder. Each test builds its own window as a local, so it is gone
 * before cleanup drops the environment. The helpers size the grid to a known number of columns,
 * click cells by position and read back which filtered positions are selected, so the expectations
 * can be written as plain position lists.
 */
#include "UiTestSupport.h"

#include "support/ChildProcess.h"
#include "support/JobWait.h"

#include "catalogue/FileSet.h"
#include "settings/CellLayout.h"
#include "settings/Settings.h"
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <cstdio>

#include <sys/stat.h>

namespace {

// Gives the grid room for exactly `columns` cells side by side.
void FitGridColumns(TfmMain& window, int columns) {
    // A cell takes its default width plus one grid line.
    const int cell = window.DrawGrid->DefaultColWidth() + TDrawGrid::GridLineWidth;
    // Half a spare cell keeps exactly `columns` cells fitting but not one more; with a 160 px
    // cell, four columns want 4*160 + 80 = 720 px.
    const int wanted = columns * cell + cell / 2;
    // The window grows by however much the viewport falls short of that width, and is made at
    // least 1000 px tall.
    window.resize(window.width() + wanted - window.DrawGrid->viewport()->width(),
                  std::max(window.height(), 1000));
    // Pending resize events are handled first, so the grid is arranged for the new viewport width.
    QCoreApplication::processEvents();
    window.DrawGrid->ArrangeGrid();
}

// Positions are indexes into the filtered list, the order of the grid's cells.
QList<int> SelectedPositions(TfmMain& window) {
    QList<int> out;
    for (int i = 0; i < window.FileSet().CountFiltered(); ++i)
        if (window.FileSet().GetFilesFiltered(i)->Selected)
            out << i;
    return out;
}

void ClickPosition(TfmMain& window, int position, Qt::KeyboardModifiers modifiers) {
    TThumbGrid* grid = window.DrawGrid;
    // Aims at the centre of the cell that shows the position, so the click lands on that file.
    const QRect cell = grid->CellRect(grid->ColOfPosition(position), grid->RowOfPosition(position));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
}

// Writes a file under a name given as raw bytes, which need not be valid text.
bool WriteRawNamed(const QByteArray& path, const QByteArray& contents) {
    // A raw byte path is given to fopen, so the name never passes through QString and bytes that
    // are not text stay as they are.
    FILE* file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    // Succeeds only if every byte was written and the close also succeeded.
    const bool written = std::fwrite(contents.constData(), 1, std::size_t(contents.size()), file) ==
                         std::size_t(contents.size());
    return std::fclose(file) == 0 && written;
}

QStringList ShownNames(TfmMain& window) {
    QStringList names;
    // Cuts the open folder's path off each name; "…/Mixed/Sub/e.JPG" becomes "Sub/e.JPG".
    for (const TFileInfo* fi : window.FileSet().FilesFiltered())
        names << fi->JpgFullName.mid(window.CurrentFolderName().size());
    return names;
}

// The Alt letter of a menu caption, lower case; none when it has none ("&&" is a plain "&").
QChar AltLetter(const QString& text) {
    // A lone "&" marks the next character, so "Save &As" gives 'a'. "&&" is skipped as a pair, so
    // "R&&D" gives none. A trailing "&" has nothing after it and is ignored.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

// Every entry of the menu, and of its submenus, has an Alt letter that no other entry of its menu has.
void CheckAltLetters(QMenu* menu, const QString& where) {
    // The letters are unique within one menu only; each submenu starts a new set in its own
    // recursive call.
    QSet<QChar> seen;
    for (QAction* entry : menu->actions()) {
        if (entry->isSeparator())
            continue;
        const QString what = where + QStringLiteral(" > ") + entry->text();
        const QChar letter = AltLetter(entry->text());
        QVERIFY2(!letter.isNull(), qPrintable(what + QStringLiteral(": no Alt letter")));
        QVERIFY2(!seen.contains(letter), qPrintable(what + QStringLiteral(": Alt letter taken")));
        seen.insert(letter);
        if (entry->menu()) {
            emit entry->menu()->aboutToShow(); // the recent folders are listed as the menu opens
            CheckAltLetters(entry->menu(), what);
        }
    }
}

// Searches the menu bar's descendants by object name and returns null when none matches.
QMenu* MenuOf(TfmMain& window, const QString& name) {
    return window.menuBar()->findChild<QMenu*>(name);
}

// "1,2,3" gives {1, 2, 3}; SkipEmptyParts turns "" into an empty list instead of {0}.
QList<int> ParseList(const QString& text) {
    QList<int> out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << part.toInt();
    return out;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Every test gets its own root folder; fTen holds the path of its ten photos.
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        fTen = fEnv->MakePhotoFolder(QStringLiteral("Ten"), 10);
    }
    void cleanup() { fEnv.reset(); }

    // Checks the title and counts before any folder is open, after an empty folder and after the
    // ten photos.
    void titleAndStatusBarFollowTheFolder() {
        const QString empty = fEnv->Root() + QStringLiteral("Empty/");
        QDir().mkpath(empty);
        TfmMain window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Zephlo"));
        QCOMPARE(window.StatusPanelKeywords->text(), QStringLiteral("Keywords: 0"));
        QCOMPARE(window.StatusPanelFiles->text(), QStringLiteral("Files: 0"));
        QVERIFY(OpenAndWait(window, empty, false));
        QCOMPARE(window.windowTitle(), QStringLiteral("Empty"));
        QCOMPARE(window.StatusPanelFiles->text(), QStringLiteral("Files: 0"));
        // Even an empty folder leaves the grid with one column and one row.
        QCOMPARE(window.DrawGrid->ColCount(), 1);
        QCOMPARE(window.DrawGrid->RowCount(), 1);
        QVERIFY(OpenAndWait(window, fTen, false));
        QCOMPARE(window.windowTitle(), QStringLiteral("Ten"));
        QCOMPARE(window.StatusPanelFiles->text(), QStringLiteral("Files: 10"));
        // The folder opened last holds the first place in the recent list.
        QCOMPARE(Settings().GetMRU(1), fTen);
        QVERIFY(fEnv->UI.Told().isEmpty());
    }

    void commandLineFolderOpensOnce() {
        // The folder is passed as the window's command-line argument, so it opens without any
        // other call.
        TfmMain window({fTen});
        window.show();
        QTRY_COMPARE(window.FileSet().CountAll(), 10);
        QCOMPARE(window.edFolder->text(), fTen);
        // The selection stands in for a reload: a second load of the folder would clear it.
        window.FileSet().SelectSingle(window.FileSet().GetFilesAll(4));
        // A later activation does not load the folder again (a load would clear the selection).
        window.activateWindow();
        QEvent activation(QEvent::ActivationChange);
        QCoreApplication::sendEvent(&window, &activation);
        QCoreApplication::processEvents();
        QVERIFY(window.FileSet().GetFilesAll(4)->Selected);
    }

    // A missing command-line folder is named in one message; the box keeps the typed path and no
    // folder opens.
    void missingCommandLineFolderIsNamed() {
        const QString missing = fEnv->Root() + QStringLiteral("NoSuchFolder");
        TfmMain window({missing});
        window.show();
        QTRY_COMPARE(window.edFolder->text(), missing);
        QCOMPARE(window.FileSet().CountAll(), 0);
        QCOMPARE(window.windowTitle(), QStringLiteral("Zephlo"));
        QCOMPARE(fEnv->UI.Told(),
                 QStringList{QStringLiteral("Cannot open \"%1\": there is no such folder.").arg(missing)});
    }

    // The folder box takes a typed path: Enter opens a folder (or a photo's folder with the photo
    // selected); anything else is refused with a message and the open folder stays.
    void typedPathOpensOrIsRefused_data() {
        // Rows that are refused give no folder and the exact message expected; "@" in the message
        // is replaced too.
        QTest::addColumn<QString>("typed");  // "@" stands for the test root
        QTest::addColumn<QString>("opened"); // folder under the root, empty when refused
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder") << "@Ten"
                                << "Ten" << -1 << QString();
        QTest::newRow("folder with a trailing slash") << "@Ten/"
                                                      << "Ten" << -1 << QString();
        QTest::newRow("photo") << "@Ten/img03.jpg"
                               << "Ten" << 2 << QString();
        // Relative to the open folder "Other", so "../Ten" is its sibling.
        QTest::newRow("relative to the open folder") << "../Ten"
                                                     << "Ten" << -1 << QString();
        QTest::newRow("file URL") << "file://@Ten"
                                  << "Ten" << -1 << QString();
        // "Tne" is a misspelling with no folder behind it, which produces the "no such folder"
        // message.
        QTest::newRow("missing") << "@Tne" << QString() << -1
                                 << "Cannot open \"@Tne\": there is no such folder.";
        QTest::newRow("not a folder")
            << "/dev/null" << QString() << -1 << "Cannot open \"/dev/null\": it is not a folder.";
        QTest::newRow("empty") << "" << QString() << -1 << "Type the path of a folder with photos.";
    }
    void typedPathOpensOrIsRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QFETCH(int, selected);
        QFETCH(QString, message);
        const QString root = fEnv->Root();
        // The root is put in place of "@" in both the typed text and the expected message.
        typed.replace(QLatin1Char('@'), root);
        message.replace(QLatin1Char('@'), root);
        // Another folder is opened first with one photo selected, so a refused path can be shown
        // to leave it as it was.
        const QString other = fEnv->MakePhotoFolder(QStringLiteral("Other"), 3);
        TfmMain window;
        window.show();
        QVERIFY(OpenAndWait(window, other, false));
        window.FileSet().SelectSingle(window.FileSet().GetFilesAll(1));
        window.edFolder->setFocus();
        // Selecting all and then Delete empties the box before typing.
        window.edFolder->selectAll();
        QTest::keyClick(window.edFolder, Qt::Key_Delete);
        QTest::keyClicks(window.edFolder, typed);
        // Hiding the completion list lets Return reach the box itself and not the list.
        if (window.edFolder->completer()->popup()->isVisible())
            window.edFolder->completer()->popup()->hide();
        QTest::keyClick(window.edFolder, Qt::Key_Return);
        QVERIFY(AwaitLoad(window));
        // A refusal keeps the folder, its selection and the recent list, and Esc puts the open
        // folder's path back in the box.
        if (opened.isEmpty()) {
            QCOMPARE(fEnv->UI.Told(), QStringList{message});
            QCOMPARE(window.CurrentFolderName(), other);
            QCOMPARE(window.FileSet().CountAll(), 3);
            QVERIFY(window.FileSet().GetFilesAll(1)->Selected);
            QCOMPARE(Settings().GetMRU(1), other);
            // Esc gives up the typed text.
            QTest::keyClick(window.edFolder, Qt::Key_Escape);
            QCOMPARE(window.edFolder->text(), other);
            return;
        }
        QVERIFY2(fEnv->UI.Told().isEmpty(), qPrintable(fEnv->UI.Told().join(" | ")));
        // cleanPath drops a trailing slash, so "Ten/" and the file URL both compare equal to root
        // + "Ten".
        QCOMPARE(QDir::cleanPath(window.CurrentFolderName()), root + opened);
        QCOMPARE(window.FileSet().CountAll(), 10);
        // -1 means nothing is selected; a photo path selects that one photo.
        QCOMPARE(SelectedPositions(window), selected < 0 ? QList<int>{} : QList<int>{selected});
        // After a successful open the keys go to the grid.
        QVERIFY(window.DrawGrid->hasFocus());
    }

    // Checks that the folder box completes folder names and offers nothing for photos.
    void folderBoxCompletesFolders() {
        TfmMain window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCompleter* completer = window.edFolder->completer();
        window.edFolder->setFocus();
        // The folders load in the background as the path is typed.
        QTest::keyClicks(window.edFolder, fEnv->Root() + QStringLiteral("T"));
        // The pause lets the folder names load in the background before the next letter asks for a
        // completion.
        QTest::qWait(1000);
        QTest::keyClicks(window.edFolder, QStringLiteral("e"));
        // "Te" under the root matches only the folder Ten.
        QTRY_COMPARE(completer->currentCompletion(), fEnv->Root() + QStringLiteral("Ten"));
        // Photos are no folders: nothing is offered for them.
        window.edFolder->clear();
        QTest::keyClicks(window.edFolder, fTen + QStringLiteral("img0"));
        QTest::qWait(200);
        // Typing into a folder of photos ("img0") finds no folder, so nothing is offered.
        QCOMPARE(completer->completionCount(), 0);
    }

    // A photograph on the command line opens its folder with that photograph selected and in view,
    // as if clicked: a Shift+click then extends from it.
    void commandLinePhoto_data() {
        // Each row gives a path under the test root, whether the folder Many opens, and which
        // position ends up selected.
        QTest::addColumn<QString>("path"); // under the test root
        QTest::addColumn<bool>("opens");   // the folder "Many" is opened
        QTest::addColumn<int>("selected"); // shown and selected position, -1 for none
        // Positions start at 0 in name order, so img38.jpg is position 37.
        QTest::newRow("photo far down") << "Many/img38.jpg" << true << 37;
        QTest::newRow("first photo") << "Many/img01.jpg" << true << 0;
        // A file that is not a photo still opens its folder, but selects nothing and leaves the
        // view at the top.
        QTest::newRow("a file that is no photograph") << "Many/notes.txt" << true << -1;
        // A missing photo opens nothing and leaves its path in the box.
        QTest::newRow("a missing photo") << "Many/img99.jpg" << false << -1;
    }
    void commandLinePhoto() {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        QFETCH(int, selected);
        // Forty photos in a 1200x700 window give more rows than fit, so scrolling to the photo can
        // be checked.
        const QString many = fEnv->MakePhotoFolder(QStringLiteral("Many"), 40);
        // An empty notes.txt is created in Many for the row whose file is not a photo.
        QFile notes(many + QStringLiteral("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        TfmMain window({fEnv->Root() + path});
        window.resize(1200, 700);
        window.show();
        TThumbGrid* grid = window.DrawGrid;
        if (!opens) {
            QTRY_COMPARE(window.edFolder->text(), fEnv->Root() + path);
            QCOMPARE(window.FileSet().CountAll(), 0);
            return;
        }
        QTRY_COMPARE(window.FileSet().CountAll(), 40);
        QCOMPARE(window.edFolder->text(), QDir::cleanPath(many));
        QCOMPARE(window.windowTitle(), QStringLiteral("Many"));
        // More rows than fit, so a photo far down is only in view if the grid scrolled to it.
        QVERIFY(grid->RowCount() > grid->VisibleRowCount());
        if (selected < 0) {
            QCOMPARE(SelectedPositions(window), QList<int>{});
            QCOMPARE(grid->TopRow(), 0);
            return;
        }
        QCOMPARE(SelectedPositions(window), QList<int>{selected});
        // The current cell is the selected photo, so the keys start from it.
        QCOMPARE(grid->PositionOfCell(grid->Col(), grid->Row()), selected);
        const int row = grid->RowOfPosition(selected);
        // The photo's row must lie between the top row and the last visible one.
        QVERIFY2(row >= grid->TopRow() && row < grid->TopRow() + grid->VisibleRowCount(),
                 qPrintable(QStringLiteral("row %1, top row %2").arg(row).arg(grid->TopRow())));
        if (selected > 0) {
            // A Shift-click on the previous photo gives just the pair, which proves the
            // command-line photo acts as the anchor.
            ClickPosition(window, selected - 1, Qt::ShiftModifier);
            QCOMPARE(SelectedPositions(window), (QList<int>{selected - 1, selected}));
        }
        // Nothing was shown to the user in a box.
        QVERIFY(fEnv->UI.Messages.isEmpty());
    }

    // Clicks go on a four-column grid of ten photos. Each row lists the clicks in order and the
    // positions expected to be selected at the end.
    void selectionByClicks_data() {
        QTest::addColumn<QString>("clicks"); // position, prefixed by S (Shift), C (Ctrl) or CS
        QTest::addColumn<QString>("expected");
        QTest::newRow("shift ranges keep the first anchor") << "3;S9"
                                                            << "3,4,5,6,7,8,9";
        QTest::newRow("shift back past the anchor") << "3;S9;S1"
                                                    << "1,2,3";
        QTest::newRow("ctrl toggles one file") << "2;C5"
                                               << "2,5";
        QTest::newRow("ctrl deselects a selected file") << "2;C5;C2"
                                                        << "5";
        QTest::newRow("shift without an anchor") << "S4"
                                                 << "4";
        QTest::newRow("shift without an anchor then shift") << "S4;S6"
                                                            << "4,5,6";
        // Trace: 2 anchors; S4 selects 2–4; CS7 adds 7 and keeps the anchor at 2; S0 replaces
        // everything with 0–2.
        QTest::newRow("ctrl shift toggles and keeps the anchor") << "2;S4;CS7;S0"
                                                                 << "0,1,2";
        QTest::newRow("plain click after a range") << "2;S6;5"
                                                   << "5";
        // The Ctrl-click on 6 becomes the anchor, so S8 selects 6–8 and drops 1.
        QTest::newRow("shift after ctrl uses it as anchor") << "1;C6;S8"
                                                            << "6,7,8";
    }
    void selectionByClicks() {
        QFETCH(QString, clicks);
        QFETCH(QString, expected);
        TfmMain window;
        window.show();
        QVERIFY(OpenAndWait(window, fTen, false));
        FitGridColumns(window, 4);
        QCOMPARE(window.DrawGrid->ColCount(), 4);
        // Each click is taken by value, so its prefix letters can be removed in place.
        for (QString click : clicks.split(QLatin1Char(';'))) {
            Qt::KeyboardModifiers modifiers;
            while (!click.isEmpty() && !click.at(0).isDigit()) {
                // Every leading letter other than S counts as Ctrl, so "CS" gives Ctrl+Shift.
                modifiers |= click.at(0) == QLatin1Char('S') ? Qt::ShiftModifier : Qt::ControlModifier;
                click.remove(0, 1);
            }
            ClickPosition(window, click.toInt(), modifiers);
        }
        QCOMPARE(SelectedPositions(window), ParseList(expected));
    }

    // Ten photos in four columns make rows of 4, 4 and 2, so positions 10 and 11 are empty cells.
    void keyboardMovesSelectLikeClicks() {
        TfmMain window;
        window.show();
        QVERIFY(OpenAndWait(window, fTen, false));
        FitGridColumns(window, 4);
        TThumbGrid* grid = window.DrawGrid;
        QCOMPARE(grid->RowCount(), 3);
        // Position 2 is selected first; the click on empty position 10 changes nothing.
        ClickPosition(window, 2, {});
        // Empty cells refuse clicks.
        ClickPosition(window, 10, {});
        QCOMPARE(SelectedPositions(window), QList<int>{2});
        // Ctrl+End lands on the bottom-right empty cell, which stands for the last file.
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        // Ctrl+End goes to column 3 of row 2, an empty cell, and selects file 9, which sits at
        // column 1, row 2.
        QCOMPARE(SelectedPositions(window), QList<int>{9});
        QCOMPARE(grid->Col(), 1);
        QCOMPARE(grid->Row(), 2);
        // A keyboard move with Ctrl does not toggle: it selects the one file it lands on.
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(SelectedPositions(window), QList<int>{0});
        // Shift+Right from 0 reaches 1; Shift+Down from 1 reaches 5, and the range from the anchor
        // 0 covers 0–5.
        QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(SelectedPositions(window), (QList<int>{0, 1, 2, 3, 4, 5}));
    }

    // Each row gives the selection before, the cell right-clicked, the selection after and the
    // enabled state of Delete and of the single-file commands.
    void contextMenuEnabling_data() {
        QTest::addColumn<QString>("selectedBefore");
        QTest::addColumn<int>("clicked"); // -1: an empty cell
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<bool>("deleteEnabled");
        QTest::addColumn<bool>("singleEnabled"); // open in editor, show in folder
        // One other photo selected: the clicked unselected photo becomes the selection, so the
        // single-file commands are on.
        QTest::newRow("unselected file, one other selected") << "1" << 4 << "4" << true << true;
        QTest::newRow("unselected file, three selected") << "1,2,3" << 6 << "1,2,3" << true << false;
        QTest::newRow("empty cell, nothing selected") << "" << -1 << "" << false << false;
        QTest::newRow("empty cell, one selected") << "5" << -1 << "5" << false << false;
        // Clicking an empty cell leaves the selection; Delete is on with two selected, not with
        // one.
        QTest::newRow("empty cell, two selected") << "5,6" << -1 << "5,6" << true << false;
    }
    void contextMenuEnabling() {
        QFETCH(QString, selectedBefore);
        QFETCH(int, clicked);
        QFETCH(QString, selectedAfter);
        QFETCH(bool, deleteEnabled);
        QFETCH(bool, singleEnabled);
        TfmMain window;
        window.show();
        QVERIFY(OpenAndWait(window, fTen, false));
        FitGridColumns(window, 4);
        for (int p : ParseList(selectedBefore))
            window.FileSet().GetFilesFiltered(p)->Selected = true;
        TThumbGrid* grid = window.DrawGrid;
        // In the four-column grid of ten, position 11 is an empty cell at the end of the last row.
        const int position = clicked < 0 ? 11 : clicked;
        const QPoint point =
            grid->CellRect(grid->ColOfPosition(position), grid->RowOfPosition(position)).center();
        // The popup handler is called directly with the cell's point, without a right-click event.
        grid->PopupMenuGridPopup(point);
        QCOMPARE(SelectedPositions(window), ParseList(selectedAfter));
        QCOMPARE(grid->MenuDeleteKeyword->isEnabled(), deleteEnabled);
        QCOMPARE(grid->MenuOpenInEditor->isEnabled(), singleEnabled);
        QCOMPARE(grid->MenuShowInFolder->isEnabled(), singleEnabled);
    }

    // Forty photos in two columns make twenty rows to scroll through.
    void wheelScrollsOneRowPerStep() {
        const QString many = fEnv->MakePhotoFolder(QStringLiteral("Many"), 40);
        TfmMain window;
        window.resize(1200, 700);
        window.show();
        QVERIFY(OpenAndWait(window, many, false));
        FitGridColumns(window, 2);
        TThumbGrid* grid = window.DrawGrid;
        ClickPosition(window, 0, {});
        QCOMPARE(grid->TopRow(), 0);
        const QPoint at = grid->viewport()->rect().center();
        // No pixel delta, and an angle delta of -240, which is two steps of 120 downwards.
        QWheelEvent down(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid->viewport(), &down);
        // Two steps down move the top row from 0 to 2.
        QCOMPARE(grid->TopRow(), 2);
        QWheelEvent up(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid->viewport(), &up);
        // One step up moves it back to row 1.
        QCOMPARE(grid->TopRow(), 1);
        // The current cell and the selection stay.
        QCOMPARE(grid->Row(), 0);
        QCOMPARE(SelectedPositions(window), QList<int>{0});
    }

    // .jpg, .jpeg and .jpe in any letter case are photos; names that are not valid UTF-8 cannot be
    // opened, so they are named in one message instead of vanishing.
    void everyJpegExtensionListedAndOddNamesNamed() {
        // One photo's bytes are copied under every test name, so each counts as a real JPEG.
        const QString folder = fEnv->MakePhotoFolder(QStringLiteral("Mixed"), 1);
        QFile source(folder + QStringLiteral("img01.jpg"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray jpeg = source.readAll();
        QVERIFY(QDir().mkpath(folder + QStringLiteral("Sub")));
        // encodeName gives the folder's path as the bytes the file system uses; raw names are
        // added to it.
        const QByteArray raw = QFile::encodeName(folder);
        // The folder is made with mkdir because its name is raw bytes that a QString cannot hold.
        QVERIFY(::mkdir((raw + "Odd\xff").constData(), 0700) == 0);
        // Besides the good extensions there are two decoys (.jpeg.txt, .png), a photo in a
        // subfolder, and three names that are not valid UTF-8: a photo, a folder holding a photo,
        // and a png.
        for (const QByteArray name : {"b.JPEG", "c.Jpe", "d.jpeg", "Sub/e.JPG", "notes.jpeg.txt", "f.png",
                                      "caf\xe9 \xc3\xa9t\xc3.jpg", "Odd\xff/x.jpg", "g\xff.png"})
            QVERIFY(WriteRawNamed(raw + name, jpeg));
        TfmMain window;
        window.show();
        // Subfolders are included, so Sub/e.JPG is listed.
        window.cbIncludeSubfolders->setChecked(true);
        QVERIFY(OpenAndWait(window, folder, false));
        // Only the JPEG extensions appear, whatever their letter case.
        QCOMPARE(ShownNames(window), (QStringList{"b.JPEG", "c.Jpe", "d.jpeg", "img01.jpg", "Sub/e.JPG"}));
        // Told in the status bar, not in a box; the details come with a click on their link.
        QCOMPARE(fEnv->UI.Messages, QStringList{});
        // "2" counts the photo and the folder with unreadable names; the png is not counted.
        QLabel* notice = window.StatusPanelNotice;
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("2 photos or folders left out for their names "
                                                "(<a href=\"details\">details</a>)"));
        const QFontMetrics metrics(notice->font());
        // Clicks 8 px past the text before the link, so the pointer lands inside the word
        // "details".
        QTest::mouseClick(
            notice, Qt::LeftButton, {},
            QPoint(notice->contentsRect().left() +
                       metrics.horizontalAdvance(QStringLiteral("2 photos or folders left out for "
                                                                "their names (")) +
                       8,
                   notice->height() / 2));
        // The link opens exactly one message with the details.
        QCOMPARE(fEnv->UI.Messages.size(), 1);
        const QString message = fEnv->UI.Messages.first();
        QVERIFY2(message.startsWith(QStringLiteral("2 photos or folders were left out")),
                 qPrintable(message));
        // The bytes that are not text escaped, the valid characters around them kept.
        QVERIFY2(message.contains(folder + QStringLiteral("caf\\xE9 \u00e9t\\xC3.jpg")), qPrintable(message));
        QVERIFY2(message.contains(folder + QStringLiteral("Odd\\xFF/ (a folder)")), qPrintable(message));
        // Files that are not photos are not named, even when their names are not valid text.
        QVERIFY(!message.contains(QStringLiteral("png")));
        // Keywords reach the files of every extension and come back from them.
        window.FileSet().SelectAll();
        QApplication::clipboard()->setText(QStringLiteral("Sea"));
        window.DrawGrid->setFocus();
        window.aPasteKeywords->trigger();
        // Reopening waits for the writes to finish.
        QVERIFY(OpenAndWait(window, folder, false));
        // Each open tells of its own folder: the note is there once, not once per open.
        QCOMPARE(notice->text().count(QStringLiteral("left out")), 1);
        // Opening Ten, where every name is readable, hides the notice.
        QVERIFY(OpenAndWait(window, fTen, false));
        QVERIFY(!notice->isVisible());
        QVERIFY(OpenAndWait(window, folder, false));
        // Every listed photo, whatever its extension, has "Sea" in the catalogue and in the file.
        for (const TFileInfo* fi : window.FileSet().FilesFiltered()) {
            QCOMPARE(fi->KeywordList.ToStringList(), QStringList{"Sea"});
            QCOMPARE(KeywordsInFile(fi->JpgFullName), QStringList{"Sea"});
        }
    }

    // A long name loses its middle, not its end, and leaves the number its own place; a photo with more
    // keywords than fit says how many are hidden; the tooltip tells everything.
    void cellsShowWhatDoesNotFit_data() {
        // The cells are checked with the thumbnail number shown and without it.
        QTest::addColumn<bool>("numbers");
        QTest::newRow("with numbers") << true;
        QTest::newRow("without numbers") << false;
    }
    void cellsShowWhatDoesNotFit() {
        QFETCH(bool, numbers);
        Settings().SetShowThumbnailNumber(numbers);
        const QString folder = fEnv->MakePhotoFolder(QStringLiteral("Long"), 2);
        const QString longName =
            QStringLiteral("mate-backgrounds_usr_share_backgrounds_mate_nature_Dune.jpg");
        // The long name starts with "m", so it sorts after img02.jpg, which takes position 0; the
        // long name is position 1.
        QVERIFY(QFile::rename(folder + QStringLiteral("img01.jpg"), folder + longName));
        TfmMain window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(OpenAndWait(window, folder, false));
        TThumbGrid* grid = window.DrawGrid;
        QStringList keywords;
        // Zero-padded so their order is also their sorted order. The "<b>" tag must come out as
        // text, not markup.
        for (int i = 1; i <= 26; ++i)
            keywords << QStringLiteral("keyword %1 <b>").arg(i, 2, 10, QLatin1Char('0'));
        window.FileSet().SelectSingle(window.FileSet().GetFilesFiltered(1));
        QApplication::clipboard()->setText(keywords.join(QLatin1Char('\n')));
        grid->setFocus();
        window.aPasteKeywords->trigger();
        QVERIFY(OpenAndWait(window, folder, false));
        // The file holds all 26 keywords in order after the reload.
        QCOMPARE(KeywordsInFile(window.FileSet().GetFilesFiltered(1)->JpgFullName), keywords);

        const TThumbGrid::TCellTexts longCell = grid->CellTextsAt(1);
        const TThumbGrid::TCellTexts shortCell = grid->CellTextsAt(0);
        QCOMPARE(shortCell.Name, QStringLiteral("img02.jpg"));
        QCOMPARE(shortCell.KeywordLines, QStringList{"< No Keywords >"});
        // The name keeps its start and its "Dune.jpg" end, with an ellipsis (U+2026) standing in
        // for the middle.
        QVERIFY2(longCell.Name.startsWith(QStringLiteral("mate-back")) &&
                     longCell.Name.contains(QChar(0x2026)) &&
                     longCell.Name.endsWith(QStringLiteral("Dune.jpg")),
                 qPrintable(longCell.Name));
        // "2/2": position two of two photos.
        QCOMPARE(longCell.Number, numbers ? QStringLiteral("2/2") : QString());
        // Name and number side by side within the label, apart from each other.
        const QFontMetrics metrics(Settings().TEXT_FONT());
        const QRect label = ComputeCellLayout(Settings().CellMetrics(), grid->CellRect(1, 0)).LabelRect;
        // The name's width, plus the number's width and 4 px between them when numbers are shown.
        const int used = metrics.horizontalAdvance(longCell.Name) +
                         (numbers ? metrics.horizontalAdvance(longCell.Number) + 4 : 0);
        QVERIFY2(used <= label.width(), qPrintable(QStringLiteral("%1 of %2").arg(used).arg(label.width())));
        // The lines shown and the count of the rest make up every keyword.
        const QStringList& lines = longCell.KeywordLines;
        QVERIFY(lines.size() > 1 && lines.size() < 26);
        QCOMPARE(lines.mid(0, lines.size() - 1), keywords.mid(0, lines.size() - 1));
        // For example, 5 lines give 4 keywords and "+22 more" (26 − 4).
        QCOMPARE(lines.last(), QStringLiteral("+%1 more").arg(26 - (lines.size() - 1)));

        const QPoint at = grid->CellRect(1, 0).center();
        // A tool-tip help event is sent at the long cell's centre.
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // Rendering the tip as HTML and reading it back as plain text shows that "<b>" was
        // escaped; markup would have vanished.
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        const QString tip = shown.toPlainText();
        // Photos made here hold no EXIF date: the file's time stands for it, and says so.
        QVERIFY2(
            tip.startsWith(folder + longName + QStringLiteral("\n64 × 48 pixels\nNo date taken; modified ")),
            qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("\n26 keywords:\n")), qPrintable(tip));
        for (const QString& keyword : keywords)
            QVERIFY2(tip.contains(keyword), qPrintable(keyword));
        QToolTip::hideText();
    }

    // Every menu, the menu bar's and the context menus, offers each entry under an Alt letter of its own.
    void everyMenuEntryHasItsOwnAltLetter() {
        // Checks the menu bar titles, all their menus and submenus, the context menus, and how the
        // recent folders are captioned.
        TfmMain window;
        window.show();
        Settings().AddToMRU(fTen);
        // A folder named with an "&" tests that the recent list escapes it.
        Settings().AddToMRU(fEnv->MakePhotoFolder(QStringLiteral("R&D"), 1));
        // The menu bar titles must not share a letter either.
        QSet<QChar> titles;
        for (QAction* title : window.menuBar()->actions()) {
            const QChar letter = AltLetter(title->text());
            QVERIFY2(!letter.isNull() && !titles.contains(letter), qPrintable(title->text()));
            titles.insert(letter);
            CheckAltLetters(title->menu(), title->text());
        }
        for (QMenu* popup : {window.DrawGrid->PopupMenuGrid, window.PopupMenuKeywords, window.PopupMenuRecent,
                             window.PopupMenuFont})
            CheckAltLetters(popup, popup->objectName());
        // The recent folders: numbered from 1, an "&" in a path shown as itself.
        const QList<QAction*> recent = window.PopupMenuMRU->actions();
        // Two folders were added, so two recent entries.
        QCOMPARE(recent.size(), 2);
        // The latest addition, R&D, comes first: numbered "&1 ", with its "&" doubled so it shows
        // as itself.
        QVERIFY(recent[0]->text().startsWith(QStringLiteral("&1 ")));
        QVERIFY(recent[0]->text().endsWith(QStringLiteral("R&&D/")));
        // The File menu opens, lists the recent folders and exits; Select All has moved to Edit.
        const QList<QAction*> file = MenuOf(window, QStringLiteral("MenuFile"))->actions();
        QCOMPARE(file.first(), window.aOpenFolder);
        QVERIFY(file.contains(window.PopupMenuMRU->menuAction()));
        QVERIFY(file.contains(window.aRefresh));
        QCOMPARE(file.last(), window.aExit);
        const QList<QAction*> edit = MenuOf(window, QStringLiteral("MenuEdit"))->actions();
        for (QAction* a : {window.aSelectAll, window.aSelectNone, window.aInvertSelection})
            QVERIFY(edit.contains(a));
        QVERIFY(!MenuOf(window, QStringLiteral("MenuView"))->actions().contains(window.aSelectAll));
    }

    // Select None and Invert Selection, from the menu opened with Alt and from their shortcuts: on the
    // shown photos when the grid has the focus, on the keyword list when it has.
    void selectionCommandsFromTheKeyboard() {
        // The window must be active for the Alt key to open its menus.
        TfmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(OpenAndWait(window, fTen, false));
        // All selected except position 1, so inverting leaves {1}.
        window.FileSet().SelectAll();
        window.FileSet().GetFilesFiltered(1)->Selected = false;
        window.DrawGrid->setFocus();
        QMenu* edit = MenuOf(window, QStringLiteral("MenuEdit"));
        QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(edit->isVisible());
        QTest::keyClick(edit, Qt::Key_I);
        QTRY_VERIFY(!edit->isVisible());
        QCOMPARE(SelectedPositions(window), QList<int>{1});
        QCOMPARE(window.StatusPanelSelected->text(), QStringLiteral("Selected: 1"));
        QTest::keyClick(window.DrawGrid, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(SelectedPositions(window), QList<int>{});
        QTest::keyClick(window.DrawGrid, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(SelectedPositions(window).size(), 10);

        window.ListBoxKeywords->SetTexts({"heath", "moor", "sea"});
        window.ListBoxKeywords->SetSelected(1, true);
        window.ListBoxKeywords->setFocus();
        QTest::keyClick(window.ListBoxKeywords, Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(window.ListBoxKeywords->SelectedTexts(), (QStringList{"heath", "sea"}));
        QTest::keyClick(window.ListBoxKeywords, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(window.ListBoxKeywords->SelectedTexts().isEmpty());
        // The photos were not touched by either.
        QCOMPARE(SelectedPositions(window).size(), 10);
    }

    // The order chosen from the View menu by its Alt letters, with the order button and from the sort box
    // of the folder row by the keyboard: the photos of two cameras fall into the order they were taken,
    // the selection stays and the current photo stays the current one, and the next start opens the
    // folder in the order chosen last.
    void sortFromTheViewMenuAndTheFolderRow() {
        // Six photos: 1–4 from two cameras with DateTimeOriginal, 5 with no date, and 6 with only
        // a CreateDate.
        const QString folder = fEnv->MakePhotoFolder(QStringLiteral("Cams"), 6);
        const auto path = [&](int i) {
            return folder + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        };
        // Two cameras' photos taken in turns, one from a phone that writes only CreateDate, one without a
        // date.
        const QStringList taken{"2024:06:01 10:00:00", "2024:06:01 09:00:00", "2024:06:01 12:00:00",
                                "2024:06:01 11:00:00", ""};
        // Each photo's arguments end in -execute, so one exiftool run tags all of them.
        QStringList args;
        // Photo i takes taken[i − 1]: 1 at 10:00, 2 at 09:00, 3 at 12:00, 4 at 11:00. The last,
        // empty entry is not used.
        for (int i = 1; i <= 4; ++i)
            args << "-overwrite_original"
                 << "-Model=" + QString(i % 2 ? "Canon" : "Nikon") << "-DateTimeOriginal=" + taken[i - 1]
                 << path(i) << "-execute";
        args << "-overwrite_original"
             << "-CreateDate=2024:06:01 08:00:00" << path(6);
        TChildProcess exiftool;
        exiftool.start(QStringLiteral("exiftool"), args);
        QVERIFY(exiftool.waitForFinished(30000) && exiftool.exitCode() == 0);
        // Files older the higher their number; the undated one from long before the others were taken.
        const QDateTime base(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
        // Photo i is modified at base + (7 − i) hours, so photo 1 is the newest and photo 6 the
        // oldest.
        for (int i = 1; i <= 6; ++i) {
            QFile file(path(i));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(base.addSecs(3600 * (7 - i)), QFileDevice::FileModificationTime));
        }
        // The character five from the end is the last digit before ".jpg", which is the photo's
        // number for 1–6.
        const auto numbers = [](TfmMain& window) {
            QString out;
            for (const TFileInfo* fi : window.FileSet().FilesFiltered())
                out += fi->JpgFullName.at(fi->JpgFullName.size() - 5);
            return out;
        };
        // Returns the number of the photo in the current cell, or a null character when the cell
        // is empty.
        const auto currentNumber = [](TfmMain& window) {
            const TFileInfo* fi = window.DrawGrid->FileAtCell(window.DrawGrid->Col(), window.DrawGrid->Row());
            return fi ? fi->JpgFullName.at(fi->JpgFullName.size() - 5) : QChar();
        };
        const auto selectedNumbers = [](TfmMain& window) {
            QString out;
            for (const TFileInfo* fi : window.FileSet().FilesFiltered())
                if (fi->Selected)
                    out += fi->JpgFullName.at(fi->JpgFullName.size() - 5);
            return out;
        };
        {
            TfmMain window;
            window.show();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QVERIFY(OpenAndWait(window, folder, false));
            // Three columns, so each position is a known cell.
            FitGridColumns(window, 3);
            QCOMPARE(numbers(window), QStringLiteral("123456"));
            QCOMPARE(window.cbSort->currentText(), QStringLiteral("Name"));
            // Selects photo 4, then Ctrl-clicks photo 2, which becomes current and the anchor.
            ClickPosition(window, 3, Qt::NoModifier);
            ClickPosition(window, 1, Qt::ControlModifier);
            QCOMPARE(currentNumber(window), QChar('2'));

            QMenu* view = MenuOf(window, QStringLiteral("MenuView"));
            // Alt+V opens View, T opens its Sort by submenu, and D chooses Date taken.
            QTest::keyClick(&window, Qt::Key_V, Qt::AltModifier);
            QTRY_VERIFY(view->isVisible());
            QTest::keyClick(view, Qt::Key_T);
            QTRY_VERIFY(window.MenuSortBy->isVisible());
            QTest::keyClick(window.MenuSortBy, Qt::Key_D);
            QTRY_VERIFY(!view->isVisible());
            // Ascending by date taken: 5 first (its file time, 2020, is earlier than every 2024
            // date), then 6 (08:00), 2, 1, 4 and 3.
            QCOMPARE(numbers(window), QStringLiteral("562143"));
            // Selected photos are listed in shown order, so 2 now comes before 4.
            QCOMPARE(selectedNumbers(window), QStringLiteral("24"));
            QCOMPARE(currentNumber(window), QChar('2'));
            QCOMPARE(window.StatusPanelSelected->text(), QStringLiteral("Selected: 2"));
            QCOMPARE(window.cbSort->currentText(), QStringLiteral("Date taken"));
            QVERIFY(window.aSortByDateTaken->isChecked() && window.aSortAscending->isChecked());
            QCOMPARE(Settings().SortKey(), int(TSortKey::skDateTaken));

            // Shift extends from the anchor where its photo went.
            QTest::mouseClick(window.btSortOrder, Qt::LeftButton);
            // The order button reverses the order to 3, 4, 1, 2, 6, 5.
            QCOMPARE(numbers(window), QStringLiteral("341265"));
            QCOMPARE(currentNumber(window), QChar('2'));
            QVERIFY(window.aSortDescending->isChecked());
            QVERIFY2(window.btSortOrder->toolTip().contains(QStringLiteral("newest first")),
                     qPrintable(window.btSortOrder->toolTip()));
            ClickPosition(window, 1, Qt::ShiftModifier);
            // Photo 2 now sits at position 3, so a Shift-click on 1 covers positions 1–3: photos
            // 4, 1 and 2.
            QCOMPARE(selectedNumbers(window), QStringLiteral("412"));

            // Alt+S reaches the sort box; a key chooses, and the grid has the keys again.
            QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
            QTRY_VERIFY(window.cbSort->hasFocus());
            // Down moves the box from Date taken to Modification time, and the order is still
            // descending.
            QTest::keyClick(window.cbSort, Qt::Key_Down);
            QCOMPARE(window.cbSort->currentText(), QStringLiteral("Modification time"));
            // Newest file first gives 1 to 6.
            QCOMPARE(numbers(window), QStringLiteral("123456"));
            QVERIFY(window.DrawGrid->hasFocus());
            QVERIFY(window.aSortByModified->isChecked());
            QCOMPARE(selectedNumbers(window), QStringLiteral("124"));

            // The date taken under the name, once asked for, and in the tooltip.
            Settings().SetShowDateTaken(true);
            // Turning on the date under the name takes effect once the grid is arranged again.
            window.DrawGrid->ArrangeGrid();
            // In modification order position 0 is photo 1, position 4 is the undated photo 5, and
            // position 5 is photo 6, whose CreateDate serves as its date taken.
            QCOMPARE(window.DrawGrid->CellTextsAt(0).Date, QStringLiteral("2024-06-01 10:00:00"));
            QCOMPARE(window.DrawGrid->CellTextsAt(4).Date, QStringLiteral("no date taken"));
            QCOMPARE(window.DrawGrid->CellTextsAt(5).Date, QStringLiteral("2024-06-01 08:00:00"));
            QVERIFY(window.DrawGrid->CellToolTip(*window.FileSet().GetFilesFiltered(0))
                        .contains(QStringLiteral("Taken 2024-06-01 10:00:00")));
        }
        // A new window picks up the sort key and direction chosen last, before any folder opens.
        TfmMain again;
        again.show();
        QCOMPARE(again.cbSort->currentText(), QStringLiteral("Modification time"));
        QVERIFY(again.aSortDescending->isChecked());
        QVERIFY(OpenAndWait(again, folder));
        QCOMPARE(numbers(again), QStringLiteral("123456"));
        // Ascending modification time puts the oldest file, photo 6, first.
        again.aSortAscending->trigger();
        QCOMPARE(numbers(again), QStringLiteral("654321"));
    }

    // A letter typed in the grid starts the filter with the cursor after it; a minus sign does
    // not.
    void typedLetterGoesToTheFilterBox() {
        TfmMain window;
        window.show();
        QVERIFY(OpenAndWait(window, fTen, false));
        window.DrawGrid->setFocus();
        QTest::keyClick(window.DrawGrid, Qt::Key_Minus);
        QCOMPARE(window.edFilter->text(), QString());
        QTest::keyClicks(window.DrawGrid, QStringLiteral("k"));
        QCOMPARE(window.edFilter->text(), QStringLiteral("k"));
        QCOMPARE(window.edFilter->cursorPosition(), 1);
    }

    // Sets a light and then a dark application palette and reads the splitter handle's colour each
    // time.
    void splitterFollowsTheStyle() {
        const QPalette old = QApplication::palette();
        TfmMain window;
        window.show();
        QSplitterHandle* bar = window.Splitter->handle(1);
        QPalette light = old;
        light.setColor(QPalette::Window, QColor(240, 200, 100));
        QApplication::setPalette(light);
        QCoreApplication::processEvents();
        // In both cases the handle's channels are half the Window colour's, rounded down:
        // (240,200,100) gives (120,100,50), and (40,41,42) gives (20,20,21).
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(120, 100, 50));
        QPalette dark = old;
        dark.setColor(QPalette::Window, QColor(40, 41, 42));
        QApplication::setPalette(dark);
        QCoreApplication::processEvents();
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(20, 20, 21));
        // The panels keep the style's own colour.
        QCOMPARE(window.PanelKeywords->palette().color(QPalette::Window), QColor(40, 41, 42));
        // The original palette goes back on, so later tests see it.
        QApplication::setPalette(old);
    }

private:
    std::unique_ptr<TUiTestEnvironment> fEnv;
    // Path of the ten-photo folder made in init.
    QString fTen;
};

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
