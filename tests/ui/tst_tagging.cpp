/*
 * UI tests that drive the main window of a photo keyword tagger the way a user would and check
 * what the user would see. Before each test, init builds a fresh test environment with a folder of
 * six photos, shows and activates the window, and opens the folder; cleanup then tears both down.
 * Tests press keys, click cells and list entries, trigger actions, fill the clipboard, and answer
 * modal dialogs and menus from a zero-delay timer. They then compare status panel texts, the
 * keyword and recent lists, the file set's records, and the keywords actually stored in each photo
 * (KeywordsInFile), often after reopening the folder. fEnv->UI collects every message the window
 * tells and every question it asks, and answers questions with a preset value.
 */
#include "UiTestSupport.h"

#include "support/ChildProcess.h"
#include "support/JobWait.h"

#include "catalogue/FileSet.h"
#include "exiftool/ExifToolPath.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/FileAccess.h"
#include "service/KeywordCache.h"
#include "settings/Settings.h"
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"
#include "ui/dialogs/Preview.h"
#include "ui/dialogs/ReplaceKeyword.h"
#include "ui/dialogs/SelectFromFile.h"
#include "widgets/ColumnListBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// Positions index the filtered file list, so with a filter active they name visible files only.
// The Selected flags are set directly, with no click on the grid, and the old selection is cleared
// first. An empty list leaves nothing selected.
void SelectPositions(TfmMain& window, const QList<int>& positions) {
    window.FileSet().ClearSelection();
    for (int p : positions)
        window.FileSet().GetFilesFiltered(p)->Selected = true;
}

// The keyword list and the recent list alike (a model view and an item view).
QModelIndex ListEntry(const QAbstractItemView* list, const QString& text) {
    // Searches from row 0 for at most one row whose display text matches exactly. value(0) turns
    // "no match" into an invalid index rather than an out-of-range access.
    return list->model()
        ->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly)
        .value(0);
}

// Replaces the list's selection with the named entries but leaves the current index alone. The
// order the entries are given in does not matter to commands that read the selection; copy, for
// example, emits them in list order.
void SelectListEntries(QAbstractItemView* list, const QStringList& entries) {
    list->clearSelection();
    for (const QString& entry : entries)
        list->selectionModel()->select(ListEntry(list, entry), QItemSelectionModel::Select);
}

// Reads column 0 row by row in model order, so the result is what the list shows now, after any
// filter box narrowing.
QStringList ListTexts(const QAbstractItemView* list) {
    QStringList out;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        out << list->model()->index(i, 0).data().toString();
    return out;
}

// Gives the selected files keywords the way a user does: paste with the grid focused.
void PasteIntoSelected(TfmMain& window, const QStringList& keywords) {
    // The keywords are joined with CRLF and no trailing separator. Focus moves to the grid before
    // the trigger because paste acts on whatever holds focus: with the keyword list focused, the
    // same action adds to the vocabulary instead of the files.
    QApplication::clipboard()->setText(keywords.join(QStringLiteral("\r\n")));
    window.DrawGrid->setFocus();
    window.aPasteKeywords->trigger();
}

} // namespace

// QtTest runs each private slot as a test, with init before it and cleanup after it. Each slot
// ending in _data supplies rows that the matching test reads with QFETCH.
class TestTagging : public QObject {
    Q_OBJECT
private slots:
    // The window must be visible and active because the tests send real key and mouse events, and
    // popups need an active window. If a QVERIFY here fails, the test itself is not run. Later
    // tests index photo positions 0 to 5, which matches the six photos made here.
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        fFolder = fEnv->MakePhotoFolder(QStringLiteral("Photos"), 6);
        fWindow = std::make_unique<TfmMain>();
        fWindow->resize(1400, 1000);
        fWindow->show();
        fWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
    }
    // Teardown runs in reverse order of creation: the window goes first, then the environment it
    // was created in.
    void cleanup() {
        fWindow.reset();
        fEnv.reset();
    }

    void copyTakesTheFocusedList() {
        // The vocabulary is assigned directly; FillKeywordListBox must follow, or the list box
        // keeps showing its old contents.
        fWindow->GlobalKeywordList() = TZpStringList{"beach", "Sea", "sky"};
        fWindow->FillKeywordListBox();
        fWindow->ListBoxKeywords->setFocus();
        SelectListEntries(fWindow->ListBoxKeywords, {"sky", "Sea"});
        fWindow->aCopyKeywords->trigger();
        // The entries were selected sky first, yet the clipboard holds them in list order, and
        // each line ends with CRLF, the last one included.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Sea\r\nsky\r\n"));
        // Without a focused list the selected files give the keywords; none selected gives nothing.
        fWindow->DrawGrid->setFocus();
        // With the grid focused and no file selected, copy still runs and writes empty text,
        // replacing the keywords copied above.
        fWindow->FileSet().ClearSelection();
        fWindow->aCopyKeywords->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString());
    }

    void pasteIntoTheVocabularyAddsNewEntriesOnly() {
        fWindow->GlobalKeywordList() = TZpStringList{"a"};
        fWindow->FillKeywordListBox();
        // Blanks around a pasted keyword are dropped, and so is a blank line.
        QApplication::clipboard()->setText(QStringLiteral("b\r\nA\na\n  c \t\n \r\n"));
        fWindow->ListBoxKeywords->setFocus();
        fWindow->aPasteKeywords->trigger();
        // "A" differs from the existing "a" only in case and is dropped; the spelling already in
        // the vocabulary is kept. The duplicate "a" adds nothing, and mixed CRLF and LF endings
        // both split lines.
        QCOMPARE(fWindow->GlobalKeywordList().ToStringList(), (QStringList{"a", "b", "c"}));
        QCOMPARE(ListTexts(fWindow->ListBoxKeywords), (QStringList{"a", "b", "c"}));
        QCOMPARE(fWindow->StatusPanelKeywords->text(), QStringLiteral("Keywords: 3"));
    }

    void shortcutsActFromTheFilterBox() {
        // The record is given "sea" before "boat", but the copy below expects alphabetical order.
        fWindow->FileSet().GetFilesFiltered(1)->KeywordList = TZpStringList{"sea", "boat"};
        SelectPositions(*fWindow, {1});
        fWindow->edFilter->setFocus();
        // The clipboard is cleared first, so text left over from an earlier step cannot satisfy
        // the check.
        QApplication::clipboard()->clear();
        // Ctrl+C with the filter line edit focused still runs the window's copy of the selected
        // file's keywords; it does not copy the edit's empty text.
        QTest::keyClick(fWindow->edFilter, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("boat\r\nsea\r\n"));
    }

    void recentListKeepsTheBestScores() {
        // Capacity 2: after "c" joins "a" and "b", two entries remain and one of them is "c".
        // Which older entry left is not checked.
        Settings().SetRecentCount(2);
        fWindow->AddToRecentList(TZpStringList{"a", "b"});
        QCOMPARE(ListTexts(fWindow->ListBoxRecent), (QStringList{"a", "b"}));
        fWindow->AddToRecentList(TZpStringList{"c"});
        const QStringList afterC = ListTexts(fWindow->ListBoxRecent);
        QCOMPARE(afterC.size(), 2);
        QVERIFY(afterC.contains("c"));
        // A keyword dropped again gains one point and stays ahead of a newcomer of equal score.
        Settings().SetRecentCount(15);
        // The list is emptied so that the earlier a, b and c do not take part in the scoring
        // below.
        fWindow->ListBoxRecent->clear();
        for (int i = 0; i < 3; ++i)
            fWindow->AddToRecentList(TZpStringList{"x", "y"});
        fWindow->AddToRecentList(TZpStringList{"z"});
        QCOMPARE(ListTexts(fWindow->ListBoxRecent), (QStringList{"x", "y", "z"}));
        // Scores are stored under Qt::UserRole + 1. Three rounds leave x with 3, and z, added once
        // afterwards, carries 4 yet is listed third, after x and y.
        QCOMPARE(fWindow->ListBoxRecent->item(0)->data(Qt::UserRole + 1).toInt(), 3);
        QCOMPARE(fWindow->ListBoxRecent->item(2)->data(Qt::UserRole + 1).toInt(), 4);
        // A capacity of zero empties the list of its existing three entries as well as refusing
        // the new one.
        Settings().SetRecentCount(0);
        fWindow->AddToRecentList(TZpStringList{"w"});
        QCOMPARE(fWindow->ListBoxRecent->count(), 0);
    }

    // The status bar tells when a filter hides files, and how many photos are selected.
    void filterCommandsChangeTheFilesCount() {
        fWindow->FileSet().GetFilesFiltered(0)->KeywordList = TZpStringList{"Sea"};
        fWindow->FileSet().GetFilesFiltered(3)->KeywordList = TZpStringList{"sky"};
        fWindow->FileSet().GetFilesFiltered(4)->KeywordList = TZpStringList{"boat"};
        // Refreshing collects the records' keywords into the keyword list, so Sea and sky exist
        // there for the F3 filter further down.
        fWindow->aRefreshKeywordsFromImages->trigger();
        // Nothing selected: Filter Only Selected changes nothing.
        fWindow->aFilterBySelected->trigger();
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 6"));
        QCOMPARE(fWindow->StatusPanelSelected->text(), QStringLiteral("Selected: 0"));
        // Clicks select, and the count follows them.
        TThumbGrid* grid = fWindow->DrawGrid;
        // Turns a filtered position into its column and row, then takes the cell's centre in
        // viewport coordinates. The click goes to the viewport because that is the widget that
        // receives the grid's mouse events.
        const auto click = [grid](int position, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(
                grid->viewport(), Qt::LeftButton, modifiers,
                grid->CellRect(grid->ColOfPosition(position), grid->RowOfPosition(position)).center());
        };
        // A plain click selects only position 1; the Ctrl clicks add positions 2 and 5, giving 3.
        click(1, {});
        QCOMPARE(fWindow->StatusPanelSelected->text(), QStringLiteral("Selected: 1"));
        click(2, Qt::ControlModifier);
        click(5, Qt::ControlModifier);
        QCOMPARE(fWindow->StatusPanelSelected->text(), QStringLiteral("Selected: 3"));
        // Filter by selected keeps only the three selected files visible: 3 of 6.
        fWindow->btFilterBySelected->click();
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 3 of 6 (filtered)"));
        fWindow->aClearFilter->trigger();
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 6"));
        SelectListEntries(fWindow->ListBoxKeywords, {"Sea", "sky"});
        // F3 in the keyword list filters the files by the chosen keywords Sea and sky, so
        // positions 0 and 3 remain. All three selected files (1, 2, 5) are now hidden.
        QTest::keyClick(fWindow->ListBoxKeywords, Qt::Key_F3);
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 2 of 6 (filtered)"));
        // Selected photos the filter hides are not counted: commands leave them alone.
        QCOMPARE(fWindow->StatusPanelSelected->text(), QStringLiteral("Selected: 0"));
        fWindow->aClearFilter->trigger();
        // The hidden files kept their Selected flags: clearing the filter shows all three again.
        QCOMPARE(fWindow->StatusPanelSelected->text(), QStringLiteral("Selected: 3"));
        // Refresh filter applies the last keyword filter again, giving 2 of 6.
        fWindow->aRefreshFilter->trigger();
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 2 of 6 (filtered)"));
        // Ctrl+A in the grid selects the visible files, so the count is 2.
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(fWindow->StatusPanelSelected->text(), QStringLiteral("Selected: 2"));
        // A new folder shows all its files.
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 6"));
        QCOMPARE(fWindow->StatusPanelSelected->text(), QStringLiteral("Selected: 0"));
    }

    // A refill (keywords read while a folder loads, a letter typed into the filter box) keeps the entries
    // the user chose, and the current entry, where they are still listed.
    void refillKeepsTheChosenEntries() {
        TKeywordListBox* box = fWindow->ListBoxKeywords;
        fWindow->GlobalKeywordList() = TZpStringList{"boat", "harbour", "sky"};
        fWindow->FillKeywordListBox();
        box->setFocus();
        // EntryRect gives an entry's rectangle in viewport coordinates. The plain click on row 2
        // chooses sky; the Ctrl click on row 0 adds boat and makes boat the current entry.
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->EntryRect(2).center());
        QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ControlModifier, box->EntryRect(0).center());
        QCOMPARE(box->SelectedTexts(), (QStringList{"boat", "sky"}));

        fWindow->GlobalKeywordList().AddStrings(QStringList{"anchor", "Sea"});
        fWindow->FillKeywordListBox();
        // The refill sorts without regard to case (anchor, boat, harbour, Sea, sky). The chosen
        // entries have moved rows yet stay chosen, and boat stays current.
        QCOMPARE(box->Texts(), (QStringList{"anchor", "boat", "harbour", "Sea", "sky"}));
        QCOMPARE(box->SelectedTexts(), (QStringList{"boat", "sky"}));
        QCOMPARE(box->currentIndex().data().toString(), QStringLiteral("boat"));

        // An entry the filter hides is no longer chosen when it comes back.
        QTest::keyClicks(fWindow->edFilter, QStringLiteral("b"));
        // "b" leaves only the entries containing it, so sky is hidden and loses its choice for
        // good.
        QCOMPARE(box->Texts(), (QStringList{"boat", "harbour"}));
        QCOMPARE(box->SelectedTexts(), QStringList{"boat"});
        // Escape clears the filter box, bringing back all 5 entries, with boat the only one
        // chosen.
        QTest::keyClick(fWindow->edFilter, Qt::Key_Escape);
        QCOMPARE(box->Count(), 5);
        QCOMPARE(box->SelectedTexts(), QStringList{"boat"});
        // The keyboard goes on from the current entry.
        box->setFocus();
        // Down moves from the current entry boat to harbour and chooses only harbour.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->SelectedTexts(), QStringList{"harbour"});
    }

    // Tens of thousands of keywords: a refill that adds keywords in front of the chosen ones and drops
    // some of them leaves the right entries chosen, and the list where the user scrolled it.
    void refillOfALargeVocabulary() {
        QStringList words;
        // Zero-padding to five digits makes alphabetical order equal numeric order, so the list is
        // expected to match words exactly.
        for (int i = 0; i < 60000; ++i)
            words << QStringLiteral("kw%1").arg(i, 5, 10, QLatin1Char('0'));
        fWindow->GlobalKeywordList() = TZpStringList(words);
        fWindow->FillKeywordListBox();
        TKeywordListBox* box = fWindow->ListBoxKeywords;
        QCOMPARE(box->Texts(), words);
        for (int row : {5, 59999})
            box->SetSelected(row, true);
        for (int row = 100; row < 200; ++row)
            box->SetSelected(row, true);
        // NoUpdate makes row 150 current without changing the selection.
        box->selectionModel()->setCurrentIndex(box->model()->index(150, 0), QItemSelectionModel::NoUpdate);
        // Events are processed so layout has run and the scroll bar maximum is real before the
        // list is scrolled halfway.
        QCoreApplication::processEvents();
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum() / 2);
        const int scrolled = box->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        // Rows 100 to 149, half the chosen block, leave the vocabulary; the current row 150 stays.
        for (int i = 100; i < 150; ++i)
            fWindow->GlobalKeywordList().DeleteString(words[i]);
        QStringList added;
        // "a000" to "a499" sort before every "kw" name, so the refill puts 500 entries in front of
        // the chosen ones. The count becomes 60000 - 50 + 500 = 60450.
        for (int i = 0; i < 500; ++i)
            added << QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'));
        fWindow->GlobalKeywordList().AddStrings(added);
        fWindow->FillKeywordListBox();
        QCoreApplication::processEvents();

        QStringList expected = added + words.mid(0, 100) + words.mid(150);
        QCOMPARE(box->Texts(), expected);
        QCOMPARE(fWindow->StatusPanelKeywords->text(), QStringLiteral("Keywords: 60450"));
        QStringList chosen{words[5]};
        chosen << words.mid(150, 50) << words[59999];
        // 52 chosen entries remain: kw00005, kw00150 to kw00199 and kw59999, now at rows 505, 600
        // to 649 and 60449.
        QCOMPARE(box->SelectedTexts(), chosen);
        QCOMPARE(box->currentIndex().data().toString(), words[150]);
        // The scroll bar keeps its numeric value even though every entry moved down by 450 or 500
        // rows.
        QCOMPARE(box->verticalScrollBar()->value(), scrolled);
    }

    // Remove from list takes every chosen keyword out of the list and the vocabulary.
    void removeFromListTakesTheChosenKeywords() {
        fWindow->GlobalKeywordList() = TZpStringList{"anchor", "boat", "harbour", "Sea", "sky"};
        fWindow->FillKeywordListBox();
        TKeywordListBox* box = fWindow->ListBoxKeywords;
        // The list has focus so the remove action takes its chosen entries.
        box->setFocus();
        SelectListEntries(box, {"boat", "harbour", "sky"});
        fWindow->aRemoveKeywordFromList->trigger();
        QCOMPARE(box->Texts(), (QStringList{"anchor", "Sea"}));
        QCOMPARE(fWindow->GlobalKeywordList().ToStringList(), (QStringList{"anchor", "Sea"}));
        QCOMPARE(fWindow->StatusPanelKeywords->text(), QStringLiteral("Keywords: 2"));
    }

    // The column box lays the keywords out in newspaper columns that share the list's width.
    void keywordColumnsShareTheWidth_data() {
        // Each row is a column count; the combo box index is that count minus one.
        QTest::addColumn<int>("columns");
        QTest::newRow("one column") << 1;
        QTest::newRow("three columns") << 3;
    }
    void keywordColumnsShareTheWidth() {
        QFETCH(int, columns);
        QStringList words;
        for (int i = 0; i < 300; ++i)
            words << QStringLiteral("kw%1").arg(i, 3, 10, QLatin1Char('0'));
        fWindow->GlobalKeywordList() = TZpStringList(words);
        // The column count is set before the fill, and events run afterwards so the layout is done
        // before EntryRect is measured.
        fWindow->cbColumnCount->setCurrentIndex(columns - 1);
        fWindow->FillKeywordListBox();
        TKeywordListBox* box = fWindow->ListBoxKeywords;
        QCoreApplication::processEvents();
        const QRect first = box->EntryRect(0);
        QVERIFY(first.height() > 0);
        // The first entry that does not stand below the first one starts the next column.
        int perColumn = 1;
        while (perColumn < box->Count() && box->EntryRect(perColumn).left() == first.left())
            ++perColumn;
        QCOMPARE(box->EntryRect(perColumn - 1).top(), first.top() + (perColumn - 1) * first.height());
        if (columns == 1) {
            // One column holds all 300 entries, which need a vertical scroll bar.
            QCOMPARE(perColumn, box->Count());
            QVERIFY(box->verticalScrollBar()->isVisible());
        } else {
            // A column is filled down to the bottom of the list, and every entry of it is in sight.
            const int height = box->viewport()->height();
            // This allows up to two rows of slack. With a 500-pixel viewport and 20-pixel rows,
            // perColumn must be 24 or 25: 25 * 20 = 500 fits, and 26 * 20 = 520 exceeds it.
            QVERIFY2(perColumn * first.height() <= height && (perColumn + 2) * first.height() > height,
                     qPrintable(QString::number(perColumn)));
            const QRect next = box->EntryRect(perColumn);
            QCOMPARE(next.top(), first.top());
            // The second column starts at the top, one viewport width divided by the column count
            // to the right.
            QCOMPARE(next.left() - first.left(), box->viewport()->width() / columns);
            QVERIFY(!box->verticalScrollBar()->isVisible());
        }
    }

    void filterBoxNarrowsTheVocabulary() {
        fWindow->GlobalKeywordList() = TZpStringList{"beach", "Sea", "Sky"};
        fWindow->FillKeywordListBox();
        // "ea" matches beach and Sea but not Sky; the keyword count follows the narrowed list.
        QTest::keyClicks(fWindow->edFilter, QStringLiteral("ea"));
        QCOMPARE(ListTexts(fWindow->ListBoxKeywords), (QStringList{"beach", "Sea"}));
        QCOMPARE(fWindow->StatusPanelKeywords->text(), QStringLiteral("Keywords: 2"));
        QTest::keyClick(fWindow->edFilter, Qt::Key_Escape);
        QCOMPARE(fWindow->edFilter->text(), QString());
        QCOMPARE(fWindow->ListBoxKeywords->Count(), 3);
    }

    // dropAt is a filtered position, or -1 for an empty cell. tagged lists the files expected to
    // receive the keywords: the drop target when nothing is selected, or when one file is selected
    // and another is hit; the selection when three files are selected and an unselected one is
    // hit; the selected file on an empty-cell drop.
    void dropsGoToTheRightFiles_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("dropAt");
        QTest::addColumn<QList<int>>("tagged");
        QTest::newRow("onto one file, nothing selected") << QList<int>{} << 2 << QList<int>{2};
        QTest::newRow("onto another file, one selected") << QList<int>{1} << 4 << QList<int>{4};
        QTest::newRow("onto an unselected file, three selected")
            << QList<int>{0, 1, 3} << 5 << QList<int>{0, 1, 3};
        QTest::newRow("onto an empty cell, one selected") << QList<int>{3} << -1 << QList<int>{3};
    }
    void dropsGoToTheRightFiles() {
        QFETCH(QList<int>, selected);
        QFETCH(int, dropAt);
        QFETCH(QList<int>, tagged);
        SelectPositions(*fWindow, selected);
        // The non-ASCII keyword checks that Unicode survives the write to the files and the read
        // back.
        DropOnGrid(*fWindow, {"Sea", "Ünïcode 日本"}, dropAt);
        QCOMPARE(fWindow->LastDragDropKeywordList.ToStringList(), (QStringList{"Sea", "Ünïcode 日本"}));
        // Both dropped keywords enter the recent list.
        QVERIFY(fWindow->ListBoxRecent->count() == 2);
        TFileSet& files = fWindow->FileSet();
        for (int p = 0; p < files.CountFiltered(); ++p) {
            const QStringList expected =
                tagged.contains(p) ? QStringList{"Sea", "Ünïcode 日本"} : QStringList{};
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.ToStringList(), expected);
        }
        // What the window shows is in the files.
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        for (int p = 0; p < files.CountFiltered(); ++p)
            QCOMPARE(KeywordsInFile(files.GetFilesFiltered(p)->JpgFullName),
                     files.GetFilesFiltered(p)->KeywordList.ToStringList());
    }

    // Double click, Enter and the context menu send the chosen keywords where a drop onto the selection
    // sends them: into the files, into the recent list with a score, and into F4.
    void chosenKeywordsGoToTheSelection_data() {
        // Rows pair a list with a gesture. The context menu is tried on the keyword list only.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("gesture");
        QTest::newRow("keyword list, double click") << "keywords"
                                                    << "double click";
        QTest::newRow("keyword list, Enter") << "keywords"
                                             << "enter";
        QTest::newRow("keyword list, context menu") << "keywords"
                                                    << "menu";
        QTest::newRow("recent list, double click") << "recent"
                                                   << "double click";
        QTest::newRow("recent list, Enter") << "recent"
                                            << "enter";
    }
    void chosenKeywordsGoToTheSelection() {
        QFETCH(QString, list);
        QFETCH(QString, gesture);
        TFileSet& files = fWindow->FileSet();
        fWindow->GlobalKeywordList() = TZpStringList{"beach", "Sea", "Ünïcode 日本"};
        fWindow->FillKeywordListBox();
        // The checkbox is checked before the recent list is filled. AddToRecentList gives all
        // three keywords a score of 1, which the score check below relies on.
        fWindow->cbRecent->setChecked(true);
        fWindow->AddToRecentList(TZpStringList{"beach", "Sea", "Ünïcode 日本"});
        QAbstractItemView* box = list == "keywords"
                                     ? static_cast<QAbstractItemView*>(fWindow->ListBoxKeywords)
                                     : fWindow->ListBoxRecent;
        // Files 1 and 4 are the targets. The list gets focus so that Enter and the selection act
        // in it.
        SelectPositions(*fWindow, {1, 4});
        box->setFocus();
        SelectListEntries(box, {"Sea", "Ünïcode 日本"});
        const QModelIndex sea = ListEntry(box, QStringLiteral("Sea"));
        QVERIFY(sea.isValid());
        if (gesture == "double click") {
            // The double click hits Sea only, but both chosen entries are expected to go.
            QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, box->visualRect(sea).center());
        } else if (gesture == "enter") {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            // The menu runs its own event loop inside sendEvent and does not return until closed.
            // The zero-delay timer fires inside that loop, checks that the first action is Add to
            // selected photos and is enabled, and clicks it. Capturing locals by reference is
            // sound because sendEvent blocks until then.
            QTimer::singleShot(0, this, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                QVERIFY(fWindow->aAddToSelectedPhotos->isEnabled());
                QCOMPARE(menu->actions().value(0), fWindow->aAddToSelectedPhotos);
                QTest::mouseClick(menu, Qt::LeftButton, {},
                                  menu->actionGeometry(fWindow->aAddToSelectedPhotos).center());
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, box->visualRect(sea).center(),
                                    box->viewport()->mapToGlobal(box->visualRect(sea).center()));
            QCoreApplication::sendEvent(box->viewport(), &event);
        }
        // A double click on one of the selected entries acts on all of them, as in a file manager.
        const QStringList chosen{"Sea", "Ünïcode 日本"};
        QCOMPARE(fWindow->LastDragDropKeywordList.ToStringList(), chosen);
        // An empty Told list means the window showed no message.
        QVERIFY2(fEnv->UI.Told().isEmpty(), qPrintable(fEnv->UI.Told().join(" | ")));
        // The recent list scored them as a drop does: one point more than before.
        for (int i = 0; i < fWindow->ListBoxRecent->count(); ++i) {
            const QListWidgetItem* item = fWindow->ListBoxRecent->item(i);
            // Each chosen keyword goes from 1 to 2; beach stays at 1.
            QCOMPARE(item->data(Qt::UserRole + 1).toInt(), chosen.contains(item->text()) ? 2 : 1);
        }
        // F4 repeats them on other photos.
        SelectPositions(*fWindow, {2});
        // (The offscreen platform leaves a closed menu the active window.)
        fWindow->activateWindow();
        // QTRY_COMPARE polls until the window is active again, so the F4 key event reaches the
        // grid.
        QTRY_COMPARE(QApplication::activeWindow(), fWindow.get());
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_F4);
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        QVERIFY2(fEnv->UI.Told().isEmpty(), qPrintable(fEnv->UI.Told().join(" | ")));
        for (int p = 0; p < files.CountFiltered(); ++p) {
            // F4 puts the last keywords onto file 2; files 1 and 4 kept theirs from the gesture.
            const QStringList expected = (p == 1 || p == 2 || p == 4) ? chosen : QStringList{};
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.ToStringList(), expected);
            QCOMPARE(KeywordsInFile(files.GetFilesFiltered(p)->JpgFullName), expected);
        }
    }

    // Ctrl+Z takes keyword changes back one by one and Ctrl+Shift+Z makes them again; the Edit menu names
    // the change each would act on.
    void undoAndRedoFromTheKeyboard_data() {
        // The expected undo text for the second change. Paste boat reaches files 2 and 3, so "2
        // photos".
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("paste") << "paste"
                               << "&Undo add \"boat\" (2 photos)";
        // Of the two photos only one has keywords to delete: the change wrote one.
        QTest::newRow("delete all") << "delete all"
                                    << "&Undo delete all keywords (1 photo)";
    }
    void undoAndRedoFromTheKeyboard() {
        QFETCH(QString, command);
        QFETCH(QString, undoText);
        TFileSet& files = fWindow->FileSet();
        // The Edit menu is the second menu bar entry; undo and redo must be its first two actions.
        // Both start disabled because a fresh window has no history.
        const QList<QAction*> edit = fWindow->menuBar()->actions().value(1)->menu()->actions();
        QCOMPARE(edit.value(0), fWindow->aUndo);
        QCOMPARE(edit.value(1), fWindow->aRedo);
        QVERIFY(!fWindow->aUndo->isEnabled() && !fWindow->aRedo->isEnabled());
        // Reads each photo's stored keywords in filtered order, giving a snapshot of the disk.
        const auto held = [&files] {
            QList<QStringList> out;
            for (int p = 0; p < files.CountFiltered(); ++p)
                out << KeywordsInFile(files.GetFilesFiltered(p)->JpgFullName);
            return out;
        };
        const QList<QStringList> empty = held();

        SelectPositions(*fWindow, {1, 2, 4});
        PasteIntoSelected(*fWindow, {"Sea", "sky"});
        // AwaitIdle waits until the service has finished writing, so the snapshot sees the change.
        QVERIFY(AwaitIdle(fWindow->Service()));
        const QList<QStringList> first = held();
        SelectPositions(*fWindow, {2, 3});
        if (command == "paste")
            PasteIntoSelected(*fWindow, {"boat"});
        else
            fWindow->aDeleteAllKeyWords->trigger();
        QVERIFY(AwaitIdle(fWindow->Service()));
        const QList<QStringList> second = held();
        // Each step has to change the disk, or the comparisons after undo and redo could not tell
        // the states apart.
        QVERIFY(second != first && first != empty);
        QCOMPARE(fWindow->aUndo->text(), undoText);
        QVERIFY(fWindow->aUndo->isEnabled() && !fWindow->aRedo->isEnabled());

        QTest::keyClick(fWindow->DrawGrid, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(AwaitIdle(fWindow->Service()));
        QCOMPARE(held(), first);
        // After either command, undoing it gives file 2 back the Sea and sky of the first paste,
        // in its record as well.
        QCOMPARE(files.GetFilesFiltered(2)->KeywordList.ToStringList(), (QStringList{"Sea", "sky"}));
        // The redo text mirrors the undo text, for example "&Redo add \"boat\" (2 photos)".
        QCOMPARE(fWindow->aRedo->text(), QString(undoText).replace("Undo", "Redo"));
        // The next undo now names the first paste: 2 keywords on files 1, 2 and 4.
        QCOMPARE(fWindow->aUndo->text(), QStringLiteral("&Undo add 2 keywords (3 photos)"));
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(AwaitIdle(fWindow->Service()));
        QCOMPARE(held(), empty);
        QVERIFY(!fWindow->aUndo->isEnabled());
        // With the history used up, undo is disabled and carries the bare "&Undo".
        QCOMPARE(fWindow->aUndo->text(), QStringLiteral("&Undo"));

        QTest::keyClick(fWindow->DrawGrid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(AwaitIdle(fWindow->Service()));
        QCOMPARE(held(), first);
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(AwaitIdle(fWindow->Service()));
        QCOMPARE(held(), second);
        // Redo is disabled once it has replayed the last change.
        QVERIFY(!fWindow->aRedo->isEnabled());
        // The records show what the files hold.
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        for (int p = 0; p < files.CountFiltered(); ++p)
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.ToStringList(), second[p]);
        QVERIFY2(fEnv->UI.Told().isEmpty(), qPrintable(fEnv->UI.Told().join(" | ")));
    }

    // Opening the folder again believes the keyword cache about photos that have not changed; F5 reads
    // every photo again and keeps what it read. The cache is made to claim a keyword no photo holds.
    void refreshReadsPastTheKeywordCache() {
        // The key combines the folder with the include-subfolders setting, so it has to match what
        // opening the folder uses.
        const TKeywordCacheKey key{fFolder, fWindow->cbIncludeSubfolders->isChecked()};
        TKeywordCacheContents claim{key, {}};
        for (const TFileInfo* FI : fWindow->FileSet().FilesAll()) {
            TKeywordCacheEntry e;
            // Each entry carries the photo's current version, so the cache takes the photo as
            // unchanged and believes the claimed keyword.
            e.Version = FileVersionOf(FI->JpgFullName);
            e.Read.Path = FI->JpgFullName;
            e.Read.Keywords = QStringList{QStringLiteral("Claimed")};
            claim.Entries.push_back(e);
        }
        QFile file(TKeywordCache::FileOf(key));
        // Truncate replaces any cache the first open wrote.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(EncodeKeywordCache(claim));
        file.close();
        const auto shown = [this] {
            QStringList keywords;
            for (const TFileInfo* FI : fWindow->FileSet().FilesAll())
                keywords << FI->KeywordList.ToStringList().join(QLatin1Char('+'));
            return keywords;
        };

        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        // All 6 photos show the claim, and the vocabulary holds only "Claimed", without reading
        // the photos.
        QCOMPARE(shown(), QStringList(6, QStringLiteral("Claimed")));
        QCOMPARE(ListTexts(fWindow->ListBoxKeywords), QStringList{"Claimed"});
        fWindow->DrawGrid->setFocus();
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_F5);
        // AwaitLoad waits for F5's reread to finish before the records are checked.
        QVERIFY(AwaitLoad(*fWindow));
        QCOMPARE(shown(), QStringList(6, QString()));
        QCOMPARE(ListTexts(fWindow->ListBoxKeywords), QStringList());
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        // A further reopen still shows no keywords, so F5 stored what it read in place of the
        // claim.
        QCOMPARE(shown(), QStringList(6, QString()));
        QVERIFY2(fEnv->UI.Told().isEmpty(), qPrintable(fEnv->UI.Told().join(" | ")));
    }

    // A photo another program changed after our write is left as it is by an undo, and named.
    void undoLeavesAPhotoChangedElsewhere() {
        TFileSet& files = fWindow->FileSet();
        // Both photos receive "Sea"; the undo below should take it back from photo 0 only.
        SelectPositions(*fWindow, {0, 1});
        PasteIntoSelected(*fWindow, {"Sea"});
        QVERIFY(AwaitIdle(fWindow->Service()));
        const QString changed = files.GetFilesFiltered(1)->JpgFullName;
        TChildProcess other;
        // A separate exiftool process adds "boat" to photo 1 in place (-overwrite_original), after
        // the window's own write. waitForFinished allows up to 30 seconds.
        other.start(FindExifTool(), {"-q", "-overwrite_original", "-keywords+=boat", changed});
        QVERIFY(other.waitForFinished(30000));
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(AwaitIdle(fWindow->Service()));
        QCOMPARE(KeywordsInFile(files.GetFilesFiltered(0)->JpgFullName), QStringList());
        QCOMPARE(KeywordsInFile(changed), (QStringList{"boat", "Sea"}));
        // Exactly one message, naming the changed photo and not photo 0.
        QCOMPARE(fEnv->UI.Told().size(), 1);
        QVERIFY2(fEnv->UI.Told().first().contains(changed) &&
                     !fEnv->UI.Told().first().contains(files.GetFilesFiltered(0)->JpgFullName),
                 qPrintable(fEnv->UI.Told().first()));
    }

    // The history outlives a folder load: a change made in another folder is still taken back there,
    // and the photos shown now are left alone.
    void undoReachesTheFolderLeft() {
        TFileSet& files = fWindow->FileSet();
        SelectPositions(*fWindow, {0});
        const QString photo = files.GetFilesFiltered(0)->JpgFullName;
        PasteIntoSelected(*fWindow, {"Sea"});
        QVERIFY(AwaitIdle(fWindow->Service()));
        QCOMPARE(KeywordsInFile(photo), QStringList{"Sea"});
        // A second folder of two photos replaces the first in the window; the undo text still
        // names the paste made in Photos.
        const QString other = fEnv->MakePhotoFolder(QStringLiteral("Other"), 2);
        QVERIFY(OpenAndWait(*fWindow, other, false));
        QCOMPARE(fWindow->aUndo->text(), QStringLiteral("&Undo add \"Sea\" (1 photo)"));
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(AwaitIdle(fWindow->Service()));
        // The undo reached the photo in the folder that is no longer open, while the two shown
        // photos hold no keywords on record or on disk.
        QCOMPARE(KeywordsInFile(photo), QStringList());
        for (int p = 0; p < files.CountFiltered(); ++p) {
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.Count(), 0);
            QCOMPARE(KeywordsInFile(files.GetFilesFiltered(p)->JpgFullName), QStringList());
        }
        QVERIFY2(fEnv->UI.Told().isEmpty(), qPrintable(fEnv->UI.Told().join(" | ")));
    }

    void chosenKeywordsWithNoPhotoSelectedAreRefusedWithAWord() {
        fWindow->GlobalKeywordList() = TZpStringList{"Sea"};
        fWindow->FillKeywordListBox();
        fWindow->FileSet().ClearSelection();
        fWindow->ListBoxKeywords->setFocus();
        SelectListEntries(fWindow->ListBoxKeywords, {"Sea"});
        // Key_Enter is used here, where other tests use Key_Return. With no photo selected, the
        // window tells one message starting with the quoted sentence, stores no last list and adds
        // nothing to the recent list.
        QTest::keyClick(fWindow->ListBoxKeywords, Qt::Key_Enter);
        QCOMPARE(fEnv->UI.Told().size(), 1);
        QVERIFY(fEnv->UI.Told().first().startsWith(QStringLiteral("No photo is selected.")));
        QVERIFY(fWindow->LastDragDropKeywordList.IsEmpty());
        QCOMPARE(fWindow->ListBoxRecent->count(), 0);
    }

    // Enter in the select-from-file popup takes the picture's keywords as a drop would, closes the
    // popup, and F4 copies them onto other photos.
    void popupEnterCopiesAPicturesKeywords() {
        TFileSet& files = fWindow->FileSet();
        SelectPositions(*fWindow, {0});
        // Only photo 0 is selected and holds keywords, so F2 opens the popup for it.
        PasteIntoSelected(*fWindow, {"sea", "boat", "sky"});
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_F2);
        QVERIFY(IsSelectFromFileVisible());
        TColumnListBox* popupList = fmSelectFromFile()->ListBoxKeywords;
        SelectListEntries(popupList, {"boat", "sky"});
        // Return takes the two chosen entries, closes the popup, and sets the last list and the
        // recent list as a drop would.
        QTest::keyClick(popupList, Qt::Key_Return);
        QVERIFY(!IsSelectFromFileVisible());
        QCOMPARE(fWindow->LastDragDropKeywordList.ToStringList(), (QStringList{"boat", "sky"}));
        QCOMPARE(ListTexts(fWindow->ListBoxRecent), (QStringList{"boat", "sky"}));
        SelectPositions(*fWindow, {3, 5});
        // F4 writes boat and sky onto photos 3 and 5.
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_F4);
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        for (int p = 0; p < files.CountFiltered(); ++p) {
            // Photo 0 still holds all three of its keywords, read back in alphabetical order.
            const QStringList expected = p == 0               ? QStringList{"boat", "sea", "sky"}
                                         : (p == 3 || p == 5) ? QStringList{"boat", "sky"}
                                                              : QStringList{};
            QCOMPARE(KeywordsInFile(files.GetFilesFiltered(p)->JpgFullName), expected);
        }
    }

    void replaceRespellsInFilesAndVocabulary() {
        TFileSet& files = fWindow->FileSet();
        SelectPositions(*fWindow, {0, 2});
        PasteIntoSelected(*fWindow, {"sea", "boat"});
        // The refresh puts boat and sea into the vocabulary so that the dialog's combo box can
        // offer "sea".
        fWindow->aRefreshKeywordsFromImages->trigger();
        QCOMPARE(ListTexts(fWindow->ListBoxKeywords), (QStringList{"boat", "sea"}));
        bool dialogSeen = false;
        // The dialog's exec blocks inside the key press, so the timer answers it from within its
        // loop: it picks "sea", types "Sea" and presses OK. dialogSeen shows that the lambda ran.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TfmReplaceKeyword*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialogSeen = true;
            dialog->cbExistingKeywordList->setCurrentIndex(dialog->cbExistingKeywordList->findText("sea"));
            dialog->edNewKeyword->setText(QStringLiteral("Sea"));
            QTest::mouseClick(dialog->btOK, Qt::LeftButton);
        });
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(dialogSeen);
        // The vocabulary holds the new spelling once.
        QCOMPARE(ListTexts(fWindow->ListBoxKeywords), (QStringList{"boat", "Sea"}));
        // Only the case changes, and the vocabulary holds "Sea" once, without the old "sea".
        QCOMPARE(fWindow->GlobalKeywordList().ToStringList(), (QStringList{"boat", "Sea"}));
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        for (int p = 0; p < files.CountFiltered(); ++p) {
            const QStringList expected = (p == 0 || p == 2) ? QStringList{"boat", "Sea"} : QStringList{};
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.ToStringList(), expected);
            QCOMPARE(KeywordsInFile(files.GetFilesFiltered(p)->JpgFullName), expected);
        }
    }

    void deletingAsksAsTheSettingsSay_data() {
        // policy is the confirmation setting, named in each row: always, never, or more than one
        // file. question is the text expected to be asked, empty when none is. deleted says
        // whether the keywords are gone afterwards.
        QTest::addColumn<int>("policy");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("always, one file, yes")
            << 1 << QList<int>{1} << true
            << "Delete all keywords (\"boat\" and \"sea\") from the selected photo?" << true;
        QTest::newRow("always, three files, no")
            << 1 << QList<int>{1, 3, 4} << false
            << "Delete all keywords (\"boat\" and \"sea\") from the 3 selected photos?" << false;
        QTest::newRow("never, three files") << 2 << QList<int>{1, 3, 4} << false << QString() << true;
        QTest::newRow("more than one, one file") << 3 << QList<int>{3} << false << QString() << true;
        QTest::newRow("more than one, two files, yes")
            << 3 << QList<int>{1, 4} << true
            << "Delete all keywords (\"boat\" and \"sea\") from the 2 selected photos?" << true;
        QTest::newRow("more than one, two files, no")
            << 3 << QList<int>{1, 4} << false
            << "Delete all keywords (\"boat\" and \"sea\") from the 2 selected photos?" << false;
    }
    void deletingAsksAsTheSettingsSay() {
        QFETCH(int, policy);
        QFETCH(QList<int>, selected);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        QFETCH(bool, deleted);
        TFileSet& files = fWindow->FileSet();
        SelectPositions(*fWindow, selected);
        PasteIntoSelected(*fWindow, {"sea", "boat"});
        Settings().SetConfirmKeywordDel(policy);
        // Questions asked before this point are dropped, so only the delete command's question is
        // compared. The preset answer replies to it.
        fEnv->UI.Questions.clear();
        fEnv->UI.Answer = answer;
        fWindow->aDeleteAllKeyWords->trigger();
        QCOMPARE(fEnv->UI.Questions, question.isEmpty() ? QStringList() : QStringList{question});
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        for (int p : selected) {
            // A refused question leaves both keywords on record and on disk.
            const QStringList expected = deleted ? QStringList{} : QStringList{"boat", "sea"};
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.ToStringList(), expected);
            QCOMPARE(KeywordsInFile(files.GetFilesFiltered(p)->JpgFullName), expected);
        }
    }

    void f2TogglesThePopupOverOneTaggedFile() {
        TFileSet& files = fWindow->FileSet();
        // Only file 1 holds keywords; file 2 holds none.
        files.GetFilesFiltered(1)->KeywordList = TZpStringList{"sea", "boat"};
        // Two selected files, or one without keywords: nothing opens.
        SelectPositions(*fWindow, {1, 2});
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_F2);
        QVERIFY(!IsSelectFromFileVisible());
        SelectPositions(*fWindow, {2});
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_F2);
        QVERIFY(!IsSelectFromFileVisible());
        SelectPositions(*fWindow, {1});
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_F2);
        QVERIFY(IsSelectFromFileVisible());
        // The popup lies over the file's cell.
        TThumbGrid* grid = fWindow->DrawGrid;
        const QRect cell = grid->CellRect(grid->ColOfPosition(1), grid->RowOfPosition(1));
        // The popup's top-left corner is the cell's top-left mapped from viewport to screen
        // coordinates.
        QCOMPARE(fmSelectFromFile()->geometry().topLeft(), grid->viewport()->mapToGlobal(cell.topLeft()));
        // F2 pressed while the popup is the active window closes it.
        QTest::keyClick(fmSelectFromFile(), Qt::Key_F2);
        QVERIFY(!IsSelectFromFileVisible());
    }

    void previewLeavesTheLastShownFileSelected() {
        TFileSet& files = fWindow->FileSet();
        SelectPositions(*fWindow, {0, 1, 2});
        // Position 1 is made the current cell, which the preview is expected to open on.
        fWindow->DrawGrid->MoveCurrentCellTo(1);
        int shownFirst = -1;
        // The preview is modal and opened by Return, so a queued lambda drives it. Three Right
        // presses move from 1 to 4, and Escape closes it.
        QTimer::singleShot(0, this, [&] {
            auto* view = qobject_cast<TfmView*>(QApplication::activeModalWidget());
            QVERIFY(view);
            shownFirst = view->CurrentIndex();
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClick(view, Qt::Key_Escape);
        });
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_Return);
        QCOMPARE(shownFirst, 1);
        for (int p = 0; p < files.CountFiltered(); ++p)
            QCOMPARE(files.GetFilesFiltered(p)->Selected, p == 4);
        TThumbGrid* grid = fWindow->DrawGrid;
        // Row times column count plus column turns the grid's current cell back into a position,
        // here 4.
        QCOMPARE(grid->Row() * grid->ColCount() + grid->Col(), 4);
    }

private:
    // The environment owns the test folders and collects messages and questions; it is rebuilt for
    // every test in init.
    std::unique_ptr<TUiTestEnvironment> fEnv;
    std::unique_ptr<TfmMain> fWindow;
    // The six-photo folder from init, opened again by tests to read back what the files hold.
    QString fFolder;
};

// QTEST_MAIN supplies main with an application object and runs the slots. The moc include is
// needed because the Q_OBJECT class lives in this file.
QTEST_MAIN(TestTagging)
#include "tst_tagging.moc"
