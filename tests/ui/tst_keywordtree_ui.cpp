/*
 * Drives the main window's keyword tree through its widgets, as a user would, and checks the
 * panel, the catalogue and the photo files afterwards. Each test starts from init, which builds a
 * fresh environment. In it, one photo of three carries a Lightroom keyword path, the window is
 * open on that folder, and a tab-indented keyword list has been imported with the tree ticked on,
 * so fTree points at a populated view. The local helpers stage drag-and-drop onto the tree and
 * read single metadata fields back from a file with exiftool. cleanup tears the window down before
 * the environment.
 */
#include "UiTestSupport.h"

#include "support/ChildProcess.h"
#include "support/JobWait.h"

#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "support/FileBytes.h"
#include "ui/KeywordListBox.h"
#include "ui/KeywordTreeView.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QSplitter>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {

// A drop of keywords onto an entry of the tree (nullptr: below the entries), as a drag ends.
void DropOnTree(TKeywordTreeView* tree, const QStringList& keywords, QTreeWidgetItem* target) {
    // Expanding and scrolling to the target first gives it a real rectangle on the viewport to aim
    // the drop at.
    if (target)
        ShowTreeEntry(tree, target);
    // With no target the point sits 10 px right of and 10 px above the viewport's lower-left
    // corner, where no entry is expected to be.
    const QPoint at = target ? tree->visualItemRect(target).center()
                             : tree->viewport()->rect().bottomLeft() + QPoint(10, -10);
    // The keywords travel one per line, as UTF-8, under the application's own MIME type; {"Birds"}
    // becomes the single line "Birds".
    QMimeData data;
    data.setData(QStringLiteral("application/x-zephlo-keywords"), keywords.join(QLatin1Char('\n')).toUtf8());
    // Enter, move and drop go in the order of a real drag, so whatever the view works out on enter
    // and move is in place when the drop arrives.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &drop);
}

// Returns one field's values from the file: -s3 prints values only, and -sep joins list values
// with "*|*" so they can be split apart again. Output with nothing in it gives an empty list, not
// a list with one empty string.
QStringList FileField(const QString& path, const char* tag) {
    TChildProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), {QStringLiteral("-s3"), QStringLiteral("-sep"),
                                                QStringLiteral("*|*"), QString::fromLatin1(tag), path});
    exiftool.waitForFinished(30000);
    const QString out = QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed();
    return out.isEmpty() ? QStringList() : out.split(QStringLiteral("*|*"));
}

// Used for the keyword lists. The bytes are written as given, so line endings and tabs stay
// exactly as the test spells them.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Each slot gets its own window and environment from init, so edits to the tree in one test do not
// carry into the next.
class TestKeywordTreeUi : public QObject {
    Q_OBJECT
private slots:
    // The photo is tagged before the window opens, so the folder load already sees its
    // Events|Wedding path.
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        fFolder = fEnv->MakePhotoFolder(QStringLiteral("Photos"), 3);
        // A photo tagged by Lightroom: its hierarchical entries give the tree a branch.
        TChildProcess exiftool;
        exiftool.start(QStringLiteral("exiftool"),
                       {QStringLiteral("-overwrite_original"),
                        QStringLiteral("-XMP-lr:HierarchicalSubject=Events|Wedding"),
                        QStringLiteral("-XMP-dc:Subject=Wedding"), QStringLiteral("-IPTC:Keywords=Wedding"),
                        fFolder + QStringLiteral("img03.jpg")});
        QVERIFY(exiftool.waitForFinished(30000));
        QCOMPARE(exiftool.exitCode(), 0);
        fWindow = std::make_unique<TfmMain>();
        fWindow->resize(1200, 800);
        fWindow->show();
        fWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        fList = fEnv->Root() + QStringLiteral("list.txt");
        // CRLF endings and nested tabs make the tree Places > France > Paris/Lyon and Animals >
        // Birds. Braces mark a synonym of the line above (Lutetia of Paris), and brackets mark a
        // grouping that is never written as a keyword (Animals).
        WriteFile(
            fList,
            "Places\r\n\tFrance\r\n\t\tParis\r\n\t\t\t{Lutetia}\r\n\t\tLyon\r\n[Animals]\r\n\tBirds\r\n");
        QVERIFY(fWindow->ImportKeywordTreeFile(fList));
        // Clicking 4 px from the left edge hits the check box's indicator and ticks it, which
        // swaps the flat list for the tree.
        QTest::mouseClick(fWindow->cbTree, Qt::LeftButton, {}, QPoint(4, fWindow->cbTree->height() / 2));
        // Taken after the tick, once the tree is the panel in view; it stays valid only while
        // fWindow lives.
        fTree = fWindow->TreeKeywords;
    }
    // The window goes first, while the environment it was made in still stands.
    void cleanup() {
        fWindow.reset();
        fEnv.reset();
    }

    // Covers what the tree shows, how the filter narrows it, and the way back to the flat list.
    void theTreeShowsTheListAndThePhotosBranches() {
        QVERIFY(fTree->isVisible());
        // It takes the flat list's room, not a sliver of the splitter.
        QVERIFY(fTree->height() > 200);
        QVERIFY(!fWindow->ListBoxKeywords->isVisible());
        for (const char* path :
             {"Places > France > Paris", "Places > France > Lyon", "Animals > Birds", "Events > Wedding"})
            QVERIFY2(TreeEntry(fTree, QString::fromUtf8(path)), path);
        // ZEPHLO_SCREENSHOTS names a folder for a picture of the panel, to look at by eye.
        if (const QString shots = qEnvironmentVariable("ZEPHLO_SCREENSHOTS"); !shots.isEmpty()) {
            // Every entry is expanded before the grab so the picture shows all levels.
            for (QTreeWidgetItemIterator it(fTree); *it; ++it)
                (*it)->setExpanded(true);
            fWindow->grab().save(shots + QStringLiteral("/keyword-tree.png"));
        }
        // The flat list holds the keywords, not the groupings.
        QVERIFY(fWindow->GlobalKeywordList().ContainsString(QStringLiteral("Paris")));
        QVERIFY(!fWindow->GlobalKeywordList().ContainsString(QStringLiteral("Animals")));
        QVERIFY(fWindow->GlobalKeywordList().ContainsString(QStringLiteral("Wedding")));

        // The filter box narrows the tree to matching entries and the branches above them.
        QTest::keyClicks(fWindow->edFilter, QStringLiteral("ari"));
        // "ari" matches only Paris, so of the three top entries only Places remains, with France
        // above Paris and Lyon gone.
        QCOMPARE(fTree->topLevelItemCount(), 1);
        QVERIFY(TreeEntry(fTree, QStringLiteral("Places > France > Paris")));
        QVERIFY(!TreeEntry(fTree, QStringLiteral("Places > France > Lyon")));
        // Esc empties the filter, and the untouched Animals branch comes back.
        QTest::keyClick(fWindow->edFilter, Qt::Key_Escape);
        QVERIFY(TreeEntry(fTree, QStringLiteral("Animals > Birds")));

        // Unticking the box brings the flat list back.
        QTest::mouseClick(fWindow->cbTree, Qt::LeftButton, {}, QPoint(4, fWindow->cbTree->height() / 2));
        QVERIFY(!fTree->isVisible());
        QVERIFY(fWindow->ListBoxKeywords->isVisible());
    }

    // Paris comes with its parents and its path, as the options ask; its synonym only when asked.
    void treeKeywordsTagTheSelection_data() {
        // Each row gives the gesture, the two write options and the sorted keywords expected on
        // the photo.
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("parents");
        QTest::addColumn<bool>("synonyms");
        QTest::addColumn<QStringList>("written");
        // With parents on, Paris brings France and Places; the synonym stays out because synonyms
        // are off.
        QTest::newRow("double click")
            << "double click" << true << false << QStringList{"France", "Paris", "Places"};
        QTest::newRow("Enter") << "enter" << true << false << QStringList{"France", "Paris", "Places"};
        // With synonyms on and parents off, only Paris and its synonym Lutetia are written.
        QTest::newRow("Enter, synonyms and no parents")
            << "enter" << false << true << QStringList{"Lutetia", "Paris"};
    }
    // The splitter width decides where the check boxes go: 245 px puts them on a row of their own,
    // 600 px keeps them in the bottom bar.
    void keywordBarKeepsItsCaptionsWhole_data() {
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<QString>("checksOn");
        QTest::newRow("narrow: a row of their own") << 245 << "PanelKeywordsBottomChecks";
        QTest::newRow("wide: in the bar") << 600 << "PanelKeywordsBottom";
    }
    void keywordBarKeepsItsCaptionsWhole() {
        QFETCH(int, panelWidth);
        // The two sizes add up to the 1200 px window width set in init, so the keyword panel gets
        // exactly panelWidth.
        fWindow->Splitter->setSizes({panelWidth, 1200 - panelWidth});
        // The layout settles after the splitter moves, hence the retrying compare.
        QTRY_COMPARE(fWindow->PanelKeywords->width(), panelWidth);
        // QTEST reads the expected parent name from the row's "checksOn" column.
        QTEST(fWindow->cbTree->parentWidget()->objectName(), "checksOn");
        QCOMPARE(fWindow->cbRecent->parentWidget(), fWindow->cbTree->parentWidget());
        for (QWidget* w :
             std::initializer_list<QWidget*>{fWindow->cbRecent, fWindow->cbTree, fWindow->cbColumnCount})
            QTRY_VERIFY2(w->isVisible() && w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
        if (const QString shots = qEnvironmentVariable("ZEPHLO_SCREENSHOTS"); !shots.isEmpty())
            fWindow->PanelKeywords->grab().save(shots +
                                                QStringLiteral("/keyword-bar-%1.png").arg(panelWidth));
    }

    // Tags the first shown photo from the tree and checks the catalogue, the file's keyword fields
    // and any messages.
    void treeKeywordsTagTheSelection() {
        QFETCH(QString, gesture);
        QFETCH(bool, parents);
        QFETCH(bool, synonyms);
        QFETCH(QStringList, written);
        // Both options are set before the gesture, since they decide what the write adds around
        // the chosen keyword.
        Settings().SetWriteParentKeywords(parents);
        Settings().SetWriteSynonyms(synonyms);
        TFileSet& files = fWindow->FileSet();
        files.ClearSelection();
        // Exactly one photo is selected, so the keywords can land on no other.
        files.GetFilesFiltered(0)->Selected = true;
        QTreeWidgetItem* paris = TreeEntry(fTree, QStringLiteral("Places > France > Paris"));
        QTreeWidgetItem* animals = TreeEntry(fTree, QStringLiteral("Animals"));
        // Paris is made current after being shown, so Enter and the double click both act on it.
        ShowTreeEntry(fTree, paris);
        fTree->setFocus();
        fTree->setCurrentItem(paris);
        // A grouping chosen with it gives nothing: it is no keyword to write.
        animals->setSelected(true);
        if (gesture == "double click")
            QTest::mouseDClick(fTree->viewport(), Qt::LeftButton, {}, fTree->visualItemRect(paris).center());
        else
            QTest::keyClick(fTree, Qt::Key_Return);
        // Only the chosen keyword is recorded as dropped; the parents and the synonym are added
        // when it is written.
        QCOMPARE(fWindow->LastDragDropKeywordList.ToStringList(), QStringList{"Paris"});
        // Retried because the keywords reach the photo after the gesture returns.
        QTRY_COMPARE(files.GetFilesFiltered(0)->KeywordList.ToStringList(), written);
        // Opening the folder again waits for the write and reads the file back.
        QVERIFY(OpenAndWait(*fWindow, fFolder, false));
        const QString path = files.GetFilesFiltered(0)->JpgFullName;
        QCOMPARE(files.GetFilesFiltered(0)->KeywordList.ToStringList(), written);
        // Takes the list by value, so sorting leaves the caller's list as it was.
        const auto sorted = [](QStringList list) {
            list.sort();
            return list;
        };
        // The fields are compared sorted, so the order in which they were stored does not matter.
        QCOMPARE(sorted(KeywordsInFile(path)), written);
        QCOMPARE(sorted(FileField(path, "-XMP-dc:Subject")), written);
        // The hierarchical field holds the one full path, whether or not the parents are written
        // as plain keywords.
        QCOMPARE(FileField(path, "-XMP-lr:HierarchicalSubject"), QStringList{"Places|France|Paris"});
        QVERIFY2(fEnv->UI.Told().isEmpty(), qPrintable(fEnv->UI.Told().join(" | ")));
    }

    // Moves, a refused move, an external drop, a rename and a grouping, then an export that must
    // show all of them.
    void entriesMoveRenameAndBecomeGroupings() {
        // Birds dragged onto France goes under it.
        QTreeWidgetItem* birds = TreeEntry(fTree, QStringLiteral("Animals > Birds"));
        ShowTreeEntry(fTree, birds);
        fTree->clearSelection();
        birds->setSelected(true);
        // Birds is selected as well as named in the drop, as it would be when dragged out of the
        // tree.
        DropOnTree(fTree, {"Birds"}, TreeEntry(fTree, QStringLiteral("Places > France")));
        QVERIFY(!TreeEntry(fTree, QStringLiteral("Animals > Birds")));
        QVERIFY(TreeEntry(fTree, QStringLiteral("Places > France > Birds")));

        // A branch does not go under its own child; the user is told.
        QTreeWidgetItem* places = TreeEntry(fTree, QStringLiteral("Places"));
        fTree->clearSelection();
        places->setSelected(true);
        // Places dropped on its own grandchild: the move is refused, so Lyon keeps its full path.
        DropOnTree(fTree, {"Places"}, TreeEntry(fTree, QStringLiteral("Places > France > Lyon")));
        QVERIFY(TreeEntry(fTree, QStringLiteral("Places > France > Lyon")));
        // Exactly one message is shown to the user for the refused move.
        QCOMPARE(fEnv->UI.Told().size(), 1);

        // A keyword dropped from elsewhere takes a place under the entry.
        DropOnTree(fTree, {"Eiffel Tower"}, TreeEntry(fTree, QStringLiteral("Places > France > Paris")));
        QVERIFY(TreeEntry(fTree, QStringLiteral("Places > France > Paris > Eiffel Tower")));
        QVERIFY(fWindow->GlobalKeywordList().ContainsString(QStringLiteral("eiffel tower")));

        // Renamed in place through the context command.
        QTreeWidgetItem* lyon = TreeEntry(fTree, QStringLiteral("Places > France > Lyon"));
        fTree->setCurrentItem(lyon);
        fWindow->aRenameTreeKeyword->trigger();
        // The rename action opens an in-place editor, which then holds the focus.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Lyon"));
        // Selecting all first makes the typed text replace "Lyon" instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Lugdunum"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The item view commits the edit on its next turn.
        QTRY_VERIFY(TreeEntry(fTree, QStringLiteral("Places > France > Lugdunum")));
        QVERIFY(fWindow->GlobalKeywordList().ContainsString(QStringLiteral("Lugdunum")));
        QVERIFY(!fWindow->GlobalKeywordList().ContainsString(QStringLiteral("Lyon")));

        // France becomes a grouping only.
        fTree->clearSelection();
        TreeEntry(fTree, QStringLiteral("Places > France"))->setSelected(true);
        // trigger() toggles a checkable action, so unchecking it first makes the trigger end with
        // it checked.
        fWindow->aTreeKeywordNotWritten->setChecked(false);
        fWindow->aTreeKeywordNotWritten->trigger();
        // A grouping is shown in italics.
        QVERIFY(TreeEntry(fTree, QStringLiteral("Places > France"))->font(0).italic());

        // The export is compared byte for byte, so line endings, order and markers all count.
        const QString out = fEnv->Root() + QStringLiteral("out.txt");
        QVERIFY(fWindow->ExportKeywordTreeFile(out));
        // The photo's branch came first, and so did its form (LF, no mark); a moved keyword takes its place
        // in keyword order.
        QCOMPARE(ReadAll(out), QByteArray("Events\n\tWedding\nPlaces\n\t[France]\n\t\tBirds\n\t\tParis\n"
                                          "\t\t\t{Lutetia}\n\t\t\tEiffel Tower\n\t\tLugdunum\n[Animals]\n"));
    }

    // Round-trips a large four-level list byte for byte, then checks that a bad list is turned
    // away.
    void anImportedListIsExportedBackIdentical() {
        // A four-level list of 5,000 keywords, on top of what the folder brought.
        QByteArray bytes;
        int n = 0;
        for (int a = 0; a < 5; ++a) {
            bytes += "Level " + QByteArray::number(a) + "\n";
            for (int b = 0; b < 10; ++b) {
                bytes += "\t" + QByteArray::number(a) + "." + QByteArray::number(b) + "\n";
                for (int c = 0; c < 10; ++c) {
                    // The zone number is a*100 + b*10 + c, so a=4, b=9, c=9 gives Zone 499, the
                    // last one.
                    bytes += "\t\tZone " + QByteArray::number(a * 100 + b * 10 + c) + "\n";
                    // n counts on across all zones, so the leaves run from Keyword 1 to Keyword
                    // 4500 in file order.
                    for (int d = 0; d < 9; ++d)
                        bytes += "\t\t\tKeyword " + QByteArray::number(++n) + "\n";
                }
            }
        }
        // A fresh window, with no folder opened, takes the big list.
        fWindow.reset();
        fWindow = std::make_unique<TfmMain>();
        fWindow->show();
        const QString in = fEnv->Root() + QStringLiteral("big.txt"),
                      out = fEnv->Root() + QStringLiteral("big-out.txt");
        WriteFile(in, bytes);
        // Ticked directly instead of by click; TreeKeywords is read from the window as it is now.
        fWindow->cbTree->setChecked(true);
        QVERIFY(fWindow->ImportKeywordTreeFile(in));
        // The deepest last leaf is checked to prove that all four levels arrived.
        QVERIFY(TreeEntry(fWindow->TreeKeywords, QStringLiteral("Level 4 > 4.9 > Zone 499 > Keyword 4500")));
        QVERIFY(fWindow->ExportKeywordTreeFile(out));
        // Identical bytes back means nothing was reordered, re-indented or given other line
        // endings.
        QCOMPARE(ReadAll(out), bytes);

        // A malformed list is refused with its line, and changes nothing.
        WriteFile(in, "Good\n\tBetter\n\t\t\tToo deep\n");
        QVERIFY(!fWindow->ImportKeywordTreeFile(in));
        QVERIFY2(fEnv->UI.Told().value(0).contains(QStringLiteral("Line 3")),
                 qPrintable(fEnv->UI.Told().join(" | ")));
        // None of the bad file's entries reached the keyword list, not even the valid first line.
        QVERIFY(!fWindow->GlobalKeywordList().ContainsString(QStringLiteral("Good")));
    }

private:
    // Rebuilt by init and destroyed by cleanup for every test function.
    std::unique_ptr<TUiTestEnvironment> fEnv;
    std::unique_ptr<TfmMain> fWindow;
    QString fFolder;
    QString fList;
    // Points into fWindow's widgets; set at the end of init.
    TKeywordTreeView* fTree = nullptr;
};

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestKeywordTreeUi)
#include "tst_keywordtree_ui.moc"
