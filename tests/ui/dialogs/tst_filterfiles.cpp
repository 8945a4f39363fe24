/*
 * Tests the keyword filter dialog by building a TKeywordFilter, loading it with Fill, driving the
 * widgets by mouse, keys or direct slot calls, and reading the result back with WriteBack or
 * through the entry function ExecuteFilterFiles. Before every test, init creates a fresh test
 * environment and a dialog over the fixed vocabulary fAvailable, and cleanup destroys them in
 * reverse order. The helpers in the anonymous namespace read list texts, select entries, replay
 * double-clicks and typed numbers, and apply a filter to a photo set to name the files that pass.
 * The branch tests build their own dialog over a keyword tree decoded from kTree, because the
 * branch panel is only shown when a tree is given.
 */
#include "ui/UiTestSupport.h"

#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "catalogue/KeywordTree.h"
#include "ui/dialogs/FilterFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Returns the entry texts in display order, so comparisons against it also check the dialog's
// ordering and that no duplicate was added.
QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Clears any earlier selection first, so afterwards exactly the matching entries are selected;
// texts absent from the list are ignored and matching is exact, letter case included.
void SelectOnly(QListWidget* list, const QStringList& texts) {
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (texts.contains(list->item(i)->text()))
            list->item(i)->setSelected(true);
}

// The text must match exactly one entry; otherwise QVERIFY2 records a failure, using the text as
// its message, and returns from this helper before any click is sent.
void DoubleClick(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(text));
    const QPoint at = list->visualItemRect(found.first()).center();
    // What a double-click delivers: press, release, double-click, release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

// Spin boxes take numbers as typed: select the text, type, confirm by moving on with Tab.
void TypeNumber(QSpinBox* spin, int value) {
    // The focus check makes sure the key clicks land in this box; the Tab afterwards moves focus
    // away, and that move is what confirms the typed value.
    spin->setFocus();
    QTRY_VERIFY(spin->hasFocus());
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Tab);
}

// The entry of the dialog's tree at a path "Places > France", shown.
QTreeWidgetItem* ShownTreeEntry(QTreeWidget* tree, const QString& path) {
    // Returns null when no entry has that path, and then nothing is scrolled or expanded.
    QTreeWidgetItem* item = TreeEntry(tree, path);
    if (item)
        ShowTreeEntry(tree, item);
    return item;
}

// The names of the files a filter lets through.
QStringList Passing(TFileSet& files, const TKeywordFilter& filter) {
    // ApplyFilter recomputes the filtered subset inside files, so the set keeps this filter
    // afterwards; names are bare file names in filtered order, for example "img02.jpg".
    files.ApplyFilter(filter);
    QStringList names;
    for (int i = 0; i < files.CountFiltered(); ++i)
        names << QFileInfo(files.GetFilesFiltered(i)->JpgFullName).fileName();
    return names;
}

// Places > France > Paris, Lyon; Places > Texas > Paris; Animals (a grouping) > Birds > Eagle; Empty (a
// grouping alone).
const QByteArray kTree = "Places\n\tFrance\n\t\tParis\n\t\tLyon\n\tTexas\n\t\tParis\n"
                         "[Animals]\n\tBirds\n\t\tEagle\n[Empty]\n";

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data feeds rows to the function of
// the same name, and init and cleanup run around every row.
class TestFilterFiles : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from a new dialog, so no list contents, focus or result carry over between
    // tests or rows.
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        fDialog = std::make_unique<TfmFilterFiles>(fAvailable);
    }
    // The dialog is destroyed before the environment it was created under.
    void cleanup() {
        fDialog.reset();
        fEnv.reset();
    }

    // A default filter has UseCount off and both counts at 0, so the count boxes and their labels
    // stay hidden, focus starts in the filter text, and WriteBack returns a filter that is still
    // empty.
    void neverSetFilterShowsZeroAndStaysEmpty() {
        TKeywordFilter filter;
        fDialog->Fill(filter);
        fDialog->show();
        QCOMPARE(fDialog->windowTitle(), QStringLiteral("Filter Files"));
        QCOMPARE(Items(fDialog->ListBoxAvailableKeywords), fAvailable.ToStringList());
        QCOMPARE(fDialog->seFrom->value(), 0);
        QCOMPARE(fDialog->seTo->value(), 0);
        QVERIFY(!fDialog->cbUseCount->isChecked());
        QVERIFY(fDialog->seFrom->isHidden() && fDialog->seTo->isHidden() && fDialog->lbFrom->isHidden());
        QCOMPARE(fDialog->focusWidget(), fDialog->EditFilter);
        // Without a keyword tree there is no branch to offer.
        QVERIFY(fDialog->PanelBranches->isHidden());
        fDialog->WriteBack(filter);
        QCOMPARE(filter.CountFrom, 0);
        QCOMPARE(filter.CountTo, 0);
        QVERIFY(filter.IsFilterEmpty());

        // The dialog covers 90% by 70% of its screen at 5% in from the top-left corner; on a 1920
        // by 1080 screen that is 1728 by 756 at (96, 54).
        const QRect screen = fDialog->screen()->geometry();
        QCOMPARE(fDialog->size(), QSize(qRound(screen.width() * 0.9), qRound(screen.height() * 0.7)));
        QCOMPARE(fDialog->pos(), QPoint(qRound(screen.width() * 0.05), qRound(screen.height() * 0.05)));
    }

    // Checks that every criteria list round-trips through Fill and WriteBack, and that a keyword
    // may stand in ContainAll and ContainNone at once.
    void fillsFromFilterAndWritesBack() {
        TKeywordFilter filter;
        filter.ContainAll = {"sky", "Sea"};
        filter.ContainSome = {"boat"};
        filter.ContainNone = {"sky"}; // all and none at once is allowed
        filter.ContainPart = {"ar"};
        filter.UseCount = true;
        filter.CountFrom = 2;
        filter.CountTo = 7;
        fDialog->Fill(filter);
        fDialog->show();
        QCOMPARE(Items(fDialog->ListBoxContainAll), (QStringList{"Sea", "sky"}));
        QCOMPARE(Items(fDialog->ListBoxContainNone), QStringList{"sky"});
        QVERIFY(fDialog->seFrom->isVisible() && fDialog->seTo->isVisible() && fDialog->lbTo->isVisible());
        QCOMPARE(fDialog->seFrom->value(), 2);
        QCOMPARE(fDialog->seTo->value(), 7);

        // A click on the label toggles the check box as well: the first click hides the count
        // widgets, the second shows them again, and the third switches counting off before the
        // write-back.
        QTest::mouseClick(fDialog->lbUseCount, Qt::LeftButton);
        QVERIFY(fDialog->seFrom->isHidden() && fDialog->lbFrom->isHidden());
        QTest::mouseClick(fDialog->cbUseCount, Qt::LeftButton);
        QVERIFY(fDialog->seFrom->isVisible());
        QTest::mouseClick(fDialog->cbUseCount, Qt::LeftButton);
        TKeywordFilter out;
        fDialog->WriteBack(out);
        QCOMPARE(out.ContainAll.ToStringList(), (QStringList{"Sea", "sky"}));
        QCOMPARE(out.ContainSome.ToStringList(), QStringList{"boat"});
        QCOMPARE(out.ContainNone.ToStringList(), QStringList{"sky"});
        QCOMPARE(out.ContainPart.ToStringList(), QStringList{"ar"});
        // The filter handed in had no cascade, so WriteBack builds it from the ContainAll entries
        // in their shown order.
        QCOMPARE(out.ContainCascade, (QStringList{"Sea", "sky"}));
        // The range is kept while switched off.
        QVERIFY(!out.UseCount);
        QCOMPARE(out.CountFrom, 2);
        QCOMPARE(out.CountTo, 7);
    }

    // Every row starts from the range 0 to 10 and types its steps in order; the dialog keeps From
    // at or below To by moving the other box, so From 50 drags To up to 50, and To 5 after that
    // drags From down to 5.
    void countBoxesStayOrdered_data() {
        QTest::addColumn<QStringList>("typed"); // "from:n" or "to:n", in order; the range starts at 0 to 10
        QTest::addColumn<int>("newFrom");
        QTest::addColumn<int>("newTo");
        QTest::newRow("From 50 raises To") << QStringList{"from:50"} << 50 << 50;
        QTest::newRow("then To 5 lowers From") << QStringList{"from:50", "to:5"} << 5 << 5;
        QTest::newRow("To above From leaves From") << QStringList{"from:3", "to:9"} << 3 << 9;
        QTest::newRow("From below To leaves To") << QStringList{"to:12", "from:4"} << 4 << 12;
    }
    void countBoxesStayOrdered() {
        QFETCH(QStringList, typed);
        TKeywordFilter filter;
        filter.UseCount = true;
        filter.CountFrom = 0;
        filter.CountTo = 10;
        fDialog->Fill(filter);
        fDialog->show();
        // The window must be active before TypeNumber can give a spin box the focus.
        fDialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fDialog.get()));
        for (const QString& step : typed)
            TypeNumber(step.startsWith("from") ? fDialog->seFrom : fDialog->seTo,
                       step.section(':', 1).toInt());
        QTEST(fDialog->seFrom->value(), "newFrom");
        QTEST(fDialog->seTo->value(), "newTo");
    }

    // Rows run with ContainPart holding "ar"; result -1 means the dialog is still open, since keys
    // sets that value before showing it.
    void keys_data() {
        QTest::addColumn<QString>("focus"); // object name of the focused control
        QTest::addColumn<QString>("text");  // typed into it first
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result"); // -1: still open
        QTest::addColumn<QStringList>("parts");
        // Enter in the part edit adds the trimmed word and keeps the dialog open; a word equal to
        // an existing one apart from letter case is not added, and blanks alone add nothing.
        QTest::newRow("Enter with a part word adds it")
            << "EditPartKeyword"
            << "  har " << int(Qt::Key_Return) << -1 << QStringList{"ar", "har"};
        QTest::newRow("Enter with a part word already there (case)")
            << "EditPartKeyword"
            << "AR" << int(Qt::Key_Enter) << -1 << QStringList{"ar"};
        QTest::newRow("Enter with blanks adds nothing")
            << "EditPartKeyword"
            << "   " << int(Qt::Key_Return) << -1 << QStringList{"ar"};
        // Only an empty part edit lets Enter reach the default OK button; any text, even blanks,
        // is taken by the edit instead.
        QTest::newRow("Enter in an empty part edit is OK")
            << "EditPartKeyword"
            << "" << int(Qt::Key_Return) << int(QDialog::Accepted) << QStringList{"ar"};
        QTest::newRow("Enter in the filter text is OK")
            << "EditFilter"
            << "se" << int(Qt::Key_Return) << int(QDialog::Accepted) << QStringList{"ar"};
        QTest::newRow("Enter in a list is OK")
            << "ListBoxContainSome"
            << "" << int(Qt::Key_Enter) << int(QDialog::Accepted) << QStringList{"ar"};
        // A focused button takes Enter itself rather than passing it to the default button.
        QTest::newRow("Enter on Cancel presses Cancel")
            << "btCancel"
            << "" << int(Qt::Key_Return) << int(QDialog::Rejected) << QStringList{"ar"};
        QTest::newRow("Esc in the part edit cancels")
            << "EditPartKeyword"
            << "x" << int(Qt::Key_Escape) << int(QDialog::Rejected) << QStringList{"ar"};
        QTest::newRow("Esc in a list cancels")
            << "ListBoxAvailableKeywords"
            << "" << int(Qt::Key_Escape) << int(QDialog::Rejected) << QStringList{"ar"};
    }
    void keys() {
        QFETCH(QString, focus);
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(int, result);
        TKeywordFilter filter;
        filter.ContainPart = {"ar"};
        fDialog->Fill(filter);
        // Starting at -1 tells a dialog that never closed apart from one that was rejected or
        // accepted.
        fDialog->setResult(-1);
        fDialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(fDialog.get()));
        auto* target = fDialog->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        if (!text.isEmpty())
            QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(fDialog->result(), result);
        // The dialog is visible exactly when neither Accepted nor Rejected was set.
        QCOMPARE(fDialog->isVisible(), result == -1);
        QTEST(Items(fDialog->ListBoxContainPart), "parts");
        // After a word has been added, the edit is cleared and keeps the focus, ready for the next
        // word.
        if (focus == QLatin1String("EditPartKeyword") && result == -1) {
            QVERIFY(fDialog->EditPartKeyword->text().isEmpty());
            QCOMPARE(fDialog->focusWidget(), fDialog->EditPartKeyword);
        }
    }

    // The Add button follows the same rules as Enter: " sun " is trimmed to "sun", "SUN" counts as
    // a repeat, and the edit is cleared after each click.
    void addButtonTakesTrimmedWord() {
        fDialog->show();
        fDialog->EditPartKeyword->setText(" sun ");
        QTest::mouseClick(fDialog->btAdd, Qt::LeftButton);
        fDialog->EditPartKeyword->setText("SUN");
        QTest::mouseClick(fDialog->btAdd, Qt::LeftButton);
        QCOMPARE(Items(fDialog->ListBoxContainPart), QStringList{"sun"});
        QVERIFY(fDialog->EditPartKeyword->text().isEmpty());
    }

    // The filter text matches anywhere in a keyword, ignoring letter case, so "SEA" keeps Chelsea,
    // Sea and seaside; Clear restores the full list and returns the focus to the edit.
    void filterTextNarrowsAvailableList() {
        fDialog->Fill(TKeywordFilter());
        fDialog->show();
        QTest::keyClicks(fDialog->EditFilter, "SEA");
        QCOMPARE(Items(fDialog->ListBoxAvailableKeywords), (QStringList{"Chelsea", "Sea", "seaside"}));
        QTest::mouseClick(fDialog->ButtonClear, Qt::LeftButton);
        QVERIFY(fDialog->EditFilter->text().isEmpty());
        QCOMPARE(Items(fDialog->ListBoxAvailableKeywords), fAvailable.ToStringList());
        QCOMPARE(fDialog->focusWidget(), fDialog->EditFilter);
        // Blanks are part of the text.
        fDialog->EditFilter->setText(" sea");
        QVERIFY(Items(fDialog->ListBoxAvailableKeywords).isEmpty());
    }

    // A drop adds the selected available keywords that the target lacks, ignoring letter case,
    // after the existing entries in the order they stand in the available list; "Sea" is skipped
    // beside "SEA", a second drop adds nothing, and the source list is unchanged.
    void dropsAddMissingKeywordsInListOrder() {
        TKeywordFilter filter;
        filter.ContainAll = {"SEA"};
        fDialog->Fill(filter);
        fDialog->show();
        QListWidget* available = fDialog->ListBoxAvailableKeywords;
        SelectOnly(available, {"sky", "boat", "Sea"});
        // Calling the drop slot directly makes it take the current selection of the available
        // list, without any real drag.
        fDialog->ListBoxAllDragDrop(fDialog->ListBoxContainAll);
        QCOMPARE(Items(fDialog->ListBoxContainAll), (QStringList{"SEA", "boat", "sky"}));
        fDialog->ListBoxAllDragDrop(fDialog->ListBoxContainAll);
        QCOMPARE(Items(fDialog->ListBoxContainAll), (QStringList{"SEA", "boat", "sky"}));
        fDialog->ListBoxAllDragDrop(fDialog->ListBoxContainNone);
        QCOMPARE(Items(fDialog->ListBoxContainNone), (QStringList{"boat", "Sea", "sky"}));
        QCOMPARE(Items(available), fAvailable.ToStringList());
    }

    // Only the available list may be a drag source, and only for the All, Some and None lists; the
    // part list refuses all drops, and an empty source stands for a drag from outside the dialog.
    void dropsComeOnlyFromTheAvailableList_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("available to all") << "ListBoxContainAll"
                                          << "ListBoxAvailableKeywords" << true;
        QTest::newRow("available to some") << "ListBoxContainSome"
                                           << "ListBoxAvailableKeywords" << true;
        QTest::newRow("available to none") << "ListBoxContainNone"
                                           << "ListBoxAvailableKeywords" << true;
        QTest::newRow("available to part") << "ListBoxContainPart"
                                           << "ListBoxAvailableKeywords" << false;
        QTest::newRow("between criteria lists") << "ListBoxContainAll"
                                                << "ListBoxContainSome" << false;
        QTest::newRow("from outside") << "ListBoxContainAll"
                                      << "" << false;
    }
    void dropsComeOnlyFromTheAvailableList() {
        QFETCH(QString, target);
        QFETCH(QString, source);
        auto* list = fDialog->findChild<QListWidget*>(target);
        // A null source is what ListBoxAllDragOver receives for data that comes from another
        // application.
        const QObject* from = source.isEmpty() ? nullptr : fDialog->findChild<QObject*>(source);
        QTEST(fDialog->ListBoxAllDragOver(list, from), "accepted");
    }

    // Sends real drag events carrying plain text from no source widget: the enter event is
    // refused, and the drop adds nothing even while "sky" is selected in the available list.
    void dragFromOutsideIsRefused() {
        fDialog->show();
        QMimeData mime;
        mime.setText("sea");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(fDialog->ListBoxContainAll->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        SelectOnly(fDialog->ListBoxAvailableKeywords, {"sky"});
        QApplication::sendEvent(fDialog->ListBoxContainAll->viewport(), &drop);
        QVERIFY(Items(fDialog->ListBoxContainAll).isEmpty());
    }

    // A double-click in the available list appends that keyword to ContainAll, a repeat being
    // ignored; a double-click in any criteria list removes that entry, and the available list
    // never changes.
    void doubleClicks() {
        TKeywordFilter filter;
        filter.ContainSome = {"boat", "sky"};
        filter.ContainPart = {"ar"};
        fDialog->Fill(filter);
        fDialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(fDialog.get()));
        DoubleClick(fDialog->ListBoxAvailableKeywords, "sky");
        DoubleClick(fDialog->ListBoxAvailableKeywords, "boat");
        DoubleClick(fDialog->ListBoxAvailableKeywords, "sky");
        // Entries appear in click order, because new keywords are appended instead of sorted in.
        QCOMPARE(Items(fDialog->ListBoxContainAll), (QStringList{"sky", "boat"}));
        DoubleClick(fDialog->ListBoxContainAll, "sky");
        QCOMPARE(Items(fDialog->ListBoxContainAll), QStringList{"boat"});
        DoubleClick(fDialog->ListBoxContainSome, "boat");
        QCOMPARE(Items(fDialog->ListBoxContainSome), QStringList{"sky"});
        DoubleClick(fDialog->ListBoxContainPart, "ar");
        QVERIFY(Items(fDialog->ListBoxContainPart).isEmpty());
        QCOMPARE(Items(fDialog->ListBoxAvailableKeywords), fAvailable.ToStringList());
    }

    // While the ContainAll set equals the cascade set, the stored cascade order survives even
    // though the list shows the entries sorted; adding "sky" changes the set, so the cascade is
    // rebuilt in list order.
    void cascadeOrderKeptWhileTheSetIsUnchanged() {
        TKeywordFilter filter;
        filter.ContainAll = {"sea", "boat"};
        filter.ContainCascade = {"sea", "boat"};
        fDialog->Fill(filter);
        fDialog->show();
        QCOMPARE(Items(fDialog->ListBoxContainAll), (QStringList{"boat", "sea"}));
        // Starting from a copy of the input shows that WriteBack keeps the old cascade, not merely
        // that it fails to clear it.
        TKeywordFilter out = filter;
        fDialog->WriteBack(out);
        QCOMPARE(out.ContainCascade, (QStringList{"sea", "boat"}));

        SelectOnly(fDialog->ListBoxAvailableKeywords, {"sky"});
        fDialog->ListBoxAllDragDrop(fDialog->ListBoxContainAll);
        out = filter;
        fDialog->WriteBack(out);
        QCOMPARE(out.ContainCascade, (QStringList{"boat", "sea", "sky"}));
        QCOMPARE(out.ContainAll.ToStringList(), (QStringList{"boat", "sea", "sky"}));
    }

    // Clear filters empties every criteria list and the cascade, switches counting off and resets
    // both counts to 0, but leaves the filter text alone and keeps the dialog open.
    void clearFiltersThenOkGivesEmptyFilter() {
        TKeywordFilter filter;
        filter.ContainAll = {"sea"};
        filter.ContainSome = {"boat"};
        filter.ContainNone = {"sky"};
        filter.ContainPart = {"ar"};
        filter.ContainCascade = {"sea"};
        filter.UseCount = true;
        filter.CountFrom = 3;
        filter.CountTo = 4;
        fDialog->Fill(filter);
        fDialog->show();
        fDialog->EditFilter->setText("s");
        QTest::mouseClick(fDialog->btClearFilters, Qt::LeftButton);
        QVERIFY(fDialog->isVisible());
        QCOMPARE(fDialog->EditFilter->text(), QStringLiteral("s"));
        QVERIFY(fDialog->seFrom->isHidden());
        fDialog->WriteBack(filter);
        QVERIFY(filter.IsFilterEmpty());
        QVERIFY(filter.ContainCascade.isEmpty());
        QCOMPARE(filter.CountFrom, 0);
        QCOMPARE(filter.CountTo, 0);
    }

    void entryFunctionChangesFilterOnlyOnOk_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Esc") << false;
    }
    // The queued lambda runs inside the modal loop of ExecuteFilterFiles and adds "Sea" to
    // ContainAll; only OK returns true and writes into the filter, while Esc returns false and
    // leaves it as it was.
    void entryFunctionChangesFilterOnlyOnOk() {
        QFETCH(bool, ok);
        TKeywordFilter filter;
        filter.ContainSome = {"boat"};
        // A zero-delay timer fires only once exec has started its event loop, so the active modal
        // widget is the dialog by then.
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<TfmFilterFiles*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            SelectOnly(dialog->ListBoxAvailableKeywords, {"Sea"});
            dialog->ListBoxAvailableKeywordsDblClick();
            if (ok)
                QTest::mouseClick(dialog->btOK, Qt::LeftButton);
            else
                QTest::keyClick(dialog->ListBoxContainAll, Qt::Key_Escape);
        });
        QCOMPARE(ExecuteFilterFiles(fAvailable, filter), ok);
        QCOMPARE(filter.ContainAll.ToStringList(), ok ? QStringList{"Sea"} : QStringList{});
        QCOMPARE(filter.ContainSome.ToStringList(), QStringList{"boat"});
    }

    // With the tags set below, "Places > France" covers France, Paris and Lyon, so img01, img02
    // and img04 pass; Places and Animals together leave only img04, which has France and Birds;
    // Empty has no keyword under it, so it is not taken and all five files pass.
    void branchChosenFindsPhotosWithAnyKeywordUnderIt_data() {
        QTest::addColumn<QStringList>(
            "branches"); // each chosen by its gesture: "double click:path" or "Enter:path"
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("a branch by double click")
            << QStringList{"double click:Places > France"} << QStringList{"Places > France"}
            << QStringList{"img01.jpg", "img02.jpg", "img04.jpg"};
        QTest::newRow("a branch by Enter") << QStringList{"Enter:Places > Texas"}
                                           << QStringList{"Places > Texas"} << QStringList{"img01.jpg"};
        QTest::newRow("a grouping's branch holds its keywords")
            << QStringList{"Enter:Animals"} << QStringList{"Animals"}
            << QStringList{"img03.jpg", "img04.jpg"};
        QTest::newRow("a leaf is its keyword")
            << QStringList{"double click:Places > France > Lyon"} << QStringList{"Places > France > Lyon"}
            << QStringList{"img02.jpg"};
        QTest::newRow("two branches are both required, a repeat is one")
            << QStringList{"Enter:Places", "Enter:Animals", "double click:Places"}
            << QStringList{"Places", "Animals"} << QStringList{"img04.jpg"};
        QTest::newRow("a grouping with nothing written under it is not taken")
            << QStringList{"Enter:Empty"} << QStringList{}
            << QStringList{"img01.jpg", "img02.jpg", "img03.jpg", "img04.jpg", "img05.jpg"};
    }
    void branchChosenFindsPhotosWithAnyKeywordUnderIt() {
        QFETCH(QStringList, branches);
        // The expected names show that the folder holds img01.jpg to img05.jpg, and img05 gets no
        // keyword at all.
        const QString folder = fEnv->MakePhotoFolder(QStringLiteral("Photos"), 5);
        QVERIFY(TagPhotos(folder, {{"img01.jpg", {"Paris", "sea"}},
                                   {"img02.jpg", {"Lyon"}},
                                   {"img03.jpg", {"Eagle"}},
                                   {"img04.jpg", {"France", "Birds"}}}));
        const std::unique_ptr<TFileSet> files = ReadPhotoFolder(folder);
        QCOMPARE(files->CountAll(), 5);
        TKeywordTree tree;
        QVERIFY(DecodeLightroomKeywords(kTree, tree));

        // Passing the tree is what makes PanelBranches appear; the dialog built in init has none.
        TfmFilterFiles dialog(fAvailable, nullptr, &tree);
        TKeywordFilter filter;
        // ContainPart is set to check that choosing branches leaves the other criteria untouched;
        // it is cleared before Passing so that only the branches decide which files pass.
        filter.ContainPart = {"a"}; // the other criteria stay as they are
        dialog.Fill(filter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.PanelBranches->isVisible());
        for (const QString& branch : branches) {
            QTreeWidgetItem* entry = ShownTreeEntry(dialog.TreeBranches, branch.section(':', 1));
            QVERIFY2(entry, qPrintable(branch));
            const QPoint at = dialog.TreeBranches->visualItemRect(entry).center();
            // A single click first makes the entry current, so the Return that follows acts on
            // that entry.
            QTest::mouseClick(dialog.TreeBranches->viewport(), Qt::LeftButton, {}, at);
            if (branch.startsWith("Enter")) {
                QTest::keyClick(dialog.TreeBranches, Qt::Key_Return);
            } else {
                QTest::mouseDClick(dialog.TreeBranches->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseRelease(dialog.TreeBranches->viewport(), Qt::LeftButton, {}, at);
            }
        }
        // Enter on the tree takes the entry and leaves the dialog open.
        QVERIFY(dialog.isVisible());
        QTEST(Items(dialog.ListBoxContainBranches), "chosen");
        // Saves a picture of the dialog only when that environment variable names a folder.
        if (const QString shots = qEnvironmentVariable("ZEPHLO_SCREENSHOTS"); !shots.isEmpty())
            dialog.grab().save(shots + QStringLiteral("/filter-files-branches.png"));
        dialog.WriteBack(filter);
        QCOMPARE(filter.ContainPart.ToStringList(), QStringList{"a"});
        filter.ContainPart.Clear();
        QTEST(Passing(*files, filter), "files");

        // Shown again as chosen; a double click takes a branch away, Clear filters all of them.
        TfmFilterFiles again(fAvailable, nullptr, &tree);
        // A new dialog filled from the written-back filter must list the same branches.
        again.Fill(filter);
        again.show();
        QTEST(Items(again.ListBoxContainBranches), "chosen");
        // The row for the empty grouping chose nothing, so there is nothing to remove or clear.
        if (again.ListBoxContainBranches->count() == 0)
            return;
        // Removing one branch leaves one fewer than the first dialog chose; Clear filters then
        // drops the rest.
        DoubleClick(again.ListBoxContainBranches, again.ListBoxContainBranches->item(0)->text());
        QCOMPARE(again.ListBoxContainBranches->count(), Items(dialog.ListBoxContainBranches).size() - 1);
        QTest::mouseClick(again.btClearFilters, Qt::LeftButton);
        QCOMPARE(again.ListBoxContainBranches->count(), 0);
        again.WriteBack(filter);
        QVERIFY(filter.IsFilterEmpty());
    }

    // A cascade that runs through branch names is kept, together with the branches themselves,
    // while nothing changes; dropping "sky" into ContainAll replaces the whole cascade with the
    // All list alone.
    void cascadeThroughBranchesKeptWhileUnchanged() {
        TKeywordTree tree;
        QVERIFY(DecodeLightroomKeywords(kTree, tree));
        TKeywordFilter filter;
        filter.ContainBranches = {{"Places > France", TZpStringList{"France", "Lyon", "Paris"}}};
        filter.ContainCascade = {"Places", "France"};
        TfmFilterFiles dialog(fAvailable, nullptr, &tree);
        dialog.Fill(filter);
        TKeywordFilter out = filter;
        dialog.WriteBack(out);
        QCOMPARE(out.ContainCascade, (QStringList{"Places", "France"}));
        QCOMPARE(out.ContainBranches, filter.ContainBranches);
        // A keyword more ends the chain.
        SelectOnly(dialog.ListBoxAvailableKeywords, {"sky"});
        dialog.ListBoxAllDragDrop(dialog.ListBoxContainAll);
        out = filter;
        dialog.WriteBack(out);
        QCOMPARE(out.ContainCascade, QStringList{"sky"});
    }

private:
    // The vocabulary that every dialog in this class offers as available keywords.
    const TZpStringList fAvailable{"Sea", "boat", "sky", "seaside", "Chelsea", "mountain"};
    std::unique_ptr<TUiTestEnvironment> fEnv;
    std::unique_ptr<TfmFilterFiles> fDialog;
};

QTEST_MAIN(TestFilterFiles)
#include "tst_filterfiles.moc"
